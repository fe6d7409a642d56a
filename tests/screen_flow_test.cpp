// Start-up, the frame cycle and the screens it steps through.
#include "core/frame.h"
#include "levels/level_files.h"
#include "play/input.h"
#include "play/rounds.h"
#include "test_support.h"

namespace tillo::test {
namespace {

using ScreenFlow = GameFixture;

// Start loads the menu level into BlockMap (cell (39, 27) holds its 129), sets four players, level
// 1 and a field top of 32, and shows the logo. The title follows after 3000 ms and the main menu
// after 3000 more. The intro timer stays on for another 3 s in the menu before it stops, leaving
// the frame timer running.
TEST_F(ScreenFlow, StartShowsLogoThenTitleThenMainMenuThreeSecondsEach) {
  dir.Write("Levels/Menue.ptl", FilledLevel(129));
  Start();
  EXPECT_EQ(headless.plugin, "AndorraOGL.dll");
  EXPECT_EQ(headless.images,
            (std::vector<std::string>{"Blocks", "Disks", "Titel", "Logo", "Buttons", "Win"}));
  EXPECT_EQ(g().BlockMap(39, 27), 129);
  EXPECT_EQ(g().LastPlayer, 3);
  EXPECT_EQ(g().LevelNumber, 1);
  EXPECT_EQ(g().FieldTop, 32);
  EXPECT_EQ(g().GameScreen, scrLogo);
  // 2999 ms and then 1 more pin the change to exactly 3000 ms.
  Advance(2999);
  EXPECT_EQ(g().GameScreen, scrLogo);
  Advance(1);
  EXPECT_EQ(g().GameScreen, scrTitle);
  Advance(3000);
  EXPECT_EQ(g().GameScreen, scrMainMenu);
  EXPECT_TRUE(headless.timerSet.Enabled(TimerId::IntroTimer));
  Advance(3000);
  EXPECT_FALSE(headless.timerSet.Enabled(TimerId::IntroTimer));
  EXPECT_TRUE(headless.timerSet.Enabled(TimerId::FrameTimer));
  EXPECT_EQ(g().GameScreen, scrMainMenu);
}

// Each frame's first draw call is the clear: white on the logo and title, black on every later
// screen tested here.
TEST_F(ScreenFlow, ClearsWhiteOnLogoAndTitleAndBlackFromTheMenuOn) {
  Start();
  struct Case {
    uint8_t screen;
    Color clear;
  } cases[] = {{scrLogo, kWhite},       {scrTitle, kWhite},  {scrMainMenu, kBlack},
               {scrRoundSetup, kBlack}, {scrWinner, kBlack}, {scrCredits, kBlack}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.screen});
    g().GameScreen = c.screen;
    headless.draws.clear();
    FrameTimerTimer(g());
    ASSERT_FALSE(headless.draws.empty());
    EXPECT_EQ(headless.draws.front().what, "clear");
    EXPECT_EQ(headless.draws.front().color, c.clear);
  }
}

TEST_F(ScreenFlow, AConfirmOnTheLogoShowsTheTitleAndRestartsTheIntroTimer) {
  Start();
  Advance(2000);
  // The key is held across one 120 ms sample, so the confirm is read once.
  headless.keysDown = {VK_RETURN};
  Advance(120);
  headless.keysDown.clear();
  EXPECT_EQ(g().GameScreen, scrTitle);
  // The confirm restarts the intro timer: 2000 + 120 + 2900 ms is still the title, and 200 ms more
  // brings the menu.
  Advance(2900);  // the main menu comes 3 s after the confirm, not 6 s after the start
  EXPECT_EQ(g().GameScreen, scrTitle);
  Advance(200);
  EXPECT_EQ(g().GameScreen, scrMainMenu);
}

TEST_F(ScreenFlow, EscapeOnTheLogoGoesToTheMenuAndTheIntroTimerThenStops) {
  Start();
  // Escape jumps straight to the menu and stops the intro timer, so 3 s later nothing has moved
  // on.
  FormKeyDown(g(), VK_ESCAPE);
  EXPECT_EQ(g().GameScreen, scrMainMenu);
  Advance(3000);
  EXPECT_EQ(g().GameScreen, scrMainMenu);
  EXPECT_FALSE(headless.timerSet.Enabled(TimerId::IntroTimer));
}

TEST_F(ScreenFlow, EscapeInTheSettingsWindowChangesNothing) {
  Create();
  FormKeyDown(g(), VK_ESCAPE);
  EXPECT_EQ(g().GameScreen, scrSettings);
}

// A display that fails to initialise closes the window with a nonzero exit status before any image
// is loaded or the frame timer starts.
TEST_F(ScreenFlow, ADisplayThatCannotStartClosesTheWindowWithAFailure) {
  headless.initializes = false;
  Start();
  EXPECT_TRUE(headless.closed);
  EXPECT_NE(headless.exitStatus, 0);
  EXPECT_EQ(g().GameScreen, scrSettings);
  EXPECT_FALSE(headless.timerSet.Enabled(TimerId::FrameTimer));
  EXPECT_TRUE(headless.images.empty());
}

// Exactly one error is reported, naming the missing path. The window stays open on the settings
// screen with no timers, no sounds and the settings group hidden.
TEST_F(ScreenFlow, AMissingPictureStopsStartUpNamingTheFile) {
  headless.missingPictures = {"Grafik/Logo.png"};
  Start();
  ASSERT_EQ(headless.errors.size(), 1u);
  EXPECT_NE(headless.errors[0].find("Grafik/Logo.png"), std::string::npos);
  EXPECT_FALSE(headless.closed);
  EXPECT_EQ(g().GameScreen, scrSettings);
  EXPECT_FALSE(headless.timerSet.Enabled(TimerId::FrameTimer));
  EXPECT_FALSE(headless.timerSet.Enabled(TimerId::IntroTimer));
  EXPECT_TRUE(headless.sounds.empty());
  EXPECT_FALSE(g().Controls.GroupBox1Visible);
}

// No menu level was written, so BlockMap stays empty, yet the logo and frame timer start as usual.
TEST_F(ScreenFlow, AMissingMenuLevelLeavesStartUpGoing) {
  Start();
  EXPECT_EQ(g().GameScreen, scrLogo);
  EXPECT_TRUE(headless.timerSet.Enabled(TimerId::FrameTimer));
  EXPECT_EQ(g().BlockMap, Grid{});
}

TEST_F(ScreenFlow, AFrameThatCannotDrawDoesNothing) {
  Start();
  // With the display not initialised, a frame draws nothing, flips nothing and does not end the
  // round, though only one figure lives.
  headless.initialized = false;
  g().GameScreen = scrPlay;
  g().LastPlayer = 1;
  g().Players[1].Dead = true;
  FrameTimerTimer(g());
  EXPECT_EQ(g().GameScreen, scrPlay);
  EXPECT_TRUE(headless.draws.empty());
  EXPECT_EQ(headless.flips, 0);
}

TEST_F(ScreenFlow, TheRoundEndsInTheFrameAfterFewerThanTwoFiguresLive) {
  dir.Write("Levels/Level1.ptl", FilledLevel(0));
  StartToMenu();
  g().LastPlayer = 3;
  StartRound(g());
  struct Case {
    std::vector<int> dead;
    // Winner holds the number (index + 1) of the highest living figure, or 0 when none lives. It
    // is kept up to date even while play goes on, and the winner screen comes only when at most
    // one figure lives.
    uint8_t screen, winner;
  } cases[] = {{{}, scrPlay, 4},
               {{0, 3}, scrPlay, 3},
               {{0, 1, 3}, scrWinner, 3},
               {{0, 1, 2, 3}, scrWinner, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dead.size());
    g().GameScreen = scrPlay;
    for (TPlayer& p : g().Players) p.Dead = false;
    for (int i : c.dead) g().Players[i].Dead = true;
    FrameTimerTimer(g());
    EXPECT_EQ(g().GameScreen, c.screen);
    EXPECT_EQ(g().Winner, c.winner);
  }
}

TEST_F(ScreenFlow, ShutdownClosesSoundsFreesTheDisplayAndSaves) {
  Start();
  headless.sounds.clear();
  FormDestroy(g());
  // Closing the music is the first sound call, after which the display is freed and the 42-byte
  // settings file is written.
  EXPECT_EQ(headless.sounds.front(), "Close Musik");
  EXPECT_FALSE(headless.initialized);
  EXPECT_EQ(dir.Read("pluven.dat").size(), 42u);
}

}  // namespace
}  // namespace tillo::test
