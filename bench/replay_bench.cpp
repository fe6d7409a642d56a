// Headless replay speed: a long, busy session of four players bombing at random on every
// shipped level, recorded once, then replayed without a window as `tillo --replay --headless`
// does. Target: at least 100,000 frames a second (4,000 times real time). The recording's own
// cost is measured on the running game with measure_menu.py (see README.md).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "core/startup.h"
#include "journal/replayer.h"
#include "play/frame_step.h"
#include "recorded_game.h"

namespace tillo {
namespace {

// Several rounds on every level; about ten minutes of game time.
std::vector<uint8_t> BusySession() {
  test::RecordedGame r(TILLO_GAME_DIR);
  std::mt19937 random(42);
  r.Create();
  r.StartToMenu();
  r.Press(VK_RETURN);
  int levels = r.game().LevelCount;
  for (int round = 0; round < 3 * levels; ++round) {
    r.Press(VK_RETURN);
    r.PlayRandomly(random, 120000, 8);
    r.Wait(2000);
    r.Press(VK_RETURN);
    r.Press(VK_RETURN);
    r.Press(round % levels == levels - 1 ? VK_DOWN : VK_UP);
  }
  return r.Journal();
}

void BM_HeadlessReplay(benchmark::State& state) {
  static const std::vector<uint8_t> journal = BusySession();
  uint64_t frames = 0;
  for (auto _ : state) {
    NullOutputs nothing;
    Replayer replay(journal, nothing.outputs());
    if (!replay.Begin()) {
      state.SkipWithError(replay.error().c_str());
      return;
    }
    while (replay.Step()) {
    }
    if (!replay.error().empty()) {
      state.SkipWithError(replay.error().c_str());
      return;
    }
    frames += replay.Frames();
    state.counters["frames_per_journal"] = static_cast<double>(replay.Frames());
  }
  state.counters["journal_bytes"] = static_cast<double>(journal.size());
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessReplay)->Unit(benchmark::kMillisecond);

// A round of the busy session 20 s in, with its timers: where prediction and the checks start.
struct SavedRound {
  GameState state;
  Timers timers;
  uint64_t nowMs = 0;
};
const SavedRound& RoundInProgress() {
  static const SavedRound saved = [] {
    static const std::vector<uint8_t> journal = BusySession();
    NullOutputs nothing;
    Replayer replay(journal, nothing.outputs());
    replay.Begin();
    uint64_t inRound = 0;
    while (replay.StepFrame() && inRound < 500) inRound += InRound(replay.game());
    return SavedRound{replay.game(), replay.timers(), replay.NowMs()};
  }();
  return saved;
}

// Ticks of a round's timers on the state alone (no platform, nobody pressing), restored from
// the saved round every 1,000 ticks.
void BM_AdvanceRound(benchmark::State& state) {
  const SavedRound& saved = RoundInProgress();
  SavedRound run = saved;
  Cues cues;
  const Readings nobody{};
  uint64_t ticks = 0;
  for (auto _ : state) {
    run = saved;
    Advance(run.state, run.timers, run.nowMs, 1000, nobody, cues);
    cues.Clear();
    ticks += 1000;
  }
  state.counters["ticks_per_second"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdvanceRound)->Unit(benchmark::kMicrosecond);

// Saving and restoring a round: the state and its timers copied out and back.
void BM_SaveAndRestoreRound(benchmark::State& state) {
  const SavedRound& saved = RoundInProgress();
  SavedRound run = saved;
  for (auto _ : state) {
    SavedRound copy = run;
    benchmark::DoNotOptimize(copy);
    run = copy;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SaveAndRestoreRound)->Unit(benchmark::kNanosecond);

// The recording's own cost in a live round: one second of a four-player round (walking and
// bombing, so every sample reads keys) on the headless platform, with the recorder between the
// game and the platform and without. The difference per second of play is the share of a core
// the recording takes.
template <class Run>
void RoundSecond(benchmark::State& state, Run& run, test::HeadlessPlatform& headless) {
  std::mt19937 random(5);
  for (auto _ : state) {
    headless.draws.clear();
    headless.sounds.clear();
    headless.keysDown = {test::kPlayerKeys[0][random() % 4], test::kPlayerKeys[1][random() % 4]};
    run(1000);
  }
}

void BM_RoundSecondRecorded(benchmark::State& state) {
  test::RecordedGame r(TILLO_GAME_DIR);
  r.Create();
  r.StartToMenu();
  r.Press(VK_RETURN);
  r.Press(VK_RETURN);
  auto run = [&](uint64_t ms) {
    if (r.game().GameScreen != scrPlay) r.game().GameScreen = scrPlay;  // nobody may win
    r.Wait(ms);
  };
  RoundSecond(state, run, r.headless);
}
BENCHMARK(BM_RoundSecondRecorded)->Unit(benchmark::kMicrosecond)->Iterations(60);

void BM_RoundSecondPlain(benchmark::State& state) {
  test::TempDir dir;
  std::filesystem::copy(std::string(TILLO_GAME_DIR) + "/Levels", dir / "Levels");
  test::HeadlessPlatform headless;
  headless.programFolder = dir.path();
  Platform platform = headless.platform();
  Game game(platform);
  FormCreate(game);
  Button1Click(game);
  for (int i = 0; i < 4; ++i) {  // logo, title, Play, the set-up
    headless.keysDown = {VK_RETURN};
    headless.Advance(game, 130);
    headless.keysDown.clear();
    headless.Advance(game, 250);
  }
  auto run = [&](uint64_t ms) {
    if (game.GameScreen != scrPlay) game.GameScreen = scrPlay;
    headless.Advance(game, ms);
  };
  RoundSecond(state, run, headless);
}
BENCHMARK(BM_RoundSecondPlain)->Unit(benchmark::kMicrosecond)->Iterations(60);

}  // namespace
}  // namespace tillo

BENCHMARK_MAIN();
