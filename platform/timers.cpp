// Timer scheduling shared by the real window and the tests' virtual clock.
#include "platform/timers.h"

namespace tillo {

void Timers::SetEnabled(TimerId id, bool on, uint64_t nowMs) {
  Timer& t = timer(id);
  t.enabled = on;
  // Switching off leaves the old due time; only switching on restarts the interval from nowMs.
  if (on) t.dueMs = nowMs + t.intervalMs;
}

void Timers::PutBefore(TimerId id, TimerId other, uint32_t leadMs, uint64_t nowMs) {
  Timer& t = timer(id);
  const Timer& o = timer(other);
  if (!t.enabled || !o.enabled || o.intervalMs == 0) return;
  const int64_t grid = o.intervalMs;
  // How far past the last place leadMs before a tick of other; e.g. due 1030, lead 5, other due
  // 1000, grid 40 gives 35, so the tick moves to 995, or to 1035 if 995 is not after nowMs.
  int64_t pastPlace =
      (static_cast<int64_t>(t.dueMs) + leadMs - static_cast<int64_t>(o.dueMs)) % grid;
  // C++ % keeps the dividend's sign, so a negative remainder is lifted into 0 to grid-1.
  if (pastPlace < 0) pastPlace += grid;
  t.dueMs -= static_cast<uint64_t>(pastPlace);
  if (t.dueMs <= nowMs) t.dueMs += static_cast<uint64_t>(grid);
}

std::optional<uint64_t> Timers::NextDue() const {
  std::optional<uint64_t> next;
  for (const Timer& t : timers_) {
    if (t.enabled && (!next || t.dueMs < *next)) next = t.dueMs;
  }
  return next;
}

std::optional<TimerId> Timers::TakeDue(uint64_t nowMs) {
  int earliest = -1;
  for (int i = 0; i < kTimerCount; ++i) {
    const Timer& t = timers_[i];
    // Strict < lets the lower timer index win ties.
    if (t.enabled && t.dueMs <= nowMs && (earliest < 0 || t.dueMs < timers_[earliest].dueMs)) {
      earliest = i;
    }
  }
  if (earliest < 0) return std::nullopt;
  Timer& t = timers_[earliest];
  // An interval of 0 counts as 1 ms, so the division is defined and the due time still advances.
  uint64_t interval = t.intervalMs > 0 ? t.intervalMs : 1;
  uint64_t missed = (nowMs - t.dueMs) / interval;  // further ticks due by now
  // E.g. interval 10, due 100, now 135, one catch-up tick: missed is 3, due becomes 120 and then
  // 130, so one more tick follows at once.
  if (missed > t.catchUpTicks) t.dueMs += (missed - t.catchUpTicks) * interval;
  t.dueMs += interval;
  return static_cast<TimerId>(earliest);
}

}  // namespace tillo
