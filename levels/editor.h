// The level editor: painting with the mouse, the palette, and the save/load/new prompts.
#pragma once

#include "core/game.h"

namespace tillo {

// Fills BlockMap with an empty field inside a closed frame.
void NewLevel(GameState& s);
void EditorMouseDown(Game& g, MouseButton button, int x, int y);
void EditorKeyDown(Game& g, uint16_t key);

}  // namespace tillo
