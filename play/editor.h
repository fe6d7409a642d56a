// The level editor: painting with the mouse, the palette, and the save/load/new prompts.
#pragma once

#include "state/game.h"

namespace tillo {

// Fills BlockMap with an empty field inside a closed frame.
void NewLevel(GameState& s);
void EditorMouseDown(Game& g, MouseButton button, int x, int y);
void EditorKeyDown(Game& g, uint16_t key);
// The first start (1..4) that cannot walk to every other start over floor and breakable
// blocks, preferring the one that reaches fewest; 0 when every start reaches every other.
int UnreachableStart(const Grid& map);

}  // namespace tillo
