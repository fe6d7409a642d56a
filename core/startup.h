// Turning the settings window into the game (the start button) and tearing it down again.
#pragma once

#include "core/game.h"

namespace tillo {

inline constexpr char kGraphicsPlugin[] = "AndorraOGL.dll";

void Button1Click(Game& g);
void FormDestroy(Game& g);

}  // namespace tillo
