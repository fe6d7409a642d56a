// The whole game state as bytes: where a journal starts, and the hash that tells two runs (or
// two machines) apart. Together with the window's timer schedule, it is everything a replay
// needs besides the journal's events.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/timers.h"
#include "state/game_state.h"

namespace tillo {

std::vector<uint8_t> SaveState(const GameState& s, const Timers& timers);
// False when the bytes are not a whole state; `s` and `timers` may then be half set.
bool LoadState(std::span<const uint8_t> bytes, GameState& s, Timers& timers);

// A hash of every field of the state (not the timers): equal states give equal hashes on every
// machine.
uint64_t StateHash(const GameState& s);
// The same for everything but the random generator, whose state only the slow text form
// shows: cheap enough to check after every input sample.
uint64_t QuickHash(const GameState& s);

}  // namespace tillo
