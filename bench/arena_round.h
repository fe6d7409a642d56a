// A session between CPU players with no window, no sound and a virtual clock, as fast as the
// machine goes: the game is set up and every round started through its screens as a person
// would (Enter on the winner screen, the main menu and the set-up), so the CPU players live
// through the rounds one after the other as in the game. The bots press the game's keys
// through the same layer the window uses, and the runner watches who dies of whose flame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bots/bot.h"

namespace tillo {

struct RoundResult {
  int winner = 0;         // seat number from 1, 0: nobody survived or the time ran out
  bool finished = false;  // false: still going at the time limit
  double seconds = 0;     // game time from the start to the winner screen
  std::array<bool, kPlayers> died{}, selfKill{};  // self-kill: its own flame, as the game records
  std::array<double, kPlayers> diedAt{};  // game seconds from the start, for those who died
  uint64_t samples = 0;                   // input samples the bots thought through
};

class ArenaSession {
 public:
  // `gameFolder`: the built game's folder (Levels/, pluven.dat), ending in '/'. Nothing is
  // written there. `seats`: the strength of players 1, 2, ... (2 to 4 of them). `rules`: the
  // game option (0 classic, 1 power-ups).
  ArenaSession(const std::string& gameFolder, const std::vector<Strength>& seats, uint32_t seed,
               uint8_t rules = 0);
  ~ArenaSession();
  // The next round, on `level`; one still going at the time limit is left with Escape.
  // `beforeSample`, if given, sees the game as the bots see it at each input sample.
  RoundResult PlayRound(int level, double limitSeconds,
                        const std::function<void(const GameState&)>& beforeSample = {});

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace tillo
