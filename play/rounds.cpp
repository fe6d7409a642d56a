#include "play/rounds.h"

#include "levels/editor.h"
#include "levels/level_files.h"
#include "play/input.h"

namespace tillo {

void MenuActivate(Game& g) {
  switch (g.MenuItem) {
    case 0:
      CountLevels(g, g.platform.files);
      g.GameScreen = scrRoundSetup;
      break;
    case 1:
      g.EditorMode = true;
      g.GameScreen = scrPlay;
      g.platform.form.SetCursor(Cursor::crHandPoint);
      g.SetTimer(TimerId::BombenTimer, false);
      g.SetTimer(TimerId::SchrittTimer, false);
      g.EditorLevel = 0;
      NewLevel(g);
      break;
    case 2:
      g.GameScreen = scrCredits;
      break;
    case 3:
      g.platform.form.Close(0);
      break;
  }
}

void StartRound(Game& g) {
  g.GameScreen = scrPlay;
  g.FireMap = Grid{};
  g.SetTimer(TimerId::BombenTimer, true);
  for (int i = 0; i < kPlayers; ++i) {
    g.Players[i].X = kStartCells[i].c;
    g.Players[i].Y = kStartCells[i].r;
  }
  // Absent players keep their old flags: nothing reads them during a round.
  for (int i = 0; i <= g.LastPlayer; ++i) {
    TPlayer& p = g.Players[i];
    p.Dead = false;
    p.WantLeft = p.WantRight = p.WantUp = p.WantDown = p.WantBomb = false;
    p.StepPhase = 0;
    JoyOpen(g, p.Joystick, static_cast<uint8_t>(i));  // finds a joystick plugged in since
    p.Frame = 0;
  }
  g.StepSound = 0;
  LoadLevel(g, g.platform.files, LevelPath(g, g.LevelNumber));
}

void BackToMenu(Game& g) {
  LoadLevel(g, g.platform.files, MenuLevelPath(g));
  g.MenuItem = 0;
  g.EditorDialog = dlgNone;  // also hides a load error of the menu background
  g.SetTimer(TimerId::SchrittTimer, true);
  g.SetTimer(TimerId::BombenTimer, false);
  g.EditorMode = false;
  g.platform.form.SetCursor(Cursor::crNone);
  for (TPlayer& p : g.Players) {
    p.Dead = false;
    p.WantUp = p.WantDown = p.WantBomb = false;
  }
  g.GameScreen = scrMainMenu;
}

}  // namespace tillo
