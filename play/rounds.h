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
// A frame of a round, unless paused or decided: the round's clock, and past the time limit
// the field closing in from the border, one ring of stone every 2 s.
void RoundTick(GameState& g);
// The whole seconds (rounded up) before the field starts closing in; 0 once it does, -1
// without a time limit.
int SecondsToSuddenDeath(const GameState& g);
// The end-of-round test has found the round decided: a match counts the win.
void RoundDecided(GameState& g);
// The player (1..4) whose wins took the match, 0 while it goes on or without a match.
uint8_t MatchWinner(const GameState& g);
// A confirm on the winner screen: the match's next round, the set-up after a won match, or
// the main menu without a match.
void LeaveWinner(Game& g);

}  // namespace tillo
