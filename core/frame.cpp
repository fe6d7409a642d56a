#include "core/frame.h"

#include "draw/overlays.h"
#include "draw/playfield.h"
#include "play/movement.h"
#include "play/rounds.h"

namespace tillo {
namespace {

constexpr uint8_t kBeatFrames = 38;  // 1.5 s of frames

// Fires only in a round: elsewhere no figure dies and at least two active records live.
void EndOfRoundTest(Game& g) {
  g.Winner = 0;
  int alive = 0;
  for (int i = 0; i <= g.LastPlayer; ++i) {
    if (!g.Players[i].Dead) {
      ++alive;
      g.Winner = static_cast<uint8_t>(i + 1);
    }
  }
  if (alive >= 2 || g.GameScreen == scrWinner) return;
  // The death beat: the decided field stays a moment before the winner screen.
  if (g.Options.DeathBeat != 0 && g.BeatFrames < kBeatFrames) {
    g.BeatFrames += !g.Paused;
    return;
  }
  g.GameScreen = scrWinner;
  RoundDecided(g);
}

void DrawScreen(Game& g) {
  switch (g.GameScreen) {
    case scrLogo:
      DrawLogo(g);
      break;
    case scrTitle:
      DrawTitle(g);
      break;
    case scrMainMenu:
      DrawField(g);
      DrawMainMenu(g);
      break;
    case scrRoundSetup:
      DrawField(g);
      DrawRoundSetup(g);
      break;
    case scrPlay:
      DrawField(g);
      if (!g.EditorMode) {
        DrawFireMap(g);
        UpdateFigures(g);
      }
      DrawPlayTop(g);
      break;
    case scrWinner:
      DrawWinner(g);
      break;
    case scrCredits:
      DrawField(g);
      DrawCredits(g);
      break;
    default:
      break;
  }
}

}  // namespace

void FrameTimerTimer(Game& g) {
  Display& d = g.platform.display;
  if (!d.CanDraw()) return;
  d.Clear(g.GameScreen < scrMainMenu ? kWhite : kBlack);
  d.BeginScene();
  EndOfRoundTest(g);
  if (g.GameScreen == scrPlay && !g.EditorMode) RoundTick(g);
  DrawScreen(g);
  d.EndScene();
  d.Flip();
}

void IntroTimerTimer(Game& g) {
  if (g.GameScreen >= scrMainMenu) {
    g.SetTimer(TimerId::IntroTimer, false);
  } else {
    ++g.GameScreen;
  }
}

}  // namespace tillo
