// The playfield from the two grids: floors and blocks from BlockMap, fuses and flames from
// FireMap, all as patterns of the image "Blocks".
#pragma once

#include "core/game.h"

namespace tillo {

inline constexpr int kFirstFloorPattern = 57;
inline constexpr int kPaletteBlocks = 21;  // block codes 1..21 have pictures

// Draws the picture of block code 1..21 with its rotation at (x, y); other codes draw nothing.
void DrawBlock(Game& g, uint8_t code, int x, int y);
void DrawField(Game& g);
void DrawFireMap(Game& g);

}  // namespace tillo
