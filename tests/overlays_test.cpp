/*
 * Tests each overlay drawing function against a headless platform that records every draw call.
 * The fixture starts the game up to the main menu and clears the record. `Redraw` clears it again
 * before each call, so a check sees only one screen's calls. `Pictures` and `Texts` filter the
 * record by kind, and `TextAt` picks the single text at a point. `EditorOverlays` goes on from the
 * menu into the editor, where the play top shows either the palette or a prompt.
 */
#include "draw/overlays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "core/frame.h"
#include "frontend/text_table.h"
#include "play/rounds.h"
#include "test_support.h"

namespace tillo::test {
namespace {

// The heading text that the menu and the play frame draw at (0, 0) starts with this.
const std::string kNamePrefix = "PLUVEN Tillo 0.55 - ";

// The fields of a pattern draw that the tests compare; the defaulted `<=>` gives both `==` and
// `<`, so vectors of these can be compared and sorted.
struct Pic {
  std::string image;
  int pattern, x, y, angle;
  auto operator<=>(const Pic&) const = default;
};

// Turns a `TextTable` entry into a `std::string`, so it compares with a drawn text and can be
// joined with " Credits.txt".
std::string Str(std::string_view s) {
  return std::string(s);
}

struct Overlays : GameFixture {
  void SetUp() override {
    StartToMenu();
    ASSERT_EQ(g().GameScreen, scrMainMenu);
    // Without this, the draws made while reaching the menu would count in the first check.
    headless.draws.clear();
  }
  std::vector<Pic> Pictures() const {
    std::vector<Pic> out;
    for (const DrawCall& d : headless.Drawn("pattern"))
      out.push_back({d.image, d.pattern, d.x, d.y, d.angle});
    return out;
  }
  std::vector<DrawCall> Texts() const { return headless.Drawn("text"); }
  // Every text is white in `size` points; returns them for further checks.
  std::vector<DrawCall> WhiteTexts(int size) const {
    std::vector<DrawCall> texts = Texts();
    for (const DrawCall& t : texts) {
      EXPECT_EQ(t.color, kWhite) << t.text;
      EXPECT_EQ(t.fontSize, size) << t.text;
    }
    return texts;
  }
  // Gives an empty string when no text stands at the point. If several do, it gives the last one
  // and fails the test.
  std::string TextAt(int x, int y) const {
    std::string found;
    int hits = 0;
    for (const DrawCall& t : Texts()) {
      if (t.x == x && t.y == y) {
        found = t.text;
        ++hits;
      }
    }
    EXPECT_LE(hits, 1) << "several texts at (" << x << "," << y << ")";
    return found;
  }
  // Writes Levels/Level1.ptl up to LevelN.ptl, each one `FilledLevel(0)`.
  void CreateLevels(int count) {
    for (int n = 1; n <= count; ++n)
      dir.Write("Levels/Level" + std::to_string(n) + ".ptl", FilledLevel(0));
  }
  // Takes a plain function pointer, so every `Draw*` with this signature can be redrawn.
  void Redraw(void (*draw)(const GameState&, Screen&)) {
    headless.draws.clear();
    draw(g(), g().screen);
  }
};

TEST_F(Overlays, LogoAndTitleArePicturesOnly) {
  DrawLogo(g(), g().screen);
  EXPECT_EQ(Pictures(), (std::vector<Pic>{{"Logo", 0, 108, 0, 0}}));
  EXPECT_TRUE(Texts().empty());

  Redraw(DrawTitle);
  EXPECT_EQ(Pictures(), (std::vector<Pic>{{"Titel", 0, 0, 0, 0}}));
  EXPECT_TRUE(Texts().empty());
}

TEST_F(Overlays, MainMenuShowsOnlyTheSelectedEntry) {
  const struct {
    int item, x, y;
  } cases[] = {{0, 300, 190}, {1, 220, 257}, {2, 300, 324}, {3, 220, 391}};
  // Both languages use the same positions for each item.
  for (int language : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE("language " + std::to_string(language) + ", item " + std::to_string(c.item));
      g().Language = static_cast<uint8_t>(language);
      g().MenuItem = static_cast<uint8_t>(c.item);
      Redraw(DrawMainMenu);
      EXPECT_EQ(Pictures(), (std::vector<Pic>{{"Buttons", 0, 210, 170, 0}}));
      std::vector<DrawCall> texts = WhiteTexts(20);
      // Only two texts are drawn, the heading and the selected item; the other entries draw no
      // text.
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_TRUE(TextAt(0, 0).starts_with(kNamePrefix)) << TextAt(0, 0);
      EXPECT_EQ(TextAt(c.x, c.y), Str(TextTable[language][c.item]));
    }
  }
}

TEST_F(Overlays, RoundSetupShowsOneFigurePerPlayer) {
  for (int last = 0; last < kPlayers; ++last) {
    SCOPED_TRACE("LastPlayer " + std::to_string(last));
    g().LastPlayer = static_cast<uint8_t>(last);
    Redraw(DrawRoundSetup);
    std::vector<Pic> expected;
    // For LastPlayer 2 this expects "Blocks" patterns 0, 12 and 24 at x 256, 288 and 320, all at y
    // 226.
    for (int i = 0; i <= last; ++i) expected.push_back({"Blocks", 12 * i, 256 + 32 * i, 226, 0});
    EXPECT_EQ(Pictures(), expected);
  }
}

TEST_F(Overlays, RoundSetupTexts) {
  // The folder has no level files yet, so the count reads 0 while the level reads 1.
  MenuActivate(g());  // no level files yet
  ASSERT_EQ(g().GameScreen, scrRoundSetup);
  Redraw(DrawRoundSetup);
  WhiteTexts(20);
  EXPECT_EQ(TextAt(256, 250), "Level: 1 / 0");

  const struct {
    int language, lastPlayer;
    const char* players;
  } cases[] = {{1, 3, "Player: 4"}, {0, 1, "Spieler: 2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.players);
    g().Language = static_cast<uint8_t>(c.language);
    g().LastPlayer = static_cast<uint8_t>(c.lastPlayer);
    Redraw(DrawRoundSetup);
    WhiteTexts(20);
    EXPECT_EQ(TextAt(256, 180), c.players);
  }

  CreateLevels(5);
  BackToMenu(g());
  // Leaving and entering the set-up again makes it show the five new files. LevelNumber 2 shows as
  // 2, unlike LastPlayer, which is shown plus one.
  MenuActivate(g());
  g().LevelNumber = 2;
  Redraw(DrawRoundSetup);
  EXPECT_EQ(TextAt(256, 250), "Level: 2 / 5");
}

TEST_F(Overlays, WinnerNamesThePlayerOrNobody) {
  const struct {
    int language, winner;
    const char *name, *won;
  } cases[] = {
      {0, 0, "Niemand", "gewinnt!"},
      {1, 0, "Nobody", "has won!"},
      {0, 3, "Spieler 3", "gewinnt!"},
      {1, 2, "Player 2", "has won!"},
  };
  // Winner 0 names nobody; any other value is shown as it stands, so 3 gives "Spieler 3".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g().Language = static_cast<uint8_t>(c.language);
    g().Winner = static_cast<uint8_t>(c.winner);
    Redraw(DrawWinner);
    EXPECT_EQ(Pictures(), (std::vector<Pic>{{"Win", 0, 10, 0, 0}}));
    EXPECT_EQ(WhiteTexts(36).size(), 2u);
    EXPECT_EQ(TextAt(400, 150), c.name);
    EXPECT_EQ(TextAt(400, 250), c.won);
  }
}

// With the hints option the set-up names its keys, and the winner screen says who caught each
// fallen figure (by whose flame, their own, or the closing field; CPU players named so) and
// that F8 replays; without it both screens stay as they are (the tests above).
TEST_F(Overlays, HintsNameTheKeysAndWhoCaughtWhom) {
  g().Options.Hints = 1;
  g().Language = 1;
  Redraw(DrawRoundSetup);
  std::vector<DrawCall> texts = Texts();
  // With hints the set-up draws four texts, and the key line comes last.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts.back().text,
            "Up/Down: level  Left/Right: players  F1–F4: CPU players  Enter: start");

  g().LastPlayer = 3;
  g().Winner = 2;
  g().CpuPlaces = {false, true, true, false};
  // KilledBy holds player numbers from 1, with 0 for the closing field. Player 1 was caught by
  // player 2, who is a CPU player (CpuPlaces[1]). Player 3 was caught by their own bomb, and
  // player 4 by the field. Player 2, the winner, stays alive.
  g().KilledBy = {2, 0, 3, 0};
  for (int i : {0, 2, 3}) g().Players[i].Dead = true;
  const struct {
    int language;
    std::vector<std::string> caught;  // top to bottom
    std::string replay;
  } cases[] = {
      {1,
       {"Player 1 was caught by CPU player 2's bomb", "CPU player 3 was caught by their own bomb",
        "Player 4 was caught by the closing field"},
       "F8: replay"},
      {0,
       {"Spieler 1 wurde von der Bombe von CPU-Spieler 2 erwischt",
        "CPU-Spieler 3 wurde von der eigenen Bombe erwischt",
        "Spieler 4 wurde vom schrumpfenden Feld erwischt"},
       "F8: Wiederholung"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replay);
    g().Language = static_cast<uint8_t>(c.language);
    // The hint lines are the same in a single round (0) and in a match (3).
    for (uint8_t match : {0, 3}) {
      SCOPED_TRACE("match " + std::to_string(match));
      g().Options.Match = match;
      Redraw(DrawWinner);
      std::vector<DrawCall> hints;
      for (const DrawCall& t : Texts()) {
        // Font size 11 picks the hint lines out from the 36-point winner texts.
        if (t.fontSize == 11) hints.push_back(t);
      }
      ASSERT_EQ(hints.size(), 4u);
      std::vector<std::string> caught;
      for (int i = 0; i < 3; ++i) {
        caught.push_back(hints[i].text);
        EXPECT_EQ(hints[i].x, 16);
        if (i > 0) {
          EXPECT_GT(hints[i].y, hints[i - 1].y);
        }
      }
      // This leaves 16 pixels below the top of the last caught line.
      EXPECT_LE(hints[2].y + 16, kDisplayHeight) << "the last line fits on the screen";
      EXPECT_EQ(caught, c.caught);
      EXPECT_EQ(hints[3].text, c.replay);
      EXPECT_EQ(hints[3].x, 400);
    }
  }
}

TEST_F(Overlays, CreditsLinesAreCentred) {
  const int kY[8] = {160, 190, 250, 280, 340, 370, 400, 430};
  for (int language : {0, 1}) {
    SCOPED_TRACE("language " + std::to_string(language));
    g().Language = static_cast<uint8_t>(language);
    Redraw(DrawCredits);
    std::vector<DrawCall> texts = WhiteTexts(20);
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(TextAt(0, 0), "PLUVEN Tillo 0.55 - Credits");
    // The first text is the heading. The rest are sorted by y, so the check does not depend on the
    // order in which they were drawn.
    std::vector<DrawCall> lines(texts.begin() + 1, texts.end());
    std::sort(lines.begin(), lines.end(),
              [](const DrawCall& a, const DrawCall& b) { return a.y < b.y; });
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(lines[i].text);
      EXPECT_EQ(lines[i].y, kY[i]);
      EXPECT_FALSE(lines[i].text.empty());
      // Centred on x 320 at 10 pixels per byte: a 20-byte line starts at 320 - 200 / 2 = 220.
      // `size()` counts bytes, not characters.
      EXPECT_EQ(lines[i].x, 320 - 10 * static_cast<int>(lines[i].text.size()) / 2);
    }
    // The four headings are entries 13 to 16 of the table, on the first, third, fifth and last
    // lines.
    EXPECT_EQ(lines[0].text, Str(TextTable[language][13]));
    EXPECT_EQ(lines[2].text, Str(TextTable[language][14]));
    EXPECT_EQ(lines[4].text, Str(TextTable[language][15]));
    EXPECT_EQ(lines[7].text, Str(TextTable[language][16]) + " Credits.txt");
  }
}

// A frame of a running round; the failed level load must not show as an editor prompt.
TEST_F(Overlays, RoundFrameShowsTheHeading) {
  MenuActivate(g());
  // No level files exist, so the round's level load fails, yet the round must still run outside
  // the editor.
  StartRound(g());
  ASSERT_EQ(g().GameScreen, scrPlay);
  ASSERT_FALSE(g().EditorMode);
  headless.draws.clear();
  FrameTimerTimer(g());
  std::vector<DrawCall> texts = WhiteTexts(18);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].x, 0);
  EXPECT_EQ(texts[0].y, 0);
  EXPECT_TRUE(texts[0].text.starts_with(kNamePrefix)) << texts[0].text;
  // The editor's palette draws a red rectangle; none here shows that the top is not the editor's.
  EXPECT_TRUE(headless.Drawn("rect").empty());
}

struct EditorOverlays : Overlays {
  void SetUp() override {
    Overlays::SetUp();
    // Activating menu item 1 opens the editor, as the assertions below confirm.
    g().MenuItem = 1;
    MenuActivate(g());
    ASSERT_TRUE(g().EditorMode);
    ASSERT_EQ(g().GameScreen, scrPlay);
    ASSERT_EQ(g().EditorDialog, dlgNone);
  }
};

TEST_F(EditorOverlays, PaletteShowsFloorsBlocksAndDisks) {
  const std::vector<std::tuple<int, int>> codes = {
      // pattern, angle for codes 1..21
      {59, 0},   {60, 0},  {60, 90},  {60, 180}, {60, 270}, {61, 0},  {61, 90},
      {62, 0},   {62, 90}, {62, 180}, {62, 270}, {63, 0},   {63, 90}, {63, 180},
      {63, 270}, {64, 0},  {65, 0},   {66, 0},   {67, 0},   {68, 0},  {69, 0}};
  // The red frame runs from one pixel before to one pixel after the selected floor tile. That tile
  // is 57 at x 64 or 58 at x 80, so floor 1 moves the frame 16 pixels right.
  const struct { int floor, left, right; } cases[] = {{0, 63, 81}, {1, 79, 97}};
  for (const auto& c : cases) {
    SCOPED_TRACE("EditorFloor " + std::to_string(c.floor));
    g().EditorFloor = static_cast<uint8_t>(c.floor);
    Redraw(DrawPlayTop);

    std::vector<DrawCall> rects = headless.Drawn("rect");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].color, kRed);
    EXPECT_EQ(std::tie(rects[0].x, rects[0].y, rects[0].right, rects[0].bottom),
              std::make_tuple(c.left, 7, c.right, 25));
    EXPECT_TRUE(Texts().empty());

    std::vector<Pic> expected = {
        {"Blocks", 57, 64, 8, 0}, {"Blocks", 58, 80, 8, 0}, {"Disks", 0, 544, 0, 0}};
    for (int i = 0; i < 21; ++i) {
      // Palette slot i stands at x 132 + 16 i, with the current floor tile (57 + floor) under the
      // block of code i + 1. The last slot is at x 452.
      expected.push_back({"Blocks", 57 + c.floor, 132 + 16 * i, 8, 0});
      expected.push_back({"Blocks", std::get<0>(codes[i]), 132 + 16 * i, 8, std::get<1>(codes[i])});
    }
    std::vector<Pic> drawn = Pictures();
    // Each block must lie on top of its floor tile.
    for (int i = 0; i < 21; ++i) {
      int x = 132 + 16 * i;
      // `find_if` finds the first draw at that x, so an earlier iterator means the floor was drawn
      // before the block.
      auto floor = std::find_if(drawn.begin(), drawn.end(), [&](const Pic& p) {
        return p.x == x && p.pattern == 57 + c.floor;
      });
      auto block = std::find_if(drawn.begin(), drawn.end(),
                                [&](const Pic& p) { return p.x == x && p.pattern >= 59; });
      EXPECT_LT(floor, block) << "at x " << x;
    }
    // Sorted because only the floor-before-block order is required; the order across slots is
    // free.
    std::sort(expected.begin(), expected.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, expected);
  }
}

TEST_F(EditorOverlays, PromptsReplaceThePalette) {
  const struct {
    uint8_t dialog;
    int language, levelCount, editorLevel;
    std::string text;  // empty: nothing at all
  } cases[] = {
      {dlgSaveNumber, 1, 0, 0, "Save current level to the number: 1"},
      {dlgSaveNumber, 0, 4, 3, "Speichere aktuelles Level unter der Nummer: 4"},
      {dlgLoadNumber, 1, 3, 1, "Load the level with the number: 2 / 3"},
      {dlgLoadNumber, 0, 12, 11, "Lade das Level mit der Nummer: 12 / 12"},
      {dlgConfirmOverwrite, 1, 1, 0, Str(TextTable[1][6])},
      {dlgConfirmLoad, 1, 1, 0, Str(TextTable[1][7])},
      {dlgConfirmNew, 0, 1, 0, Str(TextTable[0][7])},
      {dlgConfirmExit, 1, 1, 0, Str(TextTable[1][7])},
      {dlgSaveError, 0, 1, 0, Str(TextTable[0][8])},
      {dlgLoadError, 1, 1, 0, Str(TextTable[1][9])},
      {dlgNoLevels, 1, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("dialog " + std::to_string(c.dialog) + ", language " + std::to_string(c.language));
    g().EditorDialog = c.dialog;
    g().Language = static_cast<uint8_t>(c.language);
    g().LevelCount = static_cast<uint8_t>(c.levelCount);
    // The number shown is EditorLevel + 1. Level 3 of 4 saves as "4", and level 11 of 12 loads as
    // "12 / 12".
    g().EditorLevel = static_cast<uint8_t>(c.editorLevel);
    Redraw(DrawPlayTop);
    // Each prompt replaces the palette completely: no pictures and no red frame.
    EXPECT_TRUE(Pictures().empty());
    EXPECT_TRUE(headless.Drawn("rect").empty());
    std::vector<DrawCall> texts = WhiteTexts(18);
    // dlgNoLevels is the one dialog that draws nothing at all.
    if (c.text.empty()) {
      EXPECT_TRUE(texts.empty());
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(TextAt(0, 0), c.text);
    }
  }
}

}  // namespace
}  // namespace tillo::test
