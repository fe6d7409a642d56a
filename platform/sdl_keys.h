// Windows virtual-key codes over SDL's keyboard: letters follow the active layout, events
// report Shift, Ctrl and Alt by their side, and the state answers for a side and for either.
#pragma once

#include <SDL.h>

#include <bitset>
#include <cstdint>

#include "platform/input_latch.h"

namespace tillo {

// The virtual-key code of a key event, 0 for keys without one.
uint16_t VirtualKeyFromEvent(const SDL_Keysym& key);
// F11, or Enter with Alt: the press switches between a window and full screen, and nothing
// else.
bool SwitchesWindow(const SDL_Keysym& key);
// Whether the key of a virtual-key code is down in SDL's current keyboard state, or, with
// `latched` (indexed by scancode), went down since the latch was last cleared; a key
// `heldBack` (by scancode) is up either way.
bool VirtualKeyDown(int virtualKey, const InputLatch<SDL_NUM_SCANCODES>* latched = nullptr,
                    const std::bitset<SDL_NUM_SCANCODES>* heldBack = nullptr);

}  // namespace tillo
