#include "scripted_person.h"

#include <algorithm>
#include <cstdlib>

#include "bots/variant_play.h"

namespace tillo {
namespace {

constexpr int kDc[5] = {0, -1, 1, 0, 0};
constexpr int kDr[5] = {0, 0, 0, -1, 1};
constexpr int kStay = 0;
constexpr int kCrate = 1;
// Samples it looks ahead; a way out of its own bomb must be shorter than the fuse.
constexpr int kLookAhead = 20, kEscapeSamples = 7;
// Cells along a flame's line within which another figure is worth a bomb.
constexpr int kTargetReach = 6;
// How long it keeps an eye on a bomb of its own: its fuse and flames, and a margin.
constexpr uint64_t kOwnBombMs = 1600;
constexpr uint64_t kBombTickMs = 40;

Wishes Move(int m) {
  return {.left = m == 1, .right = m == 2, .up = m == 3, .down = m == 4};
}

// The bomb ticks during which a figure that walks k samples stands on the cell it reached
// (as the CPU players reckon it, with a tick of caution on each side).
bool BurnsWhileThere(const Flames& f, int cell, int k) {
  int lo = k == 0 ? 0 : std::max(0, 3 * k - 3), hi = k == 0 ? 1 : 3 * k + 2;
  if (lo >= kForecastTicks) return false;
  hi = std::min(hi, kForecastTicks - 1);
  uint64_t window = (~uint64_t{0} << lo) & (~uint64_t{0} >> (kForecastTicks - 1 - hi));
  return (f[cell] & window) != 0;
}

bool SafeFrom(const Flames& f, int cell, int k) {
  int lo = k == 0 ? 0 : std::max(0, 3 * k - 3);
  return lo >= kForecastTicks || (f[cell] >> lo) == 0;
}

}  // namespace

void ScriptedPerson::See(const GameState& s, uint64_t nowMs) {
  View v{.at = nowMs,
         .blocks = s.BlockMap,
         .fire = s.FireMap,
         .reach = {},
         .powerUps = s.PowerUps,
         .cells = {},
         .alive = {}};
  ReadFuses(s, v.fire, v.reach);
  for (int i = 0; i < kPlayers; ++i) {
    const TPlayer& p = s.Players[i];
    v.cells[i] = i <= s.LastPlayer ? static_cast<int16_t>(p.X * kRows + p.Y) : int16_t{-1};
    v.alive[i] = i <= s.LastPlayer && !p.Dead;
  }
  views_.push_back(v);
  while (views_.size() > 1 && views_[1].at + kReactionMaxMs <= nowMs) views_.pop_front();
}

const ScriptedPerson::View& ScriptedPerson::Recalled(uint64_t nowMs) {
  uint64_t reaction = kReactionMinMs + dice_() % (kReactionMaxMs - kReactionMinMs + 1);
  size_t i = 0;
  while (i + 1 < views_.size() && views_[i + 1].at + reaction <= nowMs) ++i;
  return views_[i];
}

template <typename Goal>
ScriptedPerson::Plan ScriptedPerson::Walk(const View& v, int me, const Flames& f, bool stayFirst,
                                          Goal goal) const {
  int from = v.cells[me];
  if (goal(from) && SafeFrom(f, from, 0)) return {kStay, 0};
  auto open = [&](int cell) {
    if ((v.blocks.bytes[cell] & 127) != 0) return false;
    for (int i = 0; i < kPlayers; ++i) {
      if (i != me && v.cells[i] == cell) return false;
    }
    return true;
  };
  std::vector<int> layer{from}, next;
  std::array<int8_t, kCells> first;
  std::array<int8_t, kCells> nextFirst;
  first.fill(-1);
  first[from] = kStay;
  for (int k = 1; k <= kLookAhead; ++k) {
    next.clear();
    nextFirst.fill(-1);
    for (int cell : layer) {
      for (int a = 0; a < (stayFirst && k == 1 ? 1 : 5); ++a) {
        int c = cell / kRows + kDc[a], r = cell % kRows + kDr[a];
        if (c < 0 || c >= kColumns || r < 0 || r >= kRows) continue;
        int n = c * kRows + r;
        if (nextFirst[n] >= 0 || !open(n) || BurnsWhileThere(f, n, k)) continue;
        nextFirst[n] = static_cast<int8_t>(k == 1 ? a : first[cell]);
        next.push_back(n);
      }
    }
    for (int n : next) {
      if (goal(n) && SafeFrom(f, n, k)) return {nextFirst[n], k};
    }
    if (next.empty()) break;
    layer.swap(next);
    first = nextFirst;
  }
  return {};
}

// What a bomb on `cell` would hit: crates at the ends of its lines and figures in them, as
// far as its flame reaches.
int ScriptedPerson::BombValue(const View& v, int me, int cell, int reach) const {
  int value = 0;
  for (int a = 1; a < 5; ++a) {
    int c = cell / kRows, r = cell % kRows;
    for (int d = 1; d <= reach; ++d) {
      c += kDc[a];
      r += kDr[a];
      if (c < 0 || c >= kColumns || r < 0 || r >= kRows) break;
      int n = c * kRows + r;
      int block = v.blocks.bytes[n] & 127;
      if (block != 0) {
        value += block == kCrate;
        break;
      }
      for (int i = 0; i < kPlayers; ++i) {
        if (i != me && v.alive[i] && v.cells[i] == n && d <= kTargetReach) value += 2;
      }
    }
  }
  return value;
}

// The ticks each cell will burn in, from now, as it sees them: the screen of a reaction ago, each
// fire the time since then further on; in the lines of its own bombs (and of `extraBomb`, one it
// thinks of laying) the field as it is now.
Flames ScriptedPerson::Foresee(const View& v, const GameState& s, int me, uint64_t nowMs,
                               int extraBomb) const {
  Forecast seen, now;
  seen.reach = v.reach;
  seen.Run(v.blocks, v.fire);
  Grid fire = s.FireMap;
  ReadFuses(s, fire, now.reach);
  now.bombReach = s.Players[me].FlameReach;
  now.Run(s.BlockMap, fire, extraBomb);
  int since = static_cast<int>((nowMs - v.at) / kBombTickMs);
  Flames flames;
  for (int i = 0; i < kCells; ++i) flames[i] = seen.flame[i] >> since;
  auto cross = [&](int cell) {
    flames[cell] |= now.flame[cell];
    for (int a = 1; a < 5; ++a) {
      for (int c = cell / kRows + kDc[a], r = cell % kRows + kDr[a];
           c >= 0 && c < kColumns && r >= 0 && r < kRows && (s.BlockMap(c, r) & 127) == 0;
           c += kDc[a], r += kDr[a])
        flames[c * kRows + r] |= now.flame[c * kRows + r];
    }
  };
  for (const OwnBomb& b : ownBombs_) cross(b.cell);
  if (extraBomb >= 0) cross(extraBomb);
  return flames;
}

Wishes ScriptedPerson::Decide(const GameState& s, int me, uint64_t nowMs) {
  const TPlayer& p = s.Players[me];
  if (p.Dead) return {};
  int here = p.X * kRows + p.Y;
  std::erase_if(ownBombs_, [&](const OwnBomb& b) { return b.laidMs + kOwnBombMs < nowMs; });
  if (lastBombAt_ >= 0 && IsFuse(s.FireMap.bytes[lastBombAt_])) {
    ownBombs_.push_back({static_cast<int16_t>(lastBombAt_), nowMs});
  }
  lastBombAt_ = -1;
  if (views_.empty()) See(s, nowMs);
  View v = Recalled(nowMs);
  v.cells[me] = static_cast<int16_t>(here);  // its own figure as it is
  Flames flames = Foresee(v, s, me, nowMs, -1);
  auto anywhere = [](int) { return true; };
  if (flames[here] != 0) {  // in a line that will burn: around the nearest corner
    Plan out = Walk(v, me, flames, false, anywhere);
    return Move(out.samples >= 0 ? out.firstMove : kStay);
  }
  bool fuseOut = std::any_of(ownBombs_.begin(), ownBombs_.end(),
                             [&](const OwnBomb& b) { return IsFuse(s.FireMap.bytes[b.cell]); });
  // A cell worth a bomb, with a way out from it once the bomb lies there.
  auto worthBomb = [&](int cell) {
    if (s.FireMap.bytes[cell] != 0 || BombValue(v, me, cell, OwnReach(s, me)) <= 0) return false;
    View there = v;
    there.cells[me] = static_cast<int16_t>(cell);
    Plan out = Walk(there, me, Foresee(v, s, me, nowMs, cell), true, anywhere);
    return out.samples >= 0 && out.samples <= kEscapeSamples;
  };
  if (!fuseOut && worthBomb(here)) {
    lastBombAt_ = here;
    return {.bomb = true};
  }
  Plan dig = Walk(v, me, flames, false, [&](int cell) {
    return cell != here && (v.powerUps.bytes[cell] != 0 || worthBomb(cell));
  });
  if (dig.samples >= 0) return Move(dig.firstMove);
  Plan closer = Walk(v, me, flames, false, [&](int cell) {
    for (int i = 0; i < kPlayers; ++i) {
      int other = v.cells[i];
      if (i != me && v.alive[i] &&
          std::abs(other / kRows - cell / kRows) + std::abs(other % kRows - cell % kRows) <= 1)
        return true;
    }
    return false;
  });
  return Move(closer.samples >= 0 ? closer.firstMove : kStay);
}

}  // namespace tillo
