// ENet's own clock (resends, pings, round-trip estimates) set from another one, for benches and
// tests that run several machines in one process on a virtual clock. ENet keeps one clock per
// process, so every machine there must run on the same time.
#pragma once

#include <cstdint>

namespace tillo {

// From now on ENet's clock reads `ms`, and runs on in real time until the next call.
void SetNetClock(uint64_t ms);

}  // namespace tillo
