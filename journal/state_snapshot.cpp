#include "journal/state_snapshot.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <type_traits>

#include "frontend/game_options.h"
#include "journal/journal_format.h"
#include "play/explosion.h"
#include "play/power_ups.h"

namespace tillo {
namespace {

// Whether a field can change how the rounds play. A journal may hold fields of a later version
// that this one does not know: only those that change play make it unreadable, and the state
// hashes leave out the others, so that a machine's own volumes never tell two games apart.
enum class Effect : uint8_t { Play, Looks };
constexpr Effect kLooks = Effect::Looks;
constexpr int kFirstFormatOptionRows = 10;

// Every field of the state, once, by its number, for saving, loading and hashing alike. A field
// added to GameState gets the next free number (and kStateFields with it); a number is never
// given to another field, so that older journals keep their meaning. The size check below is
// the reminder. An array's elements share their field's number, in order.
template <class State, class Visit>
void VisitState(State& s, Visit& f) {
  f(1, s.DisplayCreated);
  f(2, s.GameScreen);
  f(3, s.Winner);
  f(4, s.EditorDialog);
  f(5, s.EditorLevel);
  f(6, s.FieldTop);
  f(7, s.EditorBlock);
  f(8, s.EditorFloor);
  f(9, s.Language);
  f(10, s.MenuItem);
  f(11, s.LevelNumber);
  f(12, s.LevelCount);
  f(13, s.LastPlayer);
  f(14, s.StepSound);
  f(15, s.KeyCaptureSlot);
  for (auto& key : s.KeysBeforeCapture) f(16, key);
  f(17, s.EditorMode);
  f(18, s.LevelDirty);
  f(19, s.EnterLatch);
  for (auto& held : s.MenuHeld) f(20, held);
  f(21, s.AppDir);
  f(22, s.BlockMap.bytes);
  f(23, s.FireMap.bytes);
  for (auto& p : s.Players) {
    f(24, p.X);
    f(25, p.Y);
    f(26, p.Frame);
    f(27, p.WantLeft);
    f(28, p.WantRight);
    f(29, p.WantUp);
    f(30, p.WantDown);
    f(31, p.WantBomb);
    f(32, p.StepPhase);
    f(33, p.Dead);
    f(34, p.BombLatch);
    for (auto& key : p.Keys) f(35, key);
    auto& j = p.Joystick;
    f(36, j.Valid);
    f(37, j.Present);
    f(38, j.Id);
    f(39, j.Caps.wXmin);
    f(40, j.Caps.wXmax);
    f(41, j.Caps.wYmin);
    f(42, j.Caps.wYmax);
    f(43, j.Info.wXpos);
    f(44, j.Info.wYpos);
    f(45, j.Info.wZpos);
    f(46, j.Info.wButtons);
    for (auto& held : j.ButtonsHeld) f(47, held);
    f(48, j.Left);
    f(49, j.Right);
    f(50, j.Up);
    f(51, j.Down);
  }
  auto& c = s.Controls;
  f(52, c.Caption);
  f(53, c.GroupBox1);
  f(54, c.Label1);
  f(55, c.Label2);
  f(56, c.Label3);
  f(57, c.CheckBox1Caption);
  f(58, c.Button1);
  for (auto& caption : c.PlayerButtons) f(59, caption);
  f(60, c.GroupBox1Visible);
  f(61, c.GroupBox1Enabled);
  f(62, c.Label3Visible);
  f(63, c.CheckBox1);
  f(64, c.ComboBox1);
  f(65, c.OptionsButton);
  f(66, c.OptionsTitle);
  for (auto& names : c.PlayerKeys) {
    for (auto& name : names) f(67, name);
  }
  for (auto& clashes : c.KeyClashes) f(68, clashes);
  f(69, c.Clashes);
  f(70, c.CaptureLine);
  f(71, c.CancelButton);
  // The rows of the first format's options; a row added since has numbers of its own (below),
  // so that a journal of an older layout reads and hashes the rows it knows.
  for (int r = 0; r < kFirstFormatOptionRows; ++r) {
    f(72, c.OptionRows[r].Label);
    f(73, c.OptionRows[r].Choices);
    f(74, c.OptionRows[r].Value);
    f(75, c.OptionRows[r].Slider);
  }
  auto& o = s.Options;
  f(76, o.Match);
  f(77, o.TimeLimit);
  f(78, o.Labels);
  f(79, o.DeathBeat);
  f(80, o.Pause);
  f(81, o.ResponsiveKeys);
  f(82, o.IntegerScale, kLooks);
  f(83, o.EditorAids);
  f(84, o.Music, kLooks);
  f(85, o.Effects, kLooks);
  for (auto& wins : s.Wins) f(86, wins);
  f(87, s.Round);
  f(88, s.RoundFrames);
  f(89, s.BeatFrames);
  f(90, s.Paused);
  f(91, s.Muted, kLooks);
  for (auto& cpu : s.CpuPlaces) f(92, cpu);
  f(93, s.Random.State);
  f(94, s.Random.Increment);
  // Numbers 95 to 98 are the timers'.
  f(99, s.FireOwner.bytes);
  for (auto& killer : s.KilledBy) f(100, killer);
  f(101, o.Hints, kLooks);
  auto& hints = c.OptionRows[kFirstFormatOptionRows];
  f(102, hints.Label, kLooks);
  f(103, hints.Choices, kLooks);
  f(104, hints.Value, kLooks);
  f(105, hints.Slider, kLooks);
  f(106, o.Rules);
  f(107, s.PowerUps.bytes);
  f(108, s.Slides.bytes);
  for (auto& p : s.Players) {
    f(109, p.BombLimit);
    f(110, p.FlameReach);
    f(111, p.Kick);
  }
  auto& rules = c.OptionRows[kFirstFormatOptionRows + 1];
  f(112, rules.Label);
  f(113, rules.Choices);
  f(114, rules.Value);
  f(115, rules.Slider);
}
#if defined(__GLIBCXX__)  // the sizes of the usual build; other libraries lay strings out otherwise
static_assert(sizeof(GameState) == 8032 && sizeof(TPlayer) == 68,
              "GameState changed: keep VisitState in step with it");
#endif

static_assert(kOptionRows == kFirstFormatOptionRows + 2, "a new option row needs numbers");

// The timers follow the state's fields of the first format in a snapshot; they are not part of
// its hash.
constexpr int kTimerFields = 95;
static_assert(kTimerFields + 3 == kFirstFormatFields);

template <class TimerArray, class Visit>
void VisitTimers(TimerArray& timers, Visit& f) {
  for (auto& t : timers) {
    f(kTimerFields, t.intervalMs);
    f(kTimerFields + 1, t.catchUpTicks);
    f(kTimerFields + 2, t.enabled);
    f(kTimerFields + 3, t.dueMs);
  }
}

// Passes on only the fields a journal's layout knows; the hashes of the first format covered
// every field.
template <class Visit>
struct InLayout {
  StateLayout layout;
  Visit& f;
  template <class T>
  void operator()(int field, T& v, Effect effect = Effect::Play) {
    if (static_cast<uint32_t>(field) > layout.fields) return;
    if (layout.format > 1 && effect == kLooks) return;
    f(field, v, effect);
  }
};

template <class T>
void Put(JournalWriter& w, const T& v) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, uint8_t>) {
    w.U8(v);
  } else if constexpr (std::is_same_v<T, int>) {
    w.Signed(v);
  } else if constexpr (std::is_unsigned_v<T>) {
    w.Varint(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.String(v);
  } else {  // a grid
    w.bytes.insert(w.bytes.end(), v.begin(), v.end());
  }
}

template <class T>
void Take(JournalReader& r, T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    v = r.U8() != 0;
  } else if constexpr (std::is_same_v<T, uint8_t>) {
    v = r.U8();
  } else if constexpr (std::is_same_v<T, int>) {
    v = static_cast<int>(r.Signed());
  } else if constexpr (std::is_unsigned_v<T>) {
    v = static_cast<T>(r.Varint());
  } else if constexpr (std::is_same_v<T, std::string>) {
    v = r.String();
  } else {
    for (uint8_t& b : v) b = r.U8();
  }
}

// The first format: every field in order, untagged. Also what the state hash is taken over.
struct InOrderSaver {
  JournalWriter w;
  template <class T>
  void operator()(int, const T& v, Effect = Effect::Play) {
    Put(w, v);
  }
};

struct InOrderLoader {
  JournalReader r;
  template <class T>
  void operator()(int, T& v, Effect = Effect::Play) {
    Take(r, v);
  }
};

// Since the second format: each field is its number (shifted left, the low bit set for a field
// that does not change play) and its bytes.
struct TaggedSaver {
  std::map<int, std::pair<Effect, JournalWriter>> fields;
  template <class T>
  void operator()(int field, const T& v, Effect effect = Effect::Play) {
    auto& [fieldEffect, w] = fields[field];
    fieldEffect = effect;
    Put(w, v);
  }
  std::vector<uint8_t> Bytes() const {
    JournalWriter out;
    for (const auto& [field, content] : fields) {
      out.Varint(static_cast<uint64_t>(field) << 1 | (content.first == kLooks));
      out.Bytes(content.second.bytes);
    }
    return std::move(out.bytes);
  }
};

struct TaggedLoader {
  struct Field {
    Effect effect;
    JournalReader r;
    bool known = false;
  };
  std::map<uint64_t, Field> fields;
  std::string error;

  explicit TaggedLoader(std::span<const uint8_t> bytes) {
    JournalReader r(bytes);
    while (r.ok() && !r.AtEnd()) {
      uint64_t key = r.Varint();
      std::span<const uint8_t> content = r.Bytes();
      Effect effect = key & 1 ? kLooks : Effect::Play;
      if (r.ok() && !fields.emplace(key >> 1, Field{effect, JournalReader(content)}).second)
        error = "field " + std::to_string(key >> 1) + " is there twice";
    }
    if (!r.ok()) error = r.error();
  }
  // A field the snapshot lacks keeps its default, and so do the last elements of an array
  // that has grown since.
  template <class T>
  void operator()(int field, T& v, Effect = Effect::Play) {
    auto it = fields.find(static_cast<uint64_t>(field));
    if (it == fields.end()) return;
    it->second.known = true;
    if (!it->second.r.AtEnd()) Take(it->second.r, v);
  }
  // What is left over after the fields were read: fields or elements this version does not
  // have are fine as long as they do not change play.
  std::string Rest() const {
    if (!error.empty()) return error;
    for (const auto& [field, f] : fields) {
      std::string name = "field " + std::to_string(field);
      if (!f.r.ok()) return name + " is damaged";
      if (f.effect == kLooks) continue;
      if (!f.known) return name + " changes play and is unknown to this version";
      if (!f.r.AtEnd()) return name + " holds more than this version knows";
    }
    return "";
  }
};

// Values the game indexes with or walks by; the game itself never leaves these ranges.
bool InRange(const GameState& s) {
  if (s.GameScreen > scrCredits || s.EditorDialog > dlgConfirmUnfair || s.Language > 1 ||
      s.LastPlayer >= kPlayers)
    return false;
  for (const TPlayer& p : s.Players) {
    if (p.X >= kColumns || p.Y >= kRows || p.Joystick.Id >= kPlayers) return false;
  }
  // Values the rules and the drawing look players, arms and pictures up by.
  auto all = [](const auto& values, int most) {
    return std::all_of(std::begin(values), std::end(values),
                       [most](uint8_t v) { return v <= most; });
  };
  return all(s.FireOwner.bytes, kPlayers) && all(s.KilledBy, kPlayers) &&
         all(s.Slides.bytes, static_cast<int>(std::size(kArms))) &&
         all(s.PowerUps.bytes, kPowerUpKinds);
}

// FNV-1a straight over the fields, without a buffer between.
struct Hasher {
  uint64_t hash = 0xcbf29ce484222325ull;
  void Mix(const void* data, size_t size) {
    hash = Fnv1a({static_cast<const uint8_t*>(data), size}, hash);
  }
  template <class T>
  void operator()(int, const T& v, Effect = Effect::Play) {
    if constexpr (std::is_arithmetic_v<T>) {
      Mix(&v, sizeof v);
    } else if constexpr (std::is_same_v<T, std::string>) {
      size_t size = v.size();
      Mix(&size, sizeof size);
      Mix(v.data(), size);
    } else {
      Mix(v.data(), v.size());
    }
  }
};

}  // namespace

std::vector<uint8_t> SaveState(const GameState& s, const Timers& timers, uint32_t fields) {
  std::array<Timers::Timer, kTimerCount> timerList;
  for (int i = 0; i < kTimerCount; ++i) timerList[i] = timers.Get(static_cast<TimerId>(i));
  TaggedSaver save;
  auto known = [&](int field, const auto& v, Effect effect = Effect::Play) {
    if (static_cast<uint32_t>(field) <= fields) save(field, v, effect);
  };
  VisitState(s, known);
  VisitTimers(timerList, known);
  return save.Bytes();
}

std::string LoadState(std::span<const uint8_t> bytes, StateLayout layout, GameState& s,
                      Timers& timers) {
  static_cast<GameState&>(s) = GameState{};
  std::array<Timers::Timer, kTimerCount> timerList{};
  std::string error;
  if (layout.format == 1) {
    InOrderLoader load{JournalReader(bytes)};
    InLayout<InOrderLoader> known{layout, load};
    VisitState(s, known);
    VisitTimers(timerList, known);
    if (!load.r.ok() || !load.r.AtEnd()) error = "its fields do not fit";
  } else {
    TaggedLoader load(bytes);
    VisitState(s, load);
    VisitTimers(timerList, load);
    error = load.Rest();
  }
  for (int i = 0; i < kTimerCount; ++i) timers.Set(static_cast<TimerId>(i), timerList[i]);
  if (!error.empty()) return error;
  if (!InRange(s)) return "a value is out of the game's range";
  if (std::string option = OptionOutsideChoices(s.Options); !option.empty())
    return "the option " + option + ", not one of its choices";
  return "";
}

uint64_t QuickHash(const GameState& s, StateLayout layout) {
  Hasher hasher;
  InLayout<Hasher> known{layout, hasher};
  VisitState(s, known);
  return hasher.hash;
}

uint64_t StateHash(const GameState& s, StateLayout layout) {
  InOrderSaver save;
  InLayout<InOrderSaver> known{layout, save};
  VisitState(s, known);
  return Fnv1a(save.w.bytes);
}

}  // namespace tillo
