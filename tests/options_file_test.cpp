#include "frontend/options_file.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tillo::test {
namespace {

TEST(OptionsFile, SavedOptionsReadBack) {
  TempDir dir;
  Options options;
  options.values = {{"player2", "hard"}, {"network", "join"}, {"address", "10.0.0.2:24860"}};
  ASSERT_TRUE(SaveOptions(dir.path(), options));
  EXPECT_EQ(LoadOptions(dir.path()).values, options.values);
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
