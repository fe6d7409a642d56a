// The window's four timers, on a clock passed in (ms). The real form drives them from SDL's
// tick count, the tests from a virtual clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tillo {

enum class TimerId { FrameTimer, BombenTimer, SchrittTimer, IntroTimer };
inline constexpr int kTimerCount = 4;

class Timers {
 public:
  struct Timer {
    uint32_t intervalMs = 1000;
    uint32_t catchUpTicks = 0;
    bool enabled = false;
    uint64_t dueMs = 0;
  };

  void SetInterval(TimerId id, uint32_t ms) { timer(id).intervalMs = ms; }
  // After a stall, up to `ticks` of the missed ticks are delivered back to back before the
  // timer keeps its grid again; the rest are dropped. 0, the default: none.
  void SetCatchUp(TimerId id, uint32_t ticks) { timer(id).catchUpTicks = ticks; }
  // Switching a timer on (also off and on again within one handler) starts its interval anew.
  void SetEnabled(TimerId id, bool on, uint64_t nowMs);
  bool Enabled(TimerId id) const { return timers_[Index(id)].enabled; }
  // Moves the next tick of `id` to `leadMs` before a tick of `other`: the latest such time at or
  // before its due time that is still to come (after `nowMs`). With an interval that is a
  // multiple of the other's, every tick of `id` then keeps that place. Nothing while either is
  // off.
  void PutBefore(TimerId id, TimerId other, uint32_t leadMs, uint64_t nowMs);
  // The earliest due time of an enabled timer, if any.
  std::optional<uint64_t> NextDue() const;
  // The enabled timer that is due at `nowMs`, earliest first, and schedules its next tick on
  // its grid. A timer late by more than an interval fires once plus at most its catch-up ticks;
  // the other missed ticks are dropped, never delivered in a burst.
  std::optional<TimerId> TakeDue(uint64_t nowMs);
  // The whole schedule, to keep with a copy of the game's state and to restore it.
  const Timer& Get(TimerId id) const { return timers_[Index(id)]; }
  void Set(TimerId id, const Timer& t) { timer(id) = t; }

 private:
  static int Index(TimerId id) { return static_cast<int>(id); }
  Timer& timer(TimerId id) { return timers_[Index(id)]; }
  std::array<Timer, kTimerCount> timers_{};
};

}  // namespace tillo
