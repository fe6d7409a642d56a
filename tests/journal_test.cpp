// The journal: what a recording holds replays to the same game, bad journals are refused with a
// reason, a journal that does not fit the game names its first event that did not fit, and a
// replay never writes a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "journal/replay_files.h"
#include "journal/replayer.h"
#include "journal/state_snapshot.h"
#include "play/editor.h"
#include "play/power_ups.h"
#include "recorded_game.h"

namespace tillo::test {
namespace {

namespace fs = std::filesystem;

// A short session: settings, menus, a two-player round played at random to its end, the winner
// screen with the countdown going on, back to the menu.
std::vector<uint8_t> ShortSession(RecordedGame& r, uint32_t seed = 7) {
  std::mt19937 random(seed);
  r.Create();
  r.StartToMenu();
  r.Press(VK_RETURN);  // Play
  r.Hold({37}, 130);   // player 2's left: three players
  r.Wait(250);
  r.Hold({37}, 130);  // two
  r.Wait(250);
  r.Press(VK_RETURN);
  r.PlayRandomly(random, 60000, 30);
  r.Wait(1500);
  r.Press(VK_RETURN);
  return r.Journal();
}

struct Replayed {
  std::string error;
  uint64_t frames = 0, hash = 0, events = 0;
  uint8_t winner = 0, screen = 0;
};

Replayed Replay(std::span<const uint8_t> journal, bool checkEnd = true) {
  NullOutputs nothing;
  Replayer replay(journal, nothing.outputs(), checkEnd);
  Replayed out;
  if (replay.Begin()) {
    while (replay.Step()) {
    }
    out.frames = replay.Frames();
    out.hash = StateHash(replay.game());
    out.winner = replay.game().Winner;
    out.screen = replay.game().GameScreen;
    out.events = replay.Events();
  }
  out.error = replay.error();
  return out;
}

// Rewrites the end record after a change, as a deliberate (not a damaged) journal would have.
std::vector<uint8_t> Resealed(std::vector<uint8_t> journal, uint64_t stateHash) {
  journal.resize(journal.size() - kEndRecordSize);
  JournalWriter w{std::move(journal)};
  WriteEnd(w, stateHash);
  return std::move(w.bytes);
}

TEST(Journal, ARecordedSessionReplaysToTheSameState) {
  RecordedGame r(TILLO_GAME_DIR);
  std::vector<uint8_t> journal = ShortSession(r);
  Replayed replay = Replay(journal);
  EXPECT_EQ(replay.error, "");
  EXPECT_EQ(replay.hash, StateHash(r.game()));
  EXPECT_EQ(replay.screen, scrMainMenu);
  EXPECT_GT(replay.frames, 100u);
  // The same script records the same bytes: nothing of the machine or the clock leaks in.
  RecordedGame again(TILLO_GAME_DIR);
  EXPECT_EQ(ShortSession(again), journal);
}

TEST(Journal, EachRoundIsKeptAndReplaysFromTheSetUpToTheWinnerScreen) {
  RecordedGame r(TILLO_GAME_DIR);
  ShortSession(r);
  // The recorder saw the round begin and end; its journal is the last round.
  Game& live = r.game();
  ASSERT_EQ(live.GameScreen, scrMainMenu);
  RecordedGame second(TILLO_GAME_DIR);
  std::mt19937 random(11);
  second.Create();
  second.StartToMenu();
  second.Press(VK_RETURN);
  second.Press(VK_RETURN);  // four players
  second.PlayRandomly(random, 90000, 30);
  ASSERT_EQ(second.game().GameScreen, scrWinner);
  const std::vector<uint8_t>* round = second.LastRound();
  ASSERT_NE(round, nullptr);
  Replayed replay = Replay(*round);
  EXPECT_EQ(replay.error, "");
  EXPECT_EQ(replay.screen, scrWinner);
  EXPECT_EQ(replay.winner, second.game().Winner);
  EXPECT_LT(round->size(), 64u * 1024) << "a round's journal stays in the kilobytes";
}

TEST(Journal, ARoundCarriesTheOptionsItWasPlayedWith) {
  RecordedGame r(TILLO_GAME_DIR);
  std::mt19937 random(3);
  r.Create();
  r.Option(0, 1);   // a match to 3
  r.Option(9, 20);  // effects at 20 %
  r.StartToMenu();
  r.Press(VK_RETURN);
  r.Press(VK_RETURN);
  r.PlayRandomly(random, 90000, 30);
  const std::vector<uint8_t>* round = r.LastRound();
  ASSERT_NE(round, nullptr);
  NullOutputs nothing;
  Replayer replay(*round, nothing.outputs(), true);
  ASSERT_TRUE(replay.Begin()) << replay.error();
  EXPECT_EQ(replay.game().Options, (GameOptions{.Match = 3, .Effects = 20}));
}

// The latch of responsive keys lies below the recorder: the journal holds the downs the sampler
// saw, and a replay walks the same steps with no latch of its own.
TEST(Journal, TapsBetweenSamplesStepOnlyWithResponsiveKeysAndReplayAlike) {
  for (int responsive : {0, 1}) {
    SCOPED_TRACE(responsive ? "responsive" : "sampled");
    RecordedGame r(TILLO_GAME_DIR);
    r.Create();
    r.Option(5, responsive);
    r.StartToMenu();
    r.Press(VK_RETURN);  // Play
    r.Press(VK_RETURN);  // the round
    ASSERT_EQ(r.game().GameScreen, scrPlay);
    const int startX = r.game().Players[1].X;
    for (int tap = 0; tap < 2; ++tap) {  // two free cells left of the start
      Timers& t = r.headless.timerSet;
      r.Wait(t.Get(TimerId::SchrittTimer).dueMs - r.headless.nowMs + 30);
      r.headless.KeyDown(kPlayerKeys[1][0]);  // player 2's left, 50 ms between two samples
      r.Wait(50);
      r.headless.KeyUp(kPlayerKeys[1][0]);
    }
    r.Wait(300);
    EXPECT_EQ(startX - r.game().Players[1].X, responsive ? 2 : 0);
    std::vector<uint8_t> journal = r.Journal();
    Replayed replay = Replay(journal);
    EXPECT_EQ(replay.error, "");
    EXPECT_EQ(replay.hash, StateHash(r.game()));
  }
}

TEST(Journal, BadJournalsAreRefusedWithTheirReason) {
  RecordedGame r(TILLO_GAME_DIR);
  const std::vector<uint8_t> good = ShortSession(r);
  uint64_t hash = StateHash(r.game());
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> j = good;
    j[at] = value;
    return Resealed(j, hash);
  };
  auto damaged = good;
  damaged[good.size() / 2] ^= 0x40;
  struct Case {
    const char* name;
    std::vector<uint8_t> journal;
    std::string reason;
  } cases[] = {
      {"empty", {}, "cut short"},
      {"not a journal", std::vector<uint8_t>(100, 'x'), "cut short"},
      {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 3),
       "cut short"},
      {"a byte damaged", damaged, "damaged"},
      {"other magic", changed(0, 'X'), "not a Tillo journal"},
      {"newer format", changed(sizeof kJournalMagic, kJournalFormat + 1),
       "recorded by Tillo " + std::string(kVersion) +
           " (journal format 3), a format this "
           "version cannot read"},
      {"format 0", changed(sizeof kJournalMagic, 0), "(journal format 0), a format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replayed replay = Replay(c.journal);
    EXPECT_NE(replay.error.find(c.reason), std::string::npos) << replay.error;
    EXPECT_EQ(replay.frames, 0u);
  }
}

// The headless run's line goes to a terminal: a journal's strings must not steer it.
TEST(Journal, AJournalsStringsReachTheTerminalEscaped) {
  RecordedGame r(TILLO_GAME_DIR);
  std::vector<uint8_t> journal = ShortSession(r);
  const char clear[] = "\x1b[2J";  // as long as the version
  ASSERT_EQ(std::string(kVersion).size(), 4u);
  std::copy(clear, clear + 4, journal.begin() + sizeof kJournalMagic + 2);
  TempDir dir;
  dir.Write("crafted.tlj", Resealed(journal, StateHash(r.game()) + 1));  // and does not fit
  std::string line;
  ASSERT_FALSE(ReplayHeadless(dir / "crafted.tlj", line));
  EXPECT_NE(line.find("recorded by Tillo \\x1B[2J"), std::string::npos) << line;
  EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;

  // The game itself prints the display's error, here from the journal.
  RecordedGame noDisplay(TILLO_GAME_DIR);
  noDisplay.headless.initializes = false;
  noDisplay.headless.displayError = "\x1b]0;owned\x07";
  noDisplay.Create();
  noDisplay.Click(1);
  dir.Write("no-display.tlj", noDisplay.Journal());
  ::testing::internal::CaptureStderr();
  ReplayHeadless(dir / "no-display.tlj", line);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("\\x1B]0;owned\\x07"), std::string::npos) << printed;
  EXPECT_EQ(printed.find('\x1b'), std::string::npos) << printed;

  struct Case {
    std::string text, want;
  } cases[] = {
      {"plain text: Spieler 1", "plain text: Spieler 1"},
      {"\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"line\nbreak\r\x7f", "line\\x0Abreak\\x0D\\x7F"},
      {"Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x82\xac",
       "Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x82\xac"},  // UTF-8 passes
      {"\xc2\x9b"
       "2J",
       "\\xC2\\x9B2J"},  // C1 control CSI in UTF-8
      {"\x9b"
       "2J",
       "\\x9B2J"},                                             // CSI as one byte
      {"\xc0\xaf cut \xe2\x82", "\\xC0\\xAF cut \\xE2\\x82"},  // overlong, cut short
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.text), c.want) << c.want;
}

// A journal is read as large as its file, and one larger than any round is named as such.
TEST(Journal, AJournalFileIsReadAsLargeAsItIs) {
  TempDir dir;
  dir.Write("short.tlj", {1, 2, 3});
  std::string error;
  std::optional<std::vector<uint8_t>> small = ReadJournal(dir / "short.tlj", error);
  ASSERT_TRUE(small);
  EXPECT_EQ(*small, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_LT(small->capacity(), 4096u) << "memory for what the file holds";

  std::string big = dir / "big.tlj";
  {
    std::ofstream out(big, std::ios::binary);  // sparse: no 64 MiB written
    out.seekp(static_cast<std::streamoff>(kMaxJournalBytes));
    out.put('\0');
  }
  std::string line;
  EXPECT_FALSE(ReplayHeadless(big, line));
  EXPECT_NE(line.find("too large"), std::string::npos) << line;
  EXPECT_EQ(line.find("cut short"), std::string::npos) << line;
  EXPECT_FALSE(ReadJournal(dir / "missing.tlj", error));
}

// The recording goes on while the game is changed behind the recorder's back: the journal then
// holds what this game would not do, and its replay stops at the first event that shows it.
TEST(Journal, AJournalThatDoesNotFitNamesItsFirstEventThatDidNot) {
  struct Case {
    const char* name;
    std::function<void(RecordedGame&)> change;
    std::string what;
    uint64_t within;  // events after the change until one shows it
  } cases[] = {
      {"a timer the game never started",
       [](RecordedGame& r) {
         r.headless.timerSet.SetEnabled(TimerId::BombenTimer, true, r.headless.nowMs);
       },
       "(timer tick): the journal has a tick of timer 1", 2},
      // The next sample reads four players' keys, the replay three.
      {"another player count", [](RecordedGame& r) { r.game().LastPlayer = 3; },
       "(timer tick): the journal holds key states the game did not read", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedGame r(TILLO_GAME_DIR);
    r.Create();
    r.StartToMenu();
    r.Press(VK_RETURN);  // the set-up, four players
    r.Hold({37}, 130);   // three
    r.Wait(250);
    uint64_t fitting = Replay(r.Journal()).events;
    c.change(r);
    r.Wait(2000);
    Replayed replay = Replay(r.Journal());
    EXPECT_NE(replay.error.find(c.what), std::string::npos) << replay.error;
    EXPECT_GT(replay.events, fitting);
    EXPECT_LE(replay.events, fitting + c.within);
    EXPECT_NE(replay.error.find("event " + std::to_string(replay.events) + " "), std::string::npos)
        << replay.error;
  }
}

TEST(Journal, AReplayNeverWritesAFile) {
  RecordedGame r(TILLO_GAME_DIR);
  r.Create();
  r.StartToMenu();  // saves the settings
  r.Press(VK_DOWN);
  r.Press(VK_RETURN);  // the editor
  r.Mouse(MouseButton::mbLeft, 100, 100);
  r.Press(VK_F2);
  r.Press(VK_RETURN);  // saved as level 1
  std::vector<uint8_t> journal = r.Journal();
  ASSERT_NE(journal.size(), 0u);
  // Whatever the recording wrote is gone; the replay answers from the journal and makes none.
  TempDir empty;
  fs::path before = fs::current_path();
  fs::current_path(empty.path());
  Replayed replay = Replay(journal);
  fs::current_path(before);
  EXPECT_EQ(replay.error, "");
  EXPECT_TRUE(fs::is_empty(empty.path()));
  EXPECT_FALSE(fs::exists(std::string(kFakeProgramFolder)));
}

TEST(Journal, GarbageAndMutatedJournalsNeverCrashOrHang) {
  RecordedGame r(TILLO_GAME_DIR);
  const std::vector<uint8_t> good = ShortSession(r);
  std::mt19937 random(2026);
  int replayed = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> j = good;
    int kind = round % 4;
    if (kind == 0) {  // bytes flipped
      for (int n = 0; n < 1 + static_cast<int>(random() % 4); ++n)
        j[random() % j.size()] ^= static_cast<uint8_t>(1 + random() % 255);
    } else if (kind == 1) {  // cut anywhere
      j.resize(random() % j.size());
    } else if (kind == 2) {  // a run of garbage after the header
      size_t at = 40 + random() % (j.size() - 40);
      for (size_t i = at; i < std::min(j.size(), at + 64); ++i)
        j[i] = static_cast<uint8_t>(random());
    } else {  // bytes inserted
      j.insert(j.begin() + static_cast<long>(random() % j.size()), 1 + random() % 8,
               static_cast<uint8_t>(random()));
    }
    Replayed replay = Replay(j, false);
    replayed += replay.error.empty();
  }
  // Most mutations break the journal; a few land where the game never looks.
  EXPECT_LT(replayed, 400);
}

// A kept round of another version replays while the rules are the same; one that does not fit
// says which version and format recorded it. Today's goldens are journals of 0.55, format 1.
TEST(Journal, AKeptRoundOfAnotherVersionReplaysOrSaysWhereItIsFrom) {
  RecordedGame r(TILLO_GAME_DIR);
  const std::vector<uint8_t> journal = ShortSession(r);
  const uint64_t hash = StateHash(r.game());
  std::vector<uint8_t> other = journal;
  other[sizeof kJournalMagic + 2] = '9';  // the version's first digit
  std::string otherVersion = "9" + std::string(kVersion).substr(1);
  std::optional<std::vector<uint8_t>> golden =
      ReadFileStart(std::string(TILLO_GOLDEN_DIR) + "/editor.tlj", kMaxJournalBytes);
  ASSERT_TRUE(golden);
  struct Case {
    const char* name;
    std::vector<uint8_t> journal;
    std::string error;  // its start, "" for none
  } cases[] = {
      {"another version, same rules", Resealed(other, hash), ""},
      {"another version, not the same end", Resealed(other, hash + 1),
       "recorded by Tillo " + otherVersion + " (journal format 2): after event "},
      {"this version, not the same end", Resealed(journal, hash + 1), "after event "},
      {"0.55 in the first format, not the same end", Resealed(*golden, 1),
       "recorded by Tillo 0.55 (journal format 1): after event "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replayed replay = Replay(c.journal);
    EXPECT_TRUE(replay.error.starts_with(c.error) && replay.error.empty() == c.error.empty())
        << replay.error;
    EXPECT_GT(replay.frames, 100u);
  }
}

// A snapshot's fields by their numbers, each as it is in the bytes: key (number << 1, low bit
// for a field that does not change play), then its content.
using SnapshotFields = std::map<uint64_t, std::vector<uint8_t>>;

SnapshotFields SplitSnapshot(std::span<const uint8_t> snapshot) {
  JournalReader r(snapshot);
  SnapshotFields fields;
  while (r.ok() && !r.AtEnd()) {
    uint64_t key = r.Varint();
    std::span<const uint8_t> content = r.Bytes();
    fields[key].assign(content.begin(), content.end());
  }
  return fields;
}

std::vector<uint8_t> JoinSnapshot(const SnapshotFields& fields) {
  JournalWriter w;
  for (const auto& [key, content] : fields) {
    w.Varint(key);
    w.Bytes(content);
  }
  return std::move(w.bytes);
}

// Keys of a few fields: the window's caption, the match's wins, the round, the mute.
constexpr uint64_t kCaption = 52 << 1, kWins = 86 << 1, kRound = 87 << 1, kMuted = 91 << 1 | 1;

TEST(StateSnapshot, IsReadFieldByFieldWithDefaultsForWhatItLacks) {
  GameState saved;
  saved.Round = 3;
  saved.Wins = {1, 2, 3, 4};
  saved.Muted = true;
  Timers timers;
  const SnapshotFields fields = SplitSnapshot(SaveState(saved, timers));
  ASSERT_TRUE(fields.contains(kRound) && fields.contains(kWins) && fields.contains(kMuted));
  JournalWriter roundAgain;
  roundAgain.Varint(kRound);
  roundAgain.Bytes(fields.at(kRound));
  struct Case {
    const char* name;
    std::function<void(SnapshotFields&)> edit;
    std::string error;  // a part of it, "" for none
    uint8_t round = 3;
    std::array<uint8_t, kPlayers> wins = {1, 2, 3, 4};
    std::vector<uint8_t> after = {};  // bytes after the fields
  } cases[] = {
      {"as saved", [](SnapshotFields&) {}, ""},
      {"a field left out takes its default", [](SnapshotFields& f) { f.erase(kRound); }, "", 0},
      {"an array cut short keeps its last elements at their default",
       [](SnapshotFields& f) { f[kWins].resize(2); },
       "",
       3,
       {1, 2, 0, 0}},
      {"an unknown field that does not change play is passed over",
       [](SnapshotFields& f) { f[500 << 1 | 1] = {7}; }, ""},
      {"an unknown field that changes play", [](SnapshotFields& f) { f[500 << 1] = {7}; },
       "field 500 changes play and is unknown to this version"},
      {"a field of play with more than this version has",
       [](SnapshotFields& f) { f[kRound].push_back(1); }, "field 87 holds more"},
      {"a field that does not change play with more",
       [](SnapshotFields& f) { f[kMuted].push_back(1); }, ""},
      {"a field cut inside a value",
       [](SnapshotFields& f) {
         f[kCaption] = {5, 'P'};
       },
       "field 52 is damaged"},
      {"a field twice",
       [](SnapshotFields&) {},
       "field 87 is there twice",
       3,
       {1, 2, 3, 4},
       roundAgain.bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotFields edited = fields;
    c.edit(edited);
    std::vector<uint8_t> bytes = JoinSnapshot(edited);
    bytes.insert(bytes.end(), c.after.begin(), c.after.end());
    GameState loaded;  // a state played on, not a fresh one
    loaded.Round = 9;
    loaded.Wins = {9, 9, 9, 9};
    Timers loadedTimers;
    std::string error = LoadState(bytes, kThisLayout, loaded, loadedTimers);
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(loaded.Round, c.round);
      EXPECT_EQ(loaded.Wins, c.wins);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// A snapshot comes from a file or another machine: values the rules and the drawing look a
// player, an arm or a picture up by must name one, or the state is refused before anything runs.
TEST(StateSnapshot, ValuesThatNameAPlayerAnArmOrAPowerUpStayInRange) {
  struct Case {
    const char* name;
    std::function<void(GameState&, uint8_t)> set;
    uint8_t most;
  } cases[] = {
      {"owner of a fire", [](GameState& s, uint8_t v) { s.FireOwner(7, 9) = v; }, kPlayers},
      {"whose flame took a figure", [](GameState& s, uint8_t v) { s.KilledBy[2] = v; }, kPlayers},
      {"way a bomb slides", [](GameState& s, uint8_t v) { s.Slides(7, 9) = v; }, 4},
      {"power-up lying", [](GameState& s, uint8_t v) { s.PowerUps(7, 9) = v; }, kPowerUpKinds},
  };
  for (const Case& c : cases) {
    for (int v : {int{c.most}, c.most + 1, 255}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(v));
      GameState s;
      c.set(s, static_cast<uint8_t>(v));
      GameState loaded;
      Timers timers;
      std::string error =
          LoadState(SaveState(s, Timers{}, kStateFields), kThisLayout, loaded, timers);
      EXPECT_EQ(error.empty(), v <= c.most) << error;
    }
  }
}

// The hashes cover what changes play in the fields a journal's layout knows: a machine's own
// volumes never tell two games apart, a field newer than a journal is not in its hashes, and a
// journal of the first format keeps the hashes it was recorded with (over every field).
TEST(StateSnapshot, HashesCoverThePlayFieldsAJournalsLayoutKnows) {
  const StateLayout first{1, kFirstFormatFields}, olderLayout{2, 91};
  struct Case {
    const char* name;
    std::function<void(GameState&)> change;
    StateLayout layout;
    bool hashChanges;
  } cases[] = {
      {"a figure moves", [](GameState& s) { s.Players[0].X = 5; }, kThisLayout, true},
      {"a figure moves, older layout", [](GameState& s) { s.Players[0].X = 5; }, olderLayout, true},
      {"muted", [](GameState& s) { s.Muted = true; }, kThisLayout, false},
      {"music volume", [](GameState& s) { s.Options.Music = 3; }, kThisLayout, false},
      {"effects volume", [](GameState& s) { s.Options.Effects = 3; }, kThisLayout, false},
      {"scaling", [](GameState& s) { s.Options.IntegerScale = 1; }, kThisLayout, false},
      {"muted, first format", [](GameState& s) { s.Muted = true; }, first, true},
      {"a CPU place", [](GameState& s) { s.CpuPlaces[1] = true; }, kThisLayout, true},
      {"a CPU place, a layout before it", [](GameState& s) { s.CpuPlaces[1] = true; }, olderLayout,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameState before, after;
    c.change(after);
    EXPECT_EQ(StateHash(before, c.layout) != StateHash(after, c.layout), c.hashChanges);
    EXPECT_EQ(QuickHash(before, c.layout) != QuickHash(after, c.layout), c.hashChanges);
  }
}

// Option values the game never sets, from a kept round, a host's welcome or an option event of
// a journal, are refused with the option's name; the ends of each option's choices pass.
TEST(Journal, OptionsOutsideTheirChoicesAreRefusedWithTheirName) {
  struct Case {
    const char* name;
    uint8_t GameOptions::*option;
    uint8_t value;
    std::string error;  // "" for none
  } cases[] = {
      {"match to 10", &GameOptions::Match, 10, ""},
      {"match to 4", &GameOptions::Match, 4, "the option match holds 4"},
      {"sudden death after 180 s", &GameOptions::TimeLimit, 180, ""},
      {"sudden death after 61 s", &GameOptions::TimeLimit, 61, "the option timelimit holds 61"},
      {"labels 2", &GameOptions::Labels, 2, "the option labels holds 2"},
      {"death beat 2", &GameOptions::DeathBeat, 2, "the option deathbeat holds 2"},
      {"pause 255", &GameOptions::Pause, 255, "the option pause holds 255"},
      {"keys 2", &GameOptions::ResponsiveKeys, 2, "the option keys holds 2"},
      {"scaling 2", &GameOptions::IntegerScale, 2, "the option scale holds 2"},
      {"editor aids 2", &GameOptions::EditorAids, 2, "the option editoraids holds 2"},
      {"music 100", &GameOptions::Music, 100, ""},
      {"music 101", &GameOptions::Music, 101, "the option music holds 101"},
      {"music 255", &GameOptions::Music, 255, "the option music holds 255"},
      {"effects 255", &GameOptions::Effects, 255, "the option effects holds 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameState start;
    start.Options.*c.option = c.value;
    Timers timers;
    JournalWriter header;
    WriteHeader(header, kVersion, kStateFields, SaveState(start, timers), 0);
    JournalWriter journal{header.bytes};
    WriteEnd(journal, StateHash(start));

    Replayed kept = Replay(journal.bytes);
    NullOutputs nothing;
    Replayer welcomed(nothing.outputs());
    bool joined = welcomed.BeginLive(header.bytes);
    if (c.error.empty()) {
      EXPECT_EQ(kept.error, "");
      EXPECT_TRUE(joined) << welcomed.error();
    } else {
      EXPECT_NE(kept.error.find(c.error), std::string::npos) << kept.error;
      EXPECT_FALSE(joined);
      EXPECT_NE(welcomed.error().find(c.error), std::string::npos) << welcomed.error();
    }
  }

  // An option event names a row by its number and a choice by its index (a slider: its value).
  struct Event {
    int row, value;
    std::string error;
  } events[] = {
      {0, 3, ""},
      {0, 4, "sets the option match to 4, not one of its choices"},
      {1, -1, "sets the option timelimit to -1"},
      {8, 100, ""},
      {8, 101, "sets the option music to 101"},
      {10, 1, ""},
      {10, 2, "sets the option hints to 2"},
      {11, 2, "sets the option rules to 2"},
      {kOptionRows, 0, "a game option the window does not have"},
  };
  for (const Event& e : events) {
    SCOPED_TRACE(std::to_string(e.row) + " " + std::to_string(e.value));
    GameState start;
    Timers timers;
    JournalWriter w;
    WriteHeader(w, kVersion, kStateFields, SaveState(start, timers), 0);
    w.U8(static_cast<uint8_t>(Tag::GameOption));
    w.Varint(0);
    w.Signed(e.row);
    w.Signed(e.value);
    WriteEnd(w, 0);
    Replayed replay = Replay(w.bytes);
    if (e.error.empty()) {
      EXPECT_EQ(replay.events, 1u);
      EXPECT_EQ(replay.error.find("option"), std::string::npos) << replay.error;
    } else {
      EXPECT_NE(replay.error.find(e.error), std::string::npos) << replay.error;
    }
  }
}

TEST(ReplayFiles, TheNewestTwentyAreKept) {
  TempDir dir;
  std::string folder = dir / "Replays";
  dir.Write("Replays/notes.txt", {1, 2, 3});
  std::vector<uint8_t> journal{1, 2, 3, 4};
  for (int n = 1; n <= 25; ++n) {
    char want[32];
    std::snprintf(want, sizeof want, "/Replay%05d.tlj", n);
    EXPECT_EQ(KeepReplay(folder, journal), folder + want);
  }
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
  EXPECT_EQ(names.size(), 21u);
  EXPECT_TRUE(names.count("notes.txt"));
  EXPECT_FALSE(names.count("Replay00005.tlj"));
  EXPECT_TRUE(names.count("Replay00006.tlj"));
  EXPECT_TRUE(names.count("Replay00025.tlj"));
  EXPECT_EQ(dir.Read("Replays/Replay00025.tlj"), journal);
  EXPECT_EQ(KeepReplay(folder + "/notes.txt/sub", journal), "") << "a file in the folder's way";
  EXPECT_EQ(KeepReplay(dir / "new/Replays", journal), dir / "new/Replays/Replay00001.tlj")
      << "the user's data folder is made on the way";
}

// A user's file with the largest number a name holds once made every later round overwrite the
// one after it.
TEST(ReplayFiles, NumbersThatRunOutKeepNoMoreAndOverwriteNothing) {
  TempDir dir;
  std::string folder = dir / "Replays";
  dir.Write("Replays/Replay999999999.tlj", {9});
  dir.Write("Replays/Replay7.tlj", {7});  // not a name the game makes
  EXPECT_EQ(KeepReplay(folder, std::vector<uint8_t>{1}), "");
  EXPECT_EQ(KeepReplay(folder, std::vector<uint8_t>{2}), "");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"Replay999999999.tlj", "Replay7.tlj"}));
  EXPECT_EQ(dir.Read("Replays/Replay999999999.tlj"), std::vector<uint8_t>{9});

  TempDir other;
  other.Write("Replays/Replay7.tlj", {7});
  EXPECT_EQ(KeepReplay(other / "Replays", std::vector<uint8_t>{1}),
            other / "Replays/Replay00001.tlj")
      << "a name the game does not make does not count";
  EXPECT_EQ(other.Read("Replays/Replay7.tlj"), std::vector<uint8_t>{7});
}

}  // namespace
}  // namespace tillo::test
