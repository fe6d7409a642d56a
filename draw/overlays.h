// What each screen shows besides the playfield: pictures, the menu entry, the round set-up,
// the play heading or the editor's palette and prompts, the winner and the credits.
#pragma once

#include "core/game.h"

namespace tillo {

inline constexpr char kFontFace[] = "Georgia";

void DrawLogo(Game& g);
void DrawTitle(Game& g);
void DrawMainMenu(Game& g);
void DrawRoundSetup(Game& g);
void DrawPlayTop(Game& g);
void DrawWinner(Game& g);
void DrawCredits(Game& g);

}  // namespace tillo
