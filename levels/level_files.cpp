// Counting, loading and saving levels. Failures show only through EditorDialog.
#include "levels/level_files.h"

#include <algorithm>

#include "platform/file_io.h"

namespace tillo {

std::string LevelPath(const GameState& s, int number) {
  return s.AppDir + "Levels/Level" + std::to_string(number) + ".ptl";
}

std::string MenuLevelPath(const GameState& s) {
  return s.AppDir + "Levels/Menue.ptl";
}

// The predicate accepts only the two name shapes the path functions build: for "Level12.ptl" the
// digits between the 5-letter prefix and the 4-letter suffix are substr(5, 11 - 9) = "12", while
// "Level.ptl" leaves none and is refused.
void RemoveStaleLevelTemporaries(const std::string& folder) {
  RemoveStaleTemporaries(folder, [](std::string_view name) {
    if (name == "Menue.ptl") return true;
    if (!name.starts_with("Level") || !name.ends_with(".ptl")) return false;
    std::string_view number = name.substr(5, name.size() - 9);
    return !number.empty() &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  });
}

void CountLevels(GameState& s, Files& files) {
  s.LevelCount = 0;
  // Counting stops at the first missing number, so with Level1 to Level3 and Level5 present the
  // count is 3.
  while (s.LevelCount < kMaxLevels && files.FileExists(LevelPath(s, s.LevelCount + 1)))
    ++s.LevelCount;
  // Compared as int so that with no levels the bound is -1; with three levels EditorLevel may be 0
  // to 2.
  if (int{s.EditorLevel} > int{s.LevelCount} - 1) s.EditorLevel = 0;
}

// A short file replaces only the cells its bytes reach and still counts as loaded.
void LoadLevel(GameState& s, Files& files, const std::string& path) {
  // At most kCells bytes are read, and only these are copied over the start of BlockMap.
  auto bytes = files.ReadFileStart(path, kCells);
  if (!bytes) {
    s.EditorDialog = dlgLoadError;
    return;
  }
  std::copy(bytes->begin(), bytes->end(), s.BlockMap.bytes.begin());
  s.LevelDirty = false;
  s.EditorDialog = dlgNone;
}

void SaveLevel(GameState& s, Files& files, const std::string& path) {
  // On failure LevelDirty stays as it was, so the unsaved changes still count.
  if (!files.ReplaceFile(path, s.BlockMap.bytes)) {
    s.EditorDialog = dlgSaveError;
    return;
  }
  s.LevelDirty = false;
  s.EditorDialog = dlgNone;
}

}  // namespace tillo
