#include "draw/playfield.h"

#include <algorithm>
#include <array>

namespace tillo {
namespace {

struct Picture {
  int pattern;
  int angle;  // degrees, clockwise
};

// Codes 2..5, 8..11 and 12..15 are one picture turned by 0, 90, 180, 270 degrees; code 7 is the
// border edge of code 6 turned upright.
Picture BlockPicture(uint8_t code) {
  if (code == 1) return {59, 0};
  if (code <= 5) return {60, (code - 2) * 90};
  if (code <= 7) return {61, (code - 6) * 90};
  if (code <= 11) return {62, (code - 8) * 90};
  if (code <= 15) return {63, (code - 12) * 90};
  return {code + 48, 0};
}

void DrawPicture(Screen& screen, Picture p, int x, int y) {
  if (p.angle == 0) {
    screen.images.Draw("Blocks", p.pattern, x, y);
  } else {
    screen.images.DrawRotated("Blocks", p.pattern, x, y, p.angle);
  }
}

int CellX(int c) {
  return 16 * c;
}
int CellY(const GameState& s, int r) {
  return s.FieldTop + 16 * r;
}

// Fuse picture by value div 7, which falls from 36 to 8 as the fuse burns; 0 draws nothing.
int FusePattern(int q) {
  if (q >= 28 && q <= 36) return 48;
  if (q >= 19) return 49;
  if (q >= 11) return 50;
  if (q >= 8) return 61 - q;  // 10, 9, 8 -> 51, 52, 53
  return 0;
}

// Flame shape by value mod 7: the four ends, the two middle pieces, the centre.
constexpr Picture kFlamePictures[7] = {{54, 0}, {54, 90}, {54, 180}, {54, 270},
                                       {55, 0}, {55, 90}, {56, 0}};

}  // namespace

void DrawBlock(Screen& screen, uint8_t code, int x, int y) {
  if (code == 0 || code > kPaletteBlocks) return;
  DrawPicture(screen, BlockPicture(code), x, y);
}

void DrawField(const GameState& g, Screen& screen) {
  // The field changes only when BlockMap (or its place) changes, so the display may keep it.
  std::array<uint8_t, kCells + 1> key;
  std::copy(g.BlockMap.bytes.begin(), g.BlockMap.bytes.end(), key.begin());
  key[kCells] = g.FieldTop;
  Rect field{0, g.FieldTop, kColumns * 16, kRows * 16};
  auto drawCell = [&g, &screen](int c, int r) {
    uint8_t b = g.BlockMap(c, r);
    screen.images.Draw("Blocks", kFirstFloorPattern + (b >> 7), CellX(c), CellY(g, r));
    DrawBlock(screen, b & 127, CellX(c), CellY(g, r));
  };
  screen.display.DrawCached(key, field, [&](std::span<const int> changed) {
    // Key byte c * kRows + r is cell (c, r), as in BlockMap; the last one moves every cell.
    bool moved = !changed.empty() && changed.back() == kCells;
    if (moved || changed.size() == key.size()) {
      for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) drawCell(c, r);
      }
      return;
    }
    for (int i : changed) drawCell(i / kRows, i % kRows);
  });
}

void DrawFireMap(const GameState& g, Screen& screen, std::span<const uint16_t> laidBombs) {
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      uint8_t v = g.FireMap(c, r);
      if (IsFuse(v)) {
        const uint16_t cell = static_cast<uint16_t>(c * kRows + r);
        if (std::find(laidBombs.begin(), laidBombs.end(), cell) != laidBombs.end()) continue;
        if (int pattern = FusePattern(v / 7))
          screen.images.Draw("Blocks", pattern, CellX(c), CellY(g, r));
      } else if (v >= 1) {
        DrawPicture(screen, kFlamePictures[v % 7], CellX(c), CellY(g, r));
      } else if (uint8_t kind = g.PowerUps(c, r)) {
        screen.images.Draw("Blocks", kFirstPowerUpPattern + kind - 1, CellX(c), CellY(g, r));
      }
    }
  }
}

void DrawFigures(const GameState& g, Screen& screen) {
  for (int i = 0; i <= g.LastPlayer; ++i) {
    const TPlayer& p = g.Players[i];
    // The dead figure still blocks its cell; its gravestone shows who lies there.
    const int pattern = p.Dead ? kGravePattern + i : p.Frame + 12 * i;
    screen.images.Draw("Blocks", pattern, CellX(p.X), CellY(g, p.Y));
  }
}

}  // namespace tillo
