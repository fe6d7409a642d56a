// The frame cycle (every 40 ms) and the intro timer that steps from the logo to the menu.
#pragma once

#include "core/game.h"

namespace tillo {

void FrameTimerTimer(Game& g);
void IntroTimerTimer(Game& g);

}  // namespace tillo
