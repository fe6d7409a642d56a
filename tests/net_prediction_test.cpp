// The joined machine's prediction: its own figure answers at once, a confirmed state that
// differs corrects the picture, each sound plays once. The sessions run on one virtual clock
// through a relay that delays the line, as the latency bench does.
#include <gtest/gtest.h>

#include "journal/state_snapshot.h"
#include "net/net_clock.h"
#include "net_machines.h"
#include "play/rounds.h"
#include "virtual_relay.h"

namespace tillo::test {
namespace {

int Count(const std::vector<std::string>& sounds, size_t from, const std::string& start) {
  int n = 0;
  for (size_t i = from; i < sounds.size(); ++i) n += sounds[i].starts_with(start);
  return n;
}

// A host and a joined machine 100 ms apart, in a round on an open field.
class PredictedRound : public ::testing::Test, protected VirtualSession {
 protected:
  PredictedRound() { dir.Write("Levels/Level1.ptl", std::vector<uint8_t>(kCells, 0)); }
  void StartRound() {
    SetNetClock(nowMs_);
    StartHost(1);
    relay_ = std::make_unique<VirtualRelay>(host.net.host()->Port(), Line{100, 0, 0}, 26);
    Join("127.0.0.1:" + std::to_string(relay_->Port()));
    ASSERT_NO_FATAL_FAILURE(WalkToRoundAndStand());
  }
  // Both machines show a round, its figures having stood a moment.
  void WalkToRoundAndStand() {
    WalkToRound();
    ASSERT_NE(joiner.net.replay(), nullptr);
    ASSERT_EQ(host.game.GameScreen, scrPlay);
    for (int i = 0; i < 500; ++i) Step();
  }
  // The joined machine's walking key held until its figure steps on its screen (at most 1 s):
  // how long that took.
  int WalkLeft() {
    const int startX = joiner.net.Shown().Players[1].X;
    joiner.devices.KeyDown(Left());
    joiner.net.OnKeyDown(Left());
    int waitedMs = 0;
    while (joiner.net.Shown().Players[1].X == startX && waitedMs < 1000) {
      Step();
      ++waitedMs;
    }
    joiner.devices.KeyUp(Left());
    return waitedMs;
  }
  // Lets the line go quiet: no key down anywhere; then the host stops, and the joined machine
  // takes in the host's last records.
  void Settle() {
    host.devices.keysDown.clear();
    joiner.devices.keysDown.clear();
    for (int i = 0; i < 1000; ++i) Step();
    host.net.host()->Send(host.devices.nowMs);
    for (int i = 0; i < 200; ++i) {
      ++nowMs_;
      SetNetClock(nowMs_);
      relay_->Pump(nowMs_);
      joiner.Advance(1);
    }
  }

  // The first key set's walking keys, on both machines.
  int Left() const { return joiner.game.Players[0].Keys[0]; }
  int Right() const { return host.game.Players[0].Keys[1]; }
};

TEST_F(PredictedRound, TheJoinedFigureStepsOnTheJoinedScreenBeforeTheHostHasTheKey) {
  ASSERT_NO_FATAL_FAILURE(StartRound());
  const int startX = joiner.net.Shown().Players[1].X;
  const int waitedMs = WalkLeft();
  EXPECT_EQ(joiner.net.Shown().Players[1].X, startX - 1);
  // A sample, a frame and the joined machine's window: never a round trip more.
  EXPECT_LE(waitedMs, 120 + 40 + 10);
  EXPECT_EQ(host.game.Players[1].X, startX) << "the host has not had the key yet";
  Settle();
  EXPECT_EQ(host.game.Players[1].X, joiner.net.Shown().Players[1].X);
  EXPECT_EQ(joiner.net.prediction()->OwnCorrections(), 0u);
}

// A machine that joins during a round has its place from the next round on: until then the host
// takes none of its keys, so it shows the host's picture instead of walking a figure that is
// walked back; from the next round on its figure answers at once.
TEST_F(PredictedRound, AMachineJoinedDuringARoundPredictsItsFigureFromTheNextRoundOn) {
  SetNetClock(nowMs_);
  StartHost(1);
  relay_ = std::make_unique<VirtualRelay>(host.net.host()->Port(), Line{100, 0, 0}, 26);
  for (int i = 0; i < 20000 && host.game.GameScreen != scrPlay; ++i) {
    if (i % 10 == 0) HostKeys();
    Step();
  }
  host.devices.keysDown.clear();
  Join("127.0.0.1:" + std::to_string(relay_->Port()));
  ASSERT_NO_FATAL_FAILURE(WalkToRoundAndStand());
  const int startX = host.game.Players[1].X;
  for (int press = 0; press < 3; ++press) {
    EXPECT_EQ(WalkLeft(), 1000) << "a figure the host does not walk stood still";
    EXPECT_EQ(host.game.Players[1].X, startX);
  }
  EXPECT_EQ(joiner.net.prediction()->OwnCorrections(), 0u);

  host.devices.KeyDown(VK_ESCAPE);
  host.net.OnKeyDown(VK_ESCAPE);
  host.devices.KeyUp(VK_ESCAPE);
  ASSERT_NO_FATAL_FAILURE(WalkToRoundAndStand());
  const int nextStartX = host.game.Players[1].X;
  EXPECT_LE(WalkLeft(), 120 + 40 + 10);
  EXPECT_EQ(host.game.Players[1].X, nextStartX) << "the host has not had the key yet";
  Settle();
  EXPECT_EQ(host.game.Players[1].X, nextStartX - 1);
  EXPECT_EQ(joiner.net.prediction()->OwnCorrections(), 0u);
}

// The host's figure waits at column 17; the joined machine's walks left towards it. When the
// joined figure stands at 19, the host presses right: at the host's next sample both want
// column 18, and the host's figure, which moves first, takes it. The joined machine, a round
// trip behind the host's key, has its own figure take the cell, and is corrected.
TEST_F(PredictedRound, AClashLostOnTheHostIsCorrectedOnTheJoinedScreen) {
  ASSERT_NO_FATAL_FAILURE(StartRound());
  size_t hostSoundsFrom = host.devices.sounds.size();
  size_t joinerSoundsFrom = joiner.devices.sounds.size();
  bool predictedInto18 = false, hostPressed = false;
  for (int ms = 0; ms < 8000; ++ms) {
    std::set<int>& hostKeys = host.devices.keysDown;
    if (!hostPressed && host.game.Players[0].X < 17) {
      hostKeys.insert(Right());
    } else if (!hostPressed) {
      hostKeys.clear();
      if (host.game.Players[1].X == 19) {
        hostPressed = true;
        hostKeys.insert(Right());
      }
    }
    if (hostPressed && host.game.Players[0].X == 18) hostKeys.clear();
    if (joiner.net.Shown().Players[1].X > 19 || !hostPressed) {
      joiner.devices.keysDown.insert(Left());
    } else if (host.game.Players[1].X == 19 && host.game.Players[0].X == 18) {
      joiner.devices.keysDown.clear();
    }
    Step();
    predictedInto18 = predictedInto18 || joiner.net.Shown().Players[1].X == 18;
    ASSERT_NE(joiner.net.replay(), nullptr) << joiner.net.Network()->Message;
  }
  Settle();
  ASSERT_TRUE(hostPressed);
  EXPECT_EQ(host.game.Players[0].X, 18);
  EXPECT_EQ(host.game.Players[1].X, 19) << "the host's figure took the cell";
  EXPECT_TRUE(predictedInto18) << "the joined machine's own figure was predicted into the cell";
  EXPECT_GE(joiner.net.prediction()->OwnCorrections(), 1u);
  EXPECT_EQ(joiner.net.Shown().Players[1].X, 19) << "and corrected";
  EXPECT_EQ(joiner.net.Shown().Players[0].X, 18);
  EXPECT_EQ(StateHash(Replayed()), StateHash(host.game));
  EXPECT_GE(joiner.net.HashChecks(), 2u);
  EXPECT_EQ(Count(joiner.devices.sounds, joinerSoundsFrom, "Play Step"),
            Count(host.devices.sounds, hostSoundsFrom, "Play Step"));
}

// A round from `atMs` on with one bomb that goes off `ticks` countdown ticks later (none for 0),
// in the middle of an open field, the figures out of its flames' way.
struct BombRound {
  GameState state;
  Timers timers;
};
BombRound WithBomb(uint64_t atMs, int ticks) {
  BombRound b;
  b.state.GameScreen = scrPlay;
  b.state.LastPlayer = 1;
  b.state.Players[0].X = b.state.Players[0].Y = b.state.Players[1].Y = 1;
  b.state.Players[1].X = 38;
  if (ticks) b.state.FireMap(20, 14) = static_cast<uint8_t>(49 + 7 * ticks);
  for (auto [id, ms] : {std::pair{TimerId::FrameTimer, 40}, std::pair{TimerId::BombenTimer, 40},
                        std::pair{TimerId::SchrittTimer, 120}}) {
    b.timers.SetInterval(id, ms);
    b.timers.SetEnabled(id, true, atMs);
  }
  return b;
}

// The prediction runs from 1000 to 1100 with a bomb going off `predictedTicks` ticks in (at
// 1040 + 40 per tick); then the host's state at `confirmedMs` comes, with a bomb `laterTicks`
// on and `hostExplosions` played by the host's ticks until then; the prediction runs on to
// 2400. Each explosion that happened plays once.
TEST(PredictedSounds, AnExplosionPlaysOnceWhereverTheHostsStatesMoveIt) {
  struct Case {
    const char* name;
    int predictedTicks;
    uint64_t confirmedMs;
    int laterTicks;
    std::vector<SoundCue> hostExplosions;
    int played;
  } cases[] = {
      {"the host's tick makes the one predicted", 2, 1080, 0, {SoundCue{}}, 1},
      {"a sample later on the host", 2, 1040, 4, {}, 1},
      {"missed by the prediction, played late", 0, 1080, 0, {SoundCue{}}, 1},
      {"predicted, never made, and a real one a second later", 2, 1040, 29, {}, 2},
  };
  for (const Case& c : cases) {
    Prediction prediction(0b0010);
    int played = 0;
    auto play = [&](const SoundCue& cue) { played += cue.kind == SoundCue::kExplosion; };
    auto readOwn = [](uint64_t) { return std::vector<uint8_t>{0}; };
    BombRound a = WithBomb(1000, c.predictedTicks);
    prediction.Confirm(a.state, a.timers, 1000, {});
    prediction.RunTo(1100, readOwn, play);
    BombRound b = WithBomb(c.confirmedMs, c.laterTicks);
    prediction.Confirm(b.state, b.timers, c.confirmedMs, c.hostExplosions);
    prediction.RunTo(2400, readOwn, play);
    EXPECT_EQ(played, c.played) << c.name;
  }
}

}  // namespace
}  // namespace tillo::test
