// Sampling keys and joysticks into wishes, menu navigation and the confirm latch.
#include "play/input.h"

#include "core/frame.h"
#include "play/rounds.h"
#include "test_support.h"

namespace tillo::test {
namespace {

// Every test starts at the main menu with five level files written, so the round set-up finds a
// LevelCount of 5.
struct Input : GameFixture {
  Input() {
    for (int n = 1; n <= 5; ++n)
      dir.Write("Levels/Level" + std::to_string(n) + ".ptl", FilledLevel(0));
    StartToMenu();
  }
  // Holds keys for one sample, then releases them for the next.
  void Press(std::set<int> keys) {
    // A press is two samples: the keys count in the first, and the second sees them released. The
    // confirm latch needs that release before a bomb key confirms again.
    headless.keysDown = std::move(keys);
    SchrittTimerTimer(g());
    headless.keysDown.clear();
    SchrittTimerTimer(g());
  }
};

// Player 1's keys. The arrow keys also move the menu, as the case from 2 with VK_UP shows.
constexpr int kP1Up = 'I', kP1Down = 'K', kP1Left = 'J', kP1Right = 'L', kP1Bomb = 163;

TEST_F(Input, MainMenuMovesWithinItsFourEntries) {
  struct Case {
    uint8_t from;
    std::set<int> keys;
    uint8_t to;
  } cases[] = {{0, {kP1Up}, 0},         {0, {kP1Down}, 1},        {3, {kP1Down}, 3},
               {2, {VK_UP}, 1},         {0, {kP1Up, kP1Down}, 1}, {1, {kP1Up, kP1Down}, 1},
               {3, {kP1Up, kP1Down}, 3}};
  // With up and down held together, every case ends where up and then down would: from 0, up stops
  // at 0 and down gives 1; from 1 and 3 they cancel.
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.from});
    g().MenuItem = c.from;
    Press(c.keys);
    EXPECT_EQ(g().MenuItem, c.to);
  }
}

TEST_F(Input, AHeldDirectionRepeatsEverySample) {
  headless.keysDown = {kP1Down};
  // Down moves one entry per sample while held. The samples in 360 ms of virtual clock carry the
  // menu from 0 to the last entry, 3, and it stays there.
  Advance(360);
  EXPECT_EQ(g().MenuItem, 3);
}

TEST_F(Input, AHeldConfirmFiresOnceUntilEveryBombInputIsReleased) {
  g().MenuItem = 2;
  headless.keysDown = {VK_RETURN};
  // Entry 2 confirmed leads to the credits. Later samples with Enter, or another bomb key, still
  // held change nothing.
  SchrittTimerTimer(g());
  EXPECT_EQ(g().GameScreen, scrCredits);
  SchrittTimerTimer(g());
  EXPECT_EQ(g().GameScreen, scrCredits);
  headless.keysDown = {kP1Bomb};  // another bomb input keeps the latch
  SchrittTimerTimer(g());
  EXPECT_EQ(g().GameScreen, scrCredits);
  Press({kP1Bomb});
  EXPECT_EQ(g().GameScreen, scrCredits) << "the release came in the second sample";
  Press({kP1Bomb});
  // The first Press's release is the release the latch waits for, so only the next bomb press
  // leaves the credits.
  EXPECT_EQ(g().GameScreen, scrMainMenu);
}

TEST_F(Input, RoundSetUpChoosesLevelAndPlayerCountWithinBounds) {
  g().MenuItem = 0;
  Press({kP1Bomb});
  ASSERT_EQ(g().GameScreen, scrRoundSetup);
  EXPECT_EQ(g().LevelCount, 5);
  // Six steps overshoot both ends. The level stops at LevelCount (5) and LastPlayer stops at 3;
  // going down, they stop at 1 and 1.
  for (int i = 0; i < 6; ++i) Press({kP1Up, kP1Right});
  EXPECT_EQ(g().LevelNumber, 5);
  EXPECT_EQ(g().LastPlayer, 3);
  for (int i = 0; i < 6; ++i) Press({kP1Down, kP1Left});
  EXPECT_EQ(g().LevelNumber, 1);
  EXPECT_EQ(g().LastPlayer, 1);
}

// An inactive player's wish used to outlive its sample: one press of player 4's left key,
// which takes player 4 out of the round, then pinned the count at 2 for the session.
TEST_F(Input, AWishLivesOneSampleAlsoForPlayersBeyondTheCount) {
  constexpr int kP4Left = 'Z';
  Press({kP1Bomb});
  ASSERT_EQ(g().GameScreen, scrRoundSetup);
  ASSERT_EQ(g().LastPlayer, 3);
  // Holding player 4's left key once lowers LastPlayer from 3 to 2, even though player 4's own
  // wish is read here.
  Press({kP4Left});
  EXPECT_EQ(g().LastPlayer, 2);
  Press({});
  EXPECT_EQ(g().LastPlayer, 2) << "the released key goes on counting";
  Press({kP1Right});
  // Had the left wish outlived its sample, left and right would cancel and the count would stay at
  // 2.
  EXPECT_EQ(g().LastPlayer, 3) << "right is not outweighed by a stale left";
}

TEST_F(Input, WithNoLevelFilesTheLevelNumberCannotRise) {
  for (int n = 1; n <= 5; ++n)
    std::filesystem::remove(dir / ("Levels/Level" + std::to_string(n) + ".ptl"));
  Press({kP1Bomb});
  ASSERT_EQ(g().GameScreen, scrRoundSetup);
  Press({kP1Up});
  // With no level files, LevelCount is 0 and up leaves the level at 1.
  EXPECT_EQ(g().LevelNumber, 1);
  EXPECT_EQ(g().LevelCount, 0);
}

TEST_F(Input, DuringPlayKeysBecomeWishesAndEnterIsNotAConfirm) {
  g().LastPlayer = 1;
  Press({kP1Bomb});
  // The first press opens the round set-up and the second starts play.
  Press({kP1Bomb});
  ASSERT_EQ(g().GameScreen, scrPlay);
  headless.keysDown = {kP1Left, 'D', VK_RETURN};
  SchrittTimerTimer(g());
  EXPECT_TRUE(g().Players[0].WantLeft);
  EXPECT_FALSE(g().Players[1].WantBomb);
  EXPECT_FALSE(g().Players[2].WantLeft) << "player 3 is not in this round";
  g().LastPlayer = 2;
  SchrittTimerTimer(g());
  // 'D' sets player 3's left wish only once LastPlayer takes player 3 in. Enter, held in play,
  // leaves player 2's bomb wish unset.
  EXPECT_TRUE(g().Players[2].WantLeft);
}

TEST_F(Input, TheLatchFromTheRoundsConfirmHoldsOnTheWinnerScreen) {
  Press({kP1Bomb});
  headless.keysDown = {kP1Bomb};
  SchrittTimerTimer(g());
  ASSERT_EQ(g().GameScreen, scrPlay);
  g().GameScreen = scrWinner;
  SchrittTimerTimer(g());
  // The bomb key still held from starting the round does not leave the winner screen. The next
  // Press supplies the release, and only the one after it returns to the menu.
  EXPECT_EQ(g().GameScreen, scrWinner);
  Press({kP1Bomb});
  EXPECT_EQ(g().GameScreen, scrWinner);
  Press({kP1Bomb});
  EXPECT_EQ(g().GameScreen, scrMainMenu);
}

TEST_F(Input, JoysticksGiveDirectionsInTheirOuterQuartersAndBombsFromButtons) {
  headless.joystickCaps[0] = JOYCAPSA{0, 65535, 0, 65535};
  g().LastPlayer = 1;
  // StartRound is where the caps are read. For a 0..65535 range, the boundaries lie at 16383 and
  // 49152: a reading on a boundary is neutral, and one beyond it gives a direction. Buttons 8 lay
  // a bomb; buttons 16 do not.
  StartRound(g());
  struct Case {
    uint32_t x, y, buttons;
    bool left, right, up, down, bomb;
  } cases[] = {
      {32767, 32767, 0, false, false, false, false, false},
      {16383, 32767, 0, false, false, false, false, false},  // on the boundary: neutral
      {16382, 32767, 0, true, false, false, false, false},
      {49153, 49152, 0, false, true, false, false, false},
      {32767, 0, 8, false, false, true, false, true},
      {32767, 65535, 16, false, false, false, true, false},  // button 5 is not a bomb button
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    headless.joystickPos[0] = JOYINFO{c.x, c.y, 0, c.buttons};
    SchrittTimerTimer(g());
    const TPlayer& p = g().Players[0];
    EXPECT_EQ(p.WantLeft, c.left);
    EXPECT_EQ(p.WantRight, c.right);
    EXPECT_EQ(p.WantUp, c.up);
    EXPECT_EQ(p.WantDown, c.down);
    EXPECT_EQ(p.WantBomb, c.bomb);
  }
}

TEST_F(Input, AJoystickLostOrPluggedInLaterIsHandledAtTheNextRound) {
  g().LastPlayer = 1;
  StartRound(g());
  headless.joystickCaps[1] = JOYCAPSA{0, 65535, 0, 65535};
  headless.joystickPos[1] = JOYINFO{0, 32767, 0, 0};
  SchrittTimerTimer(g());
  // Caps set after StartRound are found only by the next StartRound.
  EXPECT_FALSE(g().Players[1].WantLeft) << "found only at the next round start";
  StartRound(g());
  SchrittTimerTimer(g());
  EXPECT_TRUE(g().Players[1].WantLeft);
  headless.joystickPos.erase(1);  // unplugged
  // Without a position, the joystick is marked not Valid at the next sample, and its left wish is
  // cleared.
  SchrittTimerTimer(g());
  EXPECT_FALSE(g().Players[1].Joystick.Valid);
  EXPECT_FALSE(g().Players[1].WantLeft);
}

// A bomb key held a little long to start a round (160 ms or more) laid its owner's first bomb
// on the start cell.
TEST_F(Input, TheBombKeyThatStartsARoundLaysNoBombUntilLetGo) {
  constexpr int kP2Bomb = 162;
  struct Case {
    const char* name;
    std::set<int> confirm;
  } cases[] = {{"player 1's bomb key", {kP1Bomb}}, {"Enter and player 1's", {VK_RETURN, kP1Bomb}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g().GameScreen = scrRoundSetup;
    g().LastPlayer = 1;
    headless.keysDown.clear();
    // An empty sample first clears any latch left by the previous case, so the confirm in the next
    // sample starts play.
    SchrittTimerTimer(g());
    headless.keysDown = c.confirm;
    SchrittTimerTimer(g());
    ASSERT_EQ(g().GameScreen, scrPlay);
    headless.keysDown.insert(kP2Bomb);  // player 2 presses theirs only now
    for (int sample = 0; sample < 3; ++sample) {
      SchrittTimerTimer(g());
      FrameTimerTimer(g());
    }
    // Player 1 confirmed with its own bomb key and keeps it held, so no bomb at its start cell
    // (1,1) through three samples and frames. Player 2's key, pressed only after the confirm, lays
    // at (38,1) at once.
    EXPECT_EQ(g().FireMap(1, 1), 0) << "still held from the confirm";
    EXPECT_NE(g().FireMap(38, 1), 0) << "a key that did not confirm lays at once";
    headless.keysDown = {};
    SchrittTimerTimer(g());
    headless.keysDown = {kP1Bomb};
    SchrittTimerTimer(g());
    FrameTimerTimer(g());
    EXPECT_NE(g().FireMap(1, 1), 0) << "pressed anew";
    // The next case starts again from the menu.
    BackToMenu(g());
  }
}

}  // namespace
}  // namespace tillo::test
