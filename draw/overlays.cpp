/*
 * Draws the part of each screen that is not the playfield, using the Screen's image list and
 * canvas. Most functions draw their pictures first, then take the canvas through BeginCanvas
 * (white pen, given font size) for text. They release it before calling any helper that takes the
 * canvas itself, such as DrawSetupKeys, DrawWinnerHints or DrawOptionsOverPlay. Texts come from
 * the shared text table by index through T. DrawPlayTop chooses between the editor's bar, the
 * power-up band and the plain heading, and DrawWinner hands the whole screen to DrawMatchWinner
 * when a match is set.
 */
#include "draw/overlays.h"

#include <string>

#include "draw/editor_aids.h"
#include "draw/hint_lines.h"
#include "draw/option_overlays.h"
#include "draw/playfield.h"
#include "frontend/text_table.h"

namespace tillo {
namespace {

const std::string kName = "PLUVEN Tillo 0.55";
const std::string kMenuHeading = kName + " - (c) 2026 Tillo team";
const std::string kPlayHeading = kName + " - Copyright 2026 the Tillo team";
const std::string kCreditsHeading = kName + " - Credits";

// Each name under its heading (programmer, music, graphics twice), as Credits.txt lists them;
// the libraries have their place in that file.
constexpr const char* kCreditNames[4] = {
    "The Tillo team - README.md",
    "The Tillo team - tools/sound",
    "The Tillo team - tools/art",
    "DejaVu and Liberation fonts",
};

constexpr int kTextProgrammer = 13, kTextMusic = 14, kTextGraphics = 15, kTextMore = 16;

// Turns Text's result into a std::string so that it can be joined with numbers and other strings.
std::string T(const GameState& g, int k) {
  return std::string(Text(g, k));
}

Canvas& BeginCanvas(Screen& screen, int size) {
  Canvas& canvas = screen.canvas;
  canvas.SetPenColor(kWhite);
  canvas.SetFont(kFontFace, size);
  return canvas;
}

void DrawPalette(const GameState& g, Screen& screen, Canvas& canvas) {
  ImageList& images = screen.images;
  canvas.SetPenColor(kRed);
  // The red frame marks the chosen floor: floor 0's picture is at x 64, and the other floor's is
  // at x 80.
  if (g.EditorFloor == 0) {
    canvas.Rectangle(63, 7, 81, 25);
  } else {
    canvas.Rectangle(79, 7, 97, 25);
  }
  images.Draw("Blocks", kFirstFloorPattern, 64, 8);
  images.Draw("Blocks", kFirstFloorPattern + 1, 80, 8);
  for (int i = 0; i < kPaletteBlocks; ++i) {
    // The chosen floor goes under every palette slot first, so the blocks drawn next show over the
    // floor that will be placed.
    images.Draw("Blocks", kFirstFloorPattern + (g.EditorFloor ? 1 : 0), 132 + 16 * i, 8);
  }
  for (int code = 1; code <= kPaletteBlocks; ++code) {
    // Block code c lands at 132 + 16 * (c - 1), the same place DrawEditorAids uses to frame the
    // chosen block.
    DrawBlock(screen, static_cast<uint8_t>(code), 132 + 16 * (code - 1), 8);
  }
  images.Draw("Disks", 0, 544, 0);
}

void DrawEditorTop(const GameState& g, Screen& screen, Canvas& canvas) {
  // The level is shown counting from 1.
  std::string number = std::to_string(g.EditorLevel + 1);
  switch (g.EditorDialog) {
    case dlgNone:
      DrawPalette(g, screen, canvas);
      break;
    case dlgSaveNumber:
      canvas.TextOut(0, 0, T(g, 4) + ": " + number);
      break;
    case dlgLoadNumber:
      canvas.TextOut(0, 0, T(g, 5) + ": " + number + " / " + std::to_string(g.LevelCount));
      break;
    case dlgConfirmOverwrite:
      canvas.TextOut(0, 0, T(g, 6));
      break;
    case dlgConfirmLoad:
    case dlgConfirmNew:
    case dlgConfirmExit:
      canvas.TextOut(0, 0, T(g, 7));
      break;
    case dlgSaveError:
      canvas.TextOut(0, 0, T(g, 8));
      break;
    case dlgLoadError:
      canvas.TextOut(0, 0, T(g, 9));
      break;
    default:
      break;  // dlgNoLevels shows an empty bar
  }
}

}  // namespace

void DrawLogo(const GameState&, Screen& screen) {
  screen.images.Draw("Logo", 0, 108, 0);
}

void DrawTitle(const GameState&, Screen& screen) {
  screen.images.Draw("Titel", 0, 0, 0);
}

void DrawMainMenu(const GameState& g, Screen& screen) {
  screen.images.Draw("Buttons", 0, 210, 170);
  Canvas& canvas = BeginCanvas(screen, 20);
  canvas.TextOut(0, 0, kMenuHeading);
  int i = g.MenuItem;
  // Only entries 0..3 get a text. Even entries are placed at x 300 and odd ones at x 220, 67 px
  // apart from y 190, e.g. entry 1 at (220, 257).
  if (i <= 3) canvas.TextOut(i % 2 == 0 ? 300 : 220, 190 + 67 * i, T(g, i));
  canvas.Release();
}

void DrawRoundSetup(const GameState& g, Screen& screen) {
  // Each player's first figure picture (pattern 12 * i) is drawn 32 px apart, starting at x 256.
  for (int i = 0; i <= g.LastPlayer; ++i) screen.images.Draw("Blocks", 12 * i, 256 + 32 * i, 226);
  Canvas& canvas = BeginCanvas(screen, 20);
  canvas.TextOut(0, 0, kMenuHeading);
  canvas.TextOut(256, 180, T(g, 11) + ": " + std::to_string(g.LastPlayer + 1));
  canvas.TextOut(256, 250,
                 "Level: " + std::to_string(g.LevelNumber) + " / " + std::to_string(g.LevelCount));
  canvas.Release();
  if (g.Options.Hints) DrawSetupKeys(g, screen);
}

void DrawPlayTop(const GameState& g, Screen& screen) {
  Canvas& canvas = BeginCanvas(screen, 18);
  if (g.EditorMode) {
    DrawEditorTop(g, screen, canvas);
    if (g.Options.EditorAids) DrawEditorAids(g, canvas);
  } else if (g.Options.Rules == kRulesPowerUps) {
    DrawPowerUpBand(g, screen, canvas);
  } else {
    canvas.TextOut(0, 0, kPlayHeading);
  }
  canvas.Release();
  // The option overlays are drawn outside the editor only, after this canvas has been released.
  if (!g.EditorMode) DrawOptionsOverPlay(g, screen);
}

void DrawWinner(const GameState& g, Screen& screen) {
  // Any non-zero match setting hands the whole screen to the match version.
  if (g.Options.Match != 0) return DrawMatchWinner(g, screen);
  screen.images.Draw("Win", 0, 10, 0);
  Canvas& canvas = BeginCanvas(screen, 36);
  // Winner 0 shows text 10; otherwise text 11 is followed by the winner's number, which counts
  // from 1.
  canvas.TextOut(400, 150, g.Winner == 0 ? T(g, 10) : T(g, 11) + " " + std::to_string(g.Winner));
  canvas.TextOut(400, 250, T(g, 12));
  canvas.Release();
  if (g.Options.Hints) DrawWinnerHints(g, screen, 400, 330);
}

void DrawCredits(const GameState& g, Screen& screen) {
  Canvas& canvas = BeginCanvas(screen, 20);
  canvas.TextOut(0, 0, kCreditsHeading);
  // Headings and names alternate, except that the graphics heading has two names; the last line
  // points to Credits.txt.
  const std::string lines[8] = {
      T(g, kTextProgrammer), kCreditNames[0], T(g, kTextMusic), kCreditNames[1],
      T(g, kTextGraphics),   kCreditNames[2], kCreditNames[3],  T(g, kTextMore) + " Credits.txt",
  };
  constexpr int kY[8] = {160, 190, 250, 280, 340, 370, 400, 430};
  for (int i = 0; i < 8; ++i) canvas.TextOut(320 - canvas.TextWidth(lines[i]) / 2, kY[i], lines[i]);
  canvas.Release();
}

}  // namespace tillo
