#include "play/movement.h"

#include "play/frame_step.h"
#include "play/power_ups.h"

namespace tillo {
namespace {

// Base walking frame of each direction; b is standing, b + 1 and b + 2 the two steps.
enum Base : uint8_t { kDown = 0, kUp = 3, kLeft = 6, kRight = 9 };

// Dead figures keep their cell and go on blocking it.
bool CellFree(const GameState& g, int mover, int c, int r) {
  for (int i = 0; i <= g.LastPlayer; ++i) {
    if (i != mover && g.Players[i].X == c && g.Players[i].Y == r) return false;
  }
  return (g.BlockMap(c, r) & 127) == 0;
}

// Standing, one foot, standing, other foot; a new direction starts standing.
void NextFrame(TPlayer& p, uint8_t b) {
  if (p.Frame < b || p.Frame > b + 2) {
    p.Frame = b;
    p.StepPhase = 0;
  } else if (p.Frame == b) {
    p.Frame = p.StepPhase ? b + 2 : b + 1;
    p.StepPhase = 0;
  } else if (p.Frame == b + 1) {
    p.Frame = b;
    p.StepPhase = 1;
  } else {
    p.Frame = b;
    p.StepPhase = 0;
  }
}

void TryMove(GameState& g, Cues& cues, int i, int dc, int dr, uint8_t base) {
  TPlayer& p = g.Players[i];
  int c = p.X + dc, r = p.Y + dr;
  if (!CellFree(g, i, c, r) || KickBomb(g, i, dc, dr)) return;
  p.X = static_cast<uint8_t>(c);
  p.Y = static_cast<uint8_t>(r);
  NextStepSound(g, cues);
  NextFrame(p, base);
  PickUpPowerUp(g, cues, i);
}

}  // namespace

void NextStepSound(GameState& g, Cues& cues) {
  uint32_t r;
  do {
    r = g.Random.Below(3);
  } while (r == g.StepSound);
  cues.sounds.push_back({SoundCue::kStep, g.StepSound, static_cast<uint8_t>(r)});
  g.StepSound = static_cast<uint8_t>(r);
}

void MoveFigures(GameState& g, Cues& cues) {
  const bool still = Holds(g, RoundPart::Figures);
  for (int i = 0; i <= g.LastPlayer; ++i) {
    TPlayer& p = g.Players[i];
    if (!still && !p.Dead && IsFlame(g.FireMap(p.X, p.Y))) {
      p.Dead = true;
      g.KilledBy[i] = g.FireOwner(p.X, p.Y);
    }
    if (p.Dead || still) continue;
    // Each direction starts from where the earlier ones left the figure.
    if (p.WantLeft && p.X > 0) TryMove(g, cues, i, -1, 0, kLeft);
    if (p.WantRight && p.X < kColumns - 1) TryMove(g, cues, i, 1, 0, kRight);
    if (p.WantUp && p.Y > 0) TryMove(g, cues, i, 0, -1, kUp);
    if (p.WantDown && p.Y < kRows - 1) TryMove(g, cues, i, 0, 1, kDown);
    if (p.WantBomb && g.FireMap(p.X, p.Y) == 0 && MayLayBomb(g, i)) {
      g.FireMap(p.X, p.Y) = kFreshFuse;
      g.FireOwner(p.X, p.Y) = static_cast<uint8_t>(i + 1);
      cues.laidBombs.push_back(static_cast<uint16_t>(p.X * kRows + p.Y));
    }
    p.WantLeft = p.WantRight = p.WantUp = p.WantDown = p.WantBomb = false;
  }
}

}  // namespace tillo
