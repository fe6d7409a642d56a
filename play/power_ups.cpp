/*
 * Keeps the power-up rules in the state's grids: PowerUps holds what lies on each cell, and Slides
 * holds each sliding bomb's direction as arm index plus one. StartPowerUps sets the limits for a
 * round. A broken crate may leave a drop, which pickup then grants. A kick marks a bomb, and
 * SlideBombs moves each marked bomb one cell per call. A limit of 0 means no limit, which is how
 * classic rules leave every figure unbounded.
 */
#include "play/power_ups.h"

#include <vector>

#include "play/explosion.h"

namespace tillo {
namespace {

// What a broken crate leaves, out of kDropDraws: about one crate in three leaves something,
// the full flame rarely, as it makes a figure as strong as in the classic rules.
constexpr int kDropDraws = 48;
// Each kind takes a run of the 48 draws (6, 6, 3, 1), so 16 draws leave something. Draw 13 passes
// 6 and 6, leaving 1, which falls in kick's 3.
struct Drop {
  PowerUp kind;
  int draws;
};
constexpr Drop kDrops[] = {{kExtraBomb, 6}, {kLongerFlame, 6}, {kKick, 3}, {kFullFlame, 1}};

bool PowerUpsOn(const GameState& g) {
  return g.Options.Rules == kRulesPowerUps;
}

// Once reach is 0, a longer flame does nothing, so it never shortens a full flame.
void Grant(TPlayer& p, uint8_t kind) {
  switch (kind) {
    case kExtraBomb:
      if (p.BombLimit < kMostBombs) ++p.BombLimit;
      break;
    case kLongerFlame:
      if (p.FlameReach != 0 && p.FlameReach < kLongestReach) ++p.FlameReach;
      break;
    case kFullFlame:
      p.FlameReach = 0;
      break;
    case kKick:
      p.Kick = true;
      break;
  }
}

}  // namespace

void StartPowerUps(GameState& g) {
  const bool on = PowerUpsOn(g);
  for (TPlayer& p : g.Players) {
    // Under classic rules both limits are 0: MayLayBomb then allows any number of bombs and
    // ReachOf reports no limit.
    p.BombLimit = on ? kStartBombs : 0;
    p.FlameReach = on ? kStartReach : 0;
    p.Kick = false;
  }
  g.PowerUps = Grid{};
  g.Slides = Grid{};
}

void LeavePowerUp(GameState& g, int cell) {
  if (!PowerUpsOn(g)) return;
  int draw = static_cast<int>(g.Random.Below(kDropDraws));
  for (const Drop& d : kDrops) {
    if (draw < d.draws) {
      g.PowerUps.bytes[cell] = d.kind;
      return;
    }
    draw -= d.draws;
  }
}

void PickUpPowerUp(GameState& g, Cues& cues, int i) {
  TPlayer& p = g.Players[i];
  uint8_t& lying = g.PowerUps(p.X, p.Y);
  if (lying == kNoPowerUp) return;
  Grant(p, lying);
  lying = kNoPowerUp;
  cues.sounds.push_back({SoundCue::kPickUp});
}

bool MayLayBomb(const GameState& g, int i) {
  const int limit = g.Players[i].BombLimit;
  if (limit == 0) return true;
  int burning = 0;
  // Owners are stored as index plus one, so figure 0's fuses carry owner 1.
  for (int cell = 0; cell < kCells; ++cell)
    burning += IsFuse(g.FireMap.bytes[cell]) && g.FireOwner.bytes[cell] == i + 1;
  return burning < limit;
}

bool SlideCellFree(const GameState& g, int c, int r) {
  if (c < 0 || c >= kColumns || r < 0 || r >= kRows) return false;
  if ((g.BlockMap(c, r) & 127) != 0 || g.FireMap(c, r) != 0 || g.PowerUps(c, r) != 0) return false;
  for (int i = 0; i <= g.LastPlayer; ++i) {
    if (g.Players[i].X == c && g.Players[i].Y == r) return false;
  }
  return true;
}

bool KickBomb(GameState& g, int i, int dc, int dr) {
  const TPlayer& p = g.Players[i];
  const int c = p.X + dc, r = p.Y + dr;
  if (!p.Kick || !IsFuse(g.FireMap(c, r)) || !SlideCellFree(g, c + dc, r + dr)) return false;
  for (int arm = 0; arm < 4; ++arm) {
    // Stores the matching arm index plus one: a kick to the right (dc = 1) stores 2.
    if (kArms[arm].dc == dc && kArms[arm].dr == dr) g.Slides(c, r) = static_cast<uint8_t>(arm + 1);
  }
  return true;
}

void SlideBombs(GameState& g) {
  // Collects the cells first, so a bomb moved into a later cell is not moved again in the same
  // call.
  std::vector<int> sliding;
  for (int cell = 0; cell < kCells; ++cell) {
    if (g.Slides.bytes[cell] != 0) sliding.push_back(cell);
  }
  // In the cells' order: of two bombs sliding nose to tail, the one scanned first may find the
  // other still in its way and stop.
  for (int cell : sliding) {
    const Arm& a = kArms[g.Slides.bytes[cell] - 1];
    const int c = cell / kRows + a.dc, r = cell % kRows + a.dr;
    // A bomb whose fuse is gone or whose next cell is taken stops, and its mark is cleared.
    if (!IsFuse(g.FireMap.bytes[cell]) || !SlideCellFree(g, c, r)) {
      g.Slides.bytes[cell] = 0;
      continue;
    }
    g.FireMap(c, r) = g.FireMap.bytes[cell];
    g.FireOwner(c, r) = g.FireOwner.bytes[cell];
    g.Slides(c, r) = g.Slides.bytes[cell];
    g.FireMap.bytes[cell] = g.FireOwner.bytes[cell] = g.Slides.bytes[cell] = 0;
  }
}

int ReachOf(const GameState& g, int cell) {
  const uint8_t owner = g.FireOwner.bytes[cell];
  // A fuse with no owner gets reach 0, which means no limit.
  return owner == 0 ? 0 : g.Players[owner - 1].FlameReach;
}

}  // namespace tillo
