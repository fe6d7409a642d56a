// The editor's aids, drawn over its field and top bar when the option is on: where the players
// start, which block is chosen, and the question before an unfair level is saved.
#pragma once

#include "core/game_state.h"

namespace tillo {

void DrawEditorAids(const GameState& g, Canvas& canvas);

}  // namespace tillo
