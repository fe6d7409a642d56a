// Windows virtual-key codes over SDL's keyboard: letters follow the active layout, events
// report the generic modifier codes, the state tells left and right apart.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/input_latch.h"

namespace tillo {

// The virtual-key code of a key event, 0 for keys without one.
uint16_t VirtualKeyFromEvent(const SDL_Keysym& key);
// Whether the key of a virtual-key code is down in SDL's current keyboard state, or, with
// `latched` (indexed by scancode), went down since the latch was last cleared.
bool VirtualKeyDown(int virtualKey, const InputLatch<SDL_NUM_SCANCODES>* latched = nullptr);

}  // namespace tillo
