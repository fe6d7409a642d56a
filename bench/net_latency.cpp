// How long a key takes to move its figure on the host's screen and on a joined machine's, in
// virtual time: a host and a joined machine in one process, ENet over loopback through a relay
// that holds each datagram for half the round trip (± the jitter, never less than 0) and loses
// some, all on one virtual clock stepped by 1 ms, so a loaded machine measures the same as an idle
// one.
//   net_latency [presses per row, default 120] [start button's ms in the sampling cycle, 13]
//               [keys: sampled (default) or responsive, the host's option]
// Each row presses a walking key on both machines at once, `presses` times, 601 ms apart: one
// ms later in the host's 120 ms sampling cycle each time, so every phase of the sampler counts
// once. A press ends when the figure's first step shows on that machine's screen (the state
// the frame drew from: on the joined machine the predicted one), or after 1 s as lost. After
// the presses, the joined machine's corrections of the figures and the sounds each machine
// played.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/net_clock.h"
#include "net_machines.h"
#include "play/rounds.h"
#include "virtual_relay.h"

namespace tillo::test {
namespace {

constexpr uint64_t kPressEveryMs = 601;  // 5 samples and 1 ms: the next phase of the sampler
constexpr uint64_t kGiveUpMs = 1000;

// One machine's presses: a walking key held from the press until the figure's first step on
// that machine's screen.
struct Presser {
  Machine& machine;
  int place;
  std::vector<uint64_t> delaysMs;
  int lost = 0;
  int key = 0;  // down now, 0 when none
  uint64_t pressedMs = 0;
  int fromX = 0;

  // Towards the middle from its start cell, back to the start cell from anywhere else.
  void Press(const GameState& shown) {
    const TPlayer& figure = shown.Players[place];
    int start = kStartCells[place].c;
    bool right = figure.X == start ? start < kColumns / 2 : figure.X < start;
    key = machine.game.Players[0].Keys[right ? 1 : 0];
    pressedMs = machine.devices.nowMs;
    fromX = figure.X;
    machine.devices.KeyDown(key);
    machine.net.OnKeyDown(static_cast<uint16_t>(key));
  }
  void Watch(const GameState& shown) {
    if (!key) return;
    uint64_t held = machine.devices.nowMs - pressedMs;
    bool stepped = shown.Players[place].X != fromX;
    if (!stepped && held < kGiveUpMs) return;
    if (stepped) {
      delaysMs.push_back(held);
    } else {
      ++lost;
    }
    machine.devices.KeyUp(key);
    key = 0;
  }
};

struct Figures {
  double mean = 0;
  uint64_t ninety = 0, worst = 0;
};

Figures Summary(std::vector<uint64_t> ms) {
  Figures f;
  if (ms.empty()) return f;
  std::sort(ms.begin(), ms.end());
  for (uint64_t m : ms) f.mean += static_cast<double>(m);
  f.mean /= static_cast<double>(ms.size());
  f.ninety = ms[(ms.size() * 9 + 9) / 10 - 1];
  f.worst = ms.back();
  return f;
}

class Bench : public VirtualSession {
 public:
  explicit Bench(Line line) : line_(line) {
    dir.Write("Levels/Level1.ptl", std::vector<uint8_t>(kCells, 0));
  }
  // `startMs`: when, in the host's 120 ms sampling cycle, its start button is pressed. That
  // sets the time from each sample to the next frame, which every step waits for.
  bool Run(int presses, int startMs, bool responsive) {
    SetNetClock(nowMs_);
    for (int i = 0; i < startMs; ++i) Step();
    host.game.Options.ResponsiveKeys = responsive;  // as chosen in the settings window
    host.net.Preset(kNetHost, "0");
    host.net.OnButtonClick(1);
    if (!host.net.host()) return false;
    relay_ = std::make_unique<VirtualRelay>(host.net.host()->Port(), line_, 26);
    Join("127.0.0.1:" + std::to_string(relay_->Port()));
    if (!WalkToRound()) return false;
    // The figures have stood still a moment: their first steps are not what is measured.
    for (int i = 0; i < 500; ++i) Step();
    Presser onHost{host, 0}, onJoiner{joiner, 1};
    size_t hostSoundsFrom = host.devices.sounds.size(),
           joinerSoundsFrom = joiner.devices.sounds.size();
    for (int n = 0; n < presses; ++n) {
      onHost.Press(host.game);
      onJoiner.Press(joiner.net.Shown());
      for (uint64_t ms = 0; ms < kPressEveryMs; ++ms) {
        Step();
        if (!joiner.net.replay()) {
          std::fprintf(stderr, "ended after %d presses: %s\n", n,
                       joiner.net.Network()->Message.c_str());
          return false;
        }
        onHost.Watch(host.game);
        onJoiner.Watch(joiner.net.Shown());
      }
    }
    // The last steps' sounds settle on both machines before they are counted.
    for (uint64_t ms = 0; ms < kGiveUpMs && joiner.net.replay(); ++ms) Step();
    if (!joiner.net.replay()) return false;
    hostSounds_ = Played(host.devices.sounds, hostSoundsFrom);
    joinerSounds_ = Played(joiner.devices.sounds, joinerSoundsFrom);
    if (const Prediction* p = joiner.net.prediction()) {
      ownCorrections_ = p->OwnCorrections();
      otherCorrections_ = p->OtherCorrections();
    }
    hostMs_ = std::move(onHost.delaysMs);
    joinerMs_ = std::move(onJoiner.delaysMs);
    lost_ = onHost.lost + onJoiner.lost;
    return host.game.GameScreen == scrPlay;
  }
  // Explosions and steps played since `from`.
  static std::pair<int, int> Played(const std::vector<std::string>& sounds, size_t from) {
    std::pair<int, int> n;
    for (size_t i = from; i < sounds.size(); ++i) {
      n.first += sounds[i].starts_with("Play Explosion");
      n.second += sounds[i].starts_with("Play Step");
    }
    return n;
  }
  void Print() const {
    Figures h = Summary(hostMs_), j = Summary(joinerMs_);
    std::printf(
        "| %3d ms | ±%2d ms | %2.0f %% | %5.1f / %3llu / %3llu | %5.1f / %3llu / %3llu | %5.1f | "
        "%d | %llu / %llu | %d / %d | %d / %d |\n",
        line_.roundTripMs, line_.jitterMs, line_.loss * 100, h.mean,
        static_cast<unsigned long long>(h.ninety), static_cast<unsigned long long>(h.worst), j.mean,
        static_cast<unsigned long long>(j.ninety), static_cast<unsigned long long>(j.worst),
        j.mean - h.mean, lost_, static_cast<unsigned long long>(ownCorrections_),
        static_cast<unsigned long long>(otherCorrections_), hostSounds_.second,
        joinerSounds_.second, hostSounds_.first, joinerSounds_.first);
  }

 private:
  Line line_;
  std::vector<uint64_t> hostMs_, joinerMs_;
  int lost_ = 0;
  uint64_t ownCorrections_ = 0, otherCorrections_ = 0;
  std::pair<int, int> hostSounds_, joinerSounds_;  // explosions, steps
};

}  // namespace
}  // namespace tillo::test

int main(int argc, char** argv) {
  using namespace tillo::test;
  int presses = argc > 1 ? std::atoi(argv[1]) : 120;
  int startMs = argc > 2 ? std::atoi(argv[2]) : 13;
  bool responsive = argc > 3 && std::string(argv[3]) == "responsive";
  std::printf(
      "| round trip | jitter | loss | host's figure: mean / 90 %% / worst (ms) | joined "
      "machine's figure | difference of means (ms) | presses without a step | joined machine's "
      "corrections: own figure / others | step sounds: host / joined | explosions: host / "
      "joined |\n"
      "|---|---|---|---|---|---|---|---|---|---|\n");
  int failed = 0;
  const char* only = std::getenv("ROWS");
  for (int rtt : {20, 100, 200}) {
    for (Line line : {Line{rtt, 0, 0}, Line{rtt, 20, 0}, Line{rtt, 20, 0.05}}) {
      if (only && std::to_string(rtt) + "/" + std::to_string(line.jitterMs) + "/" +
                          std::to_string(int(line.loss * 100)) !=
                      only)
        continue;
      Bench bench(line);
      if (!bench.Run(presses, startMs, responsive)) {
        std::printf("| %d ms | %d ms | %.0f %% | the session did not last |\n", rtt, line.jitterMs,
                    line.loss * 100);
        ++failed;
        continue;
      }
      bench.Print();
      std::fflush(stdout);
    }
  }
  return failed ? 1 : 0;
}
