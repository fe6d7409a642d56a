// What the game options add to the screens: the match's winner screens with the tally, the
// paused field, the countdown to sudden death, the figures' tags and marks. Their texts, German and
// English, live here.
#pragma once

#include "state/game_state.h"

namespace tillo {

// The colour a player's figure is drawn in, light enough for text on black (index 0..3).
Color PlayerColor(int player);
// The winner screen of a match: the round, its winner, the tally, what the confirm does next.
void DrawMatchWinner(const GameState& g, Screen& screen);
// The heading band with power-ups: each living player's figure, bombs at a time and flame
// length (cells, "max" to the next block), and the kick when it has it.
void DrawPowerUpBand(const GameState& g, Screen& screen, Canvas& canvas);
// Over a round's field, after the figures: who is who, the pause and the countdown to sudden
// death.
void DrawOptionsOverPlay(const GameState& g, Screen& screen);

}  // namespace tillo
