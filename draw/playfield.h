// The playfield from the two grids: floors and blocks from BlockMap, fuses and flames from
// FireMap, all as patterns of the image "Blocks".
#pragma once

#include <cstdint>
#include <span>

#include "state/game_state.h"

namespace tillo {

inline constexpr int kFirstFloorPattern = 57;
inline constexpr int kPaletteBlocks = 21;  // block codes 1..21 have pictures
// "Blocks" pattern of player 0's gravestone; player i's is this + i.
inline constexpr int kGravePattern = 70;
// "Blocks" pattern of the extra bomb; the other power-ups follow in PowerUp's order.
inline constexpr int kFirstPowerUpPattern = 75;

// Draws the picture of block code 1..21 with its rotation at (x, y); other codes draw nothing.
void DrawBlock(Screen& screen, uint8_t code, int x, int y);
void DrawField(const GameState& g, Screen& screen);
// Fuses, flames and power-ups; a bomb laid in this frame (`laidBombs`) shows from the next one on.
void DrawFireMap(const GameState& g, Screen& screen, std::span<const uint16_t> laidBombs);
// Each active figure where it stands, a dead one as its gravestone.
void DrawFigures(const GameState& g, Screen& screen);

}  // namespace tillo
