// A person at the keys, scripted, to measure whether a person can beat the CPU players: it
// digs through crates, lays a bomb only where it sees a way out, runs around a corner from the
// flames and otherwise closes in on the others. It reacts at a person's speed: at each input
// sample it acts on the screen as it was 250 to 400 ms before (drawn anew each sample). What
// it saw then it reckons on by the time since, as a player who knows how long a fuse burns;
// new bombs and the others' steps reach it only that late. Its own figure and its own bombs it
// knows as they are now, from its own keys. With power-ups it reckons with each bomb's flame
// length and where a kicked bomb comes to rest, as the CPU players do, and picks power-ups up.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "bots/bot.h"
#include "bots/forecast.h"

namespace tillo {

// Bit t of a cell: it holds a flame after t more bomb ticks (as in Forecast).
using Flames = std::array<uint64_t, kCells>;

class ScriptedPerson {
 public:
  explicit ScriptedPerson(uint32_t seed) : dice_(seed) {}
  void NewRound() {
    views_.clear();
    ownBombs_.clear();
    lastBombAt_ = -1;
  }
  // What the screen shows at `nowMs`; called after each frame of a round.
  void See(const GameState& s, uint64_t nowMs);
  // The keys player `me` holds for the input sample at `nowMs`.
  Wishes Decide(const GameState& s, int me, uint64_t nowMs);

  static constexpr int kReactionMinMs = 250, kReactionMaxMs = 400;

 private:
  struct View {
    uint64_t at;
    Grid blocks, fire;
    Grid reach;  // each fuse's flame length (cells, 0 no limit), as the heading band tells
    Grid powerUps;
    std::array<int16_t, kPlayers> cells;  // -1: no figure
    std::array<bool, kPlayers> alive;
  };
  struct Plan {
    int firstMove = 0;  // stay, left, right, up, down
    int samples = -1;   // to the goal, -1: none found
  };
  const View& Recalled(uint64_t nowMs);
  // The nearest cell `goal` accepts that the figure can reach and stay on without burning.
  template <typename Goal>
  Plan Walk(const View& v, int me, const Flames& f, bool stayFirst, Goal goal) const;
  Flames Foresee(const View& v, const GameState& s, int me, uint64_t nowMs, int extraBomb) const;
  int BombValue(const View& v, int me, int cell, int reach) const;

  std::mt19937 dice_;
  std::deque<View> views_;
  struct OwnBomb {
    int16_t cell;
    uint64_t laidMs;
  };
  std::vector<OwnBomb> ownBombs_;
  int lastBombAt_ = -1;
};

}  // namespace tillo
