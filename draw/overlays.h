// What each screen shows besides the playfield: pictures, the menu entry, the round set-up,
// the play heading or the editor's palette and prompts, the winner and the credits.
#pragma once

#include "core/game_state.h"

namespace tillo {

inline constexpr char kFontFace[] = "Georgia";

void DrawLogo(const GameState& g, Screen& screen);
void DrawTitle(const GameState& g, Screen& screen);
void DrawMainMenu(const GameState& g, Screen& screen);
void DrawRoundSetup(const GameState& g, Screen& screen);
void DrawPlayTop(const GameState& g, Screen& screen);
void DrawWinner(const GameState& g, Screen& screen);
void DrawCredits(const GameState& g, Screen& screen);

}  // namespace tillo
