// What DrawField and DrawFireMap put on the screen for each block and fire code.
#include "draw/playfield.h"

#include "test_support.h"

namespace tillo::test {
namespace {

struct Playfield : GameFixture {
  Playfield() {
    Start();
    headless.draws.clear();
  }
  // The pattern draws of one cell, floor first.
  std::vector<DrawCall> CellDraws(int c, int r) {
    std::vector<DrawCall> out;
    for (const DrawCall& d : headless.Drawn("pattern")) {
      if (d.x == 16 * c && d.y == 32 + 16 * r) out.push_back(d);
    }
    return out;
  }
};

TEST_F(Playfield, EveryBlockCodeDrawsItsPictureAndRotationOverItsFloor) {
  struct Case {
    uint8_t cell;
    int floor, pattern, angle;  // pattern -1: floor only
  } cases[] = {
      {0, 57, -1, 0},   {128, 58, -1, 0},  {129, 58, 59, 0},  {1, 57, 59, 0},    {2, 57, 60, 0},
      {3, 57, 60, 90},  {4, 57, 60, 180},  {5, 57, 60, 270},  {6, 57, 61, 0},    {7, 57, 61, 90},
      {8, 57, 62, 0},   {9, 57, 62, 90},   {10, 57, 62, 180}, {11, 57, 62, 270}, {12, 57, 63, 0},
      {13, 57, 63, 90}, {14, 57, 63, 180}, {15, 57, 63, 270}, {16, 57, 64, 0},   {21, 57, 69, 0},
      {149, 58, 69, 0}, {22, 57, -1, 0},   {127, 57, -1, 0},  {255, 58, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.cell});
    g().BlockMap(5, 7) = c.cell;
    headless.draws.clear();
    DrawField(g(), g().screen);
    std::vector<DrawCall> cell = CellDraws(5, 7);
    ASSERT_EQ(cell.size(), c.pattern < 0 ? 1u : 2u);
    EXPECT_EQ(cell[0].pattern, c.floor);
    EXPECT_EQ(cell[0].angle, 0);
    if (c.pattern >= 0) {
      EXPECT_EQ(cell[1].pattern, c.pattern);
      EXPECT_EQ(cell[1].angle, c.angle);
    }
  }
}

TEST_F(Playfield, CellsArePlacedColumnMajorBelowTheHeading) {
  g().BlockMap.bytes[1119] = 1;  // cell (39, 27)
  g().BlockMap.bytes[28] = 1;    // cell (1, 0)
  DrawField(g(), g().screen);
  EXPECT_EQ(headless.Drawn("pattern").size(), 1120u + 2u);
  EXPECT_EQ(CellDraws(39, 27).size(), 2u) << "cell (39, 27) at (624, 464)";
  EXPECT_EQ(CellDraws(1, 0).size(), 2u) << "cell (1, 0) at (16, 32)";
}

// With a display that keeps the field, a frame after broken blocks redraws those cells only,
// each with its floor and what is left on it; moving the field redraws it whole.
TEST_F(Playfield, AKeptFieldRedrawsOnlyTheCellsThatChanged) {
  headless.cacheLayer = true;
  g().BlockMap(3, 4) = 1;
  g().BlockMap(30, 20) = 129;
  DrawField(g(), g().screen);
  headless.draws.clear();
  DrawField(g(), g().screen);
  EXPECT_EQ(headless.Drawn("pattern").size(), 0u) << "nothing changed";

  g().BlockMap(3, 4) = 0;      // broken
  g().BlockMap(30, 20) = 128;  // broken, floor variant kept
  g().BlockMap(39, 27) = 21;   // painted
  DrawField(g(), g().screen);
  EXPECT_EQ(headless.Drawn("pattern").size(), 4u);
  ASSERT_EQ(CellDraws(3, 4).size(), 1u);
  EXPECT_EQ(CellDraws(3, 4)[0].pattern, 57);
  ASSERT_EQ(CellDraws(30, 20).size(), 1u);
  EXPECT_EQ(CellDraws(30, 20)[0].pattern, 58);
  ASSERT_EQ(CellDraws(39, 27).size(), 2u);
  EXPECT_EQ(CellDraws(39, 27)[1].pattern, 69);

  headless.draws.clear();
  g().FieldTop = 48;
  DrawField(g(), g().screen);
  EXPECT_EQ(headless.Drawn("pattern").size(), 1120u + 1u);
}

TEST_F(Playfield, ABombBurnsThroughSixFuseStagesOnItsWayToIgnition) {
  // The fuse picture of every value a dropped bomb passes, 252 down to 56.
  std::vector<int> shown;
  for (int v = 252; v >= 56; v -= 7) {
    g().FireMap(3, 3) = static_cast<uint8_t>(v);
    headless.draws.clear();
    DrawFireMap(g(), g().screen, {});
    ASSERT_EQ(headless.draws.size(), 1u) << "value " << v;
    shown.push_back(headless.draws[0].pattern);
  }
  std::vector<int> expected(9, 48);
  expected.insert(expected.end(), 9, 49);
  expected.insert(expected.end(), 8, 50);
  expected.insert(expected.end(), {51, 52, 53});
  EXPECT_EQ(shown, expected);
}

TEST_F(Playfield, FlamesDrawByShapeAndEmptyOrStrayFusesDrawNothing) {
  struct Case {
    uint8_t value;
    int pattern, angle;  // pattern -1: nothing drawn
  } cases[] = {{42, 54, 0},  {43, 54, 90}, {44, 54, 180}, {45, 54, 270}, {46, 55, 0},
               {47, 55, 90}, {48, 56, 0},  {7, 54, 0},    {1, 54, 90},   {49, 54, 0},
               {0, -1, 0},   {50, -1, 0},  {55, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.value});
    g().FireMap(0, 0) = c.value;
    headless.draws.clear();
    DrawFireMap(g(), g().screen, {});
    ASSERT_EQ(headless.draws.size(), c.pattern < 0 ? 0u : 1u);
    if (c.pattern >= 0) {
      EXPECT_EQ(headless.draws[0].pattern, c.pattern);
      EXPECT_EQ(headless.draws[0].angle, c.angle);
    }
  }
}

}  // namespace
}  // namespace tillo::test
