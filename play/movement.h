// The figure update of each play frame: death test, movement, bomb drop, drawing.
#pragma once

#include "core/game.h"

namespace tillo {

inline constexpr uint8_t kFreshFuse = 252;
// "Blocks" pattern of player 0's gravestone; player i's is this + i.
inline constexpr int kGravePattern = 70;

void UpdateFigures(Game& g);

}  // namespace tillo
