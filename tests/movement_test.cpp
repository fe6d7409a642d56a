// Figures walking, blocking each other, dropping bombs and dying.
#include "play/movement.h"

#include "draw/playfield.h"
#include "frontend/sound_cues.h"
#include "play/rounds.h"
#include "test_support.h"

namespace tillo::test {
namespace {

// Each test starts from the same round. The level is written as Levels/Level1.ptl before the menu
// starts, and LastPlayer = 1 gives a round of two figures, indexes 0 and 1, which is why
// FiguresAreDrawnWithTheirPlayersPatternsOnTheirCell expects exactly two draws. The start's sounds
// are cleared so that Steps counts only the sounds of the test's own Update calls.
struct Movement : GameFixture {
  Movement() {
    dir.Write("Levels/Level1.ptl", FilledLevel(0));
    StartToMenu();
    g().LastPlayer = 1;
    StartRound(g());
    headless.sounds.clear();
  }
  TPlayer& P(int i) { return g().Players[i]; }
  // The figures' part of a play frame: their rules, their pictures, their sounds.
  void Update() {
    // The cues MoveFigures gathers are played only after the figures are drawn, so one Update is
    // one whole frame of rules, pictures and sounds.
    Cues cues;
    MoveFigures(g(), cues);
    DrawFigures(g(), g().screen);
    PlayCues(g(), cues);
  }
  // Writes the cell directly with no check of its own, so tests can put a figure on any cell, even
  // one another figure already holds.
  void Place(int i, int c, int r) {
    P(i).X = static_cast<uint8_t>(c);
    P(i).Y = static_cast<uint8_t>(r);
  }
  // rfind with a start position of 0 is a prefix test, so each sound whose text begins with "Play
  // Step" counts once.
  int Steps() const {
    int n = 0;
    for (const std::string& s : headless.sounds) n += s.rfind("Play Step", 0) == 0;
    return n;
  }
};

// Each row is one figure's frame and step phase before and after a single step. Walking right from
// frame 10 with phase 0 gives frame 9 with phase 1, so the next step goes to 11 and not back to
// 10.
TEST_F(Movement, WalkingFramesFollowTheTable) {
  struct Case {
    uint8_t frame, phase;
    bool right;  // else down
    uint8_t frameAfter, phaseAfter;
  } cases[] = {
      {0, 0, true, 9, 0},  {5, 1, true, 9, 0},  {9, 0, true, 10, 0},
      {9, 1, true, 11, 0}, {10, 0, true, 9, 1}, {10, 1, true, 9, 1},
      {11, 0, true, 9, 0}, {9, 0, false, 0, 0}, {0, 1, false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << int{c.frame} << " phase " << int{c.phase});
    Place(0, 10, 10);
    P(0).Frame = c.frame;
    P(0).StepPhase = c.phase;
    (c.right ? P(0).WantRight : P(0).WantDown) = true;
    Update();
    EXPECT_EQ(P(0).Frame, c.frameAfter);
    EXPECT_EQ(P(0).StepPhase, c.phaseAfter);
  }
}

TEST_F(Movement, WalkingOnShowsStandOneFootStandOtherFoot) {
  std::vector<int> frames;
  for (int i = 0; i < 5; ++i) {
    P(0).WantRight = true;
    Update();
    frames.push_back(P(0).Frame);
  }
  // Player 0 starts on column 1 (drawn at x 16 in the drawing test below). Five steps right end on
  // column 6, and each step makes one step sound.
  EXPECT_EQ(frames, (std::vector<int>{9, 10, 9, 11, 9}));
  EXPECT_EQ(P(0).X, 6);
  EXPECT_EQ(Steps(), 5);
}

TEST_F(Movement, BlockedMovesChangeNothingAndMakeNoSound) {
  // (2, 1) is the cell right of player 0's start at (1, 1). Then from column 0, row 27, both left
  // and down are refused. The frame stays 3 through both refused moves.
  g().BlockMap(2, 1) = 128 + 64;  // any block code blocks, the floor bit does not matter
  P(0).Frame = 3;
  P(0).WantRight = true;
  Update();
  Place(0, 0, 27);
  P(0).WantLeft = P(0).WantDown = true;
  Update();
  EXPECT_EQ(P(0).X, 0);
  EXPECT_EQ(P(0).Y, 27);
  EXPECT_EQ(P(0).Frame, 3);
  EXPECT_EQ(Steps(), 0);
}

// Both figures want column 11. Player 0 has the lower index, moves first and takes it, so player 1
// stays on 12. In the second case the two figures stand next to each other and each wants the
// other's cell, and neither moves.
TEST_F(Movement, TheLowerIndexGetsACellBothWantAndSwapsAreBlocked) {
  Place(0, 10, 10);
  Place(1, 12, 10);
  P(0).WantRight = P(1).WantLeft = true;
  Update();
  EXPECT_EQ(P(0).X, 11);
  EXPECT_EQ(P(1).X, 12);

  Place(0, 10, 10);
  Place(1, 11, 10);
  P(0).WantRight = P(1).WantLeft = true;
  Update();
  EXPECT_EQ(P(0).X, 10);
  EXPECT_EQ(P(1).X, 11);
}

// Left and right in one frame are both carried out, left first and then right. That gives two step
// sounds, ends back on column 10 and shows frame 9.
TEST_F(Movement, LeftAndRightTogetherStepAwayAndBack) {
  Place(0, 10, 10);
  P(0).WantLeft = P(0).WantRight = true;
  Update();
  EXPECT_EQ(P(0).X, 10);
  EXPECT_EQ(P(0).Frame, 9);
  EXPECT_EQ(Steps(), 2);
}

// Left with up goes left to (9, 10) and then up to (9, 9). With the next left cell (8, 9) blocked,
// the figure moves up alone, to (9, 8).
TEST_F(Movement, ADiagonalGoesThroughTheLeftCellOrMovesUpAlone) {
  Place(0, 10, 10);
  P(0).WantLeft = P(0).WantUp = true;
  Update();
  EXPECT_EQ(P(0).X, 9);
  EXPECT_EQ(P(0).Y, 9);

  g().BlockMap(8, 9) = 1;
  P(0).WantLeft = P(0).WantUp = true;
  Update();
  EXPECT_EQ(P(0).X, 9);
  EXPECT_EQ(P(0).Y, 8);
}

// A dead figure used to vanish while its cell still blocked: the living walked into an
// invisible wall. Its gravestone, in the player's colour, now marks the cell all round.
TEST_F(Movement, DeadFiguresKeepBlockingTheirCellUnderTheirGravestone) {
  // LastPlayer 3 puts four figures in the round, with players 1 and 3 dead. Draws come in index
  // order, so the living figures 0 and 2 alternate with the graves of 1 and 3. A grave sits at
  // column × 16 and kFieldTop + row × 16.
  g().LastPlayer = 3;
  Place(0, 10, 10);
  Place(1, 11, 10);
  Place(3, 20, 5);
  P(1).Dead = true;
  P(3).Dead = true;
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    P(0).WantRight = true;
    headless.draws.clear();
    Update();
    EXPECT_EQ(P(0).X, 10) << "the grave's cell still blocks";
    auto drawn = headless.Drawn("pattern");
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].pattern, P(0).Frame);
    EXPECT_EQ(drawn[1].pattern, kGravePattern + 1);
    EXPECT_EQ(drawn[1].x, 11 * 16);
    EXPECT_EQ(drawn[1].y, kFieldTop + 10 * 16);
    // Each player has a block of 12 patterns: index 2 starts at pattern 24. The same rule gives 12
    // + 4 = 16 for player 1 on frame 4 in the next test.
    EXPECT_EQ(drawn[2].pattern, 2 * 12 + P(2).Frame) << "player 3 lives";
    EXPECT_EQ(drawn[3].pattern, kGravePattern + 3);
    EXPECT_EQ(drawn[3].x, 20 * 16);
    EXPECT_EQ(drawn[3].y, kFieldTop + 5 * 16);
  }
  EXPECT_FALSE(P(0).Dead) << "standing beside a grave is harmless";
}

TEST_F(Movement, FiguresAreDrawnWithTheirPlayersPatternsOnTheirCell) {
  P(1).Frame = 4;
  headless.draws.clear();
  Update();
  auto drawn = headless.Drawn("pattern");
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].pattern, 0);
  EXPECT_EQ(drawn[0].x, 16);
  EXPECT_EQ(drawn[0].y, 48);
  EXPECT_EQ(drawn[1].pattern, 16);
  EXPECT_EQ(drawn[1].x, 38 * 16);
}

// The step is taken before the bomb is laid, so the bomb lands on (11, 10) and not on (10, 10). On
// a cell whose fire is not 0 the bomb is refused, yet WantBomb is cleared all the same.
TEST_F(Movement, ABombGoesOnTheCellReachedAndOnlyOnEmptyFire) {
  Place(0, 10, 10);
  P(0).WantRight = P(0).WantBomb = true;
  Update();
  EXPECT_EQ(g().FireMap(11, 10), kFreshFuse);
  EXPECT_EQ(g().FireMap(10, 10), 0);
  g().FireMap(11, 10) = 100;
  P(0).WantBomb = true;
  Update();
  EXPECT_EQ(g().FireMap(11, 10), 100);
  EXPECT_FALSE(P(0).WantBomb);
}

// Player 0 lays a bomb on its own cell (1, 1). Fuse values 252, 56 and 50 leave it alive, and 48
// kills it.
TEST_F(Movement, AFigureOnItsOwnFuseLivesUntilItIgnitesThenDies) {
  P(0).WantBomb = true;
  Update();
  for (int v : {252, 56, 50}) {
    g().FireMap(1, 1) = static_cast<uint8_t>(v);
    Update();
    EXPECT_FALSE(P(0).Dead) << "fuse " << v;
  }
  g().FireMap(1, 1) = 48;
  P(0).WantRight = true;
  Update();
  EXPECT_TRUE(P(0).Dead);
  EXPECT_EQ(P(0).X, 1) << "a dead figure does not move";
  EXPECT_TRUE(P(0).WantRight) << "its wishes wait for the next sample";
}

// The cases sit on both sides of each edge: 0 is harmless and 1 kills, 49 kills and 50 does not.
// Dead is reset in each case because the fixture's state carries over from one case to the next.
TEST_F(Movement, EveryFlameValueKillsAndNothingElseDoes) {
  struct Case {
    int fire;
    bool dies;
  } cases[] = {{0, false}, {1, true},  {7, true},   {43, true},
               {48, true}, {49, true}, {50, false}, {252, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("fire " + std::to_string(c.fire));
    P(0).Dead = false;
    g().FireMap(P(0).X, P(0).Y) = static_cast<uint8_t>(c.fire);
    Update();
    EXPECT_EQ(P(0).Dead, c.dies);
  }
}

// Records 2 and 3 lie on cells that player 0 wants, yet with LastPlayer 1 they do not block.
// Player 1 is placed on (11, 9) and wants down to (11, 10). Player 0 gets there first, so player 1
// stays on row 9.
TEST_F(Movement, RecordsBeyondThePlayerCountDoNotBlock) {
  Place(0, 10, 10);
  Place(2, 11, 10);  // player 3 is not in this round
  Place(3, 10, 11);
  P(0).WantRight = true;
  P(1).WantDown = true;
  Place(1, 11, 9);
  Update();
  EXPECT_EQ(P(0).X, 11);
  EXPECT_EQ(P(1).Y, 9) << "player 1, now on (11, 10), blocks player 2";
}

}  // namespace
}  // namespace tillo::test
