// The power-up rules (rules=powerups): what a broken crate leaves, picking power-ups up, the
// bombs a figure may have at a time and kicked bombs sliding. With the classic rules no crate
// leaves anything and every figure keeps no limits, so none of this changes a classic round.
#pragma once

#include "state/cues.h"
#include "state/game_state.h"

namespace tillo {

enum PowerUp : uint8_t { kNoPowerUp, kExtraBomb, kLongerFlame, kFullFlame, kKick };
inline constexpr int kPowerUpKinds = 4;
inline constexpr uint8_t kStartBombs = 1, kStartReach = 2;  // cells
inline constexpr uint8_t kMostBombs = 8, kLongestReach = 10;

// Each figure's limits at a round's start; an empty field of power-ups.
void StartPowerUps(GameState& g);
// A flame broke the crate at `cell`: with power-ups it may leave one, drawn from the state's
// generator (so that replays follow).
void LeavePowerUp(GameState& g, int cell);
// Figure `i` has stepped onto its cell: a power-up lying there is its.
void PickUpPowerUp(GameState& g, Cues& cues, int i);
// Whether figure `i` may lay another bomb: it has fewer burning than its limit.
bool MayLayBomb(const GameState& g, int i);
// Figure `i` walks from its cell by (dc, dr) into a bomb: with kick, and room beyond, the bomb
// starts sliding that way and the figure stays; otherwise it walks on as over any bomb.
bool KickBomb(GameState& g, int i, int dc, int dr);
// Whether a sliding bomb may enter (c, r): a free floor cell with no fire, figure or power-up.
bool SlideCellFree(const GameState& g, int c, int r);
// Every sliding bomb one cell on, or stopped where the next cell is not free. Once per 40 ms
// countdown tick, before the fuses burn down.
void SlideBombs(GameState& g);
// The flame length (cells, 0 no limit) of the fuse at `cell`: its owner's.
int ReachOf(const GameState& g, int cell);

}  // namespace tillo
