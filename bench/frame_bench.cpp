// The cost of one 40 ms frame of the real game code on the real SDL platform: SDL's software
// renderer drawing into an offscreen window, with the game's own Blocks.png and fonts. The
// frame budget is 40 ms; a frame should stay under 2 ms so that the game leaves the machine
// idle most of the time.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/game.h"
#include "core/startup.h"
#include "draw/overlays.h"
#include "draw/playfield.h"
#include "frontend/settings_window.h"
#include "levels/level_files.h"
#include "platform/sdl_platform.h"
#include "play/movement.h"

namespace tillo {
namespace {

// The game started the way the start button starts it, once for all benchmarks: SDL's
// start-up and the picture loading are not what is measured.
struct StartedGame {
  StartedGame() {
    // Set before SDL starts: no screen and no sound card are needed, and the renderer choice
    // is the one the game makes on a machine without a render node.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The game finds its pictures relative to the current folder, as it does when started.
    if (chdir(TILLO_GAME_DIR) != 0) {
      std::fprintf(stderr, "frame_bench: cannot enter %s\n", TILLO_GAME_DIR);
      std::exit(EXIT_FAILURE);
    }
    sdl = std::make_unique<SdlPlatform>();
    platform = std::make_unique<Platform>(sdl->platform());
    game = std::make_unique<Game>(*platform);
    FormCreate(*game);
    // The start button also saves the settings, into the program's folder: the bench's own
    // build folder, not the game's.
    game->Controls.CheckBox1 = false;  // windowed
    Button1Click(*game);
    video = dynamic_cast<SdlVideo*>(&platform->display);
    if (!game->DisplayCreated || !video || !video->CanDraw()) {
      std::fprintf(stderr, "frame_bench: the game did not start its display\n");
      std::exit(EXIT_FAILURE);
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(video->renderer(), &info);
    renderer = info.name ? info.name : "?";
    LoadLevel(menuLevel, files, std::string(TILLO_GAME_DIR) + "/Levels/Menue.ptl");
    if (menuLevel.EditorDialog != dlgNone) {
      std::fprintf(stderr, "frame_bench: cannot load the menu level\n");
      std::exit(EXIT_FAILURE);
    }
  }

  std::unique_ptr<SdlPlatform> sdl;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Game> game;
  SdlVideo* video = nullptr;
  std::string renderer;
  GameState menuLevel;
  DiskFiles files;
};

StartedGame& Started() {
  static StartedGame started;
  return started;
}

// Every cell has a floor and a block: all 21 block codes in turn, both floor variants.
void FillField(Game& g) {
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      int n = c * kRows + r;
      g.BlockMap(c, r) = static_cast<uint8_t>((n % 21 + 1) | ((n / 21) % 2 ? 128 : 0));
    }
  }
}

// 200 burning cells, half fuses at every stage of their countdown and half flames of every
// shape; the figures stand on cells without flames, so they live on.
void FillFire(Game& g) {
  g.FireMap = Grid{};
  int placed = 0;
  for (int n = 0; placed < 200; n += 5) {
    int c = n / kRows % kColumns, r = n % kRows;
    if ((c == 1 || c == 38) && (r == 1 || r == 26)) continue;
    g.FireMap(c, r) = placed % 2 ? static_cast<uint8_t>(50 + placed * 41 % 206)
                                 : static_cast<uint8_t>(1 + placed * 13 % 48);
    ++placed;
  }
}

void PlaceFigures(Game& g) {
  const int cells[kPlayers][2] = {{1, 1}, {38, 1}, {1, 26}, {38, 26}};
  g.LastPlayer = 3;
  for (int i = 0; i < kPlayers; ++i) {
    TPlayer& p = g.Players[i];
    p.X = static_cast<uint8_t>(cells[i][0]);
    p.Y = static_cast<uint8_t>(cells[i][1]);
    p.Dead = false;
    p.Frame = static_cast<uint8_t>(3 * i);
    p.WantLeft = p.WantRight = p.WantUp = p.WantDown = p.WantBomb = false;
  }
}

Game& PlayFrameGame() {
  StartedGame& s = Started();
  Game& g = *s.game;
  g.GameScreen = scrPlay;
  g.EditorMode = false;
  FillField(g);
  FillFire(g);
  PlaceFigures(g);
  return g;
}

// A frame that left the scene it was meant to measure would measure something else.
bool StillPlaying(const Game& g) {
  if (g.GameScreen != scrPlay) return false;
  for (int i = 0; i <= g.LastPlayer; ++i) {
    if (g.Players[i].Dead) return false;
  }
  return true;
}

// With FRAME_BENCH_SHOTS=<folder> each scene is also saved as a picture, to see that the
// frame measured is the frame meant.
void SaveShot(const char* name) {
  const char* folder = std::getenv("FRAME_BENCH_SHOTS");
  if (!folder) return;
  std::vector<uint32_t> pixels = Started().video->ReadPixels();
  SDL_Surface* shot =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kDisplayWidth, kDisplayHeight, 32,
                                         kDisplayWidth * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) return;
  SDL_SaveBMP(shot, (std::string(folder) + "/" + name + ".bmp").c_str());
  SDL_FreeSurface(shot);
}

void Finish(benchmark::State& state, bool ok) {
  state.SetLabel("renderer " + Started().renderer);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (!ok) state.SkipWithError("the frame did not stay on the screen it measures");
}

// Nothing moved: the frame equals the one on the screen, which stays.
void BM_PlayFrameSteady(benchmark::State& state) {
  Game& g = PlayFrameGame();
  FrameTimerTimer(g);  // fills the field layer and the text cache
  SaveShot("play");
  for (auto _ : state) FrameTimerTimer(g);
  Finish(state, StillPlaying(g));
}
BENCHMARK(BM_PlayFrameSteady)->Unit(benchmark::kMicrosecond);

// Something moved: the frame is drawn and presented, the field layer stays cached.
void BM_PlayFrameRedrawn(benchmark::State& state) {
  Game& g = PlayFrameGame();
  FrameTimerTimer(g);
  for (auto _ : state) {
    Started().video->ForgetScreen();
    FrameTimerTimer(g);
  }
  Finish(state, StillPlaying(g));
}
BENCHMARK(BM_PlayFrameRedrawn)->Unit(benchmark::kMicrosecond);

// `cells` blocks break in every frame (spread over the field): only they are drawn into the
// field layer again, then the frame is drawn and presented.
void BM_PlayFrameFieldChanges(benchmark::State& state) {
  Game& g = PlayFrameGame();
  FrameTimerTimer(g);
  const int cells = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int n = 0; n < cells; ++n) g.BlockMap.bytes[n * 53 % kCells] ^= 128;
    FrameTimerTimer(g);
  }
  Finish(state, StillPlaying(g));
}
BENCHMARK(BM_PlayFrameFieldChanges)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

// The play frame taken apart: each part alone between the clear and the flip of a frame, so
// that a part's cost is its time less the time of BM_PlayPartNothing.
template <void (*Part)(Game&)>
void BM_PlayPart(benchmark::State& state) {
  Game& g = PlayFrameGame();
  Display& d = g.platform.display;
  FrameTimerTimer(g);
  for (auto _ : state) {
    Started().video->ForgetScreen();  // each frame as if the last had differed
    d.Clear(kBlack);
    Part(g);
    d.Flip();
  }
  Finish(state, StillPlaying(g));
}
void Nothing(Game&) {}
void Field(Game& g) {
  DrawField(g, g.screen);
}
void Fire(Game& g) {
  DrawFireMap(g, g.screen, {});
}
// The figures' rules and their pictures, as a frame runs them.
void Figures(Game& g) {
  g.cues.Clear();
  MoveFigures(g, g.cues);
  DrawFigures(g, g.screen);
}
void Heading(Game& g) {
  DrawPlayTop(g, g.screen);
}
void BM_PlayPartNothing(benchmark::State& state) {
  BM_PlayPart<Nothing>(state);
}
void BM_PlayPartCachedField(benchmark::State& state) {
  BM_PlayPart<Field>(state);
}
void BM_PlayPartFire(benchmark::State& state) {
  BM_PlayPart<Fire>(state);
}
void BM_PlayPartFigures(benchmark::State& state) {
  BM_PlayPart<Figures>(state);
}
void BM_PlayPartHeading(benchmark::State& state) {
  BM_PlayPart<Heading>(state);
}
BENCHMARK(BM_PlayPartNothing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayPartCachedField)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayPartFire)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayPartFigures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayPartHeading)->Unit(benchmark::kMicrosecond);

Game& MenuLevelGame(uint8_t screen) {
  StartedGame& s = Started();
  Game& g = *s.game;
  g.BlockMap = s.menuLevel.BlockMap;
  g.FireMap = Grid{};
  g.GameScreen = screen;
  g.EditorMode = false;
  g.MenuItem = 0;
  return g;
}

// The main menu over the menu level: buttons picture, heading and the selected entry.
void BM_MainMenuFrame(benchmark::State& state) {
  Game& g = MenuLevelGame(scrMainMenu);
  FrameTimerTimer(g);
  SaveShot("menu");
  for (auto _ : state) FrameTimerTimer(g);
  Finish(state, g.GameScreen == scrMainMenu);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

// The credits: a heading and eight centred lines, each measured for its width every frame.
void BM_CreditsFrame(benchmark::State& state) {
  Game& g = MenuLevelGame(scrCredits);
  FrameTimerTimer(g);
  SaveShot("credits");
  for (auto _ : state) FrameTimerTimer(g);
  Finish(state, g.GameScreen == scrCredits);
}
BENCHMARK(BM_CreditsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tillo

BENCHMARK_MAIN();
