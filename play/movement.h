// The figures' part of each play frame: death test, movement and bomb drop, on the state
// alone; the figures are drawn afterwards from what this leaves.
#pragma once

#include "core/cues.h"
#include "core/game_state.h"

namespace tillo {

// Every active figure in index order: dies on a flame, walks by its wishes, lays a bomb; the
// wishes are used up. Each step and each bomb is added to `cues`.
void MoveFigures(GameState& g, Cues& cues);
// Cuts the footstep that plays off and starts one of the other two, chosen at random.
void NextStepSound(GameState& g, Cues& cues);

}  // namespace tillo
