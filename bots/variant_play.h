// How a CPU player plays the power-up rules: it reads each bomb's flame length and where a
// kicked bomb will come to rest into its forecast, values the power-ups lying about, kicks its
// bombs at others, and minds its bombs at a time. With the classic rules all of it is a no-op.
#pragma once

#include "bots/forecast.h"
#include "state/game_state.h"

namespace tillo {

// Sets the flame length of each of the field's fuses into `reach`, and puts each sliding bomb
// in `fire` (the fuses as seen) on the cell where it will stop (as the game's slide rule stops
// it, with everything else standing still).
void ReadFuses(const GameState& s, Grid& fire, Grid& reach);
// The same into `forecasts`, with the flame length of a bomb `me` lays.
void ReadVariant(const GameState& s, int me, Grid& fire, Forecast& now, Forecast& withBomb);
// What walking onto `cell` is worth to `me` for the power-up lying there, in the bot's
// units (a crate is 10).
int PowerUpValue(const GameState& s, int me, int cell);
// A move (1 left, 2 right, 3 up, 4 down) that kicks a bomb lying next to `me` along a line
// with another living figure in it, to where its flame cannot reach `me`; -1: none.
int KickAtOthers(const GameState& s, int me);
// With power-ups, `remember(cell)` for each fuse of `me`'s, wherever a kick sent it: its
// layer watched it slide.
template <typename Remember>
void FollowKickedBombs(const GameState& s, int me, Remember remember) {
  if (s.Options.Rules != kRulesPowerUps) return;
  for (int cell = 0; cell < kCells; ++cell) {
    if (IsFuse(s.FireMap.bytes[cell]) && s.FireOwner.bytes[cell] == me + 1) remember(cell);
  }
}
// Cells (along each arm) a bomb `me` lays now would reach; kColumns for no limit.
int OwnReach(const GameState& s, int me);

}  // namespace tillo
