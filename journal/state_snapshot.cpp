#include "journal/state_snapshot.h"

#include <type_traits>

#include "journal/journal_format.h"

namespace tillo {
namespace {

// Every field of the state, once, for saving and loading alike. A field added to GameState
// must be added here too; the size check below is the reminder.
template <class State, class Visit>
void VisitState(State& s, Visit& f) {
  f(s.DisplayCreated);
  f(s.GameScreen);
  f(s.Winner);
  f(s.EditorDialog);
  f(s.EditorLevel);
  f(s.FieldTop);
  f(s.EditorBlock);
  f(s.EditorFloor);
  f(s.Language);
  f(s.MenuItem);
  f(s.LevelNumber);
  f(s.LevelCount);
  f(s.LastPlayer);
  f(s.StepSound);
  f(s.KeyCaptureSlot);
  for (auto& key : s.KeysBeforeCapture) f(key);
  f(s.EditorMode);
  f(s.LevelDirty);
  f(s.EnterLatch);
  for (auto& held : s.MenuHeld) f(held);
  f(s.AppDir);
  f(s.BlockMap.bytes);
  f(s.FireMap.bytes);
  for (auto& p : s.Players) {
    f(p.X);
    f(p.Y);
    f(p.Frame);
    f(p.WantLeft);
    f(p.WantRight);
    f(p.WantUp);
    f(p.WantDown);
    f(p.WantBomb);
    f(p.StepPhase);
    f(p.Dead);
    f(p.BombLatch);
    for (auto& key : p.Keys) f(key);
    auto& j = p.Joystick;
    f(j.Valid);
    f(j.Present);
    f(j.Id);
    f(j.Caps.wXmin);
    f(j.Caps.wXmax);
    f(j.Caps.wYmin);
    f(j.Caps.wYmax);
    f(j.Info.wXpos);
    f(j.Info.wYpos);
    f(j.Info.wZpos);
    f(j.Info.wButtons);
    for (auto& held : j.ButtonsHeld) f(held);
    f(j.Left);
    f(j.Right);
    f(j.Up);
    f(j.Down);
  }
  auto& c = s.Controls;
  f(c.Caption);
  f(c.GroupBox1);
  f(c.Label1);
  f(c.Label2);
  f(c.Label3);
  f(c.CheckBox1Caption);
  f(c.Button1);
  for (auto& caption : c.PlayerButtons) f(caption);
  f(c.GroupBox1Visible);
  f(c.GroupBox1Enabled);
  f(c.Label3Visible);
  f(c.CheckBox1);
  f(c.ComboBox1);
  f(c.OptionsButton);
  f(c.OptionsTitle);
  for (auto& names : c.PlayerKeys) {
    for (auto& name : names) f(name);
  }
  for (auto& clashes : c.KeyClashes) f(clashes);
  f(c.Clashes);
  f(c.CaptureLine);
  f(c.CancelButton);
  for (auto& row : c.OptionRows) {
    f(row.Label);
    f(row.Choices);
    f(row.Value);
    f(row.Slider);
  }
  auto& o = s.Options;
  f(o.Match);
  f(o.TimeLimit);
  f(o.Labels);
  f(o.DeathBeat);
  f(o.Pause);
  f(o.ResponsiveKeys);
  f(o.IntegerScale);
  f(o.EditorAids);
  f(o.Music);
  f(o.Effects);
  for (auto& wins : s.Wins) f(wins);
  f(s.Round);
  f(s.RoundFrames);
  f(s.BeatFrames);
  f(s.Paused);
  f(s.Muted);
  for (auto& cpu : s.CpuPlaces) f(cpu);
  f(s.Random.State);
  f(s.Random.Increment);
}
#if defined(__GLIBCXX__)  // the sizes of the usual build; other libraries lay strings out otherwise
static_assert(sizeof(GameState) == 4520 && sizeof(TPlayer) == 68,
              "GameState changed: keep VisitState in step with it");
#endif

struct Saver {
  JournalWriter w;
  template <class T>
  void operator()(const T& v) {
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
};

struct Loader {
  JournalReader r;
  template <class T>
  void operator()(T& v) {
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
};

// Values the game indexes with or walks by; the game itself never leaves these ranges.
bool InRange(const GameState& s) {
  if (s.GameScreen > scrCredits || s.EditorDialog > dlgConfirmUnfair || s.Language > 1 ||
      s.LastPlayer >= kPlayers)
    return false;
  for (const TPlayer& p : s.Players) {
    if (p.X >= kColumns || p.Y >= kRows || p.Joystick.Id >= kPlayers) return false;
  }
  return true;
}

// FNV-1a straight over the fields, without a buffer between.
struct Hasher {
  uint64_t hash = 0xcbf29ce484222325ull;
  void Mix(const void* data, size_t size) {
    hash = Fnv1a({static_cast<const uint8_t*>(data), size}, hash);
  }
  template <class T>
  void operator()(const T& v) {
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

std::vector<uint8_t> SaveState(const GameState& s, const Timers& timers) {
  Saver save;
  VisitState(s, save);
  for (int i = 0; i < kTimerCount; ++i) {
    const Timers::Timer& t = timers.Get(static_cast<TimerId>(i));
    save.w.Varint(t.intervalMs);
    save.w.Varint(t.catchUpTicks);
    save.w.U8(t.enabled);
    save.w.Varint(t.dueMs);
  }
  return std::move(save.w.bytes);
}

bool LoadState(std::span<const uint8_t> bytes, GameState& s, Timers& timers) {
  Loader load{JournalReader(bytes)};
  VisitState(s, load);
  for (int i = 0; i < kTimerCount; ++i) {
    Timers::Timer t;
    t.intervalMs = static_cast<uint32_t>(load.r.Varint());
    t.catchUpTicks = static_cast<uint32_t>(load.r.Varint());
    t.enabled = load.r.U8() != 0;
    t.dueMs = load.r.Varint();
    timers.Set(static_cast<TimerId>(i), t);
  }
  return load.r.ok() && load.r.AtEnd() && InRange(s);
}

uint64_t QuickHash(const GameState& s) {
  Hasher hasher;
  VisitState(s, hasher);
  return hasher.hash;
}

uint64_t StateHash(const GameState& s) {
  Saver save;
  VisitState(s, save);
  return Fnv1a(save.w.bytes);
}

}  // namespace tillo
