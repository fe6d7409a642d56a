// How long a CPU player thinks per input sample. A bot thinks in the 120 ms sample's handler,
// before the game reads its keys, for each of up to four players; the target is under 200 us
// per bot per sample in the worst case over a busy round, so four bots stay well inside one
// 40 ms frame even on a slow machine.
//
// The round: four hard bots on every shipped level, played once headless; every sample's
// field is kept. Each benchmark then lets a fresh bot of one strength think through all those
// fields, for every living figure, and reports the worst and the mean single think in the
// thread's CPU time as counters (worst_us, mean_us). Each think is timed as the least of three
// tries from the same state, so a cache flushed by another program does not count as the
// bot's. The time per iteration is the whole replayed round.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "arena_round.h"
#include "platform/file_io.h"

namespace {

using tillo::GameState;
using tillo::Strength;

constexpr double kRoundSeconds = 180;  // long enough for most rounds to end
constexpr int kTries = 3;

// This thread's CPU time: a think cut in two by another program's turn on the CPU is not
// a slow think.
double ThreadMicros() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

const std::vector<GameState>& BusyFields() {
  static const std::vector<GameState> fields = [] {
    std::vector<GameState> all;
    std::string folder = std::string(TILLO_GAME_DIR) + "/";
    for (int level = 1; tillo::FileExists(folder + "Levels/Level" + std::to_string(level) + ".ptl");
         ++level) {
      tillo::ArenaSession session(
          folder, {Strength::kHard, Strength::kHard, Strength::kHard, Strength::kHard}, 1);
      session.PlayRound(level, kRoundSeconds, [&](const GameState& s) {
        if (s.GameScreen == tillo::scrPlay) all.push_back(s);
      });
    }
    return all;
  }();
  return fields;
}

void BM_Think(benchmark::State& state) {
  auto strength = static_cast<Strength>(state.range(0));
  const std::vector<GameState>& fields = BusyFields();
  double worst = 0, total = 0;
  int64_t thinks = 0;
  for (auto _ : state) {
    std::vector<tillo::Bot> bots;
    for (int i = 0; i < tillo::kPlayers; ++i) bots.emplace_back(strength, 1 + i);
    for (const GameState& s : fields) {
      for (int i = 0; i <= s.LastPlayer; ++i) {
        if (s.Players[i].Dead) continue;
        // The least of a few tries of the same think, from the same state of the bot.
        double us = 1e9;
        for (int t = 0; t < kTries; ++t) {
          tillo::Bot again = bots[i];
          double start = ThreadMicros();
          benchmark::DoNotOptimize(again.Think(s, i));
          us = std::min(us, ThreadMicros() - start);
        }
        bots[i].Think(s, i);
        worst = std::max(worst, us);
        total += us;
        ++thinks;
      }
    }
  }
  state.counters["worst_us"] = worst;
  state.counters["mean_us"] = thinks ? total / static_cast<double>(thinks) : 0;
  state.counters["samples"] = static_cast<double>(fields.size());
}

BENCHMARK(BM_Think)
    ->ArgName("strength")
    ->Arg(static_cast<int>(Strength::kEasy))
    ->Arg(static_cast<int>(Strength::kNormal))
    ->Arg(static_cast<int>(Strength::kHard))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
