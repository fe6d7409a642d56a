// Level files: 1120 bytes of BlockMap, column by column, under Levels/ in the program folder.
#pragma once

#include <string>

#include "state/game_state.h"

namespace tillo {

inline constexpr int kMaxLevels = 255;

std::string LevelPath(const GameState& s, int number);  // Levels/Level<n>.ptl
std::string MenuLevelPath(const GameState& s);          // Levels/Menue.ptl

void CountLevels(GameState& s, Files& files);
void LoadLevel(GameState& s, Files& files, const std::string& path);
void SaveLevel(GameState& s, Files& files, const std::string& path);
// Removes the temporary files of level saves that were cut short (the program was killed).
void RemoveStaleLevelTemporaries(const std::string& folder);

}  // namespace tillo
