/*
 * Tests the options file in a temporary folder. `UpdateOptions` sets named values in the file and
 * reports whether it could. `LoadOptions` reads the file back as a name-to-value map whose `Get`
 * takes a fallback. Cases write raw bytes and compare raw bytes afterwards, so untouched lines,
 * line ends and a byte-order mark are checked byte for byte. The overload with defaults is checked
 * for what it leaves out and for leaving an already matching file in place.
 */
#include "frontend/options_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.h"

namespace tillo::test {
namespace {

TEST(OptionsFile, SavedOptionsReadBack) {
  TempDir dir;
  std::map<std::string, std::string> values = {
      {"player2", "hard"}, {"network", "join"}, {"address", "10.0.0.2:24860"}};
  ASSERT_TRUE(UpdateOptions(dir.path(), values));
  // The address value holds a colon, and the map still comes back equal.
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
  // Each case gets its own folder, so no case reads a file left by another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write(kOptionsFileName, std::vector<uint8_t>(c.before.begin(), c.before.end()));
    ASSERT_TRUE(UpdateOptions(dir.path(), {{"player1", "hard"}}));
    auto after = dir.Read(kOptionsFileName);
    EXPECT_EQ(std::string(after.begin(), after.end()), c.after);
  }
  TempDir big;
  // "player1=easy\n" is 13 bytes, so this file is 13 bytes over kMaxOptionsBytes.
  std::string text = "player1=easy\n" + std::string(kMaxOptionsBytes, '#');
  big.Write(kOptionsFileName, std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_FALSE(UpdateOptions(big.path(), {{"player1", "hard"}}));
  // The unchanged length shows that the refused update neither cut nor rewrote the file.
  EXPECT_EQ(big.Read(kOptionsFileName).size(), text.size());
}

TEST(OptionsFile, ARewriteKeepsTheFilesLineEndsAndByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"CR only: in place", "match=5\rplayer1=easy\rtimelimit=60\r",
       "match=5\rplayer1=hard\rtimelimit=60\r"},
      {"CR only: a new name", "match=5\rmusic=40\r", "match=5\rmusic=40\rplayer1=hard\r"},
      {"CRLF: a new name", "match=5\r\n", "match=5\r\nplayer1=hard\r\n"},
      {"a last line without its end gets the file's", "a=1\rb=2", "a=1\rb=2\rplayer1=hard\r"},
      {"a byte-order mark stays and hides no name", bom + "player1=easy\r\n",
       bom + "player1=hard\r\n"},
      {"a byte-order mark before a new name", bom + "a=1\n", bom + "a=1\nplayer1=hard\n"},
  };
  // Every case expects the new name to end with the file's own line end, whether CR, CRLF or LF,
  // and never with a fixed one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write(kOptionsFileName, std::vector<uint8_t>(c.before.begin(), c.before.end()));
    ASSERT_TRUE(UpdateOptions(dir.path(), {{"player1", "hard"}}));
    auto after = dir.Read(kOptionsFileName);
    EXPECT_EQ(std::string(after.begin(), after.end()), c.after);
  }
}

TEST(OptionsFile, OnlyValuesThatDifferFromTheFileOrTheirDefaultAreWritten) {
  const OptionValues defaults = {{"a", "1"}, {"b", "2"}};
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no file
    OptionValues values;
    std::optional<std::string> after;  // none: no file
  } cases[] = {
      {"no file and every value its default: no file", {}, {{"a", "1"}, {"b", "2"}}, {}},
      {"no file: only what is not the default", {}, {{"a", "1"}, {"b", "5"}}, "b=5\n"},
      {"the file already says so", "a=1\r\nb=5\r\n", {{"a", "1"}, {"b", "5"}}, "a=1\r\nb=5\r\n"},
      {"a default over the file's other value",
       "a=7\nb=5\n",
       {{"a", "1"}, {"b", "5"}},
       "a=1\nb=5\n"},
      {"a commented-out line says nothing", "#b=5\n", {{"b", "5"}}, "#b=5\nb=5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.before) dir.Write(kOptionsFileName, {c.before->begin(), c.before->end()});
    // With no file `stat` fails and `before` stays zeroed; it is only compared when the file is
    // the same before and after, which needs a file.
    struct stat before {};
    stat((dir / kOptionsFileName).c_str(), &before);
    ASSERT_TRUE(UpdateOptions(dir.path(), c.values, defaults));
    if (!c.after) {
      EXPECT_FALSE(std::filesystem::exists(dir / kOptionsFileName));
      continue;
    }
    auto after = dir.Read(kOptionsFileName);
    EXPECT_EQ(std::string(after.begin(), after.end()), *c.after);
    struct stat now {};
    stat((dir / kOptionsFileName).c_str(), &now);
    // Both optionals are set here, because a missing `after` already continued. An equal inode
    // shows the file was not replaced by a new one.
    if (c.before == c.after) {
      EXPECT_EQ(now.st_ino, before.st_ino) << "rewritten all the same";
    }
  }
}

// An empty folder path reads as no values and writes nowhere.
TEST(OptionsFile, NowhereReadsNothingAndKeepsNothing) {
  EXPECT_TRUE(LoadOptions("").values.empty());
  EXPECT_FALSE(UpdateOptions("", {{"player1", "hard"}}));
  // The check is relative to the working directory, so an empty path must not fall back to it.
  EXPECT_FALSE(std::filesystem::exists(kOptionsFileName)) << "not in the current folder";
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
      {"CR only",
       "match=5\rmusic=40\rtimelimit=60\r",
       {{"match", "5"}, {"music", "40"}, {"timelimit", "60"}}},
      {"mixed ends", "a=1\rb=2\r\nc=3\nd=4", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
      {"a byte-order mark before the first name", "\xEF\xBB\xBFmatch=5\n", {{"match", "5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write(kOptionsFileName, std::vector<uint8_t>(c.text.begin(), c.text.end()));
    EXPECT_EQ(LoadOptions(dir.path()).values, c.want);
  }
  // A folder without the file gives an empty map, and `Get` returns the caller's fallback.
  TempDir empty;
  EXPECT_TRUE(LoadOptions(empty.path()).values.empty());
  EXPECT_EQ(LoadOptions(empty.path()).Get("player1", "person"), "person");
}

}  // namespace
}  // namespace tillo::test
