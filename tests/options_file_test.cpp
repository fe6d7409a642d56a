#include "frontend/options_file.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tillo::test {
namespace {

TEST(OptionsFile, SavedOptionsReadBack) {
  TempDir dir;
  std::map<std::string, std::string> values = {
      {"player2", "hard"}, {"network", "join"}, {"address", "10.0.0.2:24860"}};
  ASSERT_TRUE(UpdateOptions(dir.path(), values));
  EXPECT_EQ(LoadOptions(dir.path()).values, values);
}

TEST(OptionsFile, ARewriteKeepsEveryLineItDoesNotSet) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"comments, blanks and foreign lines stay in place",
       "# who plays\n\nplayer1=easy\nmy own note\r\nnetwork=local\n",
       "# who plays\n\nplayer1=hard\nmy own note\r\nnetwork=local\n"},
      {"a new name goes to the end", "a=1", "a=1\nplayer1=hard\n"},
      {"every line of a repeated name", "player1=x\nplayer1 = y\r\n",
       "player1=hard\nplayer1=hard\r\n"},
      {"a commented-out name is not set", "#player1=easy\n", "#player1=easy\nplayer1=hard\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write(kOptionsFileName, std::vector<uint8_t>(c.before.begin(), c.before.end()));
    ASSERT_TRUE(UpdateOptions(dir.path(), {{"player1", "hard"}}));
    auto after = dir.Read(kOptionsFileName);
    EXPECT_EQ(std::string(after.begin(), after.end()), c.after);
  }
  TempDir big;
  std::string text = "player1=easy\n" + std::string(kMaxOptionsBytes, '#');
  big.Write(kOptionsFileName, std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_FALSE(UpdateOptions(big.path(), {{"player1", "hard"}}));
  EXPECT_EQ(big.Read(kOptionsFileName).size(), text.size());
}

TEST(OptionsFile, MissingBrokenAndOddFilesGiveWhatCanBeRead) {
  struct Case {
    const char* name;
    std::string text;
    std::map<std::string, std::string> want;
  } cases[] = {
      {"empty", "", {}},
      {"garbage", std::string("\0\xff\x01junk", 7), {}},
      {"no equals", "player1 hard\n", {}},
      {"comment and blank", "# who plays\n\nplayer1=easy\n", {{"player1", "easy"}}},
      {"spaces and CRLF", "  player3 = normal \r\n", {{"player3", "normal"}}},
      {"no final newline", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
      {"empty name", "=x\n", {}},
      {"later wins", "a=1\na=2\n", {{"a", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write(kOptionsFileName, std::vector<uint8_t>(c.text.begin(), c.text.end()));
    EXPECT_EQ(LoadOptions(dir.path()).values, c.want);
  }
  TempDir empty;
  EXPECT_TRUE(LoadOptions(empty.path()).values.empty());
  EXPECT_EQ(LoadOptions(empty.path()).Get("player1", "person"), "person");
}

}  // namespace
}  // namespace tillo::test
