#include "platform/timers.h"

#include <gtest/gtest.h>

#include <map>

#include "play/rounds.h"
#include "test_support.h"

namespace tillo {
namespace {

TEST(Timers, FireAtTheirIntervalEarliestFirst) {
  Timers t;
  t.SetInterval(TimerId::FrameTimer, 40);
  t.SetInterval(TimerId::SchrittTimer, 120);
  t.SetEnabled(TimerId::FrameTimer, true, 0);
  t.SetEnabled(TimerId::SchrittTimer, true, 0);
  EXPECT_EQ(t.NextDue(), 40u);
  EXPECT_EQ(t.TakeDue(39), std::nullopt);
  EXPECT_EQ(t.TakeDue(40), TimerId::FrameTimer);
  EXPECT_EQ(t.TakeDue(40), std::nullopt);
  EXPECT_EQ(t.NextDue(), 80u);
}

TEST(Timers, SwitchingOffAndOnRestartsTheInterval) {
  Timers t;
  t.SetInterval(TimerId::IntroTimer, 3000);
  t.SetEnabled(TimerId::IntroTimer, true, 0);
  t.SetEnabled(TimerId::IntroTimer, false, 2500);
  t.SetEnabled(TimerId::IntroTimer, true, 2500);
  EXPECT_EQ(t.TakeDue(3000), std::nullopt);
  EXPECT_EQ(t.NextDue(), 5500u);
}

// The sampler put 1 ms before the frames' ticks: the latest such place at or before its own next
// tick that is still to come; nothing while the frames are off.
TEST(Timers, PutBeforeTakesTheLatestPlaceStillToCome) {
  struct Case {
    const char* name;
    uint64_t dueMs, frameDueMs, nowMs;
    bool framesOn;
    uint64_t wantMs;
  } cases[] = {
      {"moved back to its place", 1120, 1040, 1000, true, 1119},
      {"already in its place", 1119, 1040, 1000, true, 1119},
      {"its place is past: the next one", 1030, 1040, 1000, true, 1039},
      {"its place is now: the next one", 1030, 1041, 1000, true, 1040},
      {"the frames' next tick well after its own", 1100, 1150, 1000, true, 1069},
      {"frames off", 1120, 1040, 1000, false, 1120},
  };
  for (const Case& c : cases) {
    Timers t;
    t.Set(TimerId::SchrittTimer, {.intervalMs = 120, .enabled = true, .dueMs = c.dueMs});
    t.Set(TimerId::FrameTimer, {.intervalMs = 40, .enabled = c.framesOn, .dueMs = c.frameDueMs});
    t.PutBefore(TimerId::SchrittTimer, TimerId::FrameTimer, 1, c.nowMs);
    EXPECT_EQ(t.Get(TimerId::SchrittTimer).dueMs, c.wantMs) << c.name;
    EXPECT_EQ(t.Get(TimerId::FrameTimer).dueMs, c.frameDueMs) << c.name;
  }
}

TEST(Timers, ADisabledTimerNeverFires) {
  Timers t;
  t.SetInterval(TimerId::BombenTimer, 40);
  t.SetEnabled(TimerId::BombenTimer, true, 0);
  t.SetEnabled(TimerId::BombenTimer, false, 10);
  EXPECT_EQ(t.NextDue(), std::nullopt);
  EXPECT_EQ(t.TakeDue(1000), std::nullopt);
}

TEST(Timers, ALateTimerFiresOnceAndKeepsItsPaceFromNow) {
  Timers t;
  t.SetInterval(TimerId::FrameTimer, 40);
  t.SetEnabled(TimerId::FrameTimer, true, 0);
  EXPECT_EQ(t.TakeDue(1000), TimerId::FrameTimer);
  EXPECT_EQ(t.TakeDue(1000), std::nullopt);  // no burst of the 24 missed ticks
  EXPECT_EQ(t.NextDue(), 1040u);
}

TEST(Timers, ASlightlyLateTimerKeepsItsGrid) {
  Timers t;
  t.SetInterval(TimerId::FrameTimer, 40);
  t.SetEnabled(TimerId::FrameTimer, true, 0);
  EXPECT_EQ(t.TakeDue(45), TimerId::FrameTimer);
  EXPECT_EQ(t.NextDue(), 80u);  // 25 frames a second on average, not 40 ms after each late one
}

// How many ticks a stall of `lateMs` past the first due tick delivers at once, and where the
// timer goes on: never more than one plus its catch-up, and always on its 40 ms grid.
TEST(Timers, AfterAStallATimerCatchesUpAtMostItsBound) {
  struct Case {
    uint32_t catchUp;
    uint64_t lateMs;
    int ticks;
    uint64_t next;
  } cases[] = {
      {0, 0, 1, 80},    {0, 39, 1, 80},    {0, 40, 1, 120},    {0, 960, 1, 1040},
      {3, 0, 1, 80},    {3, 45, 2, 120},   {3, 120, 4, 200},   {3, 125, 4, 200},
      {3, 160, 4, 240}, {3, 960, 4, 1040}, {1, 5000, 2, 5080},
  };
  for (const Case& c : cases) {
    Timers t;
    t.SetInterval(TimerId::BombenTimer, 40);
    t.SetCatchUp(TimerId::BombenTimer, c.catchUp);
    t.SetEnabled(TimerId::BombenTimer, true, 0);
    uint64_t now = 40 + c.lateMs;
    int ticks = 0;
    while (t.TakeDue(now)) ++ticks;
    EXPECT_EQ(ticks, c.ticks) << "catch-up " << c.catchUp << ", " << c.lateMs << " ms late";
    EXPECT_EQ(t.NextDue(), c.next) << "catch-up " << c.catchUp << ", " << c.lateMs << " ms late";
  }
}

// In a round after a one-second stall: one frame (the figures never jump), one key sample, and
// the fuses' ticks with their catch-up.
using Stall = test::GameFixture;
TEST_F(Stall, InARoundOnlyTheCountdownCatchesUp) {
  StartToMenu();
  StartRound(g());
  Advance(1000);
  std::map<TimerId, int> ticks;
  uint64_t now = headless.nowMs + 1000;
  while (auto id = headless.timerSet.TakeDue(now)) ++ticks[*id];
  EXPECT_EQ(ticks[TimerId::FrameTimer], 1);
  EXPECT_EQ(ticks[TimerId::SchrittTimer], 1);
  EXPECT_EQ(ticks[TimerId::BombenTimer], 1 + static_cast<int>(kBombenCatchUpTicks));
}

}  // namespace
}  // namespace tillo
