// One CPU player's mind: at each 120 ms sample it looks at the field (blocks, fuses and their
// timers, flames, figures) and sets the five wishes a person's keys would set. It reads the
// game's state and never writes it; its own dice are its own, never the game's generator.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "bots/forecast.h"
#include "state/game_state.h"

namespace tillo {

enum class Strength : uint8_t { kPerson, kEasy, kNormal, kHard, kRandom };

struct Wishes {
  bool left = false, right = false, up = false, down = false, bomb = false;
  bool operator==(const Wishes&) const = default;
};

class Bot {
 public:
  Bot(Strength strength, uint32_t seed) : strength_(strength), dice_(seed) {}
  Strength strength() const { return strength_; }
  // A round starts: the bot's sense of how long it has been going starts anew.
  void NewRound() {
    samples_ = 0;
    ownBombs_.clear();
    noticed_.clear();
    lastBombAt_ = -1;
  }
  // The wishes of player `me` for the coming sample.
  Wishes Think(const GameState& s, int me);

 private:
  // Where the figure can be after k samples without burning, and how to start getting there.
  struct Reach {
    std::array<int16_t, kCells> safeStep;  // samples to a cell it can stay in, -1: none
    std::array<int8_t, kCells> firstMove;  // the move of this sample on that way
    int8_t lastResort = 0;                 // with no safe cell: the move of the way that burns last
  };
  // How a search starts. `start` >= 0: from that cell instead of the figure's. `stayFirst`:
  // it stands still for this sample. `wary`: a cell counts as taken from the sample on in
  // which another figure could have walked there. `moved`: a figure that stands at `movedTo`
  // instead of its cell (-1: nowhere). `nearestOnly`: it only counts the samples to the nearest
  // cell it can stay on, and leaves `out` as it was. `waryMargin`: a cell on a wary way counts
  // as taken when another figure could walk there up to this many samples after it.
  struct Way {
    int start = -1;
    bool stayFirst = false, wary = false;
    int moved = -1, movedTo = -1;
    bool nearestOnly = false;
    int waryMargin = 1;
  };
  // Returns the samples to the nearest cell it can stay on, kNoWayOut (1000) with none.
  int Search(const GameState& s, int me, const Forecast& f, Reach& out, const Way& way);
  struct Walk;
  void TakeUpTo(Walk& walk, int samples);
  int WalkThroughFlames(Walk& walk, const Forecast& f, int& nearest);
  void WalkPastFlames(const GameState& s, int me, Walk& walk, int samplesIn);
  bool CanEscape(const GameState& s, int me, int from);
  bool Corners(const GameState& s, int me, int needSteps);
  void MapBombValues(const GameState& s, int me);
  void MapLongArms(const std::array<int16_t, kCells>& meets);
  void MapShortArms(const std::array<int16_t, kCells>& meets, int cells);
  int EscapeSteps(const GameState& s, int enemy, const Forecast& f, Way way);
  bool Chance(int percent) { return static_cast<int>(dice_() % 100) < percent; }
  Wishes Decide(const GameState& s, int me);
  Wishes Flee(const GameState& s, int me);
  int Trap(const GameState& s, int me);
  bool WorthBombHere(const GameState& s, int me, Grid& seen);
  int Approach(const GameState& s, int me);
  int Cork(const GameState& s, int me);
  void RememberOwnBombs(const GameState& s, int me);
  bool InOwnLines(const GameState& s, int cell) const;
  bool Knows(const GameState& s, int cell) const;
  Grid FieldAsKnown(const GameState& s) const;
  Grid Seen(const GameState& s, int notice);
  Wishes Random(const GameState& s, int me);
  void MeasureOthers(const GameState& s, int me);

  Strength strength_;
  std::mt19937 dice_;
  int samples_ = 0;                // samples of this round it has thought through
  std::vector<int16_t> ownBombs_;  // cells of the fuses it laid
  std::vector<int16_t> noticed_;   // cells of others' fuses it has noticed
  int lastBombAt_ = -1;            // where the bomb it asked for last sample drops, -1: none
  Forecast now_, withBomb_;
  Reach reach_, escape_;
  std::array<int16_t, kCells> toOthers_;    // steps from the nearest other living figure, -1: none
  std::array<int16_t, kCells> bombValues_;  // what a bomb laid on each cell would do
  // Kept by MeasureOthers at the start of each think for the searches of that think.
  CellSet open_;  // cells without a block
  // The same, 1 a byte, in the field inside a closed border one cell wide.
  static constexpr int kPadded = (kColumns + 2) * (kRows + 2);
  std::array<uint8_t, kPadded> openPadded_{};
  std::array<int16_t, kCells> othersOrder_;  // the cells toOthers_ reaches, nearest first
  int othersCount_ = 0;
};

}  // namespace tillo
