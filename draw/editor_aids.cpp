/*
 * Draws the editor aids onto a canvas the caller has already set up. Each player's start cell gets
 * a double outline in its colour and its number. After that comes either the unfair-level
 * question, which takes the place of the block marker, or a red frame around the chosen palette
 * block with its name. Neither is drawn while another dialog is open or no block is chosen.
 */
#include "draw/editor_aids.h"

#include <string>

#include "draw/overlays.h"
#include "play/editor.h"
#include "play/rounds.h"

namespace tillo {
namespace {

// The figures' main tones: white, red, blue, green.
constexpr Color kPlayerColors[kPlayers] = {
    {247, 246, 239, 255}, {204, 58, 61, 255}, {51, 96, 192, 255}, {178, 226, 114, 255}};

constexpr int kPaletteLeft = 132;  // px: block code 1's picture; each code 16 px further
constexpr int kNameLeft = 472;     // px: the chosen block's name, between palette and disks

// Language 0 is German. Code 1 is the crate, and every other code is a wall with its number, e.g.
// code 5 gives "Wall 5" in English.
std::string BlockName(const GameState& g, uint8_t code) {
  if (code == 1) return g.Language == 0 ? "Kiste" : "Crate";
  return (g.Language == 0 ? "Mauer " : "Wall ") + std::to_string(code);
}

}  // namespace

void DrawEditorAids(const GameState& g, Canvas& canvas) {
  canvas.SetFont(kFontFace, 9);
  for (int i = 0; i < kPlayers; ++i) {
    // Cells are 16 px square. For example, start cell (c 2, r 3) is drawn at x 32, y FieldTop +
    // 48.
    int x = kStartCells[i].c * 16, y = g.FieldTop + kStartCells[i].r * 16;
    canvas.SetPenColor(kPlayerColors[i]);
    canvas.Rectangle(x, y, x + 16, y + 16);
    canvas.Rectangle(x + 1, y + 1, x + 15, y + 15);
    canvas.SetPenColor(kWhite);
    canvas.TextOut(x + 5, y + 1, std::to_string(i + 1));
  }
  if (g.EditorDialog == dlgConfirmUnfair) {
    canvas.SetPenColor(kWhite);
    canvas.SetFont(kFontFace, 14);
    std::string start = std::to_string(UnreachableStart(g.BlockMap));
    canvas.TextOut(
        0, 0,
        g.Language == 0
            ? "Start " + start +
                  " kann die anderen nicht erreichen. Trotzdem speichern? (Ja=Enter, "
                  "Nein=ESC)"
            : "Start " + start + " cannot reach the others. Save anyway? (Yes=Enter No=ESC)");
    return;
  }
  if (g.EditorDialog != dlgNone || g.EditorBlock == 0) return;
  // For example, EditorBlock 3 gives x = 132 + 32 = 164, and the frame runs from 163 to 181 around
  // the 16 px picture at y 8.
  int x = kPaletteLeft + 16 * (g.EditorBlock - 1);
  canvas.SetPenColor(kRed);
  canvas.Rectangle(x - 1, 7, x + 17, 25);
  canvas.SetPenColor(kWhite);
  canvas.SetFont(kFontFace, 12);
  canvas.TextOut(kNameLeft, 9, BlockName(g, g.EditorBlock));
}

}  // namespace tillo
