#include "platform/timers.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tillo
