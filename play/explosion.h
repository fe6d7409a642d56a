// The one explosion rule, which the game's countdown and the CPU players' forecast both run:
// the four arms in their order with their pieces, the border, and what an arm meets on its way.
// Who keeps the fire (the game's FireMap, the forecast's timeline) is the caller's business.
#pragma once

#include <cstdint>

#include "state/game_state.h"

namespace tillo {

inline constexpr uint8_t kCentre = 48;  // the exploding cell's flame
inline constexpr uint8_t kCrate = 1;    // the only block a flame breaks
inline constexpr int kFireDrop = 7;     // what every fuse and flame loses in a countdown tick

struct Arm {
  int dc, dr;
  uint8_t middle, end;  // the flame pieces of the arm's cells and of its last cell
};
// In the order the arms run: left, right, up, down.
inline constexpr Arm kArms[4] = {{-1, 0, 46, 42}, {1, 0, 46, 44}, {0, -1, 47, 43}, {0, 1, 47, 45}};

// Whether (c, r) lies on the border on the arm's side, where the arm ends.
constexpr bool OnBorder(int c, int r, const Arm& a) {
  return (a.dc < 0 && c == 0) || (a.dc > 0 && c == kColumns - 1) || (a.dr < 0 && r == 0) ||
         (a.dr > 0 && r == kRows - 1);
}

// Runs arm `a` of the explosion at (x, y) for at most `reach` cells (0: no limit): a block
// ends it (a crate breaks, the floor bit stays) and the cell before it becomes the arm's end; a
// cell with fire ends it, its piece kept (`fireAt(cell)` says whether a cell holds fire, and
// sets a fuse there off first); the border and the reach end it with the end piece.
// `light(cell, piece)` lights a cell, each one once, when the next cell shows which piece it
// gets. Cells are column * kRows + row. Returns the cell of the crate it broke, or -1.
template <typename FireAt, typename Light>
int RunArm(Grid& blocks, int x, int y, const Arm& a, int reach, FireAt fireAt, Light light) {
  if (OnBorder(x, y, a)) return -1;
  int passed = -1;
  for (int c = x + a.dc, r = y + a.dr, walked = 1;; c += a.dc, r += a.dr, ++walked) {
    uint8_t& block = blocks(c, r);
    if ((block & 127) != 0) {
      const bool crate = (block & 127) == kCrate;
      if (crate) --block;
      if (passed >= 0) light(passed, a.end);
      return crate ? c * kRows + r : -1;
    }
    if (passed >= 0) light(passed, a.middle);
    const int cell = c * kRows + r;
    if (fireAt(cell)) return -1;
    if (OnBorder(c, r, a) || walked == reach) {
      light(cell, a.end);
      return -1;
    }
    passed = cell;
  }
}

}  // namespace tillo
