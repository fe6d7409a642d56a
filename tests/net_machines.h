// Machines of a network session in one process, each on its own headless platform and virtual
// clock, talking ENet over loopback.
#pragma once

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/machine.h"
#include "play/input.h"
#include "test_support.h"

namespace tillo::test {

constexpr int kLeftJ = 74, kRightCtrl = 163;  // player 1's default left and bomb keys

// One machine as the program builds it, on a headless platform started in `folder`.
struct Machine {
  explicit Machine(const std::string& folder) {
    devices.programFolder = folder;
    built.Start();
    net.LoadRow(folder);
  }
  // Advances the virtual clock by `ms`, delivering the due ticks to the session.
  void Advance(uint64_t ms) { devices.Advance(net, ms); }

  HeadlessPlatform devices;
  tillo::Machine built{devices.platform()};
  NetKeyboard& keys = built.keys();
  CpuPlayers& cpus = built.cpus();
  Recorder& recorder = built.recorder();
  Game& game = built.game();
  NetSession& net = built.net();
};

// A hosting and a joining machine, each in a folder of its own, the host's with two levels.
struct Session {
  Session() {
    // Flames run to the next block: a wall down the middle keeps each half's to itself.
    std::vector<uint8_t> empty(kCells, 0), walled = empty;
    for (int r = 0; r < kRows; ++r) walled[20 * kRows + r] = 2;
    dir.Write("Levels/Menue.ptl", empty);
    dir.Write("Levels/Level1.ptl", walled);
  }
  // Both clocks on by `ms`, with a moment of real time for the packets on their way.
  void Both(uint64_t ms) {
    host.Advance(ms);
    joiner.Advance(ms);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  void StartHost(int localSets) {
    host.net.Preset(kNetHost, "0");
    host.net.Network()->LocalSets = localSets;
    host.net.OnButtonClick(1);
    ASSERT_NE(host.net.host(), nullptr) << host.net.Network();
  }
  void Join(const std::string& address) {
    joiner.net.Preset(kNetJoin, address);
    joiner.net.OnButtonClick(1);
  }
  std::string HostAddress() { return "127.0.0.1:" + std::to_string(host.net.host()->Port()); }
  // The host walks through its menus to a round of two with Enter and player 1's left key.
  void HostKeys() {
    std::set<int>& down = host.devices.keysDown;
    down.clear();
    uint8_t screen = host.game.GameScreen;
    if (screen == scrRoundSetup && host.game.LastPlayer > 1) {
      down.insert(kLeftJ);
    } else if (screen >= scrLogo && screen <= scrRoundSetup && host.devices.nowMs / 240 % 2) {
      down.insert(VK_RETURN);
    }
  }
  const Game& Replayed() { return joiner.net.replay()->game(); }

  TempDir dir, joinerDir;
  Machine host{dir.path()}, joiner{joinerDir.path()};
};

}  // namespace tillo::test
