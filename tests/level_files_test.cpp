// Counting, loading and saving level files in a temporary program folder.
#include "levels/level_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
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

// Gives the path relative to the program folder, so the same text serves `TempDir::Write` and the
// expected result of `LevelPath`, which puts `AppDir` in front; for example, n = 7 gives
// "Levels/Level7.ptl".
std::string LevelName(int n) {
  return "Levels/Level" + std::to_string(n) + ".ptl";
}

// Bytes that differ from cell to cell and cover all 256 values, bit 7 and codes 22..127 included.
std::vector<uint8_t> PatternLevel(size_t size = kCells) {
  std::vector<uint8_t> bytes(size);
  // Byte i is (i * 7 + 3) mod 256. Because 7 is odd, any 256 cells in a row hold every value once.
  // For example, cell 0 holds 3, cell 1 holds 10, and cell 37 holds 262 mod 256 = 6.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  // Keeps bare file names rather than paths, so the tests can compare against names like
  // "Level3.ptl"; a temporary file left behind shows up as an extra name.
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

struct LevelFilesTest : ::testing::Test {
  // Each test gets a fresh temporary folder as its program folder. `dir.path()` is joined to
  // "Levels/..." with no separator added, as the expected paths below show.
  LevelFilesTest() { s.AppDir = dir.path(); }
  void MakeLevels(std::initializer_list<int> numbers) {
    // Fills each listed level with its own number, so what was loaded shows which file it came
    // from.
    for (int n : numbers) dir.Write(LevelName(n), FilledLevel(static_cast<uint8_t>(n)));
  }
  TempDir dir;
  GameState s;
  DiskFiles files;
};

TEST_F(LevelFilesTest, PathsLiveUnderLevelsInTheProgramFolder) {
  // 255 is the largest level number a `uint8_t` can hold.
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
  // The count is the run of levels from Level1 up to the first gap. `EditorLevel` is an index from
  // zero, reset to 0 once it is not below the count. For example, with four levels the indexes are
  // 0..3, so 4 becomes 0, while with five levels 4 stays.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    // A one-byte file is enough for a level to count.
    for (int n : c.files) folder.Write(LevelName(n), {1});
    GameState st;
    st.AppDir = folder.path();
    // Starts from 99 so that a count left unchanged cannot pass as zero or as a real count.
    st.LevelCount = 99;
    st.EditorLevel = c.editorLevel;
    CountLevels(st, files);
    EXPECT_EQ(st.LevelCount, c.wantCount);
    EXPECT_EQ(st.EditorLevel, c.wantEditorLevel);
  }
}

TEST_F(LevelFilesTest, CountNeverExceeds255) {
  // 300 files in a row, but the count stops at 255, the most a `uint8_t` count holds.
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
  // Fills the field with the pattern so that any cell a failed load touched would show in
  // `GridDiff`.
  std::copy(before.begin(), before.end(), s.BlockMap.bytes.begin());
  for (bool dirty : {false, true}) {
    SCOPED_TRACE(dirty ? "dirty" : "clean");
    s.LevelDirty = dirty;
    s.EditorDialog = dlgLoadNumber;
    LoadLevel(s, files, LevelPath(s, 1));
    EXPECT_EQ(s.EditorDialog, dlgLoadError);
    // Both values of the flag are tried, to show a failed load leaves `LevelDirty` as it found it
    // instead of setting or clearing it.
    EXPECT_EQ(s.LevelDirty, dirty);
    EXPECT_EQ(GridDiff(s.BlockMap, before), "");
  }
}

TEST_F(LevelFilesTest, LoadReadsCellsColumnByColumn) {
  std::vector<uint8_t> bytes(kCells, 0);
  // Offsets are column * 28 + row: 40 columns of 28 cells make 1120. Cell (39, 27) sits at 39 * 28
  // + 27 = 1119, the last byte.
  bytes[2 * 28 + 5] = 61;     // cell (2, 5)
  bytes[39 * 28 + 27] = 200;  // cell (39, 27), the last byte
  bytes[27] = 130;            // cell (0, 27)
  dir.Write(LevelName(1), bytes);
  s.BlockMap.bytes.fill(9);
  LoadLevel(s, files, LevelPath(s, 1));
  EXPECT_EQ(s.BlockMap(2, 5), 61);
  EXPECT_EQ(s.BlockMap(39, 27), 200);
  EXPECT_EQ(s.BlockMap(0, 27), 130);
  // Cell (5, 2) stays 0, which shows the two coordinates are not swapped.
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
    // Each pass starts from 0xEE, so cells a short file does not reach must keep it. For example,
    // the 28-byte file replaces only column 0.
    s.BlockMap.bytes.fill(0xEE);
    s.LevelDirty = true;
    s.EditorDialog = dlgConfirmLoad;
    LoadLevel(s, files, LevelPath(s, 1));
    std::vector<uint8_t> want(kCells, 0xEE);
    // The expected grid takes min(size, 1120) bytes of the file; even the empty file counts as a
    // load that clears the flag and closes the dialog.
    std::copy_n(file.begin(), std::min<size_t>(c.size, kCells), want.begin());
    EXPECT_EQ(GridDiff(s.BlockMap, want), "");
    // Bytes past the 1120th must not spill into the state next to the field.
    EXPECT_EQ(GridDiff(s.FireMap, std::vector<uint8_t>(kCells, 0)), "") << "FireMap";
    EXPECT_FALSE(s.LevelDirty);
    EXPECT_EQ(s.EditorDialog, dlgNone);
  }
}

TEST_F(LevelFilesTest, SaveWritesExactly1120BytesThatLoadBackUnchanged) {
  // An old file of 2000 bytes checks that the save cuts the file to 1120 bytes instead of leaving
  // the old tail after them.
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
  // Reading back right after saving checks that the saved bytes and the loaded cells use the same
  // column order.
  LoadLevel(s, files, LevelPath(s, 3));
  EXPECT_EQ(GridDiff(s.BlockMap, bytes), "");
}

TEST_F(LevelFilesTest, FailedSaveReportsAndKeepsDirtyFlag) {
  for (bool dirty : {false, true}) {
    SCOPED_TRACE(dirty ? "dirty" : "clean");
    s.LevelDirty = dirty;
    s.EditorDialog = dlgSaveNumber;
    // The temporary folder has no "Levels" folder, and the check below shows the save creates
    // neither that folder nor any file.
    SaveLevel(s, files, LevelPath(s, 1));  // no Levels folder
    EXPECT_EQ(s.EditorDialog, dlgSaveError);
    EXPECT_EQ(s.LevelDirty, dirty);
    EXPECT_TRUE(FilesIn(dir.path()).empty());
  }
}

TEST_F(LevelFilesTest, SaveOverAFolderFailsAndCleansUp) {
  // A folder named Level1.ptl takes the place of the file; it must survive the failed save with
  // nothing left beside it.
  fs::create_directories(dir / LevelName(1));
  s.LevelDirty = true;
  SaveLevel(s, files, LevelPath(s, 1));
  EXPECT_EQ(s.EditorDialog, dlgSaveError);
  EXPECT_TRUE(s.LevelDirty);
  EXPECT_TRUE(fs::is_directory(dir / LevelName(1)));
  EXPECT_EQ(FilesIn(dir / "Levels"), std::set<std::string>{"Level1.ptl"}) << "temporary file left";
}

// Whether a level may be saved is a question of the file, not of its folder: a shared install
// may hold writable levels in a folder the player cannot write, and a read-only level is
// meant to stay as it is.
TEST_F(LevelFilesTest, SavingFollowsTheFilesOwnPermissionsAndKeepsItsMode) {
  const struct {
    const char* name;
    fs::perms folder, file;
    bool saved;
  } cases[] = {
      {"writable file in a read-only folder", fs::perms(0555), fs::perms(0644), true},
      {"read-only file in a writable folder", fs::perms(0755), fs::perms(0444), false},
      {"file without any permission", fs::perms(0755), fs::perms(0000), false},
      {"read-only file in a read-only folder", fs::perms(0555), fs::perms(0444), false},
      {"private file", fs::perms(0755), fs::perms(0600), true},
      {"group-writable file", fs::perms(0755), fs::perms(0664), true},
  };
  const std::vector<uint8_t> old = FilledLevel(0x42);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir own;
    own.Write(LevelName(1), old);
    const std::string levels = own / "Levels", file = own / LevelName(1);
    RunInChild(
        [&] {
          GameState st;
          st.AppDir = own.path();
          st.BlockMap.bytes.fill(7);
          st.LevelDirty = true;
          fs::permissions(file, c.file);
          fs::permissions(levels, c.folder);
          SaveLevel(st, files, LevelPath(st, 1));
          EXPECT_EQ(st.EditorDialog, c.saved ? dlgNone : dlgSaveError);
          EXPECT_EQ(st.LevelDirty, !c.saved);
          // The mode is checked for every case, whether the save succeeded or failed.
          EXPECT_EQ(fs::status(file).permissions(), c.file) << "the mode is kept";
          // Permissions are opened again before reading, so that even the 0000 file can be read
          // back and listed.
          fs::permissions(levels, fs::perms(0755));
          fs::permissions(file, fs::perms(0644));
          EXPECT_EQ(own.Read(LevelName(1)), c.saved ? FilledLevel(7) : old);
          EXPECT_EQ(FilesIn(levels), std::set<std::string>{"Level1.ptl"}) << "temporary left";
        },
        own.path());
  }
}

TEST_F(LevelFilesTest, ALinkIsSavedThroughToTheFileItNames) {
  dir.Write("shared/Real.ptl", FilledLevel(0x42));
  fs::create_directories(dir / "Levels");
  // The link target is relative to the Levels folder and resolves to dir/shared/Real.ptl; the new
  // bytes must land there and the link must stay.
  fs::create_symlink("../shared/Real.ptl", dir / LevelName(1));
  s.BlockMap.bytes.fill(7);
  SaveLevel(s, files, LevelPath(s, 1));
  EXPECT_EQ(s.EditorDialog, dlgNone);
  EXPECT_TRUE(fs::is_symlink(dir / LevelName(1))) << "the link stays a link";
  EXPECT_EQ(dir.Read("shared/Real.ptl"), FilledLevel(7));
  // Nothing is left beside the target either.
  EXPECT_EQ(FilesIn(dir / "shared"), std::set<std::string>{"Real.ptl"});
}

// Started under `ulimit -f`, the game used to be killed by SIGXFSZ in the middle of a save.
TEST_F(LevelFilesTest, SaveBeyondTheFileSizeLimitFailsAndKeepsTheOldLevel) {
  const std::vector<uint8_t> old = FilledLevel(0x42);
  dir.Write(LevelName(1), old);
  RunInChild([&] {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered. 512 bytes is less than the 1120 of a level, so the write
    // cannot complete, and the save must report that and leave the old file whole.
    limit.rlim_cur = 512;  // bytes, less than one level
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    s.BlockMap.bytes.fill(7);
    s.LevelDirty = true;
    SaveLevel(s, files, LevelPath(s, 1));
    EXPECT_EQ(s.EditorDialog, dlgSaveError);
    EXPECT_TRUE(s.LevelDirty);
    EXPECT_EQ(dir.Read(LevelName(1)), old);
    EXPECT_EQ(FilesIn(dir / "Levels"), std::set<std::string>{"Level1.ptl"}) << "temporary left";
  });
}

TEST_F(LevelFilesTest, AFolderWhereALevelIsExpectedCountsAsMissing) {
  // Both the numbered level path and the menu level path are tried with a folder in the file's
  // place.
  for (const std::string& path : {LevelPath(s, 1), MenuLevelPath(s)}) {
    SCOPED_TRACE(path);
    fs::create_directories(path);
    s.BlockMap.bytes.fill(9);
    s.LevelDirty = true;
    // Reset on each pass, so the error the second path expects cannot be left over from the first.
    s.EditorDialog = dlgNone;
    LoadLevel(s, files, path);
    EXPECT_EQ(s.EditorDialog, dlgLoadError);
    EXPECT_TRUE(s.LevelDirty);
    EXPECT_EQ(GridDiff(s.BlockMap, FilledLevel(9)), "");
  }
  // Level1.ptl is now a folder, so the run of levels is empty from the start.
  CountLevels(s, files);
  EXPECT_EQ(s.LevelCount, 0);
}

}  // namespace
}  // namespace tillo::test
