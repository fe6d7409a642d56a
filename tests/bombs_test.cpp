// Fuses, flame arms, breaking blocks and chain reactions.
#include "play/bombs.h"

#include "core/frame.h"
#include "play/movement.h"
#include "play/rounds.h"
#include "test_support.h"

namespace tillo::test {
namespace {

struct Bombs : GameFixture {
  Bombs() {
    dir.Write("Levels/Level1.ptl", FilledLevel(0));
    StartToMenu();
    StartRound(g());
    headless.sounds.clear();
  }
  uint8_t& Fire(int c, int r) { return g().FireMap(c, r); }
  Cues cues;
  int Explosions() const {
    int n = 0;
    for (const std::string& s : headless.sounds) n += s == "Play Explosion from 0";
    return n;
  }
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) BombenTimerTimer(g());
  }
};

TEST_F(Bombs, AFuseIgnitesInItsTwentyNinthTick) {
  Fire(20, 14) = 252;
  Tick(28);
  EXPECT_EQ(Fire(20, 14), 56);
  EXPECT_EQ(Explosions(), 0);
  Tick();
  EXPECT_EQ(Fire(20, 14), 48);
  EXPECT_EQ(Explosions(), 1);
}

TEST_F(Bombs, ArmsRunToTheBorderWithMiddleAndEndPieces) {
  Fire(20, 14) = 49;
  Explode(g(), cues, 20, 14);
  EXPECT_EQ(Fire(0, 14), 42);
  EXPECT_EQ(Fire(39, 14), 44);
  EXPECT_EQ(Fire(20, 0), 43);
  EXPECT_EQ(Fire(20, 27), 45);
  for (int c : {1, 19, 21, 38}) EXPECT_EQ(Fire(c, 14), 46) << "column " << c;
  for (int r : {1, 13, 15, 26}) EXPECT_EQ(Fire(20, r), 47) << "row " << r;
  EXPECT_EQ(Fire(20, 14), 48);
  EXPECT_EQ(Fire(19, 13), 0);
}

TEST_F(Bombs, FlameTimelineInTheTickOfTheExplosionAndAfter) {
  // Right of and below the centre the in-place scan lowers the new flames at once, so they
  // clear a tick before the centre; the left end piece clears a tick early as well.
  Fire(20, 14) = 56;
  Tick();
  EXPECT_EQ(Fire(20, 14), 48);
  EXPECT_EQ(Fire(19, 14), 46);
  EXPECT_EQ(Fire(0, 14), 42);
  EXPECT_EQ(Fire(20, 13), 47);
  EXPECT_EQ(Fire(21, 14), 39);
  EXPECT_EQ(Fire(20, 15), 40);
  EXPECT_EQ(Fire(39, 14), 37);
  struct Case {
    int c, r, ticksLeft;
  } cases[] = {{20, 14, 7}, {19, 14, 7}, {0, 14, 6}, {20, 13, 7}, {21, 14, 6}, {20, 15, 6}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "cell (" << k.c << ", " << k.r << ")");
    Grid saved = g().FireMap;
    Tick(k.ticksLeft - 1);
    EXPECT_NE(Fire(k.c, k.r), 0);
    Tick();
    EXPECT_EQ(Fire(k.c, k.r), 0);
    g().FireMap = saved;
  }
}

TEST_F(Bombs, OnlyCodeOneBreaksKeepingItsFloorAndNoBlockCellBurns) {
  g().BlockMap(19, 14) = 128 + 1;  // next cell to the left, floor 1
  g().BlockMap(22, 14) = 1;        // two cells to the right
  g().BlockMap(20, 12) = 6;        // frame edge two cells up
  g().BlockMap(20, 15) = 30;       // an invisible block stops fire too
  Fire(20, 14) = 49;
  Explode(g(), cues, 20, 14);
  EXPECT_EQ(g().BlockMap(19, 14), 128);
  EXPECT_EQ(Fire(19, 14), 0);
  EXPECT_EQ(Fire(18, 14), 0);
  EXPECT_EQ(g().BlockMap(22, 14), 0);
  EXPECT_EQ(Fire(21, 14), 44);
  EXPECT_EQ(Fire(22, 14), 0);
  EXPECT_EQ(g().BlockMap(20, 12), 6);
  EXPECT_EQ(Fire(20, 13), 43);
  EXPECT_EQ(g().BlockMap(20, 15), 30);
  EXPECT_EQ(Fire(20, 15), 0);
}

TEST_F(Bombs, AnArmStopsAtABurningFlameAndKeepsItsMiddlePiece) {
  Fire(25, 14) = 20;
  Fire(20, 14) = 49;
  Explode(g(), cues, 20, 14);
  EXPECT_EQ(Fire(24, 14), 46);
  EXPECT_EQ(Fire(25, 14), 20);
  EXPECT_EQ(Fire(26, 14), 0);
}

TEST_F(Bombs, BombsOnTheBorderHaveNoArmOnThatSide) {
  Fire(0, 0) = 49;
  Explode(g(), cues, 0, 0);
  EXPECT_EQ(Fire(0, 0), 48);
  EXPECT_EQ(Fire(39, 0), 44);
  EXPECT_EQ(Fire(0, 27), 45);
}

TEST_F(Bombs, AChainFinishesBeforeTheFirstArmGoesOnAndSoundsPerBomb) {
  Fire(10, 5) = 200;   // in the first bomb's right arm
  Fire(10, 20) = 100;  // in the second bomb's down arm
  Fire(5, 5) = 56;
  Tick();
  EXPECT_EQ(Explosions(), 3);
  EXPECT_EQ(Fire(10, 5) % 7, 6) << "the second bomb became a centre";
  EXPECT_EQ(Fire(10, 20) % 7, 6);
  EXPECT_EQ(Fire(9, 5), 46 - 7) << "the first arm ended on the second bomb";
  // The third bomb went off inside the first bomb's right arm, before that bomb's down arm
  // ran, so its left arm crossed column 5 and the down arm then stopped on it.
  EXPECT_EQ(Fire(0, 20), 42);
  EXPECT_EQ(Fire(5, 20), 46 - 7);
  EXPECT_EQ(Fire(5, 19), 47 - 7);
  EXPECT_EQ(Fire(39, 20) % 7, 2);
}

// A fuse and its flames belong to the player who laid the bomb, a chained bomb's to its own
// player; a figure killed names the flame's player, and fire gone out belongs to nobody.
TEST_F(Bombs, FlamesBelongToTheirBombsAndNameWhomTheyKill) {
  g().LastPlayer = 3;
  const int cells[4][2] = {{5, 5}, {10, 5}, {10, 20}, {30, 20}};
  for (int i = 0; i < 4; ++i) {
    g().Players[i].X = static_cast<uint8_t>(cells[i][0]);
    g().Players[i].Y = static_cast<uint8_t>(cells[i][1]);
  }
  // The first two lay bombs and stay; the second bomb lies in the first one's right arm.
  g().Players[0].WantBomb = g().Players[1].WantBomb = true;
  MoveFigures(g(), cues);
  EXPECT_EQ(g().FireOwner(5, 5), 1);
  EXPECT_EQ(g().FireOwner(10, 5), 2);
  Fire(5, 5) = kIgnition;
  Explode(g(), cues, 5, 5);
  EXPECT_EQ(g().FireOwner(5, 20), 1) << "the first bomb's down arm";
  EXPECT_EQ(g().FireOwner(10, 20), 2) << "the chained bomb's down arm";
  MoveFigures(g(), cues);
  EXPECT_EQ(g().KilledBy, (std::array<uint8_t, kPlayers>{1, 2, 2, 0}));
  Tick(10);
  EXPECT_EQ(g().FireMap, Grid{});
  EXPECT_EQ(g().FireOwner, Grid{});
}

TEST_F(Bombs, TheCountdownDoesNotRunOutsideARound) {
  Fire(3, 3) = 100;
  BackToMenu(g());
  Advance(1000);
  EXPECT_EQ(Fire(3, 3), 100);
}

}  // namespace
}  // namespace tillo::test
