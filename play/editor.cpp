/*
 * Turns the editor's mouse presses and keys into edits of BlockMap and moves through its dialogs.
 * Field presses paint cells, and the top strip picks floor and block. The icons, like F2, F4 and
 * F5, open the save, load and new prompts. With a dialog open, Up and Down move the level number
 * and Return runs Confirm, which leads from one dialog to the next. LevelDirty is set by any field
 * press and cleared by NewLevel; it decides whether new, load and leaving ask first.
 */
#include "play/editor.h"

#include <array>
#include <vector>

#include "levels/level_files.h"
#include "play/input.h"
#include "play/rounds.h"

namespace tillo {
namespace {

// The icon index is (x - 544) / 32: x = 600 gives 1, the load prompt.
constexpr int kIconsLeft = 544;  // px: save, load, new, 32 px each

// Counts first so that ChangeNumber's top, LevelCount - 1, is current; with no level files the
// notice replaces the prompt.
void OpenLoadPrompt(Game& g) {
  CountLevels(g, g.platform.files);
  g.EditorDialog = g.LevelCount > 0 ? dlgLoadNumber : dlgNoLevels;
}

void AskNew(Game& g) {
  if (g.LevelDirty) {
    g.EditorDialog = dlgConfirmNew;
  } else {
    NewLevel(g);
  }
}

// EditorLevel counts from 0 while level files count from 1, so level 0 is file 1.
void Load(Game& g) {
  LoadLevel(g, g.platform.files, LevelPath(g, g.EditorLevel + 1));
}
void Save(Game& g) {
  SaveLevel(g, g.platform.files, LevelPath(g, g.EditorLevel + 1));
}

void SaveOrAskToOverwrite(Game& g) {
  if (g.platform.files.FileExists(LevelPath(g, g.EditorLevel + 1))) {
    g.EditorDialog = dlgConfirmOverwrite;
  } else {
    Save(g);
  }
}

// The save prompt may pass through the unfair warning and then the overwrite question before
// saving; dialogs not listed, such as the no-levels notice, ignore Return and close only on
// Escape.
void Confirm(Game& g) {
  switch (g.EditorDialog) {
    case dlgSaveNumber:
      // A start cut off from the others makes a round that never ends.
      if (g.Options.EditorAids && UnreachableStart(g.BlockMap) != 0) {
        g.EditorDialog = dlgConfirmUnfair;
      } else {
        SaveOrAskToOverwrite(g);
      }
      break;
    case dlgConfirmUnfair:
      SaveOrAskToOverwrite(g);
      break;
    case dlgLoadNumber:
      if (g.LevelDirty) {
        g.EditorDialog = dlgConfirmLoad;
      } else {
        Load(g);
      }
      break;
    case dlgConfirmOverwrite:
      Save(g);
      break;
    case dlgConfirmLoad:
      Load(g);
      break;
    case dlgConfirmNew:
      NewLevel(g);
      break;
    case dlgConfirmExit:
      BackToMenu(g);
      break;
    default:
      break;
  }
}

// Moves one step per key, within 0..255 for saving and 0..LevelCount - 1 for loading; with three
// files the load number stops at 2.
void ChangeNumber(Game& g, int delta) {
  if (g.EditorDialog != dlgSaveNumber && g.EditorDialog != dlgLoadNumber) return;
  int top = g.EditorDialog == dlgSaveNumber ? 255 : g.LevelCount - 1;
  if (delta > 0 && g.EditorLevel < top) ++g.EditorLevel;
  if (delta < 0 && g.EditorLevel > 0) --g.EditorLevel;
}

}  // namespace

// Searches depth first from each start; reached[i] counts the other starts it finds. The lowest
// count wins, ties going to the lower index: with four starts and start 3 walled in, the counts
// are 2, 2, 0, 2 and the result is 3.
int UnreachableStart(const Grid& map) {
  // Flood from each start over floor (code 0) and breakable blocks (code 1); the grid's edge
  // is the border.
  int reached[kPlayers] = {};
  for (int i = 0; i < kPlayers; ++i) {
    std::array<bool, kCells> seen{};
    std::vector<Cell> todo{kStartCells[i]};
    // The start counts as walkable whatever it holds; only its neighbours are tested.
    seen[kStartCells[i].c * kRows + kStartCells[i].r] = true;
    while (!todo.empty()) {
      Cell at = todo.back();
      todo.pop_back();
      const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      for (const auto& d : steps) {
        int c = at.c + d[0], r = at.r + d[1];
        if (c < 0 || c >= kColumns || r < 0 || r >= kRows || seen[c * kRows + r]) continue;
        // The mask drops the floor bit 128, so codes 0 and 1 pass on either floor.
        if ((map(c, r) & 127) > 1) continue;
        seen[c * kRows + r] = true;
        todo.push_back({static_cast<uint8_t>(c), static_cast<uint8_t>(r)});
      }
    }
    for (int j = 0; j < kPlayers; ++j)
      reached[i] += j != i && seen[kStartCells[j].c * kRows + kStartCells[j].r];
  }
  int worst = 0;
  for (int i = 1; i < kPlayers; ++i) {
    if (reached[i] < reached[worst]) worst = i;
  }
  return reached[worst] == kPlayers - 1 ? 0 : worst + 1;
}

void NewLevel(GameState& s) {
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      bool edgeColumn = c == 0 || c == kColumns - 1;
      bool edgeRow = r == 0 || r == kRows - 1;
      // Edge rows take 6 before edge columns take 7, so the corners hold 6 until the four lines
      // below set them to 2 to 5.
      s.BlockMap(c, r) = edgeRow ? 6 : edgeColumn ? 7 : 0;
    }
  }
  s.BlockMap(0, 0) = 2;
  s.BlockMap(kColumns - 1, 0) = 3;
  s.BlockMap(kColumns - 1, kRows - 1) = 4;
  s.BlockMap(0, kRows - 1) = 5;
  s.LevelDirty = false;
  s.EditorDialog = dlgNone;
}

void EditorMouseDown(Game& g, MouseButton button, int x, int y) {
  // In full screen the letterbox bars lie outside the 640 x 480 picture: a press there is none.
  if (x < 0 || x >= kColumns * 16 || y < 0 || y >= g.FieldTop + kRows * 16) return;
  if (y >= g.FieldTop) {
    g.LevelDirty = true;  // any press on the field, even one that paints nothing
    // Cells are 16 px: x = 40, y = FieldTop + 20 gives column 2, row 1. A right press keeps the
    // floor and clears the block.
    int c = x / 16, r = (y - g.FieldTop) / 16;
    if (button == MouseButton::mbLeft) g.BlockMap(c, r) = g.EditorFloor * 128 + g.EditorBlock;
    if (button == MouseButton::mbRight) g.BlockMap(c, r) = g.EditorFloor * 128;
    return;
  }
  if (y >= 8 && y <= 24) {
    if (x >= 64 && x <= 95) g.EditorFloor = static_cast<uint8_t>((x - 64) / 16);
    // x = 132 gives block 1 and x = 467 gives block 21, so this strip never picks block 0.
    if (x >= 132 && x <= 467) g.EditorBlock = static_cast<uint8_t>((x - 116) / 16);
  }
  if (x >= kIconsLeft && g.EditorDialog == dlgNone) {
    switch ((x - kIconsLeft) / 32) {
      case 0:
        g.EditorDialog = dlgSaveNumber;
        break;
      case 1:
        OpenLoadPrompt(g);
        break;
      case 2:
        AskNew(g);
        break;
    }
  }
}

void EditorKeyDown(Game& g, uint16_t key) {
  if (g.EditorDialog == dlgNone) {
    switch (key) {
      case VK_F2:
        g.EditorDialog = dlgSaveNumber;
        break;
      case VK_F4:
        OpenLoadPrompt(g);
        break;
      case VK_F5:
        AskNew(g);
        break;
      case VK_ESCAPE:
        if (g.LevelDirty) {
          g.EditorDialog = dlgConfirmExit;
        } else {
          BackToMenu(g);
        }
        break;
    }
    return;
  }
  switch (key) {
    case VK_UP:
      ChangeNumber(g, 1);
      break;
    case VK_DOWN:
      ChangeNumber(g, -1);
      break;
    case VK_ESCAPE:
      g.EditorDialog = dlgNone;
      break;
    case VK_RETURN:
      Confirm(g);
      break;
  }
}

}  // namespace tillo
