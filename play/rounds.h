// Moves between the main menu, a round and the level editor.
#pragma once

#include "core/game.h"

namespace tillo {

struct Cell {
  uint8_t c, r;
};
// One cell in from each corner, for players 1..4.
inline constexpr Cell kStartCells[kPlayers] = {{1, 1}, {38, 1}, {1, 26}, {38, 26}};

void MenuActivate(Game& g);
void StartRound(Game& g);
void BackToMenu(Game& g);

}  // namespace tillo
