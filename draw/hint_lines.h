// The help lines of the hints option, German and English: the keys of the round set-up in one
// line, and on the winner screen who caught the last figure to fall and that F8 replays.
#pragma once

#include <string>

#include "state/game_state.h"

namespace tillo {

// Under the set-up's figures: level, players, CPU players, start.
void DrawSetupKeys(const GameState& g, Screen& screen);
// The winner screen's lines: who caught the fallen, and F8 at (`replayX`, `replayY`).
void DrawWinnerHints(const GameState& g, Screen& screen, int replayX, int replayY);

}  // namespace tillo
