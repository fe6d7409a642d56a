// The game's whole state: every global of the game by its name, in one object that lives for
// the whole run (and is made fresh in each test). Handlers read and write it directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "state/random.h"

namespace tillo {

inline constexpr int kColumns = 40;
inline constexpr int kRows = 28;
inline constexpr int kCells = kColumns * kRows;  // 1120, also the size of a level file
inline constexpr int kPlayers = 4;
inline constexpr int kKeysPerPlayer = 5;  // left, right, up, down, bomb
inline constexpr uint8_t kFieldTop = 32;
inline constexpr uint8_t kRulesPowerUps =
    1;  // GameOptions::Rules  // px: playfield row 0 starts below the heading band

// Fire codes of a FireMap cell: 0 empty, 1..48 a flame (shape = value mod 7), 49 a fuse about
// to go off, 50..255 a burning fuse; a bomb starts at 252 and loses 7 per countdown tick.
inline constexpr uint8_t kIgnition = 49;
inline constexpr uint8_t kFirstFuse = 50;
inline constexpr uint8_t kFreshFuse = 252;
inline constexpr bool IsFuse(uint8_t fire) {
  return fire >= kFirstFuse;
}
inline constexpr bool IsFlame(uint8_t fire) {
  return fire >= 1 && fire <= kIgnition;
}

enum GameScreenValue : uint8_t {
  scrSettings = 0,
  scrLogo = 1,
  scrTitle = 2,
  scrMainMenu = 3,
  scrRoundSetup = 4,
  scrPlay = 5,
  scrWinner = 6,
  scrCredits = 7,
};

enum EditorDialogValue : uint8_t {
  dlgNone = 0,
  dlgSaveNumber = 1,
  dlgLoadNumber = 2,
  dlgConfirmOverwrite = 3,
  dlgConfirmLoad = 4,
  dlgConfirmNew = 5,
  dlgSaveError = 6,
  dlgLoadError = 7,
  dlgConfirmExit = 8,
  dlgNoLevels = 9,
  dlgConfirmUnfair = 10,  // editor aids: a start cannot reach the others; save anyway?
};

// One byte per cell, column-major: cell (c, r) is byte c * 28 + r, as in the level files.
struct Grid {
  std::array<uint8_t, kCells> bytes{};
  uint8_t& operator()(int c, int r) { return bytes[c * kRows + r]; }
  uint8_t operator()(int c, int r) const { return bytes[c * kRows + r]; }
  bool operator==(const Grid&) const = default;
};

struct TJoystick {
  bool Valid = false;
  bool Present = false;
  uint8_t Id = 0;
  JOYCAPSA Caps{};
  JOYINFO Info{};
  std::array<bool, 4> ButtonsHeld{};
  bool Left = false, Right = false, Up = false, Down = false;
};

struct TPlayer {
  uint8_t X = 0;
  uint8_t Y = 0;
  uint8_t Frame = 0;
  bool WantLeft = false, WantRight = false, WantUp = false, WantDown = false, WantBomb = false;
  uint8_t StepPhase = 0;
  bool Dead = false;
  bool BombLatch = false;  // the bomb key held since a menu: in a round it lays nothing yet
  // What power-ups gave the figure, reset by StartRound: bombs at a time and flame length in
  // cells (0: no limit, as in the classic rules) and whether walking into a bomb kicks it.
  uint8_t BombLimit = 0;
  uint8_t FlameReach = 0;
  bool Kick = false;
  std::array<uint16_t, kKeysPerPlayer> Keys{};  // Windows virtual-key codes
  TJoystick Joystick{};
};

// Choices beyond the original settings, kept in tillo.ini and carried by every round's journal,
// so a replay and every machine of a network session play by the recording machine's choices.
// Each default is the original game; the switches are 0 off, 1 on.
struct GameOptions {
  uint8_t Match = 0;           // wins that take a match: 0 (no match), 3, 5 or 10
  uint8_t TimeLimit = 0;       // s until the field closes in: 0 (never), 60, 120 or 180
  uint8_t Labels = 0;          // tags over the figures at a round's start, marks on persons
  uint8_t DeathBeat = 0;       // the field stays a moment after a round is decided
  uint8_t Pause = 0;           // P or the Pause key freezes a round
  uint8_t ResponsiveKeys = 0;  // a tap between two samples still counts at the next one
  uint8_t IntegerScale = 0;    // scale the picture by whole numbers only
  uint8_t EditorAids = 0;      // start cells, the chosen block and a fairness check in the editor
  uint8_t Music = 100;         // volume, 0..100 %
  uint8_t Effects = 100;       // volume, 0..100 %
  uint8_t Hints = 0;           // help lines: the set-up's keys, who caught the last one, F8
  uint8_t Rules = 0;           // 0 classic, 1 power-ups (kRulesPowerUps)
  bool operator==(const GameOptions&) const = default;
};

struct GameState {
  bool DisplayCreated = false;  // AdDraw and AdImageList exist (the start button has run)

  uint8_t GameScreen = scrSettings;
  uint8_t Winner = 0;
  uint8_t EditorDialog = dlgNone;
  uint8_t EditorLevel = 0;
  uint8_t FieldTop = 0;  // 32 once the game is started
  uint8_t EditorBlock = 0;
  uint8_t EditorFloor = 0;
  uint8_t Language = 0;  // 0 German, 1 English
  uint8_t MenuItem = 0;
  uint8_t LevelNumber = 0;
  uint8_t LevelCount = 0;
  uint8_t LastPlayer = 0;
  uint8_t StepSound = 0;
  uint8_t KeyCaptureSlot = 0;
  // The capturing player's keys as they were before, for a cancelled capture.
  std::array<uint16_t, kKeysPerPlayer> KeysBeforeCapture{};
  bool EditorMode = false;
  bool LevelDirty = false;
  bool EnterLatch = false;
  // Responsive keys: samples each menu direction (up, down, left, right) has been held.
  std::array<uint8_t, 4> MenuHeld{};
  std::string AppDir;  // the program's folder as the platform names it, ending in '/'

  Grid BlockMap;   // bit 7 floor variant, bits 0..6 block code
  Grid FireMap;    // 0 empty, 1..48 flame, 49 ignition, 50..255 fuse
  Grid FireOwner;  // the player (1..4) whose bomb a cell's fuse or flame is, 0 where none
  // With power-ups, reset by StartRound: the power-up lying on a cell (a PowerUp, 0 none) and
  // the way a kicked bomb slides (1 + its arm's index in kArms, 0 still).
  Grid PowerUps;
  Grid Slides;
  std::array<TPlayer, kPlayers> Players{};

  SettingsControls Controls;  // the settings window's controls (captions, CheckBox1, ...)

  GameOptions Options;  // read from tillo.ini by FormCreate, changed in the settings window

  // The match: wins per player and the round being played (from 1); reset when a match starts
  // from the round set-up.
  std::array<uint8_t, kPlayers> Wins{};
  uint8_t Round = 0;
  // The round under way, reset by StartRound: its frames (40 ms each, none while paused), the
  // frames the field has stayed since it was decided, and the pause.
  uint32_t RoundFrames = 0;
  uint8_t BeatFrames = 0;
  bool Paused = false;
  bool Muted = false;  // M silences music and effects until pressed again
  // Which places CPU players hold, as tillo.ini says at the round's start (read only when
  // the figures are labelled).
  std::array<bool, kPlayers> CpuPlaces{};
  // Whose flame (1..4) each figure of the round died in; 0 while it lives or when the closing
  // field took it.
  std::array<uint8_t, kPlayers> KilledBy{};

  Pcg32 Random;  // seeded once by FormCreate
};

// A round is the time the figures are on the field; the editor uses the same screen.
inline bool InRound(const GameState& s) {
  return s.GameScreen == scrPlay && !s.EditorMode;
}

}  // namespace tillo
