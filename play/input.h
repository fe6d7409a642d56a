// Input sampling every 120 ms: keys and joysticks into each player's wish flags, and outside
// play the menu inputs with the confirm latch.
#pragma once

#include "state/game.h"

namespace tillo {

inline constexpr uint16_t VK_RETURN = 13;
inline constexpr uint16_t VK_ESCAPE = 27;
inline constexpr uint16_t VK_UP = 38;
inline constexpr uint16_t VK_DOWN = 40;
inline constexpr uint16_t VK_F2 = 113;
inline constexpr uint16_t VK_F4 = 115;
inline constexpr uint16_t VK_F5 = 116;

void JoyOpen(Game& g, TJoystick& joystick, uint8_t id);
void JoyPoll(Game& g, TJoystick& joystick);
void SchrittTimerTimer(Game& g);

}  // namespace tillo
