// A line between a joining machine and a host for tests and benches on a virtual clock: both
// ways of one client's datagrams held for the time the line takes (half the round trip, give or
// take the jitter, never less than 0), some lost at random or by their number.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "net/net_clock.h"
#include "net_machines.h"

namespace tillo::test {

struct Line {
  int roundTripMs = 0;
  int jitterMs = 0;  // each datagram's delay, each way, varies by up to this either way
  double loss = 0;
  // Datagrams to the host lost by their number, counted from 0 (ENet's connect is the first).
  std::set<int> loseToHost;
};

class VirtualRelay {
 public:
  VirtualRelay(uint16_t hostPort, Line line, uint32_t seed) : line_(line), random_(seed) {
    front_ = Bound();
    back_ = Bound();
    host_ = Loopback(hostPort);
  }
  ~VirtualRelay() {
    close(front_);
    close(back_);
  }
  uint16_t Port() const {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    getsockname(front_, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
  }
  // Takes what both sides sent and passes on what is due at `nowMs`.
  void Pump(uint64_t nowMs) {
    uint8_t buffer[4096];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t n;
    while ((n = recvfrom(front_, buffer, sizeof buffer, MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&from), &length)) > 0) {
      joiner_ = from;
      Hold(nowMs, back_, host_, buffer, n);
    }
    while ((n = recv(back_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
      Hold(nowMs, front_, joiner_, buffer, n);
    }
    while (!held_.empty() && held_.begin()->first.first <= nowMs) {
      const Datagram& d = held_.begin()->second;
      sendto(d.socket, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to),
             sizeof d.to);
      held_.erase(held_.begin());
    }
  }

 private:
  struct Datagram {
    int socket;
    sockaddr_in to;
    std::vector<uint8_t> bytes;
  };
  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  static int Bound() {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(0);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return s;
  }
  void Hold(uint64_t nowMs, int socket, sockaddr_in to, const uint8_t* data, ssize_t n) {
    if (socket == back_ && line_.loseToHost.count(toHost_++)) return;
    if (std::uniform_real_distribution<double>(0, 1)(random_) < line_.loss) return;
    int delay = line_.roundTripMs / 2 +
                std::uniform_int_distribution<int>(-line_.jitterMs, line_.jitterMs)(random_);
    uint64_t due = nowMs + std::max(delay, 0);
    held_.emplace(std::pair(due, sequence_++), Datagram{socket, to, {data, data + n}});
  }

  Line line_;
  std::mt19937 random_;
  int front_ = -1, back_ = -1;
  sockaddr_in host_{}, joiner_{};
  std::map<std::pair<uint64_t, uint64_t>, Datagram> held_;  // by due time, then arrival
  uint64_t sequence_ = 0;
  int toHost_ = 0;  // datagrams to the host so far
};

// A host and a joined machine on one virtual clock, ENet's with them, through a relay on that
// clock once `relay_` is set.
struct VirtualSession : Session {
  // Both machines and the relay one ms on.
  void Step() {
    ++nowMs_;
    // Again before each machine: real time creeps into ENet's clock while one runs.
    SetNetClock(nowMs_);
    host.Advance(1);
    if (relay_) relay_->Pump(nowMs_);
    SetNetClock(nowMs_);
    joiner.Advance(1);
    if (relay_) relay_->Pump(nowMs_);
  }
  // The host walks through its menus until both machines show a round (at most 20 s), then lets
  // its keys go; whether both do.
  bool WalkToRound() {
    for (int i = 0; i < 20000 && !(joiner.net.replay() && host.game.GameScreen == scrPlay &&
                                   Replayed().GameScreen == scrPlay);
         ++i) {
      if (i % 10 == 0) HostKeys();
      Step();
    }
    host.devices.keysDown.clear();
    return joiner.net.replay() && host.game.GameScreen == scrPlay;
  }

  uint64_t nowMs_ = 1000;
  std::unique_ptr<VirtualRelay> relay_;
};

}  // namespace tillo::test
