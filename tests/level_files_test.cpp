// Counting, loading and saving level files in a temporary program folder.
#include "levels/level_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace tillo::test {
namespace {

namespace fs = std::filesystem;

std::string LevelName(int n) {
  return "Levels/Level" + std::to_string(n) + ".ptl";
}

// Bytes that differ from cell to cell and cover all 256 values, bit 7 and codes 22..127 included.
std::vector<uint8_t> PatternLevel(size_t size = kCells) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

struct LevelFilesTest : ::testing::Test {
  LevelFilesTest() { s.AppDir = dir.path(); }
  void MakeLevels(std::initializer_list<int> numbers) {
    for (int n : numbers) dir.Write(LevelName(n), FilledLevel(static_cast<uint8_t>(n)));
  }
  TempDir dir;
  GameState s;
  DiskFiles files;
};

TEST_F(LevelFilesTest, PathsLiveUnderLevelsInTheProgramFolder) {
  EXPECT_EQ(LevelPath(s, 7), dir.path() + "Levels/Level7.ptl");
  EXPECT_EQ(LevelPath(s, 255), dir.path() + "Levels/Level255.ptl");
  EXPECT_EQ(MenuLevelPath(s), dir.path() + "Levels/Menue.ptl");
}

TEST_F(LevelFilesTest, CountStopsAtFirstGapAndResetsAnEditorLevelPastTheEnd) {
  struct Case {
    const char* name;
    std::vector<int> files;
    uint8_t editorLevel;
    uint8_t wantCount, wantEditorLevel;
  } cases[] = {
      {"gap after 3", {1, 2, 3, 5}, 0, 3, 0},
      {"no Level1", {2, 3, 4}, 0, 0, 0},
      {"no Level1, EditorLevel 7", {2, 3}, 7, 0, 0},
      {"no levels, EditorLevel 255", {}, 255, 0, 0},
      {"EditorLevel 4, five levels", {1, 2, 3, 4, 5}, 4, 5, 4},
      {"EditorLevel 4, four levels", {1, 2, 3, 4}, 4, 4, 0},
      {"EditorLevel 2, three levels", {1, 2, 3}, 2, 3, 2},
      {"EditorLevel 3, three levels", {1, 2, 3}, 3, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    for (int n : c.files) folder.Write(LevelName(n), {1});
    GameState st;
    st.AppDir = folder.path();
    st.LevelCount = 99;
    st.EditorLevel = c.editorLevel;
    CountLevels(st, files);
    EXPECT_EQ(st.LevelCount, c.wantCount);
    EXPECT_EQ(st.EditorLevel, c.wantEditorLevel);
  }
}

TEST_F(LevelFilesTest, CountNeverExceeds255) {
  for (int n = 1; n <= 300; ++n) dir.Write(LevelName(n), {1});
  s.EditorLevel = 254;
  CountLevels(s, files);
  EXPECT_EQ(s.LevelCount, 255);
  EXPECT_EQ(s.EditorLevel, 254);
  // 255 is past the last index 254 even though it is the largest value the byte can hold.
  s.EditorLevel = 255;
  CountLevels(s, files);
  EXPECT_EQ(s.LevelCount, 255);
  EXPECT_EQ(s.EditorLevel, 0);
}

TEST_F(LevelFilesTest, LoadOfMissingFileReportsAndKeepsTheField) {
  std::vector<uint8_t> before = PatternLevel();
  std::copy(before.begin(), before.end(), s.BlockMap.bytes.begin());
  for (bool dirty : {false, true}) {
    SCOPED_TRACE(dirty ? "dirty" : "clean");
    s.LevelDirty = dirty;
    s.EditorDialog = dlgLoadNumber;
    LoadLevel(s, files, LevelPath(s, 1));
    EXPECT_EQ(s.EditorDialog, dlgLoadError);
    EXPECT_EQ(s.LevelDirty, dirty);
    EXPECT_EQ(GridDiff(s.BlockMap, before), "");
  }
}

TEST_F(LevelFilesTest, LoadReadsCellsColumnByColumn) {
  std::vector<uint8_t> bytes(kCells, 0);
  bytes[2 * 28 + 5] = 61;     // cell (2, 5)
  bytes[39 * 28 + 27] = 200;  // cell (39, 27), the last byte
  bytes[27] = 130;            // cell (0, 27)
  dir.Write(LevelName(1), bytes);
  s.BlockMap.bytes.fill(9);
  LoadLevel(s, files, LevelPath(s, 1));
  EXPECT_EQ(s.BlockMap(2, 5), 61);
  EXPECT_EQ(s.BlockMap(39, 27), 200);
  EXPECT_EQ(s.BlockMap(0, 27), 130);
  EXPECT_EQ(s.BlockMap(5, 2), 0);
}

TEST_F(LevelFilesTest, LoadTakesAtMost1120BytesAndShortFilesReplaceOnlyTheirCells) {
  struct Case {
    size_t size;
  } cases[] = {{0}, {1}, {28}, {1119}, {kCells}, {kCells + 380}};
  for (const Case& c : cases) {
    SCOPED_TRACE("file of " + std::to_string(c.size) + " bytes");
    std::vector<uint8_t> file = PatternLevel(c.size);
    dir.Write(LevelName(1), file);
    s.BlockMap.bytes.fill(0xEE);
    s.LevelDirty = true;
    s.EditorDialog = dlgConfirmLoad;
    LoadLevel(s, files, LevelPath(s, 1));
    std::vector<uint8_t> want(kCells, 0xEE);
    std::copy_n(file.begin(), std::min<size_t>(c.size, kCells), want.begin());
    EXPECT_EQ(GridDiff(s.BlockMap, want), "");
    // Bytes past the 1120th must not spill into the state next to the field.
    EXPECT_EQ(GridDiff(s.FireMap, std::vector<uint8_t>(kCells, 0)), "") << "FireMap";
    EXPECT_FALSE(s.LevelDirty);
    EXPECT_EQ(s.EditorDialog, dlgNone);
  }
}

TEST_F(LevelFilesTest, SaveWritesExactly1120BytesThatLoadBackUnchanged) {
  dir.Write(LevelName(3), std::vector<uint8_t>(2000, 0x11));  // a longer old file
  std::vector<uint8_t> bytes = PatternLevel();
  std::copy(bytes.begin(), bytes.end(), s.BlockMap.bytes.begin());
  s.LevelDirty = true;
  s.EditorDialog = dlgConfirmOverwrite;
  SaveLevel(s, files, LevelPath(s, 3));
  EXPECT_EQ(s.EditorDialog, dlgNone);
  EXPECT_FALSE(s.LevelDirty);
  EXPECT_EQ(dir.Read(LevelName(3)), bytes);
  EXPECT_EQ(FilesIn(dir / "Levels"), std::set<std::string>{"Level3.ptl"}) << "temporary file left";

  s.BlockMap.bytes.fill(0);
  s.LevelDirty = true;
  LoadLevel(s, files, LevelPath(s, 3));
  EXPECT_EQ(GridDiff(s.BlockMap, bytes), "");
}

TEST_F(LevelFilesTest, FailedSaveReportsAndKeepsDirtyFlag) {
  for (bool dirty : {false, true}) {
    SCOPED_TRACE(dirty ? "dirty" : "clean");
    s.LevelDirty = dirty;
    s.EditorDialog = dlgSaveNumber;
    SaveLevel(s, files, LevelPath(s, 1));  // no Levels folder
    EXPECT_EQ(s.EditorDialog, dlgSaveError);
    EXPECT_EQ(s.LevelDirty, dirty);
    EXPECT_TRUE(FilesIn(dir.path()).empty());
  }
}

TEST_F(LevelFilesTest, SaveOverAFolderFailsAndCleansUp) {
  fs::create_directories(dir / LevelName(1));
  s.LevelDirty = true;
  SaveLevel(s, files, LevelPath(s, 1));
  EXPECT_EQ(s.EditorDialog, dlgSaveError);
  EXPECT_TRUE(s.LevelDirty);
  EXPECT_TRUE(fs::is_directory(dir / LevelName(1)));
  EXPECT_EQ(FilesIn(dir / "Levels"), std::set<std::string>{"Level1.ptl"}) << "temporary file left";
}

TEST_F(LevelFilesTest, SaveIntoReadOnlyFolderKeepsTheOldLevel) {
  std::vector<uint8_t> old = FilledLevel(0x42);
  dir.Write(LevelName(2), old);
  fs::permissions(dir / "Levels", fs::perms(0555));
  std::string probe = dir / "Levels/probe";
  if (int fd = creat(probe.c_str(), 0644); fd >= 0) {
    close(fd);
    unlink(probe.c_str());
    GTEST_SKIP() << "folder permissions are not enforced for this user (root?)";
  }
  s.BlockMap.bytes.fill(7);
  s.LevelDirty = true;
  SaveLevel(s, files, LevelPath(s, 2));
  EXPECT_EQ(s.EditorDialog, dlgSaveError);
  EXPECT_TRUE(s.LevelDirty);
  EXPECT_EQ(dir.Read(LevelName(2)), old);
}

}  // namespace
}  // namespace tillo::test
