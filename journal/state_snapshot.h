// The whole game state as bytes: where a journal starts, and the hash that tells two runs (or
// two machines) apart. Together with the window's timer schedule, it is everything a replay
// needs besides the journal's events.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "platform/timers.h"
#include "state/game_state.h"

namespace tillo {

// The state in this build's format: each field by its number (see docs/journal.md).
// `fields` leaves out those numbered higher, as an older version wrote it.
std::vector<uint8_t> SaveState(const GameState& s, const Timers& timers,
                               uint32_t fields = kStateFields);
// Reads a snapshot of a journal with `layout`: a field it lacks keeps its default. Returns ""
// when the bytes are a whole state the game can play from, else why not; `s` and `timers` may
// then be half set.
std::string LoadState(std::span<const uint8_t> bytes, StateLayout layout, GameState& s,
                      Timers& timers);

// A hash of the state's fields (not the timers) that a journal with `layout` knows, leaving out
// those that do not change play: equal states give equal hashes on every machine, and a journal
// of an older version gives the hash it recorded as long as the rules are the same.
uint64_t StateHash(const GameState& s, StateLayout layout = kThisLayout);
// The same for everything but the random generator, whose state only the slow text form
// shows: cheap enough to check after every input sample.
uint64_t QuickHash(const GameState& s, StateLayout layout = kThisLayout);
}  // namespace tillo
