// The timers' handlers of the frame cycle: the frame (rules, then drawing, then the cues'
// sounds), the fire countdown, and the intro timer that steps from the logo to the menu.
#pragma once

#include "core/game.h"

namespace tillo {

// One frame's picture from the state as the frame's rules left it; `cues` says which bombs
// the frame laid (they show from the next frame on).
void DrawFrame(const GameState& g, Screen& screen, const Cues& cues);
void FrameTimerTimer(Game& g);
void BombenTimerTimer(Game& g);
void IntroTimerTimer(Game& g);

}  // namespace tillo
