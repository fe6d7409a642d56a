#include "play/bombs.h"

#include "frontend/sound_cues.h"

namespace tillo {
namespace {

constexpr uint8_t kCentre = 48;

struct Arm {
  int dc, dr;
  uint8_t middle, end;
};
// In the order the arms run: left, right, up, down.
constexpr Arm kArms[4] = {{-1, 0, 46, 42}, {1, 0, 46, 44}, {0, -1, 47, 43}, {0, 1, 47, 45}};

bool OnBorder(int c, int r, const Arm& a) {
  return (a.dc < 0 && c == 0) || (a.dc > 0 && c == kColumns - 1) || (a.dr < 0 && r == 0) ||
         (a.dr > 0 && r == kRows - 1);
}

void RunArm(Game& g, int x, int y, const Arm& a) {
  if (OnBorder(x, y, a)) return;
  int c = x + a.dc, r = y + a.dr;
  for (bool first = true;; first = false, c += a.dc, r += a.dr) {
    uint8_t& block = g.BlockMap(c, r);
    if ((block & 127) != 0) {
      if ((block & 127) == 1) --block;  // breaks; the floor bit stays
      if (!first) g.FireMap(c - a.dc, r - a.dr) = a.end;
      return;
    }
    uint8_t& fire = g.FireMap(c, r);
    if (fire != 0) {
      if (fire >= 50) {
        fire = kIgnition;
        Explode(g, static_cast<uint8_t>(c), static_cast<uint8_t>(r));  // finishes first
      }
      return;
    }
    if (OnBorder(c, r, a)) {
      fire = a.end;
      return;
    }
    fire = a.middle;
  }
}

}  // namespace

void Explode(Game& g, uint8_t x, uint8_t y) {
  if (g.FireMap(x, y) != kIgnition) return;
  PlayExplosion(g);
  g.FireMap(x, y) = kCentre;
  for (const Arm& a : kArms) RunArm(g, x, y, a);
}

// In place, so cells an explosion writes later in the scan lose their first 7 in this tick.
void BombenTimerTimer(Game& g) {
  if (g.Paused) return;
  for (uint8_t x = 0; x < kColumns; ++x) {
    for (uint8_t y = 0; y < kRows; ++y) {
      uint8_t& v = g.FireMap(x, y);
      if (v == 0) continue;
      v = v < 7 ? 0 : v - 7;
      if (v < 50) Explode(g, x, y);
    }
  }
}

}  // namespace tillo
