#include "bots/forecast.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "play/explosion.h"

namespace tillo {
namespace {

// The field burnt forward by the game's rule. Each tick the game scans the cells in index
// order, takes 7 from every fire and explodes a fuse that comes down to 49; a cell an
// explosion lights further on in the scan loses its 7 in the same tick. A flame only burns
// down and nothing lights a burning cell, so a flame's whole life is known when it is lit:
// only a fuse running out makes work, and those are taken in the scan's order.
struct Sim {
  Sim(Forecast& forecast, Grid& burnt) : f(forecast), blocks(burnt) {}

  Forecast& f;
  Grid& blocks;                        // burnt in place: the forecast's blocksAfter
  std::array<uint8_t, kCells> fuse{};  // a waiting fuse's value at tick 0, 0: none
  std::array<uint8_t, kCells> out{};   // the tick in whose scan the cell's flame goes out
  int tick = 0, at = kCells;           // the scan's tick and cell (past the end at tick 0)
  int cleared = 0;                     // ticks of f.burning emptied so far
  // Fuses by the tick whose scan takes them below a fuse, then by cell: tick << 11 | cell.
  std::array<uint32_t, kCells + 1> due;
  int fuses = 0;
  int bomb = -1;  // the cell of a bomb laid now

  void Wait(int cell, uint8_t value) {
    fuse[cell] = value;
    due[fuses++] = static_cast<uint32_t>(((value - kFirstFuse) / kFireDrop + 1) << 11 | cell);
  }

  // Whether the cell holds a flame now. Asked from tick 1 on: explosions come with scans.
  bool Burning(int cell) const { return out[cell] > tick || (out[cell] == tick && cell > at); }

  void Light(int cell, int value) {
    if (cell > at) value -= kFireDrop;  // the scan reaches it later in this tick
    int last = tick + (value + kFireDrop - 1) / kFireDrop - 1;  // the last tick it shows a flame
    out[cell] = static_cast<uint8_t>(last + 1);
    last = std::min(last, kForecastTicks - 1);
    for (; cleared <= last; ++cleared) f.burning[cleared] = CellSet{};
    int row = cell % kRows + 1;
    uint64_t bit = uint64_t{1} << (cell / kRows);
    for (int t = tick; t <= last; ++t) f.burning[t].row[row] |= bit;
    f.everBurning.row[row] |= bit;
    f.flame[cell] |= (~uint64_t{0} << tick) & (~uint64_t{0} >> (kForecastTicks - 1 - last));
    f.lastFlame = std::max(f.lastFlame, last);
  }

  void Explode(int cell) {
    fuse[cell] = 0;
    Light(cell, kCentre);
    auto fireAt = [this](int at) {
      if (fuse[at]) {
        Explode(at);
        return true;
      }
      return Burning(at);
    };
    auto light = [this](int at, uint8_t piece) { Light(at, piece); };
    const int reach = cell == bomb ? f.bombReach : f.reach.bytes[cell];
    for (const Arm& a : kArms) RunArm(blocks, cell / kRows, cell % kRows, a, reach, fireAt, light);
  }
};

}  // namespace

void Forecast::Run(const Grid& blocks, const Grid& fire, int extraFuse) {
  bool bomb = extraFuse >= 0 && fire.bytes[extraFuse] == 0;
  constexpr uint32_t kBombDue = ((kFreshFuse - kFirstFuse) / kFireDrop + 1)
                                << 11;  // its tick, as in `due`
  Sim sim(*this, blocksAfter);
  if (bomb) sim.bomb = extraFuse;
  bool resumed = bomb && kept_.fuses >= 0 && kept_.out[extraFuse] == 0 && kept_.blocks == blocks &&
                 kept_.fire == fire && kept_.reach == reach && kept_.bombReach == bombReach;
  if (resumed) {
    flame = kept_.flame;
    lastFlame = kept_.lastFlame;
    std::copy_n(kept_.burning.begin(), kept_.cleared, burning.begin());
    everBurning = kept_.everBurning;
    blocksAfter = kept_.blocksAfter;
    sim.fuse = kept_.fuse;
    sim.out = kept_.out;
    sim.cleared = kept_.cleared;
    // The fuses still to run out, the bomb among them in its place.
    auto end = std::copy_n(kept_.due.begin(), kept_.fuses, sim.due.begin());
    auto place = std::upper_bound(sim.due.begin(), end, kBombDue | extraFuse);
    std::copy_backward(place, end, end + 1);
    *place = kBombDue | extraFuse;
    sim.fuses = kept_.fuses + 1;
    sim.fuse[extraFuse] = kFreshFuse;
  } else {
    flame.fill(0);
    lastFlame = -1;
    everBurning = CellSet{};
    blocksAfter = blocks;
    // Eight cells at a time, as most hold no fire: a byte's top bit in `held` is set when the
    // byte is not 0 (the cells' bytes in a word in index order: little-endian).
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7f;
    for (int i = 0; i < kCells; i += 8) {
      uint64_t eight;
      std::memcpy(&eight, &fire.bytes[i], 8);
      uint64_t held = (((eight & kLow7) + kLow7) | eight) & ~kLow7;
      for (; held; held &= held - 1) {
        int cell = i + std::countr_zero(held) / 8;
        if (IsFuse(fire.bytes[cell])) {
          sim.Wait(cell, fire.bytes[cell]);
        } else {
          sim.Light(cell, fire.bytes[cell]);
        }
      }
    }
    if (bomb) sim.Wait(extraFuse, kFreshFuse);
    std::sort(sim.due.begin(), sim.due.begin() + sim.fuses);
    kept_.fuses = -1;
  }
  bool keep = bomb && !resumed;
  for (int j = 0; j < sim.fuses; ++j) {
    // Just before the bomb can go off: keep the field as it burns without it, unless a flame
    // has reached the bomb (and set it off).
    if (keep && sim.due[j] >= kBombDue && sim.fuse[extraFuse] != 0) {
      kept_.blocks = blocks;
      kept_.fire = fire;
      kept_.reach = reach;
      kept_.bombReach = bombReach;
      kept_.fuses = 0;
      for (int rest = j; rest < sim.fuses; ++rest) {
        if (static_cast<int>(sim.due[rest] & 2047) != extraFuse)
          kept_.due[kept_.fuses++] = sim.due[rest];
      }
      kept_.fuse = sim.fuse;
      kept_.fuse[extraFuse] = 0;
      kept_.out = sim.out;
      kept_.cleared = sim.cleared;
      kept_.flame = flame;
      std::copy_n(burning.begin(), sim.cleared, kept_.burning.begin());
      kept_.everBurning = everBurning;
      kept_.lastFlame = lastFlame;
      kept_.blocksAfter = blocksAfter;
    }
    if (sim.due[j] >= kBombDue) keep = false;
    sim.tick = static_cast<int>(sim.due[j] >> 11);
    sim.at = static_cast<int>(sim.due[j] & 2047);
    if (sim.tick >= kForecastTicks) break;
    if (sim.fuse[sim.at] == 0) continue;                 // lit early by a flame
    int left = sim.fuse[sim.at] - kFireDrop * sim.tick;  // as the scan reaches it
    if (left == kIgnition) {
      sim.Explode(sim.at);
    } else {
      sim.fuse[sim.at] = 0;
      sim.Light(sim.at, left);  // it ran down past 49 without going off: a plain flame
    }
  }
  for (int t = 0; t <= lastFlame; ++t) lastBurning[t] = CellSet{};
  everBurning.ForEach(
      [&](int cell) { lastBurning[std::min(sim.out[cell] - 1, kForecastTicks - 1)].Add(cell); });
}

}  // namespace tillo
