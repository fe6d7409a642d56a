// Taps and holds against the 120 ms key sampler, with the keys sampled and responsive, and where
// the samples fall against the frames.
#include <set>

#include "core/startup.h"
#include "frontend/settings_window.h"
#include "platform/event_relay.h"
#include "play/input.h"
#include "play/rounds.h"
#include "test_support.h"

namespace tillo::test {
namespace {

constexpr int kSampleMs = 120;
constexpr int kP1Right = 'L', kP1Up = 'I';

struct ResponsiveKeys : GameFixture {
  ResponsiveKeys() {
    for (int n = 1; n <= 20; ++n)
      dir.Write("Levels/Level" + std::to_string(n) + ".ptl", FilledLevel(0));
    StartToMenu();
  }
  // To the moment the sampler has just run.
  void ToSample() { Advance(headless.timerSet.Get(TimerId::SchrittTimer).dueMs - headless.nowMs); }
  // Holds `key` for `ms`, pressed `phase` ms after a sample; then long enough for its effect.
  void Hold(int key, int phase, int ms) {
    ToSample();
    Advance(phase);
    headless.KeyDown(key);
    Advance(ms);
    headless.KeyUp(key);
    Advance(2 * kSampleMs);
    headless.draws.clear();  // a thousand rounds of frames would pile up
  }
};

TEST_F(ResponsiveKeys, ATapIsOneStepAndAHoldOneCellPerSample) {
  for (bool responsive : {false, true}) {
    g().Options.ResponsiveKeys = responsive;
    g().LastPlayer = 1;
    StartRound(g());
    for (int ms : {20, 50, 100, 150, 300, 500}) {
      for (int phase = 0; phase < kSampleMs; ++phase) {
        // Samples run at whole multiples of 120 ms after the one before the press; the key
        // is down at those in (phase, phase + ms].
        int sampledDown = (phase + ms) / kSampleMs;
        int want = responsive ? std::max(1, sampledDown) : sampledDown;
        g().Players[0].X = 1;
        Hold(kP1Right, phase, ms);
        ASSERT_EQ(g().Players[0].X - 1, want)
            << (responsive ? "responsive" : "sampled") << ", " << ms << " ms pressed " << phase
            << " ms after a sample";
      }
    }
  }
}

TEST_F(ResponsiveKeys, AMenuStepsOncePerPressAndRepeatsAfter400Ms) {
  Hold(VK_RETURN, 60, kSampleMs);  // to the round set-up
  ASSERT_EQ(g().GameScreen, scrRoundSetup);
  struct Case {
    bool responsive;
    int ms;
    int steps;
  } cases[] = {
      {false, 30, 0},  {true, 30, 1},   // a tap between two samples
      {false, 200, 2}, {true, 200, 1},  // down at two samples
      {true, 420, 1},                   // down at four samples, held 360 ms: still one step
      {true, 600, 2},  {true, 960, 5},  // repeats from the fifth sample on (480 ms held)
      {false, 960, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.responsive ? "responsive " : "sampled ") << c.ms);
    g().Options.ResponsiveKeys = c.responsive;
    g().LevelNumber = 1;
    Hold(kP1Up, 60, c.ms);
    EXPECT_EQ(g().LevelNumber - 1, c.steps);
  }
}

TEST_F(ResponsiveKeys, TapsInTheEditorDoNotActOnTheMenuAfterIt) {
  g().Options.ResponsiveKeys = 1;
  g().MenuItem = 1;
  Hold(VK_RETURN, 60, kSampleMs);
  ASSERT_TRUE(g().EditorMode);
  headless.KeyDown(VK_DOWN);
  headless.KeyUp(VK_DOWN);
  FormKeyDown(g(), VK_ESCAPE);
  ASSERT_EQ(g().GameScreen, scrMainMenu);
  Advance(3 * kSampleMs);
  EXPECT_EQ(g().MenuItem, 0);
}

// The window's ticks on their way to the game: how long after each sample the next frame came,
// once the frames run.
class SampleToFrame : public EventRelay {
 public:
  SampleToFrame(Game& game, const HeadlessPlatform& clock) : clock_(clock) { Attach(game); }
  void OnTimer(TimerId id) override {
    if (id == TimerId::SchrittTimer && clock_.timerSet.Enabled(TimerId::FrameTimer)) {
      sampleMs_ = clock_.nowMs;
    }
    if (id == TimerId::FrameTimer && sampleMs_) {
      gapsMs.insert(clock_.nowMs - *sampleMs_);
      sampleMs_.reset();
    }
    EventRelay::OnTimer(id);
  }
  std::set<uint64_t> gapsMs;

 private:
  const HeadlessPlatform& clock_;
  std::optional<uint64_t> sampleMs_;
};

// A game whose start button is pressed `startMs` after the window was created, with the keys
// sampled or responsive, run to its main menu.
struct StartedAt {
  StartedAt(const std::string& folder, int startMs, bool responsive) {
    headless.programFolder = folder;
    FormCreate(game);
    game.Options.ResponsiveKeys = responsive;
    Run(startMs);
    Button1Click(game);
    Run(7000);
  }
  void Run(uint64_t ms) { headless.Advance(ticks, ms); }

  HeadlessPlatform headless;
  Platform platform = headless.platform();
  Game game{platform};
  SampleToFrame ticks{game, headless};
};

// The sampler runs from the window's creation on its own grid and the frames from the start
// button, so with sampled keys a sample's wishes wait 13, 27 or 40 ms for the frame, as
// specified.
TEST(SamplerAndFrames, SampledKeysWaitForTheFrameAsTheStartButtonFell) {
  TempDir dir;
  for (auto [startMs, gapMs] : {std::pair{13, 13u}, {27, 27u}, {40, 40u}, {79, 39u}}) {
    StartedAt game(dir.path(), startMs, false);
    EXPECT_EQ(game.ticks.gapsMs, std::set<uint64_t>{gapMs}) << "started at " << startMs << " ms";
  }
}

// Responsive keys put each sample 1 ms before a frame wherever the start button fell, and keep
// it there when the sampler starts anew (Escape at any moment, the editor left).
TEST(SamplerAndFrames, ResponsiveKeysPutEachSampleJustBeforeAFrame) {
  TempDir dir;
  const std::set<uint64_t> justBefore{1};
  for (int startMs : {0, 13, 27, 40, 121}) {
    SCOPED_TRACE(testing::Message() << "started at " << startMs << " ms");
    StartedAt game(dir.path(), startMs, true);
    Game& g = game.game;
    ASSERT_EQ(g.GameScreen, scrMainMenu);
    EXPECT_EQ(game.ticks.gapsMs, justBefore);

    for (int escapeAfterMs : {1, 57, 119}) {
      game.ticks.gapsMs.clear();
      game.Run(escapeAfterMs);
      FormKeyDown(g, VK_ESCAPE);
      game.Run(1000);
      EXPECT_EQ(game.ticks.gapsMs, justBefore) << "Escape " << escapeAfterMs << " ms on";
    }

    g.MenuItem = 1;
    MenuActivate(g);
    ASSERT_TRUE(g.EditorMode);
    game.Run(333);
    game.ticks.gapsMs.clear();
    FormKeyDown(g, VK_ESCAPE);
    game.Run(1000);
    EXPECT_EQ(g.GameScreen, scrMainMenu);
    EXPECT_EQ(game.ticks.gapsMs, justBefore) << "after the editor";
  }
}

}  // namespace
}  // namespace tillo::test
