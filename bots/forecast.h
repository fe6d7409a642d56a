// What the field will do if nobody lays another bomb: for each cell, the bomb ticks (40 ms)
// in which it holds a flame, from now on, by the same rule the game burns fuses and chains
// them. This is what a player reads off the screen: fuses, their timers and where flames run.
#pragma once

#include <array>
#include <cstdint>

#include "core/game_state.h"

namespace tillo {

inline constexpr int kForecastTicks = 64;  // a fresh fuse burns 29 ticks, a flame 7

struct Forecast {
  // Bit t: the cell holds a flame after t more bomb ticks (bit 0: now).
  std::array<uint64_t, kCells> flame{};
  int lastFlame = -1;  // the last tick with a flame anywhere, -1: none
  Grid blocksAfter;    // the blocks once every flame foreseen has burnt (doomed crates gone)

  // `extraFuse` >= 0: the cell index of a bomb laid now, as if it were on the field already.
  void Run(const Grid& blocks, const Grid& fire, int extraFuse = -1);
};

}  // namespace tillo
