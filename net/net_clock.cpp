#include "net/net_clock.h"

#include <enet/enet.h>

namespace tillo {

void SetNetClock(uint64_t ms) {
  // ENet's clock is 32 bits of ms and compares times with wrap-around in mind.
  enet_time_set(static_cast<enet_uint32>(ms));
}

}  // namespace tillo
