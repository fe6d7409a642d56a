/*
 * Checks how tillo.ini is read into GameOptions, which lines are written back when Button1Click
 * saves, the file size limit, the choices each settings row accepts, the row labels per language,
 * and the Pcg32 generator's sequence and bounded draws. The GameFixture tests put a file in `dir`,
 * call Create() so the game reads it, then drive SelectGameOption, Button1Click and
 * ComboBox1Select and inspect g().Options or the file. Tests that run several cases clear or
 * rewrite the file first, and the save test also builds a new Game, so no case sees what an
 * earlier one left.
 */
#include "frontend/game_options.h"

#include <gtest/gtest.h>

#include "frontend/options_file.h"
#include "frontend/settings_window.h"
#include "state/random.h"
#include "test_support.h"

namespace tillo::test {
namespace {

// Copies the characters byte for byte, with no change of encoding, so CR and LF reach the file
// exactly as written in the cases.
std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}
std::string Str(const std::vector<uint8_t>& b) {
  return {b.begin(), b.end()};
}

using GameOptionsTest = GameFixture;

// A case wants `{}` where every value is unknown or the file is missing, so any rejected value
// must leave its option at the default.
TEST_F(GameOptionsTest, TilloIniSetsKnownValuesAndLeavesTheRestAtTheOriginalGame) {
  struct Case {
    const char* name;
    std::string ini;
    GameOptions want;
  } cases[] = {
      {"no file", "", {}},
      {"every option",
       "match=5\ntimelimit=120\nlabels=on\ndeathbeat=on\npause=on\nkeys=responsive\n"
       "scale=integer\neditoraids=on\nmusic=40\neffects=0\nhints=on\n",
       {5, 120, 1, 1, 1, 1, 1, 1, 40, 0, 1}},
      {"values the game does not know",
       "match=4\ntimelimit=30\nlabels=yes\nkeys=fast\nmusic=101\neffects=-1\nscale=\nrules=extra\n",
       {}},
      {"the power-up rules", "rules=powerups\n", {.Rules = kRulesPowerUps}},
      {"among a user's own lines", "# mine\nplayer1=hard\nmusic = 7 \r\nfoo\n", {.Music = 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The "no file" case writes nothing, so Create() finds no file at all rather than an empty
    // one.
    if (!c.ini.empty()) dir.Write(kOptionsFileName, Bytes(c.ini));
    Create();
    EXPECT_EQ(g().Options, c.want);
    // Removed so that the next case starts without this case's file.
    std::filesystem::remove(dir / kOptionsFileName);
  }
}

TEST_F(GameOptionsTest, StartWritesOnlyTheOptionLinesThatDiffer) {
  // CRLF endings, a line for another purpose, a music line and a line that is no option: all must
  // survive a save unchanged except where an option changes.
  const std::string mine = "# my notes\r\nplayer2=hard\r\nmusic=40\r\nnot an option\r\n";
  struct Case {
    const char* name;
    std::optional<std::string> before;
    // Row 0 with value 2 comes out as "match=5" and row 8 with value 55 as "music=55", as the
    // expected files show.
    std::vector<std::pair<int, int>> selected;  // row, value
    std::optional<std::string> after;           // none: no file
  } cases[] = {
      {"nothing changed and no file: none is made", {}, {}, {}},
      {"only the changed option is written", {}, {{0, 2}}, "match=5\n"},
      {"an option set back to its default is not written", {}, {{0, 2}, {0, 0}}, {}},
      {"a file's lines stay, a changed one in place, a new one in the file's CRLF",
       mine,
       {{0, 2}, {8, 55}},
       "# my notes\r\nplayer2=hard\r\nmusic=55\r\nnot an option\r\nmatch=5\r\n"},
      {"the file's value is not rewritten, even where it is the default",
       "music=40\rmatch=0\r",
       {{8, 40}},
       "music=40\rmatch=0\r"},
      {"an option set to its default over the file's value is written",
       "match=5\r",
       {{0, 0}},
       "match=0\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / kOptionsFileName);
    if (c.before) dir.Write(kOptionsFileName, Bytes(*c.before));
    // A fresh Game for each case, so options selected in the previous case do not carry over into
    // this save.
    game = std::make_unique<Game>(platform);
    Create();
    for (auto [row, value] : c.selected) SelectGameOption(g(), row, value);
    Button1Click(g());
    if (c.after) {
      EXPECT_EQ(Str(dir.Read(kOptionsFileName)), *c.after);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir / kOptionsFileName));
    }
  }
}

// The music line sits before the padding, so it lies inside the part that is read even though the
// whole file is over kMaxOptionsBytes.
TEST_F(GameOptionsTest, ATooLargeFileIsReadButNeverRewrittenAndSaidSoOnce) {
  std::string big = "music=30\n" + std::string(kMaxOptionsBytes, '#');
  dir.Write(kOptionsFileName, Bytes(big));
  ::testing::internal::CaptureStderr();
  Create();
  EXPECT_EQ(g().Options.Music, 30);
  // A change that would be written to any file under the limit, so an unchanged file shows that
  // saving was refused.
  SelectGameOption(g(), 8, 90);
  Button1Click(g());
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Str(dir.Read(kOptionsFileName)), big);
  // One message for both the read at Create() and the refused save.
  EXPECT_EQ(said, "tillo: tillo.ini is larger than 256 KB: it is read that far and never saved\n");
}

TEST_F(GameOptionsTest, SettingsRowsTakeOnlyTheirOwnChoices) {
  Create();
  struct Case {
    int row, value;
    GameOptions want;
  } cases[] = {
      {0, 3, {.Match = 10}},
      {1, 1, {.TimeLimit = 60}},
      {5, 1, {.ResponsiveKeys = 1}},
      {9, 0, {.Effects = 0}},
      {0, 4, {}},
      {2, 2, {}},
      {8, 101, {}},
      {-1, 0, {}},
      {kOptionRows, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "=" + std::to_string(c.value));
    // Reset before each case, so only this row's effect is compared.
    g().Options = {};
    SelectGameOption(g(), c.row, c.value);
    EXPECT_EQ(g().Options, c.want);
  }
  // Index 0 selects the German labels and index 1 the English ones.
  ComboBox1Select(g(), 0);
  EXPECT_EQ(g().Controls.OptionRows[1].Label, "Plötzlicher Tod nach");
  ComboBox1Select(g(), 1);
  EXPECT_EQ(g().Controls.OptionRows[1].Label, "Sudden death after");
  // Choices are NUL-separated, so the length is given explicitly: 6 + 5 + 6 + 6 = 23 bytes, each
  // trailing NUL included.
  EXPECT_EQ(g().Controls.OptionRows[1].Choices, std::string("Never\0"
                                                            "60 s\0"
                                                            "120 s\0"
                                                            "180 s\0",
                                                            23));
}

// Seeds the way the reference generator does: clear the state, set an odd increment from the
// stream number, step once, add the seed, step again.
TEST(RandomGenerator, DrawsThePublishedPcg32Sequence) {
  // The reference generator seeded with state 42 on stream 54.
  Pcg32 r;
  r.State = 0;
  r.Increment = (54u << 1) | 1u;
  r.Next();
  r.State += 42;
  r.Next();
  for (uint32_t want :
       {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu}) {
    EXPECT_EQ(r.Next(), want);
  }
}

// Each third of the range is drawn as often. A bound of three quarters of the 32-bit range
// leaves a last stretch as long as a third of it: taken rather than drawn again, it would
// make the first third twice as likely.
TEST(RandomGenerator, DrawsBelowABoundEvenly) {
  // With n = 3 each third is one value. With 0xC0000000 each third spans n / 3 = 0x40000000
  // values, so dividing puts any draw below n into bucket 0, 1 or 2. counts.at throws if a draw is
  // n or more.
  for (uint32_t n : {3u, 0xC0000000u}) {
    SCOPED_TRACE(n);
    Pcg32 r;
    r.Seed(7);
    std::array<int, 3> counts{};
    for (int i = 0; i < 30000; ++i) ++counts.at(r.Below(n) / (n / 3));
    // 30000 draws over three buckets give 10000 each, and 400 allows for chance.
    for (int c : counts) EXPECT_NEAR(c, 10000, 400);
  }
}

}  // namespace
}  // namespace tillo::test
