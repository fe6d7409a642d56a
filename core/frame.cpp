/*
 * Runs the work of the game's three timers. The frame timer steps the simulation, draws the
 * current screen and plays the sound cues gathered during that step. The bomb timer counts the
 * fuses down and plays its own cues. The intro timer moves through the opening screens. Cues are
 * cleared before each step, so only that step's cues are played.
 */
#include "core/frame.h"

#include "draw/overlays.h"
#include "draw/playfield.h"
#include "frontend/sound_cues.h"
#include "play/bombs.h"
#include "play/frame_step.h"

namespace tillo {
namespace {

void DrawScreen(const GameState& g, Screen& screen, const Cues& cues) {
  switch (g.GameScreen) {
    case scrLogo:
      DrawLogo(g, screen);
      break;
    case scrTitle:
      DrawTitle(g, screen);
      break;
    case scrMainMenu:
      DrawField(g, screen);
      DrawMainMenu(g, screen);
      break;
    case scrRoundSetup:
      DrawField(g, screen);
      DrawRoundSetup(g, screen);
      break;
    case scrPlay:
      DrawField(g, screen);
      // In editor mode, only the field and the top bar are drawn, without fuses or figures.
      if (!g.EditorMode) {
        DrawFireMap(g, screen, cues.laidBombs);
        DrawFigures(g, screen);
      }
      DrawPlayTop(g, screen);
      break;
    case scrWinner:
      DrawWinner(g, screen);
      break;
    case scrCredits:
      DrawField(g, screen);
      DrawCredits(g, screen);
      break;
    default:
      break;
  }
}

}  // namespace

void DrawFrame(const GameState& g, Screen& screen, const Cues& cues) {
  Display& d = screen.display;
  // Screens ordered before the main menu are drawn on white, and all later ones on black.
  d.Clear(g.GameScreen < scrMainMenu ? kWhite : kBlack);
  d.BeginScene();
  DrawScreen(g, screen, cues);
  d.EndScene();
  d.Flip();
}

// A display that cannot draw holds the frame's rules too: nothing moves and no round ends.
void FrameTimerTimer(Game& g) {
  if (!g.platform.display.CanDraw()) return;
  g.cues.Clear();
  SimulateFrame(g, g.cues);
  DrawFrame(g, g.screen, g.cues);
  PlayCues(g, g.cues);
}

void BombenTimerTimer(Game& g) {
  g.cues.Clear();
  CountDown(g, g.cues);
  PlayCues(g, g.cues);
}

void IntroTimerTimer(Game& g) {
  // Each tick moves on one screen until the main menu is reached, and then the timer switches
  // itself off.
  if (g.GameScreen >= scrMainMenu) {
    g.SetTimer(TimerId::IntroTimer, false);
  } else {
    ++g.GameScreen;
  }
}

}  // namespace tillo
