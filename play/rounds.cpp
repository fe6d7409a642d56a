#include "play/rounds.h"

#include <algorithm>

#include "levels/level_files.h"
#include "play/editor.h"
#include "play/frame_step.h"
#include "play/input.h"
#include "play/power_ups.h"

namespace tillo {
namespace {

constexpr uint32_t kFramesPerSecond = 25;
constexpr uint32_t kRingFrames = 50;  // 2 s between two rings of sudden death
constexpr int kRings = 14;            // the 28 rows close after 14
constexpr uint8_t kStone = 16;        // granite: no flame breaks it

// Every cell `ring` steps in from the border turns to stone: a figure there dies, a fuse or
// flame there is gone.
void CloseRing(GameState& g, int ring) {
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      if (std::min({c, r, kColumns - 1 - c, kRows - 1 - r}) != ring) continue;
      g.BlockMap(c, r) = static_cast<uint8_t>((g.BlockMap(c, r) & 128) | kStone);
      g.FireMap(c, r) = 0;
      g.FireOwner(c, r) = 0;
      for (int i = 0; i <= g.LastPlayer; ++i) {
        TPlayer& p = g.Players[i];
        if (p.X == c && p.Y == r) p.Dead = true;
      }
    }
  }
}

}  // namespace

void RoundTick(GameState& g) {
  if (Holds(g, RoundPart::Clock)) return;
  ++g.RoundFrames;
  if (g.Options.TimeLimit == 0) return;
  uint32_t limit = g.Options.TimeLimit * kFramesPerSecond;
  if (g.RoundFrames < limit) return;
  uint32_t since = g.RoundFrames - limit;
  if (since % kRingFrames == 0 && since / kRingFrames < kRings)
    CloseRing(g, static_cast<int>(since / kRingFrames));
}

int SecondsToSuddenDeath(const GameState& g) {
  if (g.Options.TimeLimit == 0) return -1;
  uint32_t limit = g.Options.TimeLimit * kFramesPerSecond;
  if (g.RoundFrames >= limit) return 0;
  return static_cast<int>((limit - g.RoundFrames + kFramesPerSecond - 1) / kFramesPerSecond);
}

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
  if (g.GameScreen == scrRoundSetup) {  // a match starts anew
    g.Wins = {};
    g.Round = 1;
  }
  g.GameScreen = scrPlay;
  g.RoundFrames = 0;
  g.BeatFrames = 0;
  g.Paused = false;
  g.FireMap = Grid{};
  g.FireOwner = Grid{};
  StartPowerUps(g);
  g.KilledBy = {};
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
  if (g.Options.Labels != 0 || g.Options.Hints != 0) {
    g.CpuPlaces = g.placeHolders ? g.placeHolders->CpuPlaces() : std::array<bool, kPlayers>{};
  }
  LoadLevel(g, g.platform.files, LevelPath(g, g.LevelNumber));
}

void RoundDecided(GameState& g) {
  if (g.Options.Match != 0 && g.Winner != 0) ++g.Wins[g.Winner - 1];
}

uint8_t MatchWinner(const GameState& g) {
  for (int i = 0; i < kPlayers; ++i) {
    if (g.Options.Match != 0 && g.Wins[i] >= g.Options.Match) return static_cast<uint8_t>(i + 1);
  }
  return 0;
}

void LeaveWinner(Game& g) {
  if (g.Options.Match == 0) return BackToMenu(g);
  if (MatchWinner(g) == 0) {
    ++g.Round;
    StartRound(g);
    return;
  }
  BackToMenu(g);
  MenuActivate(g);  // the menu's first entry: the round set-up
}

void BackToMenu(Game& g) {
  g.Paused = false;
  g.BeatFrames = 0;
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
