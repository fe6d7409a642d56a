// One machine as the program wires it: the game on its devices with the layers between them,
// each attached here and nowhere else. The program, the tests and the benches build their
// machines with it, so what they run is what a player runs.
#pragma once

#include <cstdint>
#include <optional>

#include "bots/cpu_players.h"
#include "journal/recorder.h"
#include "journal/replay_session.h"
#include "net/net_session.h"
#include "platform/platform.h"
#include "state/game.h"

namespace tillo {

struct MachineOptions {
  uint32_t cpuSeed = 1;  // starts the CPU players' dice
  // The recorder and the layers that stand on its journal (F8 replays, the network session).
  // Off only for runs that need neither and count every microsecond (the arena).
  bool journal = true;
};

// The window's events enter at events() and pass the network session, the F8 replays, the
// recorder and the CPU players on their way to the game. The game reads its inputs through the
// recorder, which reads them through the CPU players and the network's keyboard from the
// devices, so that the journal holds whatever they answered; it draws through the CPU players'
// labels and the network's news overlay. Nothing is created or read before Start.
class Machine {
 public:
  explicit Machine(const Platform& devices, MachineOptions options = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The program starts (FormCreate), recorded like an event when there is a journal.
  void Start();
  // Where the window delivers its events.
  FormEvents& events();

  Game& game() { return game_; }
  CpuPlayers& cpus() { return cpus_; }
  NetKeyboard& keys() { return keys_; }
  // The layers of the journal; only with MachineOptions::journal.
  Recorder& recorder() { return *recorder_; }
  ReplaySession& replays() { return *replays_; }
  NetSession& net() { return *net_; }

 private:
  Platform devices_;
  NetKeyboard keys_;
  NetOverlay overlay_;
  CpuPlayers cpus_;
  Platform underRecorder_;
  std::optional<Recorder> recorder_;
  Platform played_;  // what the game is given
  Game game_;
  std::optional<ReplaySession> replays_;
  std::optional<NetSession> net_;
};

}  // namespace tillo
