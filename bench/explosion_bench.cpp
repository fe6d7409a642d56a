// The dearest countdown tick there can be: every cell of the field holds a fuse and one
// ignition sets off all the others in a single chain. Explode calls itself for every fuse an
// arm reaches, so this tick is also the deepest recursion the game can make; it must stay
// well within the main thread's stack, also in the sanitizer build with its larger frames.
// It shares the 40 ms tick with a frame, so it should take under 1 ms.
//
// How the depth is measured without touching the game: every explosion sends one sound
// command, so the platform's Sound sees each Explode call from inside it. There it reads its
// own frame address; the distance from the first explosion's frame, divided by the distance
// between the first and the second explosion (one level apart), is that call's recursion depth.
// The whole tick's stack high-water mark is measured separately, by running it on a thread
// whose stack was painted with a pattern beforehand and finding the deepest overwritten byte.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/frame.h"
#include "frontend/sound_cues.h"
#include "headless_platform.h"
#include "platform/sdl_platform.h"
#include "play/bombs.h"
#include "state/game.h"

namespace tillo {
namespace {

constexpr char kExplosionCommand[] = "Play Explosion from 0";

// The headless platform, but its sound only counts explosions and watches the stack.
class ProbePlatform : public test::HeadlessPlatform {
 public:
  uint32_t mciSendString(const std::string& command) override {
    if (command != kExplosionCommand) return 0;
    auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (explosions == 0) first = frame;
    if (explosions == 1) step = first - frame;
    if (frame < lowest) lowest = frame;
    if (step > 0 && frame <= first) {
      uintptr_t below = first - frame;
      if (below % step != 0) ++unevenDepths;
      if (below / step + 1 > deepest) deepest = below / step + 1;
    }
    ++explosions;
    return 0;
  }
  void Reset() {
    explosions = 0;
    first = step = deepest = unevenDepths = 0;
    lowest = UINTPTR_MAX;
  }

  uint64_t explosions = 0;
  uintptr_t first = 0, step = 0, lowest = UINTPTR_MAX;
  uint64_t deepest = 0, unevenDepths = 0;
};

// All cells are fuses, none ignites on its own in this tick; the top-left one ignites first.
// Its right arm reaches the next fuse, whose arms reach the next, and so on: the chain snakes
// through the field row by row (left, right, up, down is the arms' order) and reaches every
// cell, 1,120 levels deep.
Grid ChainedFuses() {
  Grid fire;
  fire.bytes.fill(63);
  fire(0, 0) = 56;
  return fire;
}

struct Chain {
  explicit Chain(Platform& p) : game(p) { start = ChainedFuses(); }
  void Tick() {
    game.FireMap = start;
    BombenTimerTimer(game);
  }
  Game game;
  Grid start;
};

// Runs `work` on a thread with a stack of its own, painted beforehand; returns the bytes of
// that stack the work used (its high-water mark).
constexpr unsigned char kPaint = 0xA5;

__attribute__((no_sanitize_address)) size_t UntouchedBytes(const unsigned char* bottom,
                                                           size_t size) {
  size_t n = 0;
  while (n < size && bottom[n] == kPaint) ++n;
  return n;
}

size_t StackHighWater(const std::function<void()>& work, size_t stackSize) {
  void* stack =
      mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack == MAP_FAILED) return 0;
  std::memset(stack, kPaint, stackSize);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, stackSize);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  size_t used = 0;
  if (pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)) == 0) {
    pthread_join(thread, nullptr);
    used = stackSize - UntouchedBytes(static_cast<const unsigned char*>(stack), stackSize);
  }
  pthread_attr_destroy(&attr);
  munmap(stack, stackSize);
  return used;
}

// Measured once, before the timings: chain length, recursion depth and stack use.
void ReportDepth() {
  ProbePlatform probe;
  Platform platform = probe.platform();
  Chain chain(platform);
  uintptr_t entry = 0;
  constexpr size_t kStack = 8 << 20;  // the main thread's usual limit
  size_t highWater = StackHighWater(
      [&] {
        entry = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        chain.Tick();
      },
      kStack);
  size_t idleWater = StackHighWater([] {}, kStack);
  std::printf(
      "chain: %llu explosions in one tick (%d cells), deepest Explode recursion %llu "
      "levels%s\n",
      static_cast<unsigned long long>(probe.explosions), kCells,
      static_cast<unsigned long long>(probe.deepest),
      probe.unevenDepths ? " (uneven frame sizes: depth approximate)" : "");
  std::printf(
      "chain: %zu bytes of stack per recursion level (Explode and its arm), %zu bytes "
      "below the tick's entry at the deepest explosion\n",
      static_cast<size_t>(probe.step), static_cast<size_t>(entry - probe.lowest));
  std::printf(
      "chain: stack high-water mark of the tick's thread %zu bytes (an idle thread: %zu "
      "bytes), of an %zu-byte stack\n",
      highWater, idleWater, kStack);
  std::fflush(stdout);
}

void Count(benchmark::State& state, uint64_t explosionsPerTick) {
  state.counters["explosions/tick"] = static_cast<double>(explosionsPerTick);
  state.counters["ticks/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The game logic alone: the sound command is only counted. The tick includes copying the
// 1,120-byte start grid back, some 50 ns.
void BM_ChainTickNullSound(benchmark::State& state) {
  ProbePlatform probe;
  Platform platform = probe.platform();
  Chain chain(platform);
  uint64_t perTick = 0;
  for (auto _ : state) {
    probe.Reset();
    chain.Tick();
    perTick = probe.explosions;
  }
  Count(state, perTick);
  if (perTick != kCells) state.SkipWithError("the chain did not reach every cell");
}
BENCHMARK(BM_ChainTickNullSound)->Unit(benchmark::kMicrosecond);

// The same tick with the game's real sound: each explosion's command string is parsed and
// the explosion sample restarted on the mixer (on SDL's dummy audio driver).
void BM_ChainTickSdlSound(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (chdir(TILLO_GAME_DIR) != 0 || SDL_Init(SDL_INIT_AUDIO) != 0) {
    state.SkipWithError("no game folder or no SDL audio");
    return;
  }
  {
    SdlSound sound;
    test::HeadlessPlatform headless;
    Platform platform{.display = headless,
                      .images = headless,
                      .canvas = headless,
                      .form = headless,
                      .keyboard = headless,
                      .joysticks = headless,
                      .sound = sound,
                      .system = headless,
                      .files = headless.files};
    Chain chain(platform);
    OpenSounds(chain.game);
    for (auto _ : state) chain.Tick();
    Count(state, kCells);
    if (sound.mciSendString(kExplosionCommand) != 0) {
      state.SkipWithError("the explosion sound did not open: the tick measured no sound");
    }
    CloseSounds(chain.game);
  }
  SDL_Quit();
}
BENCHMARK(BM_ChainTickSdlSound)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tillo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tillo::ReportDepth();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
