#include "bots/forecast.h"

#include <bit>

namespace tillo {
namespace {

constexpr uint8_t kFuse = 252, kIgnite = 49, kCentre = 48;
constexpr int kWords = (kCells + 63) / 64;

struct Arm {
  int dc, dr;
  uint8_t middle, end;
};
constexpr Arm kArms[4] = {{-1, 0, 46, 42}, {1, 0, 46, 44}, {0, -1, 47, 43}, {0, 1, 47, 45}};

// The field being burnt forward, with the cells that hold fire kept as a bit set so a tick
// visits only them, in the game's scan order (column by column, which is index order).
struct Sim {
  Grid blocks, fire;
  std::array<uint64_t, kWords> active{};

  void Set(int c, int r, uint8_t v) {
    int i = c * kRows + r;
    fire.bytes[i] = v;
    if (v) {
      active[i / 64] |= uint64_t{1} << (i % 64);
    } else {
      active[i / 64] &= ~(uint64_t{1} << (i % 64));
    }
  }

  static bool OnBorder(int c, int r, const Arm& a) {
    return (a.dc < 0 && c == 0) || (a.dc > 0 && c == kColumns - 1) || (a.dr < 0 && r == 0) ||
           (a.dr > 0 && r == kRows - 1);
  }

  void RunArm(int x, int y, const Arm& a) {
    if (OnBorder(x, y, a)) return;
    int c = x + a.dc, r = y + a.dr;
    for (bool first = true;; first = false, c += a.dc, r += a.dr) {
      uint8_t& block = blocks(c, r);
      if ((block & 127) != 0) {
        if ((block & 127) == 1) --block;
        if (!first) Set(c - a.dc, r - a.dr, a.end);
        return;
      }
      uint8_t f = fire(c, r);
      if (f != 0) {
        if (f >= 50) {
          Set(c, r, kIgnite);
          Explode(c, r);
        }
        return;
      }
      if (OnBorder(c, r, a)) {
        Set(c, r, a.end);
        return;
      }
      Set(c, r, a.middle);
    }
  }

  void Explode(int x, int y) {
    if (fire(x, y) != kIgnite) return;
    Set(x, y, kCentre);
    for (const Arm& a : kArms) RunArm(x, y, a);
  }

  void Tick() {
    for (int w = 0; w < kWords; ++w) {
      // Explosions may light cells later in this word: reread it after each cell, but never
      // go back to cells the scan has passed.
      for (int from = 0; from < 64;) {
        uint64_t bits = active[w] & (~uint64_t{0} << from);
        if (!bits) break;
        int b = std::countr_zero(bits);
        from = b + 1;
        int i = w * 64 + b;
        uint8_t v = fire.bytes[i];
        v = v < 7 ? 0 : v - 7;
        Set(i / kRows, i % kRows, v);
        if (v != 0 && v < 50) Explode(i / kRows, i % kRows);
      }
    }
  }

  bool Idle() const {
    for (uint64_t w : active)
      if (w) return false;
    return true;
  }
};

bool IsFlame(uint8_t v) {
  return v >= 1 && v <= 49;
}

}  // namespace

void Forecast::Run(const Grid& blocks, const Grid& fire, int extraFuse) {
  flame.fill(0);
  lastFlame = -1;
  Sim sim;
  sim.blocks = blocks;
  for (int i = 0; i < kCells; ++i) {
    if (fire.bytes[i]) sim.Set(i / kRows, i % kRows, fire.bytes[i]);
  }
  if (extraFuse >= 0 && fire.bytes[extraFuse] == 0)
    sim.Set(extraFuse / kRows, extraFuse % kRows, kFuse);
  for (int t = 0; t < kForecastTicks && !sim.Idle(); ++t) {
    if (t > 0) sim.Tick();
    for (int w = 0; w < kWords; ++w) {
      for (uint64_t bits = sim.active[w]; bits; bits &= bits - 1) {
        int i = w * 64 + std::countr_zero(bits);
        if (IsFlame(sim.fire.bytes[i])) {
          flame[i] |= uint64_t{1} << t;
          lastFlame = t;
        }
      }
    }
  }
  blocksAfter = sim.blocks;
}

}  // namespace tillo
