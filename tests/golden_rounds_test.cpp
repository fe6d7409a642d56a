// Golden rounds: scripted sessions recorded once as journals with the line a headless replay of
// each gave (tests/golden/expected.txt). Replaying them under today's rules must give the same
// lines: any change to what the rules do with the same inputs shows as another state, or as a
// journal that no longer fits. The journals of 0.55 (tests/golden/*.tlj, the first format) are
// kept as they are for good; this format's journals of the scripts lie in tests/golden/v2/.
//
// After a deliberate change of the rules (a change of the game, said in its commit), record this
// format's journals anew and review the diff of expected.txt:
//   TILLO_WRITE_GOLDEN=tests/golden build/tests/journal_tests --gtest_filter='GoldenRounds.*'
//
// Beside each journal lie what its replay shows and sounds: NAME.frames, a digest of every
// presented frame's draw calls, and NAME.sounds, every sound command in order. After a
// deliberate change of a picture or a sound, write them anew (the journals stay) with
//   TILLO_WRITE_GOLDEN_OUTPUTS=tests/golden build/tests/journal_tests
//   --gtest_filter='GoldenRounds.PicturesAndSounds*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "frame_digest.h"
#include "journal/replayer.h"
#include "journal/state_snapshot.h"
#include "play/bombs.h"
#include "play/frame_step.h"
#include "recorded_game.h"

namespace tillo::test {
namespace {

// Keys by name, as pluven.dat's defaults give them.
constexpr int kP1Bomb = 163, kP2Left = 37, kP2Right = 39, kP2Bomb = 162, kP4Left = 90;

void ToSetUp(RecordedGame& r) {
  r.Create();
  r.StartToMenu();
  r.Press(VK_RETURN);
}

// The set-up and menus: language and full-screen choice, logo skipped by a bomb key, the menu
// walked both ways, levels and player count changed past their ends (an inactive player's key
// held on the way), a round with Enter held (it is player 2's bomb) and walking, Escape out of
// it, a second round to its end, the winner screen left by Escape with bombs still burning,
// the credits.
void MenusAndEscape(RecordedGame& r) {
  std::mt19937 random(1);
  r.Create();
  r.Language(1);
  r.FullScreen(false);
  r.Click(1);
  r.Hold({kP1Bomb}, 130);  // the logo
  r.Wait(300);
  r.Press(VK_RETURN);  // the title
  for (int key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_UP, VK_UP, VK_UP}) r.Press(key);
  r.Press(VK_RETURN);
  for (int key :
       {VK_DOWN, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN})
    r.Press(key);
  for (int i = 0; i < 3; ++i) {
    r.Hold({kP2Left}, 130);
    r.Wait(250);
  }
  r.Hold({kP2Left, kP2Right}, 130);  // both at once at two players
  r.Wait(250);
  r.Hold({VK_UP, VK_DOWN}, 130);  // both at once at level 1
  r.Wait(250);
  r.Hold({kP2Right, kP4Left}, 130);
  r.Wait(250);
  r.Hold({kP2Right}, 130);
  r.Wait(250);
  r.Press(VK_RETURN);
  r.Hold({VK_RETURN, kPlayerKeys[0][1]}, 600);
  r.Hold({kPlayerKeys[0][3], kPlayerKeys[2][1], kP2Bomb}, 500);
  r.Wait(300);
  r.Press(VK_ESCAPE);
  r.Press(VK_RETURN);
  r.Press(VK_RETURN);
  r.PlayRandomly(random, 60000, 40);
  r.Hold({VK_RETURN}, 400);  // held through the end of the round: must not skip the winner
  r.Wait(1200);
  r.Press(VK_ESCAPE);
  r.Press(VK_DOWN);
  r.Press(VK_DOWN);
  r.Press(VK_RETURN);  // the credits
  r.Wait(500);
  r.Press(VK_RETURN);
}

// Four players, two of them on joysticks with odd ranges, read exactly on and beside the
// boundaries of the outer quarters; the menus steered by a joystick too.
void JoystickRound(RecordedGame& r) {
  std::mt19937 random(2);
  r.headless.joystickCaps[2] = JOYCAPSA{1000, 9000, 2000, 6000};  // quarters 2000 and 1000
  r.headless.joystickCaps[3] = JOYCAPSA{0, 65535, 0, 65535};
  r.headless.joystickPos[2] = JOYINFO{5000, 4000, 0, 0};
  r.headless.joystickPos[3] = JOYINFO{32767, 32767, 0, 0};
  r.Create();
  r.StartToMenu();
  r.headless.joystickPos[3].wButtons = 4;  // the third button confirms Play
  r.Wait(130);
  r.headless.joystickPos[3].wButtons = 0;
  r.Wait(250);
  r.Press(VK_RETURN);
  const uint32_t xs2[] = {2999, 3000, 3001, 6999, 7000, 7001, 1000, 9000, 5000};
  const uint32_t ys2[] = {2999, 3000, 3001, 4999, 5000, 5001, 2000, 6000, 4000};
  const uint32_t xs3[] = {16382, 16383, 16384, 49151, 49152, 49153, 0, 65535, 32767};
  // Walking only at first, so that every reading can move its figure; then a bomb now and then.
  for (int step = 0; step < 150 && r.game().GameScreen == scrPlay; ++step) {
    uint32_t bomb = step > 100 && random() % 8 == 0 ? 1u << (random() % 4) : 0;
    r.headless.joystickPos[2] = JOYINFO{xs2[random() % 9], ys2[random() % 9], 0, bomb};
    r.headless.joystickPos[3] = JOYINFO{xs3[random() % 9], xs3[random() % 9], 0, 0};
    r.headless.keysDown.clear();
    if (random() % 3 == 0) r.headless.keysDown.insert(kPlayerKeys[random() % 2][random() % 4]);
    r.Wait(120);
  }
  r.headless.joystickPos.clear();  // unplugged during the round
  r.headless.keysDown.clear();
  r.PlayRandomly(random, 60000, 30);
  r.Wait(2000);
  r.Press(VK_RETURN);
}

// Four players bombing often on every shipped level in turn: chains, flames crossing, several
// figures dying in one frame, rounds nobody wins, the countdown going on behind the winner.
void ChainsOnEveryLevel(RecordedGame& r) {
  std::mt19937 random(3);
  ToSetUp(r);
  int levels = r.game().LevelCount;
  for (int level = 1; level <= levels; ++level) {
    r.Press(VK_RETURN);
    r.PlayRandomly(random, 90000, 45);
    r.Wait(2500);
    r.Press(VK_RETURN);  // back to the menu
    r.Press(VK_RETURN);  // the set-up keeps the level chosen last
    r.Press(VK_UP);
  }
}

// The editor: blocks and floors painted with both buttons, saved over a level and under a new
// number, loaded, a new level after a question, Escape with unsaved changes.
void Editor(RecordedGame& r) {
  r.Create();
  r.StartToMenu();
  r.Press(VK_DOWN);
  r.Press(VK_RETURN);
  r.Mouse(MouseButton::mbLeft, 150, 15);  // a block from the palette
  r.Mouse(MouseButton::mbLeft, 85, 15);   // the second floor
  for (int i = 0; i < 12; ++i) r.Mouse(MouseButton::mbLeft, 40 + 16 * i, 100 + 8 * i);
  r.Mouse(MouseButton::mbRight, 56, 108);
  r.Wait(200);
  r.Press(VK_F2);
  r.Press(VK_UP);
  r.Press(VK_RETURN);
  r.Press(VK_RETURN);  // overwrite level 2
  r.Press(VK_F4);
  r.Press(VK_RETURN);  // load level 1
  r.Press(VK_F5);
  r.Mouse(MouseButton::mbLeft, 300, 300);
  r.Press(VK_F5);
  r.Press(VK_RETURN);  // yes, a new level
  r.Mouse(MouseButton::mbLeft, 310, 300);
  r.Press(VK_ESCAPE);
  r.Press(VK_RETURN);  // leave without saving
  r.Wait(300);
}

// Four players at random on the first level until the round is decided; the journal ends on
// the winner screen. The seed picks who wins.
void RoundWonAtRandom(RecordedGame& r, uint32_t seed) {
  std::mt19937 random(seed);
  ToSetUp(r);
  r.Press(VK_RETURN);
  r.PlayRandomly(random, 120000, 30);
  r.Wait(1000);
}

// A match to three wins between two players, with a pause, the death beat and sudden death
// after 60 s: the first round stands still until the field closes in, the others are played at
// random, one paused on the way, to the winner screen of the match's last round.
void MatchWithOptions(RecordedGame& r) {
  constexpr int kMatchTo3[] = {0, 1}, kAfter60s[] = {1, 1}, kPauseOn[] = {4, 1}, kBeatOn[] = {3, 1};
  constexpr int kKeyP = 'P';
  std::mt19937 random(5);
  r.Create();
  for (const int* option : {kMatchTo3, kAfter60s, kPauseOn, kBeatOn})
    r.Option(option[0], option[1]);
  r.StartToMenu();
  r.Press(VK_RETURN);
  for (int i = 0; i < 2; ++i) {  // four players down to two
    r.Hold({kP2Left}, 130);
    r.Wait(250);
  }
  r.Press(VK_RETURN);
  Game& g = r.game();
  for (int s = 0; s < 200 && g.GameScreen == scrPlay; ++s) r.Wait(1000);
  for (int round = 2; round < 20 && *std::max_element(g.Wins.begin(), g.Wins.end()) < 3; ++round) {
    r.Wait(500);
    r.Press(VK_RETURN);  // the next round of the match
    if (round == 2) {
      r.PlayRandomly(random, 2000, 30);
      r.Press(kKeyP);
      r.Hold({kPlayerKeys[0][0], kPlayerKeys[1][4]}, 1500);  // nothing moves in the pause
      r.Press(kKeyP);
    }
    r.PlayRandomly(random, 120000, 30);
    r.Wait(2000);  // the beat, then the winner screen
  }
}

const std::map<std::string, void (*)(RecordedGame&)> kScripts = {
    {"menus_and_escape", MenusAndEscape},
    {"joystick_round", JoystickRound},
    {"chains_on_every_level", ChainsOnEveryLevel},
    {"editor", Editor},
    {"won_by_1", [](RecordedGame& r) { RoundWonAtRandom(r, 4); }},
    {"won_by_2", [](RecordedGame& r) { RoundWonAtRandom(r, 3); }},
    {"won_by_3", [](RecordedGame& r) { RoundWonAtRandom(r, 2); }},
    {"won_by_4", [](RecordedGame& r) { RoundWonAtRandom(r, 5); }},
    {"match_with_options", MatchWithOptions},
};

// Journals of 0.55 (the first format), kept as they were recorded: every later build must
// replay them to the same lines, pictures and sounds. They are never recorded anew.
const std::vector<std::string> kFirstFormatGoldens = {"chains_on_every_level", "editor",
                                                      "joystick_round", "menus_and_escape"};
// This build's journals of the scripts lie beside them, in their own folder.
constexpr char kScriptsFolder[] = "v2/";

std::vector<std::string> Goldens() {
  std::vector<std::string> names = kFirstFormatGoldens;
  for (const auto& [name, script] : kScripts) names.push_back(kScriptsFolder + name);
  return names;
}

std::string GoldenPath(const std::string& name) {
  return std::string(TILLO_GOLDEN_DIR) + "/" + name;
}

std::map<std::string, std::string> ExpectedLines(const std::string& folder = TILLO_GOLDEN_DIR) {
  std::map<std::string, std::string> lines;
  std::ifstream in(folder + "/expected.txt");
  std::string name, line;
  while (in >> name && std::getline(in >> std::ws, line)) lines[name] = line;
  return lines;
}

TEST(GoldenRounds, ReplayAsRecorded) {
  if (const char* folder = std::getenv("TILLO_WRITE_GOLDEN")) {
    std::map<std::string, std::string> kept = ExpectedLines(folder);
    std::ofstream expected(std::string(folder) + "/expected.txt");
    for (const std::string& name : kFirstFormatGoldens)
      expected << name << " " << kept[name] << "\n";
    for (const auto& [script_name, script] : kScripts) {
      std::string name = kScriptsFolder + script_name;
      RecordedGame r(TILLO_GAME_DIR);
      script(r);
      std::vector<uint8_t> journal = r.Journal();
      std::string path = std::string(folder) + "/" + name + ".tlj";
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(journal.data()),
                 static_cast<std::streamsize>(journal.size()));
      std::string line;
      ASSERT_TRUE(ReplayHeadless(path, line)) << name << ": " << line;
      expected << name << " " << line << "\n";
    }
    GTEST_SKIP() << "golden rounds written to " << folder;
  }
  std::map<std::string, std::string> expected = ExpectedLines();
  for (const std::string& name : Goldens()) {
    ASSERT_TRUE(expected.contains(name)) << "tests/golden/expected.txt has no line for " << name;
    std::string line;
    ReplayHeadless(GoldenPath(name + ".tlj"), line);
    EXPECT_EQ(line, expected[name]) << name;
  }
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& line : lines) out << line << "\n";
}

// The first place two lists part, for a message that points at the frame or the command.
std::string FirstDifference(const std::vector<std::string>& want,
                            const std::vector<std::string>& got) {
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  if (i == want.size() && i == got.size()) return "";
  auto at = [i](const std::vector<std::string>& v) { return i < v.size() ? v[i] : "(end)"; };
  return "line " + std::to_string(i + 1) + " of " + std::to_string(want.size()) + ": want '" +
         at(want) + "', got '" + at(got) + "' (" + std::to_string(got.size()) + " lines)";
}

struct Outputs {
  std::vector<std::string> frames, sounds;
};

Outputs ReplayOutputsOf(const std::string& name) {
  std::vector<uint8_t> journal = FileBytes(GoldenPath(name + ".tlj"));
  DigestOutputs digest;
  Replayer replay(journal, digest.outputs());
  if (replay.Begin()) {
    while (replay.Step()) {
    }
  }
  EXPECT_EQ(replay.error(), "") << name;
  Outputs out;
  for (uint64_t frame : digest.frames()) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIX64, frame);
    out.frames.push_back(hex);
  }
  out.sounds = digest.sounds();
  return out;
}

TEST(GoldenRounds, PicturesAndSoundsAsRecorded) {
  const char* folder = std::getenv("TILLO_WRITE_GOLDEN_OUTPUTS");
  for (const std::string& name : Goldens()) {
    Outputs got = ReplayOutputsOf(name);
    if (folder) {
      WriteLines(std::string(folder) + "/" + name + ".frames", got.frames);
      WriteLines(std::string(folder) + "/" + name + ".sounds", got.sounds);
      continue;
    }
    EXPECT_EQ(FirstDifference(FileLines(GoldenPath(name + ".frames")), got.frames), "")
        << name << ".frames";
    EXPECT_EQ(FirstDifference(FileLines(GoldenPath(name + ".sounds")), got.sounds), "")
        << name << ".sounds";
  }
  if (folder) GTEST_SKIP() << "pictures and sounds written to " << folder;
}

// A replay that keeps its answers to the key reads of the event it delivers.
class KeyReadsKept : public Replayer {
 public:
  using Replayer::Replayer;
  int16_t GetKeyState(int virtualKey) override {
    int16_t state = Replayer::GetKeyState(virtualKey);
    reads.push_back(state);
    return state;
  }
  std::vector<int16_t> reads;
};

// The readings of a sample in a round from its key reads, the five keys of each player in turn,
// when that is all it read: none while the round is held, and no joystick to poll.
std::optional<Readings> KeyboardReadings(const GameState& s, const std::vector<int16_t>& reads) {
  const int players = s.LastPlayer + 1;
  if (reads.size() != static_cast<size_t>(players * kKeysPerPlayer)) return std::nullopt;
  Readings readings;
  for (int i = 0; i < players; ++i) {
    if (s.Players[i].Joystick.Present) return std::nullopt;
    readings[i].joystick = s.Players[i].Joystick;
    for (int k = 0; k < kKeysPerPlayer; ++k)
      readings[i].keys[k] = (reads[i * kKeysPerPlayer + k] & 0x8000) != 0;
  }
  return readings;
}

// A round's frame and countdown ticks depend on nothing but the state, and its samples on the
// state and the keys read: each one, run again on a copy of the state saved before it (a
// sample with what the replay's keys answered), gives the state the replay reached (with its
// pictures and sounds), and a second run from the same copy gives it too. A rule that kept
// something of its own between calls, or drawing that changed the state, would part them.
// Samples of rounds with a joystick are left out: their polls are not kept.
TEST(GoldenRounds, EveryRoundTickRunsAgainFromItsSavedStateAlike) {
  for (const std::string& name : Goldens()) {
    std::vector<uint8_t> journal = FileBytes(GoldenPath(name + ".tlj"));
    NullOutputs nothing;
    KeyReadsKept replay(journal, nothing.outputs());
    ASSERT_TRUE(replay.Begin()) << name << ": " << replay.error();
    int checked = 0, samples = 0;
    for (GameState saved = replay.game(); replay.reads.clear(), replay.Step();
         saved = replay.game()) {
      std::optional<TimerId> tick = replay.LastTick();
      if (!InRound(saved) || !tick || *tick == TimerId::IntroTimer) continue;
      std::optional<Readings> readings;
      if (*tick == TimerId::SchrittTimer) {
        readings = KeyboardReadings(saved, replay.reads);
        if (saved.GameScreen != scrPlay || !readings) continue;
      }
      uint64_t hashes[2];
      for (uint64_t& hash : hashes) {
        GameState again = saved;
        Cues cues;
        if (*tick == TimerId::FrameTimer) {
          SimulateFrame(again, cues);
        } else if (*tick == TimerId::SchrittTimer) {
          SampleWishes(again, *readings);
        } else {
          CountDown(again, cues);
        }
        hash = StateHash(again);
      }
      ASSERT_EQ(hashes[0], StateHash(replay.game())) << name << ", event " << replay.Events();
      ASSERT_EQ(hashes[1], hashes[0]) << name << ", event " << replay.Events();
      ++checked;
      samples += *tick == TimerId::SchrittTimer;
    }
    EXPECT_EQ(replay.error(), "") << name;
    if (!name.ends_with("editor")) {
      EXPECT_GT(checked, 50) << name;  // a won round: 85 ticks
    }
    if (!name.ends_with("editor") && !name.ends_with("joystick_round")) {
      EXPECT_GT(samples, 5) << name;
    }
  }
}

// The scripts, played again on today's build and written as the build that recorded them wrote
// (its version, the state fields it knew), must make its journals byte for byte: the recorder,
// the game's reads and their order have not moved, and a field added since changes nothing of
// what that build kept.
TEST(GoldenRounds, ScriptsRecordTheSameJournals) {
  for (const auto& [name, script] : kScripts) {
    std::vector<uint8_t> golden = FileBytes(GoldenPath(kScriptsFolder + name + ".tlj"));
    JournalReader reader(golden);
    std::optional<JournalHeader> header = ReadHeader(reader);
    ASSERT_TRUE(header) << name << ": " << reader.error();
    RecordedGame r(TILLO_GAME_DIR, std::pair{header->gameVersion, header->layout.fields});
    script(r);
    std::vector<uint8_t> journal = r.Journal();
    auto [g, j] = std::mismatch(golden.begin(), golden.end(), journal.begin(), journal.end());
    EXPECT_TRUE(g == golden.end() && j == journal.end())
        << name << ": the journals part at byte " << (g - golden.begin()) << " of " << golden.size()
        << " (recorded " << journal.size() << ")";
  }
}

// Rounds kept by 0.57 with responsive keys, when the samples kept their own grid (the start
// button came 57 ms after the window opened, so each sample came 17 ms before a frame): their
// ticks come in the journals' order, so putting the samples just before the frames since changes
// nothing of them.
// One was won; one ended with Escape, which starts the sampler anew as its last event.
TEST(GoldenRounds, ResponsiveRoundsKeptBeforeTheSamplesMetTheFramesReplay) {
  struct Case {
    std::string name;
    std::string line;
  } cases[] = {
      {"kept/responsive_won", "winner 3 frames 313 state 9B094582B7BD7D4E"},
      {"kept/responsive_escaped", "winner 0 frames 186 state 55B6557A069EADEF"},
  };
  for (const Case& c : cases) {
    std::string line;
    ReplayHeadless(GoldenPath(c.name + ".tlj"), line);
    EXPECT_EQ(line, c.line) << c.name;
  }
}

// A journal of this format and one of 0.55 of the same script are the same game: the same
// pictures and sounds.
TEST(GoldenRounds, BothFormatsOfAScriptShowAndSoundTheSame) {
  for (const std::string& name : kFirstFormatGoldens) {
    for (const char* outputs : {".frames", ".sounds"}) {
      EXPECT_EQ(FirstDifference(FileLines(GoldenPath(name + outputs)),
                                FileLines(GoldenPath(kScriptsFolder + name + outputs))),
                "")
          << name << outputs;
    }
  }
}

}  // namespace
}  // namespace tillo::test
