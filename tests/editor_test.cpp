// The level editor driven through the window's key and mouse events.
#include "play/editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "levels/level_files.h"
#include "play/input.h"
#include "play/rounds.h"
#include "test_support.h"

namespace tillo::test {
namespace {

namespace fs = std::filesystem;

// Fill value of the menu level written in SetUp; after the editor is left, the field must hold
// this again, which shows that the menu level was reloaded.
constexpr uint8_t kMenuCell = 0x81;
constexpr uint8_t kMarker = 0x33;  // what the field holds before an input under test

// Level numbers shown to the player start at 1, while EditorLevel starts at 0, so EditorLevel e is
// saved to and loaded from LevelName(e + 1).
std::string LevelName(int n) {
  return "Levels/Level" + std::to_string(n) + ".ptl";
}
// Gives each level file its own fill (Level1 gets 0x41, Level2 gets 0x42), so a grid or file can
// be traced back to the level it came from.
uint8_t LevelFill(int n) {
  return static_cast<uint8_t>(0x40 + n);
}

// The empty framed field, written out cell by cell.
std::vector<uint8_t> Frame() {
  // Cells are stored column by column: cell (c, r) sits at index c * kRows + r, the same layout
  // the tests use when they index BlockMap bytes by hand.
  std::vector<uint8_t> want(kCells, 0);
  auto at = [&](int c, int r) -> uint8_t& { return want[c * kRows + r]; };
  // Top and bottom rows take 6 and the left and right columns take 7, leaving out the corners; the
  // four corners are then set one by one.
  for (int c = 1; c <= 38; ++c) at(c, 0) = at(c, 27) = 6;
  for (int r = 1; r <= 26; ++r) at(0, r) = at(39, r) = 7;
  at(0, 0) = 2;
  at(39, 0) = 3;
  at(39, 27) = 4;
  at(0, 27) = 5;
  return want;
}

// Every test starts inside the editor on a fresh empty framed level, reached the same way a player
// gets there: through main menu item 1.
struct EditorTest : GameFixture {
  void SetUp() override {
    // The menu level must exist before start-up, because the main menu loads it into the field.
    dir.Write("Levels/Menue.ptl", FilledLevel(kMenuCell));
    StartToMenu();
    ASSERT_EQ(g().GameScreen, scrMainMenu);
    EnterEditor();
  }
  void EnterEditor() {
    // Menu item 1 opens the editor; MenuActivate acts on whichever item is selected.
    g().MenuItem = 1;
    MenuActivate(g());
  }
  void Key(uint16_t vk) { FormKeyDown(g(), vk); }
  void Click(MouseButton b, int x, int y) { g().OnMouseDown(b, x, y); }
  // Leaves exactly Level1 .. Level<count> in Levels/, level n filled with LevelFill(n).
  void MakeLevels(int count) {
    // Menue.ptl is kept so that leaving the editor can still reload the menu field.
    for (const auto& e : fs::directory_iterator(dir / "Levels")) {
      if (e.path().filename() != "Menue.ptl") fs::remove(e.path());
    }
    for (int n = 1; n <= count; ++n) dir.Write(LevelName(n), FilledLevel(LevelFill(n)));
  }
  std::set<std::string> LevelFiles() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "Levels")) names.insert(e.path().filename());
    return names;
  }
  // Reads whether the headless window's timer with this id is running.
  bool Timer(TimerId id) { return headless.timerSet.Enabled(id); }
};

TEST_F(EditorTest, MenuItemOneOpensAnEmptyFramedLevel) {
  // Leave and come back with state that the entry must reset.
  Key(VK_ESCAPE);
  ASSERT_FALSE(g().EditorMode);
  // Non-default values are planted so the test can show that entering the editor resets each of
  // them.
  g().EditorLevel = 9;
  g().LevelDirty = true;
  g().EditorDialog = dlgLoadError;
  EnterEditor();

  EXPECT_TRUE(g().EditorMode);
  EXPECT_EQ(g().GameScreen, scrPlay);
  // In the editor the hand cursor shows and both game timers stop, so nothing moves while the
  // player paints.
  EXPECT_EQ(headless.cursor, Cursor::crHandPoint);
  EXPECT_FALSE(Timer(TimerId::BombenTimer));
  EXPECT_FALSE(Timer(TimerId::SchrittTimer));
  EXPECT_EQ(g().EditorLevel, 0);
  EXPECT_FALSE(g().LevelDirty);
  EXPECT_EQ(g().EditorDialog, dlgNone);
  EXPECT_EQ(GridDiff(g().BlockMap, Frame()), "");
}

TEST_F(EditorTest, LeavingRestoresTheMenu) {
  Key(VK_ESCAPE);
  EXPECT_FALSE(g().EditorMode);
  EXPECT_EQ(g().GameScreen, scrMainMenu);
  // Leaving hides the cursor again and restarts SchrittTimer for the menu, but BombenTimer is not
  // checked.
  EXPECT_EQ(headless.cursor, Cursor::crNone);
  EXPECT_TRUE(Timer(TimerId::SchrittTimer));
  EXPECT_EQ(GridDiff(g().BlockMap, FilledLevel(kMenuCell)), "");
  // The mouse no longer paints once the editor is closed.
  Click(MouseButton::mbLeft, 100, 100);
  EXPECT_EQ(GridDiff(g().BlockMap, FilledLevel(kMenuCell)), "");
}

TEST_F(EditorTest, FieldClicksPaintTheCellUnderTheMouse) {
  using enum MouseButton;
  // Field cells map to pixels as x = 16 * c and y = 32 + 16 * r; for example (63, 64) is cell (3,
  // 2), because 63 / 16 = 3 and (64 - 32) / 16 = 2.
  struct Case {
    MouseButton button;
    int x, y;
    uint8_t floor, block;
    int c, r;
    // Left paints EditorBlock, plus 128 when EditorFloor is 1 (floor 1 with block 9 gives 137);
    // right paints 128 or 0 by floor alone; middle paints nothing.
    int want;  // -1: the cell keeps its value
  } cases[] = {
      {mbLeft, 5, 32, 1, 9, 0, 0, 137},     {mbRight, 5, 32, 1, 9, 0, 0, 128},
      {mbRight, 5, 47, 0, 9, 0, 0, 0},      {mbLeft, 63, 64, 0, 21, 3, 2, 21},
      {mbLeft, 64, 63, 1, 0, 4, 1, 128},    {mbLeft, 639, 479, 1, 21, 39, 27, 149},
      {mbMiddle, 100, 100, 1, 9, 6, 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("button " + std::to_string(int(c.button)) + " at x " + std::to_string(c.x) +
                 " y " + std::to_string(c.y));
    // The marker fill shows that exactly one cell changed, whatever value the case expects.
    g().BlockMap.bytes.fill(kMarker);
    g().LevelDirty = false;
    g().EditorFloor = c.floor;
    g().EditorBlock = c.block;
    Click(c.button, c.x, c.y);
    std::vector<uint8_t> want(kCells, kMarker);
    if (c.want >= 0) want[c.c * kRows + c.r] = static_cast<uint8_t>(c.want);
    EXPECT_EQ(GridDiff(g().BlockMap, want), "");
    // This holds for the middle button too, even though its cell keeps the marker.
    EXPECT_TRUE(g().LevelDirty) << "every press on the field marks the level changed";
    EXPECT_EQ(g().EditorDialog, dlgNone);
  }
}

TEST_F(EditorTest, FirstLeftClickPaintsBareFloor) {
  // Right after entry the top-left corner holds the frame's 2, so the 0 it becomes proves the
  // default floor and block paint bare floor.
  ASSERT_EQ(g().BlockMap(0, 0), 2);
  Click(MouseButton::mbLeft, 5, 40);
  EXPECT_EQ(g().BlockMap(0, 0), 0);
}

TEST_F(EditorTest, FieldClicksPaintWhateverPromptIsShown) {
  MakeLevels(2);
  // Walks every dialog code from dlgNone to dlgNoLevels by integer value, which relies on those
  // codes being consecutive.
  for (int d = dlgNone; d <= dlgNoLevels; ++d) {
    SCOPED_TRACE("EditorDialog " + std::to_string(d));
    g().EditorDialog = static_cast<uint8_t>(d);
    g().LevelDirty = false;
    g().EditorFloor = 1;
    g().EditorBlock = 4;
    // Pixel (83, 147) lies inside cell (5, 7); with floor 1 and block 4 the left click paints 128
    // + 4 = 132.
    Click(MouseButton::mbLeft, 16 * 5 + 3, 32 + 16 * 7 + 3);
    EXPECT_EQ(g().BlockMap(5, 7), 132);
    Click(MouseButton::mbRight, 16 * 6, 32 + 16 * 7);
    EXPECT_EQ(g().BlockMap(6, 7), 128);
    EXPECT_TRUE(g().LevelDirty);
    // A field press neither closes nor changes the open prompt.
    EXPECT_EQ(g().EditorDialog, d);
  }
  // Painting under a prompt must not save: only the two files from MakeLevels and the menu file
  // remain.
  EXPECT_EQ(LevelFiles(), (std::set<std::string>{"Menue.ptl", "Level1.ptl", "Level2.ptl"}));
}

TEST_F(EditorTest, PaletteClicksChooseFloorAndBlock) {
  struct Case {
    int x, y;
    uint8_t floorBefore;
    // The palette row answers for y from 8 through 24 only; 7 and 25 miss it.
    uint8_t wantFloor, wantBlock;  // the block is 5 before every click
    // Left is the default; the right-button case shows the floor toggle answers to either button.
    MouseButton button = MouseButton::mbLeft;
  } cases[] = {
      {64, 16, 1, 0, 5},   {80, 16, 0, 1, 5},
      {95, 8, 0, 1, 5},    {96, 16, 0, 0, 5},
      {63, 16, 1, 1, 5},   {80, 7, 0, 0, 5},
      {80, 25, 0, 0, 5},   {80, 24, 0, 1, 5, MouseButton::mbRight},
      {128, 16, 0, 0, 5},  {131, 16, 0, 0, 5},
      {132, 16, 0, 0, 1},  {147, 16, 0, 0, 1},
      {148, 16, 0, 0, 2},  {300, 8, 0, 0, 11},
      {467, 24, 0, 0, 21}, {468, 16, 0, 0, 5},
      {300, 25, 0, 0, 5},  {300, 7, 0, 0, 5},
  };
  // The floor switch spans x 64..95 and flips EditorFloor; blocks start at x 132, each 16 pixels
  // wide, so block = (x - 132) / 16 + 1, for example x 300 gives 168 / 16 = 10, then 11, and x 467
  // is the last pixel of block 21.
  for (const Case& c : cases) {
    SCOPED_TRACE("x " + std::to_string(c.x) + " y " + std::to_string(c.y));
    g().BlockMap.bytes.fill(kMarker);
    g().EditorFloor = c.floorBefore;
    g().EditorBlock = 5;
    Click(c.button, c.x, c.y);
    EXPECT_EQ(g().EditorFloor, c.wantFloor);
    EXPECT_EQ(g().EditorBlock, c.wantBlock);
    // Palette choices are not edits, so the level stays unchanged and the field untouched.
    EXPECT_FALSE(g().LevelDirty);
    EXPECT_EQ(g().EditorDialog, dlgNone);
    EXPECT_EQ(GridDiff(g().BlockMap, FilledLevel(kMarker)), "");
  }
}

// One key or one left click on the top bar, from a set state, against the state it must reach.
TEST_F(EditorTest, KeysAndIconsDriveThePrompts) {
  // The side effect a case expects beyond the dialog and level number: a fresh frame, a file
  // written, a file loaded, or a return to the main menu.
  enum Effect { kNothing, kNew, kSave, kLoad, kMenu };
  struct Input {
    int key = -1;
    int x = 0, y = 0;
  };
  auto K = [](int vk) { return Input{vk}; };
  auto C = [](int x, int y) { return Input{-1, x, y}; };
  struct Case {
    const char* name;
    uint8_t dialog;
    bool dirty;
    uint8_t level;
    // LevelCount is set by hand to match the files, so these cases do not depend on how the game
    // counts levels.
    int files;  // Level1 .. Level<files> exist, LevelCount holds their number
    Input in;
    // wantLevel is zero-based like EditorLevel; "F4 at number 7" is level 6, which lies past five
    // levels and is reset to 0.
    uint8_t wantDialog, wantLevel;
    Effect effect;
  } cases[] = {
      // No prompt open.
      {"F2 opens save prompt", dlgNone, false, 0, 2, K(VK_F2), dlgSaveNumber, 0, kNothing},
      {"F2 keeps the number", dlgNone, true, 3, 0, K(VK_F2), dlgSaveNumber, 3, kNothing},
      {"F4 with three levels", dlgNone, false, 0, 3, K(VK_F4), dlgLoadNumber, 0, kNothing},
      {"F4 keeps a number in range", dlgNone, true, 2, 5, K(VK_F4), dlgLoadNumber, 2, kNothing},
      {"F4 at number 7 with five levels", dlgNone, false, 6, 5, K(VK_F4), dlgLoadNumber, 0,
       kNothing},
      {"F4 without levels", dlgNone, false, 3, 0, K(VK_F4), dlgNoLevels, 0, kNothing},
      {"F5 unchanged starts anew", dlgNone, false, 2, 1, K(VK_F5), dlgNone, 2, kNew},
      {"F5 changed asks", dlgNone, true, 2, 1, K(VK_F5), dlgConfirmNew, 2, kNothing},
      {"Escape unchanged leaves", dlgNone, false, 0, 0, K(VK_ESCAPE), dlgNone, 0, kMenu},
      {"Escape changed asks", dlgNone, true, 0, 0, K(VK_ESCAPE), dlgConfirmExit, 0, kNothing},
      {"Enter without prompt", dlgNone, true, 1, 2, K(VK_RETURN), dlgNone, 1, kNothing},
      {"Up without prompt", dlgNone, false, 1, 3, K(VK_UP), dlgNone, 1, kNothing},
      {"Down without prompt", dlgNone, false, 1, 3, K(VK_DOWN), dlgNone, 1, kNothing},
      {"other key", dlgNone, true, 0, 0, K('S'), dlgNone, 0, kNothing},
      {"save icon left edge", dlgNone, false, 0, 1, C(544, 16), dlgSaveNumber, 0, kNothing},
      {"save icon right edge", dlgNone, false, 0, 1, C(575, 16), dlgSaveNumber, 0, kNothing},
      {"left of the icons", dlgNone, true, 0, 1, C(543, 16), dlgNone, 0, kNothing},
      {"load icon left edge", dlgNone, false, 0, 2, C(576, 16), dlgLoadNumber, 0, kNothing},
      {"load icon at y 31", dlgNone, false, 0, 2, C(600, 31), dlgLoadNumber, 0, kNothing},
      {"load icon at y 0", dlgNone, false, 0, 2, C(600, 0), dlgLoadNumber, 0, kNothing},
      {"load icon without levels", dlgNone, false, 0, 0, C(600, 16), dlgNoLevels, 0, kNothing},
      {"load icon past the last level", dlgNone, true, 6, 5, C(600, 16), dlgLoadNumber, 0,
       kNothing},
      {"new icon unchanged", dlgNone, false, 1, 0, C(608, 16), dlgNone, 1, kNew},
      {"new icon changed", dlgNone, true, 1, 0, C(639, 16), dlgConfirmNew, 1, kNothing},
      // Save prompt: numbers 1..256 whatever exists.
      {"save Up", dlgSaveNumber, false, 0, 0, K(VK_UP), dlgSaveNumber, 1, kNothing},
      {"save Up past the levels", dlgSaveNumber, false, 3, 2, K(VK_UP), dlgSaveNumber, 4, kNothing},
      {"save Up to 256", dlgSaveNumber, false, 254, 0, K(VK_UP), dlgSaveNumber, 255, kNothing},
      {"save Up at 256", dlgSaveNumber, false, 255, 0, K(VK_UP), dlgSaveNumber, 255, kNothing},
      {"save Down at 1", dlgSaveNumber, false, 0, 0, K(VK_DOWN), dlgSaveNumber, 0, kNothing},
      {"save Down", dlgSaveNumber, false, 5, 0, K(VK_DOWN), dlgSaveNumber, 4, kNothing},
      {"save Enter on existing level", dlgSaveNumber, true, 1, 2, K(VK_RETURN), dlgConfirmOverwrite,
       1, kNothing},
      {"save Enter on new number", dlgSaveNumber, true, 2, 2, K(VK_RETURN), dlgNone, 2, kSave},
      {"save Escape", dlgSaveNumber, true, 1, 2, K(VK_ESCAPE), dlgNone, 1, kNothing},
      {"save prompt ignores F4", dlgSaveNumber, false, 0, 3, K(VK_F4), dlgSaveNumber, 0, kNothing},
      {"save prompt ignores F5", dlgSaveNumber, false, 0, 0, K(VK_F5), dlgSaveNumber, 0, kNothing},
      {"save prompt ignores load icon", dlgSaveNumber, false, 0, 2, C(600, 16), dlgSaveNumber, 0,
       kNothing},
      {"save prompt ignores new icon", dlgSaveNumber, false, 0, 0, C(620, 16), dlgSaveNumber, 0,
       kNothing},
      // Load prompt with three levels: numbers 1..3.
      {"load Up", dlgLoadNumber, false, 0, 3, K(VK_UP), dlgLoadNumber, 1, kNothing},
      {"load Up at last level", dlgLoadNumber, false, 2, 3, K(VK_UP), dlgLoadNumber, 2, kNothing},
      {"load Down at 1", dlgLoadNumber, false, 0, 3, K(VK_DOWN), dlgLoadNumber, 0, kNothing},
      {"load Down", dlgLoadNumber, false, 2, 3, K(VK_DOWN), dlgLoadNumber, 1, kNothing},
      {"load Enter unchanged", dlgLoadNumber, false, 1, 3, K(VK_RETURN), dlgNone, 1, kLoad},
      {"load Enter changed asks", dlgLoadNumber, true, 1, 3, K(VK_RETURN), dlgConfirmLoad, 1,
       kNothing},
      {"load Escape", dlgLoadNumber, true, 1, 3, K(VK_ESCAPE), dlgNone, 1, kNothing},
      {"load prompt ignores F2", dlgLoadNumber, true, 1, 3, K(VK_F2), dlgLoadNumber, 1, kNothing},
      {"load prompt ignores save icon", dlgLoadNumber, true, 1, 3, C(550, 16), dlgLoadNumber, 1,
       kNothing},
      // Confirmations.
      {"overwrite Enter", dlgConfirmOverwrite, true, 1, 2, K(VK_RETURN), dlgNone, 1, kSave},
      {"overwrite Escape", dlgConfirmOverwrite, true, 1, 2, K(VK_ESCAPE), dlgNone, 1, kNothing},
      {"overwrite Up", dlgConfirmOverwrite, true, 1, 2, K(VK_UP), dlgConfirmOverwrite, 1, kNothing},
      {"confirm load Enter", dlgConfirmLoad, true, 2, 3, K(VK_RETURN), dlgNone, 2, kLoad},
      {"confirm load Escape", dlgConfirmLoad, true, 2, 3, K(VK_ESCAPE), dlgNone, 2, kNothing},
      {"confirm load Down", dlgConfirmLoad, true, 2, 3, K(VK_DOWN), dlgConfirmLoad, 2, kNothing},
      {"confirm new Enter", dlgConfirmNew, true, 0, 0, K(VK_RETURN), dlgNone, 0, kNew},
      {"confirm new Escape", dlgConfirmNew, true, 0, 0, K(VK_ESCAPE), dlgNone, 0, kNothing},
      {"confirm exit Enter", dlgConfirmExit, true, 0, 0, K(VK_RETURN), dlgNone, 0, kMenu},
      {"confirm exit Escape", dlgConfirmExit, true, 0, 0, K(VK_ESCAPE), dlgNone, 0, kNothing},
      {"confirm exit ignores F5", dlgConfirmExit, true, 0, 0, K(VK_F5), dlgConfirmExit, 0,
       kNothing},
      {"confirm exit ignores new icon", dlgConfirmExit, true, 0, 0, C(620, 16), dlgConfirmExit, 0,
       kNothing},
      // Messages: Enter does nothing, Escape closes.
      {"save error Enter", dlgSaveError, true, 4, 0, K(VK_RETURN), dlgSaveError, 4, kNothing},
      {"save error Up", dlgSaveError, true, 4, 0, K(VK_UP), dlgSaveError, 4, kNothing},
      {"save error Escape", dlgSaveError, true, 4, 0, K(VK_ESCAPE), dlgNone, 4, kNothing},
      {"load error Enter", dlgLoadError, false, 1, 3, K(VK_RETURN), dlgLoadError, 1, kNothing},
      {"load error Escape", dlgLoadError, false, 1, 3, K(VK_ESCAPE), dlgNone, 1, kNothing},
      {"no levels Enter", dlgNoLevels, false, 0, 0, K(VK_RETURN), dlgNoLevels, 0, kNothing},
      {"no levels F4", dlgNoLevels, false, 0, 2, K(VK_F4), dlgNoLevels, 0, kNothing},
      {"no levels Escape", dlgNoLevels, false, 0, 0, K(VK_ESCAPE), dlgNone, 0, kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A kMenu case leaves the editor, so the next case has to enter it again first.
    if (!g().EditorMode) EnterEditor();
    // The files are rebuilt for every case, so a save in one case cannot leak into the next.
    MakeLevels(c.files);
    g().BlockMap.bytes.fill(kMarker);
    g().EditorDialog = c.dialog;
    g().LevelDirty = c.dirty;
    g().EditorLevel = c.level;
    g().LevelCount = static_cast<uint8_t>(c.files);

    if (c.in.key >= 0) {
      Key(static_cast<uint16_t>(c.in.key));
    } else {
      Click(MouseButton::mbLeft, c.in.x, c.in.y);
    }

    EXPECT_EQ(g().EditorDialog, c.wantDialog);
    EXPECT_EQ(g().EditorLevel, c.wantLevel);
    EXPECT_EQ(g().EditorMode, c.effect != kMenu);
    // A saved level's file number is one more than the level number; cases that do not save use 0,
    // which matches no file.
    int saved = c.effect == kSave ? c.wantLevel + 1 : 0;
    switch (c.effect) {
      case kNothing:
        EXPECT_EQ(GridDiff(g().BlockMap, FilledLevel(kMarker)), "");
        EXPECT_EQ(g().LevelDirty, c.dirty);
        break;
      case kNew:
        EXPECT_EQ(GridDiff(g().BlockMap, Frame()), "");
        EXPECT_FALSE(g().LevelDirty);
        break;
      case kSave:
        EXPECT_EQ(dir.Read(LevelName(saved)), FilledLevel(kMarker)) << "Level" << saved;
        EXPECT_FALSE(g().LevelDirty);
        break;
      case kLoad:
        EXPECT_EQ(GridDiff(g().BlockMap, FilledLevel(LevelFill(c.wantLevel + 1))), "");
        EXPECT_FALSE(g().LevelDirty);
        break;
      case kMenu:
        EXPECT_EQ(g().GameScreen, scrMainMenu);
        EXPECT_EQ(GridDiff(g().BlockMap, FilledLevel(kMenuCell)), "");
        break;
    }
    std::set<std::string> wantFiles{"Menue.ptl"};
    // Takes the larger of the two counts so a save to a new number past the existing files adds
    // that one file to the expected set; every other existing level must keep its own fill.
    for (int n = 1; n <= std::max(c.files, saved); ++n) {
      wantFiles.insert("Level" + std::to_string(n) + ".ptl");
      if (n != saved && n <= c.files) {
        EXPECT_EQ(dir.Read(LevelName(n)), FilledLevel(LevelFill(n))) << "Level" << n << " changed";
      }
    }
    // The directory must hold exactly these names, so any extra file written by the editor fails
    // the case.
    EXPECT_EQ(LevelFiles(), wantFiles);
  }
}

TEST_F(EditorTest, MiddleClickCountsAsAChange) {
  // Pixel (5, 40) is cell (0, 0), the corner that holds 2; the middle button leaves it alone but
  // still marks the level changed.
  Click(MouseButton::mbMiddle, 5, 40);  // on the corner piece
  EXPECT_EQ(GridDiff(g().BlockMap, Frame()), "");
  Key(VK_ESCAPE);
  // The exit question proves the level counts as changed even though no cell differs from the
  // frame.
  EXPECT_EQ(g().EditorDialog, dlgConfirmExit);
  EXPECT_TRUE(g().EditorMode);
}

// In full screen the picture is letterboxed; presses in the bars must not reach the field,
// the palette or the icons.
TEST_F(EditorTest, PressesOutsideThePictureChangeNothing) {
  // Each point lies just outside the 640 by 480 picture; (700, 16) is level with the icon row and
  // (600, -3) sits just above the load icon.
  const int outside[][2] = {{-5, 100}, {640, 100}, {700, 16}, {600, -3}, {100, 480}, {-1, -1}};
  for (const auto& at : outside) {
    SCOPED_TRACE(testing::Message() << "(" << at[0] << ", " << at[1] << ")");
    Click(MouseButton::mbLeft, at[0], at[1]);
    EXPECT_EQ(GridDiff(g().BlockMap, Frame()), "");
    EXPECT_FALSE(g().LevelDirty);
    EXPECT_EQ(g().EditorDialog, dlgNone);
  }
}

TEST_F(EditorTest, SaveOverAnExistingLevelAndLoadItBack) {
  MakeLevels(2);
  g().EditorFloor = 1;
  g().EditorBlock = 1;
  // Floor 1 with block 1 paints 129 into cell (10, 12), the value the saved file is later checked
  // for.
  Click(MouseButton::mbLeft, 16 * 10, 32 + 16 * 12);  // cell (10, 12)
  Key(VK_F2);
  // The save prompt opens at level 0; Up moves it to level 1, which is Level2, a file that already
  // exists.
  Key(VK_UP);
  Key(VK_RETURN);
  ASSERT_EQ(g().EditorDialog, dlgConfirmOverwrite);
  // The existing file must stay untouched until the overwrite is confirmed.
  EXPECT_EQ(dir.Read(LevelName(2)), FilledLevel(LevelFill(2))) << "saved before the confirmation";
  Key(VK_RETURN);
  EXPECT_EQ(g().EditorDialog, dlgNone);
  EXPECT_FALSE(g().LevelDirty);
  std::vector<uint8_t> painted = Frame();
  painted[10 * kRows + 12] = 129;
  EXPECT_EQ(dir.Read(LevelName(2)), painted);

  Key(VK_F5);  // nothing unsaved: a new level at once
  // The new frame has 0 at the painted cell, so the load that follows has something to restore.
  ASSERT_EQ(g().BlockMap(10, 12), 0);
  Key(VK_F4);
  Key(VK_UP);
  Key(VK_RETURN);
  EXPECT_EQ(g().EditorDialog, dlgNone);
  EXPECT_EQ(GridDiff(g().BlockMap, painted), "");
}

TEST_F(EditorTest, SavePromptReachesNumber256) {
  Key(VK_F2);
  // Extra Up presses stop at 255, the highest save number, which is shown as 256.
  for (int i = 0; i < 300; ++i) Key(VK_UP);
  EXPECT_EQ(g().EditorLevel, 255);
  Key(VK_RETURN);
  EXPECT_EQ(g().EditorDialog, dlgNone);
  // Nothing was painted, so the saved file is the empty frame.
  EXPECT_EQ(dir.Read(LevelName(256)), Frame());
}

TEST_F(EditorTest, LoadOverUnsavedChangesAsksFirst) {
  MakeLevels(1);
  // Cell (6, 4) is painted with the default floor and block; the copy below keeps the field as it
  // stood before the load attempts.
  Click(MouseButton::mbLeft, 100, 100);
  std::vector<uint8_t> painted(g().BlockMap.bytes.begin(), g().BlockMap.bytes.end());
  Key(VK_F4);
  // Enter on Level1 while the level has unsaved changes asks first instead of loading.
  Key(VK_RETURN);
  ASSERT_EQ(g().EditorDialog, dlgConfirmLoad);
  Key(VK_ESCAPE);
  EXPECT_EQ(g().EditorDialog, dlgNone);
  EXPECT_TRUE(g().LevelDirty);
  EXPECT_EQ(GridDiff(g().BlockMap, painted), "");

  Key(VK_F4);
  Key(VK_RETURN);
  // The first Enter picks the level and the second confirms dropping the changes.
  Key(VK_RETURN);
  EXPECT_EQ(g().EditorDialog, dlgNone);
  EXPECT_FALSE(g().LevelDirty);
  EXPECT_EQ(GridDiff(g().BlockMap, FilledLevel(LevelFill(1))), "");
}

TEST_F(EditorTest, SaveWithoutLevelsFolderLosesNothing) {
  // Without the Levels folder the write fails; the editor must neither create the folder nor
  // discard the painting.
  fs::remove_all(dir / "Levels");
  Click(MouseButton::mbLeft, 100, 100);
  std::vector<uint8_t> painted(g().BlockMap.bytes.begin(), g().BlockMap.bytes.end());
  Key(VK_F2);
  Key(VK_RETURN);
  EXPECT_EQ(g().EditorDialog, dlgSaveError);
  EXPECT_TRUE(g().LevelDirty);
  EXPECT_EQ(GridDiff(g().BlockMap, painted), "");
  EXPECT_FALSE(fs::exists(dir / "Levels"));
  Key(VK_ESCAPE);
  EXPECT_EQ(g().EditorDialog, dlgNone);
  Key(VK_ESCAPE);
  // The level stays marked changed, so leaving still asks.
  EXPECT_EQ(g().EditorDialog, dlgConfirmExit) << "the failed save must not count as saved";
}

TEST_F(EditorTest, LevelRemovedWhileThePromptIsOpen) {
  MakeLevels(2);
  Key(VK_F4);
  Key(VK_UP);
  ASSERT_EQ(g().EditorDialog, dlgLoadNumber);
  // The file is deleted after the prompt counted it, so Enter reaches a missing file.
  fs::remove(dir / LevelName(2));
  Key(VK_RETURN);
  EXPECT_EQ(g().EditorDialog, dlgLoadError);
  // The failed load leaves the field as it was: the unchanged frame from entry.
  EXPECT_EQ(GridDiff(g().BlockMap, Frame()), "");
}

TEST(UnreachableStart, NamesTheStartCutOffFromTheOthers) {
  struct Case {
    const char* name;
    // Code 2 blocks the way between cells, while code 129 (floor flag 128 plus 1) must not.
    std::vector<std::pair<int, int>> stones;  // cells given block code 2
    std::vector<std::pair<int, int>> crates;  // cells given block code 1
    bool split;                               // a wall down column 20
    // 0 when no start is cut off, otherwise the number the function returns for the isolated
    // start.
    int want;
  } cases[] = {
      {"an empty frame", {}, {}, false, 0},
      {"start 4 walled in", {{37, 26}, {38, 25}}, {}, false, 4},
      {"start 4 behind crates", {}, {{37, 26}, {38, 25}}, false, 0},
      {"start 1 walled in", {{1, 2}, {2, 1}}, {}, false, 1},
      {"the field cut in two halves", {}, {}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameState s;
    NewLevel(s);
    // The c.split test sits in the loop condition, so the loop runs only for the split case; it
    // fills the whole of column 20, frame rows included.
    for (int r = 0; c.split && r < kRows; ++r) s.BlockMap(20, r) = 2;
    for (auto [col, row] : c.stones) s.BlockMap(col, row) = 2;
    // Crates around cell (38, 26) leave it reachable, so 0 is expected, while stones in the same
    // two cells give 4.
    for (auto [col, row] : c.crates) s.BlockMap(col, row) = 129;
    EXPECT_EQ(UnreachableStart(s.BlockMap), c.want);
  }
}

TEST_F(EditorTest, WithAidsAnUnfairLevelIsSavedOnlyAfterAQuestion) {
  MakeLevels(0);
  // EditorFloor keeps its default, so each click paints plain code 2, the same code the stones use
  // in UnreachableStart.
  g().EditorBlock = 2;
  // The click point is the centre of each cell; these two cells wall in cell (38, 26), the start
  // the previous test reports as 4.
  for (auto [col, row] : {std::pair{37, 26}, std::pair{38, 25}})
    Click(MouseButton::mbLeft, 16 * col + 8, 32 + 16 * row + 8);
  for (bool aids : {false, true}) {
    SCOPED_TRACE(aids ? "aids on" : "aids off");
    // Level1 is deleted before each pass, so a file found afterwards can only come from that
    // pass's save.
    fs::remove(dir / LevelName(1));
    g().Options.EditorAids = aids;
    Key(VK_F2);
    Key(VK_RETURN);
    if (aids) {
      // With aids on, the check runs before anything is written; Escape drops the save and leaves
      // no file.
      ASSERT_EQ(g().EditorDialog, dlgConfirmUnfair);
      EXPECT_FALSE(fs::exists(dir / LevelName(1)));
      Key(VK_ESCAPE);
      EXPECT_EQ(g().EditorDialog, dlgNone);
      EXPECT_FALSE(fs::exists(dir / LevelName(1)));
      Key(VK_F2);
      Key(VK_RETURN);
      // The first Enter picks the number and the second confirms the unfair level, so it is saved.
      Key(VK_RETURN);  // save anyway
    }
    EXPECT_EQ(g().EditorDialog, dlgNone);
    EXPECT_TRUE(fs::exists(dir / LevelName(1)));
  }
}

}  // namespace
}  // namespace tillo::test
