// What the field will do if nobody lays another bomb: for each cell, the bomb ticks (40 ms)
// in which it holds a flame, from now on, by the same rule the game burns fuses and chains
// them. This is what a player reads off the screen: fuses, their timers and where flames run.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "state/game_state.h"

namespace tillo {

inline constexpr int kForecastTicks = 64;  // a fresh fuse burns 29 ticks, a flame 7

// A set of cells, one bit each: row r in word r + 1, column c in bit c. The words above and
// below stay empty, so a row's neighbours are read without a bounds check. A whole set costs
// a few dozen word operations, where a walk over the cells costs a thousand branches.
struct CellSet {
  std::array<uint64_t, kRows + 2> row{};

  bool Has(int cell) const { return (row[cell % kRows + 1] >> (cell / kRows)) & 1; }
  void Add(int cell) { row[cell % kRows + 1] |= uint64_t{1} << (cell / kRows); }
  void Remove(int cell) { row[cell % kRows + 1] &= ~(uint64_t{1} << (cell / kRows)); }
  bool Empty() const {
    uint64_t any = 0;
    for (uint64_t w : row) any |= w;
    return any == 0;
  }
  CellSet& operator|=(const CellSet& o) {
    for (int r = 1; r <= kRows; ++r) row[r] |= o.row[r];
    return *this;
  }
  // The cells of this set that are not in `o`.
  CellSet Without(const CellSet& o) const {
    CellSet out;
    for (int r = 1; r <= kRows; ++r) out.row[r] = row[r] & ~o.row[r];
    return out;
  }
  // `f(cell)` for each cell, row by row.
  template <typename F>
  void ForEach(F f) const {
    for (int r = 0; r < kRows; ++r) {
      for (uint64_t bits = row[r + 1]; bits; bits &= bits - 1)
        f(std::countr_zero(bits) * kRows + r);
    }
  }
};

struct Forecast {
  // Bit t: the cell holds a flame after t more bomb ticks (bit 0: now).
  std::array<uint64_t, kCells> flame{};
  int lastFlame = -1;  // the last tick with a flame anywhere, -1: none
  Grid blocksAfter;    // the blocks once every flame foreseen has burnt (doomed crates gone)
  // The same flames as sets of cells: those with a flame at tick t, and those whose last
  // flame is at tick t, for ticks 0 .. lastFlame (later entries are stale); and all with one.
  std::array<CellSet, kForecastTicks> burning, lastBurning;
  CellSet everBurning;

  // The flame length (cells, 0 no limit) of each fuse's bomb and of a bomb laid now, as the
  // game gives them (power-ups); all 0 in the classic rules.
  Grid reach;
  int bombReach = 0;

  // `extraFuse` >= 0: the cell index of a bomb laid now, as if it were on the field already.
  void Run(const Grid& blocks, const Grid& fire, int extraFuse = -1);

 private:
  // A bot tries a bomb on several cells of one field in a think. Until a bomb laid now goes
  // off (tick 29) or a flame reaches its cell, the field burns as it would without it: so a
  // run with a bomb keeps where the burning had got to just before that tick, and a run on
  // the same field with its bomb on a cell no flame had reached by then goes on from there.
  struct Kept {
    Grid blocks, fire, reach;  // the field it was kept for, before any tick
    int bombReach;
    int fuses = -1;                         // fuses still to run out; -1: nothing kept
    std::array<uint32_t, kCells> due;       // those fuses, in order: tick << 11 | cell
    std::array<uint8_t, kCells> fuse, out;  // as in the run (see forecast.cpp)
    int cleared;
    std::array<uint64_t, kCells> flame;  // and the forecast so far
    std::array<CellSet, kForecastTicks> burning;
    CellSet everBurning;
    int lastFlame;
    Grid blocksAfter;
  } kept_;
};

}  // namespace tillo
