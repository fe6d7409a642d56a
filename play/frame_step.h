// The steps of a round's timers on the state alone: the frame, the countdown and the sample.
// Each changes the state and collects cues; none touches a device, so a round can be run, saved
// and run again without a window (prediction, checks, benches). The handlers read the devices
// and call these.
#pragma once

#include <array>

#include "core/cues.h"
#include "core/game_state.h"
#include "platform/timers.h"

namespace tillo {

// What the pause and the death beat hold. The pause holds every part of a round (the frame
// still draws it, and still ends a round decided just before the pause); the beat holds the
// figures and the clock while the fire burns out.
enum class RoundPart { Figures, Clock, Beat, Fire, Sampler };
bool Holds(const GameState& g, RoundPart part);

// The rules of one 40 ms frame: the end-of-round test, then in a round the clock and the
// figures.
void SimulateFrame(GameState& g, Cues& cues);

// One sample's readings of a player's devices: the five keys held and the joystick as polled.
struct PlayerReading {
  std::array<bool, kKeysPerPlayer> keys{};
  TJoystick joystick{};
};
using Readings = std::array<PlayerReading, kPlayers>;
// The wishes of one 120 ms sample from the active players' readings, with the bomb latch.
void SampleWishes(GameState& g, const Readings& readings);

// Runs `ticks` ticks of the round's timers on the state alone, in the order the window fires
// them; every sample reads `held`. The menus' part of a sample is not run: past the round's
// end the state only burns out.
void Advance(GameState& g, Timers& timers, uint64_t& nowMs, int ticks, const Readings& held,
             Cues& cues);

}  // namespace tillo
