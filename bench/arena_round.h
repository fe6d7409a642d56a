// One round between CPU players with no window, no sound and a virtual clock, as fast as the
// machine goes: the game is set up as the menus would, the bots press its keys through the
// same layer the window uses, and the runner watches who dies of whose flame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bots/bot.h"

namespace tillo {

struct RoundResult {
  int winner = 0;         // seat number from 1, 0: nobody survived or the time ran out
  bool finished = false;  // false: still going at the time limit
  double seconds = 0;     // game time from the start to the winner screen
  std::array<bool, kPlayers> died{}, selfKill{};
  uint64_t samples = 0;    // input samples the bots thought through
  bool blameLost = false;  // the runner's copy of the countdown differed from the game's
};

// `gameFolder`: the built game's folder (Levels/, pluven.dat), ending in '/'. Nothing is
// written there. `seats`: the strength of players 1, 2, ... (2 to 4 of them).
// `beforeSample`, if given, sees the game as the bots see it at each input sample.
RoundResult PlayRound(const std::string& gameFolder, int level, const std::vector<Strength>& seats,
                      uint32_t seed, double limitSeconds,
                      const std::function<void(const GameState&)>& beforeSample = {});

}  // namespace tillo
