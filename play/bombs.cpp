#include "play/bombs.h"

#include "play/frame_step.h"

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

void RunArm(GameState& g, Cues& cues, int x, int y, const Arm& a) {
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
      if (IsFuse(fire)) {
        fire = kIgnition;
        Explode(g, cues, static_cast<uint8_t>(c), static_cast<uint8_t>(r));  // finishes first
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

void Explode(GameState& g, Cues& cues, uint8_t x, uint8_t y) {
  if (g.FireMap(x, y) != kIgnition) return;
  cues.sounds.push_back({SoundCue::kExplosion});
  g.FireMap(x, y) = kCentre;
  for (const Arm& a : kArms) RunArm(g, cues, x, y, a);
}

// In place, so cells an explosion writes later in the scan lose their first 7 in this tick.
void CountDown(GameState& g, Cues& cues) {
  if (Holds(g, RoundPart::Fire)) return;
  for (uint8_t x = 0; x < kColumns; ++x) {
    for (uint8_t y = 0; y < kRows; ++y) {
      uint8_t& v = g.FireMap(x, y);
      if (v == 0) continue;
      v = v < 7 ? 0 : v - 7;
      if (!IsFuse(v)) Explode(g, cues, x, y);
    }
  }
}

}  // namespace tillo
