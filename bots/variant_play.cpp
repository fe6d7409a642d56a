#include "bots/variant_play.h"

#include <cstdlib>

#include "play/explosion.h"
#include "play/power_ups.h"

namespace tillo {
namespace {

constexpr int kKickReach = 10;  // cells: how far along a line a kicked bomb is worth aiming

// Where a bomb sliding from `cell` along arm `arm` stops if nothing else moves.
int SlideEnd(const GameState& s, int cell, int arm) {
  const Arm& a = kArms[arm];
  int c = cell / kRows, r = cell % kRows;
  while (SlideCellFree(s, c + a.dc, r + a.dr)) {
    c += a.dc;
    r += a.dr;
  }
  return c * kRows + r;
}

}  // namespace

void ReadFuses(const GameState& s, Grid& fire, Grid& reach) {
  reach = Grid{};
  for (int cell = 0; cell < kCells; ++cell) {
    if (IsFuse(s.FireMap.bytes[cell])) reach.bytes[cell] = static_cast<uint8_t>(ReachOf(s, cell));
  }
  for (int cell = 0; cell < kCells; ++cell) {
    if (s.Slides.bytes[cell] == 0 || fire.bytes[cell] == 0) continue;
    const int end = SlideEnd(s, cell, s.Slides.bytes[cell] - 1);
    if (end == cell || fire.bytes[end] != 0) continue;
    fire.bytes[end] = fire.bytes[cell];
    reach.bytes[end] = reach.bytes[cell];
    fire.bytes[cell] = 0;
  }
}

void ReadVariant(const GameState& s, int me, Grid& fire, Forecast& now, Forecast& withBomb) {
  Grid reach;
  ReadFuses(s, fire, reach);
  now.reach = withBomb.reach = reach;
  now.bombReach = withBomb.bombReach = s.Players[me].FlameReach;
}

int PowerUpValue(const GameState& s, int me, int cell) {
  const TPlayer& p = s.Players[me];
  switch (s.PowerUps.bytes[cell]) {
    case kExtraBomb:
      return p.BombLimit < 3 ? 30 : p.BombLimit < kMostBombs ? 12 : 0;
    case kLongerFlame:
      return p.FlameReach == 0 ? 0 : p.FlameReach < 5 ? 30 : p.FlameReach < kLongestReach ? 12 : 0;
    case kFullFlame:
      return p.FlameReach == 0 ? 0 : 40;
    case kKick:
      return p.Kick ? 0 : 20;
    default:
      return 0;
  }
}

int KickAtOthers(const GameState& s, int me) {
  const TPlayer& p = s.Players[me];
  if (!p.Kick) return -1;
  for (int arm = 0; arm < 4; ++arm) {
    const Arm& a = kArms[arm];
    const int bc = p.X + a.dc, br = p.Y + a.dr;
    if (bc < 0 || bc >= kColumns || br < 0 || br >= kRows || !IsFuse(s.FireMap(bc, br)) ||
        !SlideCellFree(s, bc + a.dc, br + a.dr))
      continue;
    // Only a bomb whose flame will not reach back from where it stops: the kicker stays.
    const int bomb = bc * kRows + br, reach = ReachOf(s, bomb);
    const int end = SlideEnd(s, bomb, arm);
    if (reach == 0 || std::abs(end / kRows - p.X) + std::abs(end % kRows - p.Y) <= reach) continue;
    // Along the line the bomb would slide, is another figure there before it stops?
    for (int d = 2, c = p.X + 2 * a.dc, r = p.Y + 2 * a.dr;
         d <= kKickReach && c >= 0 && c < kColumns && r >= 0 && r < kRows &&
         (s.BlockMap(c, r) & 127) == 0;
         ++d, c += a.dc, r += a.dr) {
      for (int i = 0; i <= s.LastPlayer; ++i) {
        const TPlayer& e = s.Players[i];
        // kArms runs left, right, up, down: the bot's moves 1 to 4.
        if (i != me && !e.Dead && e.X == c && e.Y == r) return arm + 1;
      }
    }
  }
  return -1;
}

int OwnReach(const GameState& s, int me) {
  const int reach = s.Players[me].FlameReach;
  return reach == 0 ? kColumns : reach;
}

}  // namespace tillo
