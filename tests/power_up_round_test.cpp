// A round of four hard CPU players with power-ups, kept as a golden journal beside the others:
// it replays to the same pictures and sounds, and the same script records it byte for byte
// again, so a change to the power-up rules or to how the CPU players play them shows here.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "frame_digest.h"
#include "frontend/game_options.h"
#include "journal/journal_format.h"
#include "recorded_game.h"

namespace tillo::test {
namespace {

constexpr char kGolden[] = "powerups/cpu_round";
using RecordedAs = std::optional<std::pair<std::string, uint32_t>>;

int RulesRow() {
  for (int row = 0; row < kOptionRows; ++row) {
    if (std::string(OptionName(row)) == "rules") return row;
  }
  return -1;
}

// The round's journal, from the set-up's Enter to the winner screen (or Escape after 150 s),
// on the first shipped level, the CPU players' dice and the game seeded alike on every run;
// written as `as` names (version and state fields), when not this build's.
std::vector<uint8_t> RecordRound(const RecordedAs& as) {
  RecordedGame r(TILLO_GAME_DIR, as, {.cpuSeed = 11});
  r.Create();
  r.Option(RulesRow(), 1);
  r.Click(1);
  r.Wait(6500);
  r.Hold({VK_RETURN}, 240);
  r.Wait(240);
  for (int player = 0; player < kPlayers; ++player) {
    for (int press = 0; press < 3; ++press)  // easy, normal, hard
      r.KeyEvent(VK_F1 + player);
  }
  r.Hold({VK_RETURN}, 240);
  for (int s = 0; s < 150 && r.game().GameScreen == scrPlay; ++s) r.Wait(1000);
  if (r.game().GameScreen == scrPlay) r.KeyEvent(VK_ESCAPE);
  return r.LastRound() ? *r.LastRound() : std::vector<uint8_t>{};
}

std::string GoldenPath(const std::string& ending) {
  return std::string(TILLO_GOLDEN_DIR) + "/" + kGolden + ending;
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The kept journal is recorded again as the build that kept it wrote it, so that it holds
// while the state grows.
TEST(PowerUpRound, FourCpusReplayAndRecordAsKept) {
  if (const char* folder = std::getenv("TILLO_WRITE_GOLDEN")) {
    std::vector<uint8_t> journal = RecordRound(std::nullopt);
    std::ofstream(std::string(folder) + "/" + kGolden + ".tlj", std::ios::binary)
        .write(reinterpret_cast<const char*>(journal.data()),
               static_cast<std::streamsize>(journal.size()));
  }
  std::ifstream in(GoldenPath(".tlj"), std::ios::binary);
  std::vector<uint8_t> golden{std::istreambuf_iterator<char>(in), {}};
  JournalReader reader(golden);
  std::optional<JournalHeader> header = ReadHeader(reader);
  ASSERT_TRUE(header) << reader.error();
  std::vector<uint8_t> journal = RecordRound(std::pair{header->gameVersion, header->layout.fields});
  ASSERT_FALSE(journal.empty()) << "no round was played";
  EXPECT_TRUE(golden == journal) << "the round records otherwise (" << journal.size()
                                 << " bytes, kept " << golden.size() << ")";

  DigestOutputs digest;
  Replayer replay(golden, digest.outputs());
  ASSERT_TRUE(replay.Begin()) << replay.error();
  while (replay.Step()) {
  }
  EXPECT_EQ(replay.error(), "");
  EXPECT_TRUE(replay.Finished());
  EXPECT_EQ(replay.game().Options.Rules, kRulesPowerUps);
  std::vector<std::string> frames;
  for (uint64_t frame : digest.frames()) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIX64, frame);
    frames.push_back(hex);
  }
  const std::vector<std::string>& sounds = digest.sounds();
  if (const char* folder = std::getenv("TILLO_WRITE_GOLDEN")) {
    std::ofstream f(std::string(folder) + "/" + kGolden + ".frames"),
        s(std::string(folder) + "/" + kGolden + ".sounds");
    for (const std::string& line : frames) f << line << "\n";
    for (const std::string& line : sounds) s << line << "\n";
    GTEST_SKIP() << "written to " << folder;
  }
  EXPECT_TRUE(frames == Lines(GoldenPath(".frames"))) << "the pictures differ";
  EXPECT_TRUE(sounds == Lines(GoldenPath(".sounds"))) << "the sounds differ";
  // The CPU players collected what the crates left.
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "Play PickUp from 0"), sounds.end());
}

}  // namespace
}  // namespace tillo::test
