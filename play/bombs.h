// The fire countdown and explosions: fuses burn down by 7 per 40 ms tick, ignite at 49 and
// send flame arms along the row and the column.
#pragma once

#include "core/cues.h"
#include "core/game_state.h"

namespace tillo {

// One tick of the countdown over the whole field; each explosion is added to `cues`.
void CountDown(GameState& g, Cues& cues);
// Sets off the fuse at (x, y) if it holds the ignition mark, with every chain it starts.
void Explode(GameState& g, Cues& cues, uint8_t x, uint8_t y);

}  // namespace tillo
