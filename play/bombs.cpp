#include "play/bombs.h"

#include "play/explosion.h"
#include "play/frame_step.h"
#include "play/power_ups.h"

namespace tillo {
void Explode(GameState& g, Cues& cues, uint8_t x, uint8_t y) {
  if (g.FireMap(x, y) != kIgnition) return;
  cues.sounds.push_back({SoundCue::kExplosion});
  g.FireMap(x, y) = kCentre;
  g.Slides(x, y) = 0;
  const uint8_t owner = g.FireOwner(x, y);
  const int reach = ReachOf(g, x * kRows + y);
  // A fuse in an arm's way goes off at once, and its chain finishes before this arm's
  // explosion goes on.
  auto fireAt = [&](int cell) {
    uint8_t& fire = g.FireMap.bytes[cell];
    if (fire == 0) return false;
    if (IsFuse(fire)) {
      fire = kIgnition;
      Explode(g, cues, static_cast<uint8_t>(cell / kRows), static_cast<uint8_t>(cell % kRows));
    }
    return true;
  };
  // A flame burns a power-up lying in its way.
  auto light = [&](int cell, uint8_t piece) {
    g.FireMap.bytes[cell] = piece;
    g.FireOwner.bytes[cell] = owner;
    g.PowerUps.bytes[cell] = kNoPowerUp;
  };
  for (const Arm& a : kArms) {
    if (int crate = RunArm(g.BlockMap, x, y, a, reach, fireAt, light); crate >= 0)
      LeavePowerUp(g, crate);
  }
}

// In place, so cells an explosion writes later in the scan lose their first 7 in this tick.
void CountDown(GameState& g, Cues& cues) {
  if (Holds(g, RoundPart::Fire)) return;
  SlideBombs(g);
  for (uint8_t x = 0; x < kColumns; ++x) {
    for (uint8_t y = 0; y < kRows; ++y) {
      uint8_t& v = g.FireMap(x, y);
      if (v == 0) continue;
      v = v < kFireDrop ? 0 : v - kFireDrop;
      if (v == 0) g.FireOwner(x, y) = 0;
      if (!IsFuse(v)) Explode(g, cues, x, y);
    }
  }
}

}  // namespace tillo
