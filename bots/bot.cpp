#include "bots/bot.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "bots/variant_play.h"
#include "play/power_ups.h"

namespace tillo {
namespace {

// Moves: stay, left, right, up, down.
constexpr int kDc[5] = {0, -1, 1, 0, 0};
constexpr int kDr[5] = {0, 0, 0, -1, 1};
constexpr int kStay = 0;

// A figure's wishes are taken by the next frame (within one bomb tick), and each later sample
// moves it one cell, three bomb ticks apart. So after k samples it stands in its k-th cell
// during ticks 3k-2 .. 3k+1; `margin` ticks more on each side allow for the timers' phase.
struct Window {
  int lo, hi;
};

Window Occupied(int k, int margin) {
  if (k == 0) return {0, 1};
  return {std::max(0, 3 * k - 2 - margin), std::min(kForecastTicks - 1, 3 * k + 1 + margin)};
}

bool SafeFrom(const Forecast& f, int cell, int tick) {
  return tick >= kForecastTicks || (f.flame[cell] >> tick) == 0;
}

int Cell(int c, int r) {
  return c * kRows + r;
}

// One step of the ways in `from`, staying or moving, into the cells of `left` (all on the
// field): the cells reached go to `to` and out of `left`. Returns whether it reached any. Only
// rows `lo` .. `hi` of the set (rows of the field plus one) can be reached.
bool Spread(const CellSet& from, CellSet& left, CellSet& to, int lo, int hi) {
  uint64_t any = 0;
  for (int r = lo; r <= hi; ++r) {
    uint64_t here = from.row[r];
    uint64_t reached =
        (here | here << 1 | here >> 1 | from.row[r - 1] | from.row[r + 1]) & left.row[r];
    left.row[r] &= ~reached;
    to.row[r] = reached;
    any |= reached;
  }
  return any != 0;
}

// A cell's index in the field inside a border of one cell, so a step needs no bounds check.
int Padded(int cell) {
  return cell + 2 * (cell / kRows) + kRows + 3;
}
int Unpadded(int padded) {
  return padded - 2 * (padded / (kRows + 2)) - kRows - 1;
}
constexpr int kPaddedStep[5] = {0, -(kRows + 2), kRows + 2, -1, 1};

// The wishes of a move (stay, left, right, up, down).
Wishes Move(int m) {
  return {.left = m == 1, .right = m == 2, .up = m == 3, .down = m == 4};
}

// The cell a move leads to, -1: off the field.
int Step(int c, int r, int move) {
  c += kDc[move];
  r += kDr[move];
  return c < 0 || c >= kColumns || r < 0 || r >= kRows ? -1 : Cell(c, r);
}

struct Profile {
  int margin;        // bomb ticks of caution around each stay
  int lateReaction;  // % of samples in danger that it does nothing new
  int randomStep;    // % of quiet samples it walks at random
  int notice;        // % of samples in which it notices a fuse another has laid
  int enemyReach;    // cells along a flame's line within which a figure counts as a target
  bool readsTraps;   // checks whether a figure in the line could still escape
  bool wary;         // lays a bomb only with a way out that others cannot block first
  int tiredFrom;     // samples of a round after which it starts to tire (see Think)
  bool minds;        // tired or not, never late while a bomb of its own is on the field
  bool careless;     // strolls without looking at others' bombs (never into its own lines)
  bool slow;         // with nothing to run from, it takes a step only every other sample
};

Profile ProfileOf(Strength s) {
  switch (s) {
    case Strength::kEasy:
      return {0, 35, 15, 8, 6, false, false, 400, true, true, true};
    case Strength::kNormal:
      return {1, 10, 6, 100, 8, false, false, 500, false, true, false};
    default:
      return {1, 0, 2, 100, 10, true, true, 600, true, false, false};
  }
}

// Per cent of untrapped figures in a line a hard bot bombs anyway, at the start and one more
// every so many samples (25 samples: 3 s).
constexpr int kPressureStart = 20, kPressureSamples = 25;
// Samples of flight that leave a figure cornered: it has to find the one way out, in time.
constexpr int kCornered = 4;
constexpr int kNoWayOut = 1000;
constexpr uint64_t kSampleTicks = (uint64_t{1} << 8) - 1;  // the bomb ticks of a sample and more
// Careful bots can dodge each other for ever, so a long round wears them down: once tired, it
// is late to run from flames one sample in a hundred more every so many samples. Steep enough
// that nobody waits much past two minutes for four careful bots to finish.
constexpr int kTiringSamples = 2;
constexpr int kMaxEscapeSteps = 8;  // samples: 24 ticks of the fuse's 29, room for a blocked way
constexpr int kCrateValue = 10, kEnemyValue = 25, kStepCost = 3;

// Samples of the way out from a bomb laid to herd others with a short flame (see WorthBombHere).
constexpr int kShortFlameEscape = 3;
// Cells (as the crow flies) within which it looks for a fleeing figure to cut off.
constexpr int kCorkReach = 4;
// Samples a shelter next to another living figure counts as further away.
constexpr int kCrowdedShelter = 3;

// Whether the cells share a row or a column with no block between them.
bool InOpenLine(const GameState& s, int a, int b) {
  int ac = a / kRows, ar = a % kRows, bc = b / kRows, br = b % kRows;
  if (ac != bc && ar != br) return false;
  for (int i = std::min(ac, bc) + 1; i < std::max(ac, bc); ++i) {
    if ((s.BlockMap(i, ar) & 127) != 0) return false;
  }
  for (int i = std::min(ar, br) + 1; i < std::max(ar, br); ++i) {
    if ((s.BlockMap(ac, i) & 127) != 0) return false;
  }
  return true;
}

bool NextToOther(const GameState& s, int me, int cell) {
  int c = cell / kRows, r = cell % kRows;
  for (int i = 0; i <= s.LastPlayer; ++i) {
    const TPlayer& e = s.Players[i];
    if (i != me && !e.Dead && std::abs(e.X - c) + std::abs(e.Y - r) <= 1) return true;
  }
  return false;
}

// Whether another living figure stands in a straight open line from `from` within `cells`.
bool EnemyWithin(const GameState& s, int me, int cells, int from = -1) {
  const TPlayer& p = s.Players[me];
  int x = from < 0 ? p.X : from / kRows, y = from < 0 ? p.Y : from % kRows;
  for (int a = 1; a < 5; ++a) {
    for (int d = 1, c = x + kDc[a], r = y + kDr[a];
         d <= cells && c >= 0 && c < kColumns && r >= 0 && r < kRows &&
         (s.BlockMap(c, r) & 127) == 0;
         ++d, c += kDc[a], r += kDr[a]) {
      for (int i = 0; i <= s.LastPlayer; ++i) {
        const TPlayer& e = s.Players[i];
        if (i != me && !e.Dead && e.X == c && e.Y == r) return true;
      }
    }
  }
  return false;
}

}  // namespace

// One search under way: the layers of cells the figure can stand in after so many samples, a
// set per move of the first sample, and the cells whose samples are known.
struct Bot::Walk {
  Walk(const Way& way, Reach& out, int start, const CellSet& open)
      : way(way), out(out), start(start), kinds(way.nearestOnly ? 1 : 5), free(open) {}

  const Way& way;
  Reach& out;
  int start;
  int kinds;     // sets per layer: one per first move, or one for a count of the nearest
  CellSet free;  // cells it can enter: no block, no other figure, not taken
  CellSet settled;
  int lo = 1, hi = kRows;  // the rows of the sets a layer can have cells in (plus one)
  // A cell that ways of several moves reach keeps the lowest, the first the moves are tried
  // in, so a layer is a set per move, filled lowest first.
  std::array<std::array<CellSet, 5>, 2> layers;
  std::array<bool, 5> has{};  // the moves the layer now has cells of
  int now = 0;
  int takenCount = 0;  // cells of othersOrder_ a wary way has taken out of `free`

  std::array<CellSet, 5>& Layer() { return layers[now]; }

  // Gives those of `cells` not known yet and not `unsafe` their samples and first move, and
  // tells whether there were any.
  bool Settle(const CellSet& cells, const CellSet& unsafe, int move, int samples) {
    uint64_t any = 0;
    for (int r = lo; r <= hi; ++r) {
      uint64_t bits = cells.row[r] & ~unsafe.row[r] & ~settled.row[r];
      settled.row[r] |= bits;
      any |= bits;
      if (way.nearestOnly) continue;
      for (; bits; bits &= bits - 1) {
        int n = std::countr_zero(bits) * kRows + r - 1;
        out.safeStep[n] = static_cast<int16_t>(samples);
        out.firstMove[n] = static_cast<int8_t>(move);
      }
    }
    return any != 0;
  }

  // The next layer, within `into`, which loses the cells reached. False: it is empty.
  bool Next(CellSet& into, bool fromStart) {
    std::array<CellSet, 5>& next = layers[1 - now];
    std::array<bool, 5> reached{};
    if (fromStart) {
      next = {};
      for (int a = 0; a < (way.stayFirst ? 1 : 5); ++a) {
        int n = Step(start / kRows, start % kRows, a), m = way.nearestOnly ? 0 : a;
        if (n >= 0 && into.Has(n)) {
          next[m].Add(n);
          into.Remove(n);
          reached[m] = true;
        }
      }
    } else {
      for (int m = 0; m < kinds; ++m) {
        if (has[m]) {
          reached[m] = Spread(layers[now][m], into, next[m], lo, hi);
        } else {
          next[m] = CellSet{};
        }
      }
    }
    has = reached;
    now = 1 - now;
    for (bool any : has) {
      if (any) return true;
    }
    return false;
  }
};

int Bot::Search(const GameState& s, int me, const Forecast& f, Reach& out, const Way& way) {
  Walk walk(way, out, way.start >= 0 ? way.start : Cell(s.Players[me].X, s.Players[me].Y), open_);
  for (int i = 0; i <= s.LastPlayer; ++i) {
    const TPlayer& e = s.Players[i];
    if (i != me && i != way.moved) walk.free.Remove(Cell(e.X, e.Y));
  }
  if (way.movedTo >= 0) walk.free.Remove(way.movedTo);
  int nearest = kNoWayOut;
  if (!way.nearestOnly) {
    out.safeStep.fill(-1);
    out.firstMove.fill(-1);
    out.lastResort = kStay;
  }
  if (SafeFrom(f, walk.start, 0)) {
    if (way.nearestOnly) return 0;
    out.safeStep[walk.start] = 0;
    out.firstMove[walk.start] = kStay;
    walk.settled.Add(walk.start);
    nearest = 0;
  }
  walk.Layer()[kStay].Add(walk.start);
  walk.has[kStay] = true;
  int k = WalkThroughFlames(walk, f, nearest);
  if (k < 0) return nearest;
  // Past the last foreseen flame every cell stays safe.
  for (int m = 0; m < walk.kinds; ++m) {
    if (walk.Settle(walk.Layer()[m], CellSet{}, m, k + 1)) nearest = std::min(nearest, k + 1);
  }
  if (way.nearestOnly) return nearest;
  WalkPastFlames(s, me, walk, k);
  return nearest;
}

// A wary way passes only cells it reaches well before any other figure could stand there: as
// the samples grow, the cells nearest the others are taken, for good.
void Bot::TakeUpTo(Walk& walk, int samples) {
  while (walk.way.wary && walk.takenCount < othersCount_ &&
         toOthers_[othersOrder_[walk.takenCount]] <= samples + walk.way.waryMargin)
    walk.free.Remove(othersOrder_[walk.takenCount++]);
}

// The ways go one layer of cells per sample, through time while flames are foreseen: a cell
// can be in many layers, staying is a move. A cell it reaches is safe once no flame comes later.
// Returns the samples walked, or -1 when the search is over with `nearest` (no way through the
// flames, or the nearest found by a count of the nearest).
int Bot::WalkThroughFlames(Walk& walk, const Forecast& f, int& nearest) {
  int margin = ProfileOf(strength_).margin;
  const Way& way = walk.way;
  int start = walk.start;
  // The cells that still have a flame from tick `burntOut` on.
  CellSet burnsFrom = f.everBurning;
  int burntOut = 0;
  int k = 0;
  for (; Occupied(k + 1, margin).lo <= f.lastFlame; ++k) {
    Window w = Occupied(k + 1, margin);
    TakeUpTo(walk, k + 1);
    // Early layers are near the start: the rows they can reach are all that is worked on.
    walk.lo = std::max(1, start % kRows + 1 - (k + 1));
    walk.hi = std::min(kRows, start % kRows + 1 + (k + 1));
    CellSet into;  // cells it can stand in then: free and no flame while it is there
    for (int r = walk.lo; r <= walk.hi; ++r) {
      uint64_t burns = 0;
      for (int t = w.lo; t <= std::min(w.hi, f.lastFlame); ++t) burns |= f.burning[t].row[r];
      into.row[r] = walk.free.row[r] & ~burns;
    }
    if (!walk.Next(into, k == 0)) return -1;  // no way through the flames
    for (; burntOut < w.lo; ++burntOut) burnsFrom = burnsFrom.Without(f.lastBurning[burntOut]);
    for (int m = walk.kinds - 1; m >= 0 && !way.nearestOnly; --m) {
      if (walk.has[m]) walk.out.lastResort = static_cast<int8_t>(m);  // the first way's move
    }
    for (int m = 0; m < walk.kinds; ++m) {
      if (!walk.has[m] || !walk.Settle(walk.Layer()[m], burnsFrom, m, k + 1)) continue;
      if (way.nearestOnly) {
        nearest = k + 1;
        return -1;
      }
      nearest = std::min(nearest, k + 1);
    }
  }
  return k;
}

// Past the last foreseen flame: plain distances from the last layer (`samples` in), walked
// breadth first in the order of its moves, so that where two ways meet the cell keeps the
// lower move. A cell leaves `enter` when walked to, or found taken (it stays taken).
void Bot::WalkPastFlames(const GameState& s, int me, Walk& walk, int samplesIn) {
  const Way& way = walk.way;
  Reach& out = walk.out;
  std::array<uint8_t, kPadded> enter = openPadded_;
  for (int i = 0; i <= s.LastPlayer; ++i) {
    const TPlayer& e = s.Players[i];
    if (i != me && i != way.moved) enter[Padded(Cell(e.X, e.Y))] = 0;
  }
  if (way.movedTo >= 0) enter[Padded(way.movedTo)] = 0;
  std::array<int16_t, kCells + 1> cells;  // padded (one more: see below)
  std::array<int8_t, kCells + 1> moves;
  int count = 0;
  for (int m = 0; m < walk.kinds; ++m) {
    walk.Layer()[m].ForEach([&](int n) {
      enter[Padded(n)] = 0;
      cells[count] = static_cast<int16_t>(Padded(n));
      moves[count++] = static_cast<int8_t>(m);
    });
  }
  // Without branches on the cells, which are as good as random: every neighbour is written at
  // the end of the walk, and counted only if it could be entered; a wary way drops a cell
  // found taken when its turn comes.
  bool wary = way.wary, stayFirst = way.stayFirst;
  for (int head = 0, layer = count, samples = samplesIn, samplesEnd = count; head < count; ++head) {
    if (head == samplesEnd) {
      ++samples;
      samplesEnd = count;
    }
    int at = cells[head];
    int8_t move = moves[head];
    if (head >= layer) {
      int n = Unpadded(at);
      if (wary && toOthers_[n] >= 0 && toOthers_[n] <= samples + way.waryMargin) continue;
      if (out.safeStep[n] < 0) {
        out.safeStep[n] = static_cast<int16_t>(samples);
        out.firstMove[n] = move;
      }
    }
    if (stayFirst && samples == 0) continue;  // this sample it stays to lay the bomb
#pragma GCC unroll 4
    for (int a = 1; a < 5; ++a) {
      int p = at + kPaddedStep[a];
      int enters = enter[p];
      enter[p] = 0;
      cells[count] = static_cast<int16_t>(p);
      moves[count] = samples == 0 ? static_cast<int8_t>(a) : move;
      count += enters;
    }
  }
}

// What a bomb laid on each cell would do: crates it breaks that nothing else will, and figures
// standing in its lines. An arm stops at the first block or fire, or at its length.
void Bot::MapBombValues(const GameState& s, int me) {
  const int armReach = OwnReach(s, me);
  int reach = std::min(ProfileOf(strength_).enemyReach, armReach);
  // What an arm meets on each cell: -1 nothing, it runs on; else it stops there, and the
  // value is that of a crate it breaks that nothing else will.
  std::array<int16_t, kCells> meets;
  for (int i = 0; i < kCells; ++i) {  // in arithmetic, no branches: cells are as good as random
    int block = s.BlockMap.bytes[i] & 127;
    int stop = (block != 0) | (s.FireMap.bytes[i] != 0);
    int crate = (block == 1) & ((now_.blocksAfter.bytes[i] & 127) == 1);
    meets[i] = static_cast<int16_t>(crate * kCrateValue + stop - 1);
  }
  auto stops = [&](int cell) { return meets[cell] >= 0; };
  bombValues_.fill(0);
  if (armReach < kColumns) {
    MapShortArms(meets, armReach);
  } else {
    MapLongArms(meets);
  }
  for (int i = 0; i <= s.LastPlayer; ++i) {
    const TPlayer& e = s.Players[i];
    if (i == me || e.Dead || stops(Cell(e.X, e.Y))) continue;
    for (int a = 1; a < 5; ++a) {
      for (int d = 1; d <= reach; ++d) {
        int cell = Step(e.X + (d - 1) * kDc[a], e.Y + (d - 1) * kDr[a], a);
        if (cell < 0) break;
        bombValues_[cell] += kEnemyValue;
        if (stops(cell)) break;
      }
    }
  }
}

// Arms that run to what stops them: each line is walked against an arm's direction, so what
// the arm from each cell meets first is known: along the rows a column at a time (one arm per
// row, both directions), then down each column, both directions.
void Bot::MapLongArms(const std::array<int16_t, kCells>& meets) {
  auto stops = [&](int cell) { return meets[cell] >= 0; };
  std::array<int16_t, kRows> left{}, right{};  // what an arm running left or right meets
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      int i = Cell(c, r), j = Cell(kColumns - 1 - c, r);
      bombValues_[i] += left[r];
      left[r] = stops(i) ? meets[i] : left[r];
      bombValues_[j] += right[r];
      right[r] = stops(j) ? meets[j] : right[r];
    }
  }
  for (int c = 0; c < kColumns; ++c) {
    int16_t up = 0, down = 0;
    for (int r = 0; r < kRows; ++r) {
      int i = Cell(c, r), j = Cell(c, kRows - 1 - r);
      bombValues_[i] += up;
      up = stops(i) ? meets[i] : up;
      bombValues_[j] += down;
      down = stops(j) ? meets[j] : down;
    }
  }
}

// Arms of `cells` cells (power-ups): each walked from its bomb's cell.
void Bot::MapShortArms(const std::array<int16_t, kCells>& meets, int cells) {
  for (int i = 0; i < kCells; ++i) {
    for (int a = 1; a < 5; ++a) {
      for (int d = 1, c = i / kRows, r = i % kRows; d <= cells; ++d) {
        int cell = Step(c + (d - 1) * kDc[a], r + (d - 1) * kDr[a], a);
        if (cell < 0) break;
        if (meets[cell] >= 0) {
          bombValues_[i] = static_cast<int16_t>(bombValues_[i] + meets[cell]);
          break;
        }
      }
    }
  }
}

// How many samples `enemy` needs to reach a cell that will not burn, foreseen in `f`;
// kNoWayOut when there is none.
int Bot::EscapeSteps(const GameState& s, int enemy, const Forecast& f, Way way) {
  way.nearestOnly = true;
  return Search(s, enemy, f, escape_, way);
}

// Whether, with a bomb laid at `from` (foreseen in withBomb_), the figure standing there finds
// a way out in time.
bool Bot::CanEscape(const GameState& s, int me, int from) {
  return EscapeSteps(s, me, withBomb_,
                     {.start = from, .stayFirst = true, .wary = ProfileOf(strength_).wary}) <=
         kMaxEscapeSteps;
}

// Whether a bomb at `at` (foreseen in withBomb_) leaves another figure in its flames no way
// out, or a long way only.
bool Bot::Corners(const GameState& s, int me, int needSteps) {
  for (int i = 0; i <= s.LastPlayer; ++i) {
    const TPlayer& e = s.Players[i];
    // Only a figure whose cell the bomb puts in danger, or in danger sooner. It sees the bomb
    // only at its next sample, so it is taken to stand still for this one, and the bomber to
    // have left its cell.
    uint64_t mine = withBomb_.flame[Cell(e.X, e.Y)], before = now_.flame[Cell(e.X, e.Y)];
    if (i == me || e.Dead || mine == before || std::countr_zero(mine) >= std::countr_zero(before))
      continue;
    if (EscapeSteps(s, i, withBomb_, {.stayFirst = true, .moved = me}) >= needSteps) return true;
  }
  return false;
}

// A move onto a cell it can stay on that leaves a figure running from the flames no way out
// (figures cannot pass each other), -1: none.
int Bot::Cork(const GameState& s, int me) {
  const TPlayer& p = s.Players[me];
  for (int i = 0; i <= s.LastPlayer; ++i) {
    const TPlayer& e = s.Players[i];
    if (i == me || e.Dead || now_.flame[Cell(e.X, e.Y)] == 0 ||
        std::abs(e.X - p.X) + std::abs(e.Y - p.Y) > kCorkReach ||
        EscapeSteps(s, i, now_, {.moved = me}) == kNoWayOut)
      continue;
    for (int m = 0; m < 5; ++m) {
      int to = Step(p.X, p.Y, m);
      if (to < 0 || reach_.safeStep[to] != (m == kStay ? 0 : 1)) continue;
      if (EscapeSteps(s, i, now_, {.moved = me, .movedTo = to}) == kNoWayOut) return m;
    }
  }
  return -1;
}

Wishes Bot::Random(const GameState&, int) {
  Wishes w;
  switch (dice_() % 5) {
    case 1:
      w.left = true;
      break;
    case 2:
      w.right = true;
      break;
    case 3:
      w.up = true;
      break;
    case 4:
      w.down = true;
      break;
    default:
      break;
  }
  w.bomb = Chance(10);
  return w;
}

// Walking steps from the nearest other living figure to every cell, -1: none reaches it.
// Each think starts here: it also keeps the open cells for the searches that follow.
void Bot::MeasureOthers(const GameState& s, int me) {
  std::array<uint64_t, kRows> rows{};
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      uint8_t open = (s.BlockMap(c, r) & 127) == 0;
      openPadded_[Padded(Cell(c, r))] = open;
      rows[r] |= uint64_t{open} << c;
    }
  }
  for (int r = 0; r < kRows; ++r) open_.row[r + 1] = rows[r];

  toOthers_.fill(-1);
  othersCount_ = 0;
  std::array<uint8_t, kPadded> enter = openPadded_;
  std::array<int16_t, kCells + 1> walk;  // othersOrder_, padded (one more: see below)
  for (int i = 0; i <= s.LastPlayer; ++i) {
    const TPlayer& e = s.Players[i];
    int cell = Cell(e.X, e.Y);
    if (i == me || e.Dead || toOthers_[cell] == 0) continue;
    toOthers_[cell] = 0;
    enter[Padded(cell)] = 0;
    walk[othersCount_] = static_cast<int16_t>(Padded(cell));
    othersOrder_[othersCount_++] = static_cast<int16_t>(cell);
  }
  // Without branches on the cells, which are as good as random: every neighbour is written
  // at the end of the walk, and counted only if it could be entered.
  int count = othersCount_;
  for (int head = 0, steps = 0, stepsEnd = count; head < count; ++head) {
    if (head == stepsEnd) {
      ++steps;
      stepsEnd = count;
    }
    int at = walk[head], n = Unpadded(at);
    toOthers_[n] = static_cast<int16_t>(steps);
    othersOrder_[head] = static_cast<int16_t>(n);
#pragma GCC unroll 4
    for (int a = 1; a < 5; ++a) {
      int p = at + kPaddedStep[a];
      int enters = enter[p];
      enter[p] = 0;
      walk[count] = static_cast<int16_t>(p);
      count += enters;
    }
  }
  othersCount_ = count;
}

// Whether `cell` burns now or lies in the line of a fuse it laid itself.
bool Bot::InOwnLines(const GameState& s, int cell) const {
  if (IsFlame(s.FireMap.bytes[cell])) return true;
  return std::any_of(ownBombs_.begin(), ownBombs_.end(),
                     [&](int16_t bomb) { return InOpenLine(s, bomb, cell); });
}

// Fuses it laid itself: it knows where it pressed the bomb key, and watched a kicked one go.
void Bot::RememberOwnBombs(const GameState& s, int me) {
  std::erase_if(ownBombs_, [&](int16_t cell) { return !IsFuse(s.FireMap.bytes[cell]); });
  auto remember = [&](int cell) {
    if (std::find(ownBombs_.begin(), ownBombs_.end(), cell) == ownBombs_.end())
      ownBombs_.push_back(static_cast<int16_t>(cell));
  };
  if (lastBombAt_ >= 0 && IsFuse(s.FireMap.bytes[lastBombAt_])) remember(lastBombAt_);
  FollowKickedBombs(s, me, remember);
}

// Whether it knows of the fuse at `cell`: its own, one it has noticed, or one in the lines of
// its own bombs, which it watches (another's fuse there would set its bomb off early).
bool Bot::Knows(const GameState& s, int cell) const {
  auto in = [cell](const std::vector<int16_t>& cells) {
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
  };
  return in(ownBombs_) || in(noticed_) || InOwnLines(s, cell);
}

// The field with the fuses it knows of.
Grid Bot::FieldAsKnown(const GameState& s) const {
  Grid seen = s.FireMap;
  for (int i = 0; i < kCells; ++i) {
    if (IsFuse(seen.bytes[i]) && !Knows(s, i)) seen.bytes[i] = 0;
  }
  return seen;
}

// The field with the fuses it has noticed. A beginner notices another's fuse some samples
// late; until then it neither runs from it nor counts it when it looks for the way out from a
// bomb of its own.
Grid Bot::Seen(const GameState& s, int notice) {
  if (notice >= 100) return s.FireMap;
  std::erase_if(noticed_, [&](int16_t cell) { return !IsFuse(s.FireMap.bytes[cell]); });
  for (int i = 0; i < kCells; ++i) {
    if (IsFuse(s.FireMap.bytes[i]) && !Knows(s, i) && Chance(notice))
      noticed_.push_back(static_cast<int16_t>(i));
  }
  return FieldAsKnown(s);
}

Wishes Bot::Think(const GameState& s, int me) {
  Wishes w = Decide(s, me);
  const TPlayer& p = s.Players[me];
  int m = w.left ? 1 : w.right ? 2 : w.up ? 3 : w.down ? 4 : kStay;
  lastBombAt_ = w.bomb ? Step(p.X, p.Y, m) : -1;
  return w;
}

Wishes Bot::Decide(const GameState& s, int me) {
  const TPlayer& p = s.Players[me];
  if (p.Dead) return {};
  if (strength_ == Strength::kRandom) return Random(s, me);
  Profile profile = ProfileOf(strength_);
  ++samples_;
  MeasureOthers(s, me);
  int cur = Cell(p.X, p.Y);
  RememberOwnBombs(s, me);
  Grid seen = Seen(s, profile.notice);
  ReadVariant(s, me, seen, now_, withBomb_);
  now_.Run(s.BlockMap, seen);
  bool danger = now_.flame[cur] != 0;
  // Slow, or tired (more and more often late to run as a round goes on). A bot that minds its
  // bombs stays alert while one of its own is on the field, so it never dies of its own bomb
  // for being late.
  int tired = std::clamp((samples_ - profile.tiredFrom) / kTiringSamples, 0, 100);
  bool alert = profile.minds && !ownBombs_.empty();
  if (danger && !alert && (Chance(profile.lateReaction) || Chance(tired))) return {};
  if (!danger && profile.slow && samples_ % 2 == 0) return {};
  Search(s, me, now_, reach_, {});
  if (profile.readsTraps) {
    if (int m = Cork(s, me); m >= 0) return Move(m);
  }
  // A kick keeps it where it stands for this sample: only with no flame due before the next.
  if ((now_.flame[cur] & kSampleTicks) == 0) {
    if (int m = KickAtOthers(s, me); m >= 0) return Move(m);
  }
  if (!danger && Chance(profile.randomStep + tired / 4)) {
    // A stroll, careful or not into the line of another's bomb: a mistake a person can see
    // coming and use from the first second on.
    int m = static_cast<int>(dice_() % 5);
    int to = Step(p.X, p.Y, m);
    bool safe = to >= 0 && reach_.safeStep[to] == (m == kStay ? 0 : 1);
    if (safe || (to >= 0 && profile.careless && !InOwnLines(s, to))) return Move(m);
  }
  if (danger) return Flee(s, me);

  // Quiet. A careful bot first looks for a trap; else it lays a bomb here if it does something
  // and there is a way out, else goes where one would do the most, else closes in.
  if (profile.readsTraps) {
    if (int m = Trap(s, me); m >= 0) {
      Wishes w = Move(m);
      w.bomb = true;
      return w;
    }
  }
  MapBombValues(s, me);
  if (WorthBombHere(s, me, seen)) return Wishes{.bomb = true};
  return Move(Approach(s, me));
}

// The way out of the flames foreseen now. A careful bot takes, where it has one, a way no other
// figure can cut off, and avoids shelters another figure can step into first.
Wishes Bot::Flee(const GameState& s, int me) {
  Profile profile = ProfileOf(strength_);
  const TPlayer& p = s.Players[me];
  const Reach* way = &reach_;
  if (profile.wary && Search(s, me, now_, escape_, {.wary = true}) != kNoWayOut) way = &escape_;
  int best = -1, bestCost = 0;
  for (int i = 0; i < kCells; ++i) {
    if (way->safeStep[i] < 0) continue;
    int cost = way->safeStep[i];
    if (profile.readsTraps && NextToOther(s, me, i)) cost += kCrowdedShelter;
    if (best < 0 || cost < bestCost) {
      best = i;
      bestCost = cost;
    }
  }
  int m = best >= 0 ? way->firstMove[best] : reach_.lastResort;
  Wishes w = Move(m);
  // On the way out, a bomb dropped behind can close another's way out of the same flames.
  int to = Step(p.X, p.Y, m);
  if (profile.readsTraps && m != kStay && s.FireMap.bytes[to] == 0 &&
      EnemyWithin(s, me, kColumns, to)) {
    withBomb_.Run(s.BlockMap, s.FireMap, to);
    if (Corners(s, me, kCornered) && CanEscape(s, me, to)) w.bomb = true;
  }
  return w;
}

// A move (staying is one) after which a bomb, which drops where the step ends, leaves another
// figure no way out in time, -1: none.
int Bot::Trap(const GameState& s, int me) {
  const TPlayer& p = s.Players[me];
  int reach = ProfileOf(strength_).enemyReach;
  for (int m = 0; m < 5; ++m) {
    int to = Step(p.X, p.Y, m);
    if (to < 0 || reach_.safeStep[to] != (m == kStay ? 0 : 1) || s.FireMap.bytes[to] != 0 ||
        !EnemyWithin(s, me, reach, to))
      continue;
    withBomb_.Run(s.BlockMap, s.FireMap, to);
    if (Corners(s, me, kNoWayOut) && CanEscape(s, me, to)) return m;
  }
  return -1;
}

// Whether a bomb on its cell does something (bombValues_) and leaves it a way out. `seen` gains
// the fuses it notices down the bomb's lines.
bool Bot::WorthBombHere(const GameState& s, int me, Grid& seen) {
  const TPlayer& p = s.Players[me];
  int cur = Cell(p.X, p.Y);
  int here = bombValues_[cur];
  if (here <= 0 || !MayLayBomb(s, me)) return false;
  // A beginner, before it lays a bomb, looks down that bomb's lines and notices any fuse there,
  // which would set its bomb off early.
  if (ProfileOf(strength_).notice < 100) {
    bool noticed = false;
    for (int i = 0; i < kCells; ++i) {
      if (IsFuse(s.FireMap.bytes[i]) && !Knows(s, i) && InOpenLine(s, cur, i)) {
        noticed_.push_back(static_cast<int16_t>(i));
        noticed = true;
      }
    }
    if (noticed) {
      seen = FieldAsKnown(s);
      ReadVariant(s, me, seen, now_, withBomb_);
    }
  }
  withBomb_.Run(s.BlockMap, seen, cur);
  if (ProfileOf(strength_).readsTraps) {
    // A bomb for a figure that can walk away is wasted, unless it breaks crates; but the
    // longer a round goes, the more such bombs it lays to herd the others into traps.
    int enemies = 0;
    for (int i = 0; i <= s.LastPlayer; ++i) {
      const TPlayer& e = s.Players[i];
      enemies += i != me && !e.Dead && withBomb_.flame[Cell(e.X, e.Y)] != 0;
    }
    bool crates = here > kEnemyValue * enemies;
    int pressure = std::min(100, kPressureStart + samples_ / kPressureSamples);
    bool aimed = crates || Corners(s, me, kCornered);
    if (!aimed && !(enemies > 0 && Chance(pressure))) return false;
    // Near another figure there is hardly ever a way out it could not cut off a sample late,
    // and two careful bots would circle each other for minutes without a bomb. A short flame
    // is left in a few steps: a short way the others cannot reach first will do.
    if (!aimed && OwnReach(s, me) < kColumns && !CanEscape(s, me, cur))
      return EscapeSteps(s, me, withBomb_,
                         {.start = cur, .stayFirst = true, .wary = true, .waryMargin = 0}) <=
             kShortFlameEscape;
  }
  return CanEscape(s, me, cur);
}

// The move towards the cell where a bomb would do the most for the way there; with nothing to
// break or hit, towards the others, by the way they can be walked to (in a maze the nearest as
// the crow flies may be behind a wall).
int Bot::Approach(const GameState& s, int me) {
  int cur = Cell(s.Players[me].X, s.Players[me].Y);
  int best = -1, bestScore = 0;
  for (int i = 0; i < kCells; ++i) {
    if (i == cur || reach_.safeStep[i] < 0) continue;
    int value = bombValues_[i] + PowerUpValue(s, me, i);
    int score = value - kStepCost * reach_.safeStep[i];
    if (value > 0 && (best < 0 || score > bestScore)) {
      best = i;
      bestScore = score;
    }
  }
  if (best >= 0) return reach_.firstMove[best];
  const std::array<int16_t, kCells>& dist = toOthers_;
  int goal = -1, goalScore = 0;
  for (int i = 0; i < kCells; ++i) {
    if (reach_.safeStep[i] < 0 || dist[i] < 0) continue;
    int score = 3 * dist[i] + reach_.safeStep[i];
    if (goal < 0 || score < goalScore) {
      goal = i;
      goalScore = score;
    }
  }
  return goal >= 0 ? reach_.firstMove[goal] : kStay;
}

}  // namespace tillo
