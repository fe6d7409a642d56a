// Turning the settings window into the game (the start button) and tearing it down again.
#pragma once

#include "state/game.h"

namespace tillo {

inline constexpr char kGraphicsPlugin[] = "AndorraOGL.dll";

// Loads the game's pictures in order, stopping at the first that fails; its message, or "".
std::string AddPictures(ImageList& images);
void Button1Click(Game& g);
void FormDestroy(Game& g);

}  // namespace tillo
