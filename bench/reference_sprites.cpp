// The yardstick the game's CPU time and memory are compared with: the plainest SDL program
// that shows what a play frame shows, 1,200 sprites of 16 x 16 from one texture in a 640 x 480
// window, 25 times a second. It uses SDL's own choice of renderer and nothing of the game.
//
//   reference_sprites [picture.png [seconds]]
//
// Without a picture it uses the game's Blocks.png; without seconds it runs until killed or
// until its window is closed.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 640, kHeight = 480, kSprite = 16;
constexpr int kSprites = 1200;   // 40 x 30 cells
constexpr Uint64 kFrameMs = 40;  // 25 frames per second, as the game runs

}  // namespace

int main(int argc, char** argv) {
  const char* picture = argc > 1 ? argv[1] : TILLO_GAME_DIR "/Grafik/Blocks.png";
  double seconds = argc > 2 ? std::atof(argv[2]) : 0;

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "reference_sprites: %s\n", SDL_GetError());
    return EXIT_FAILURE;
  }
  SDL_Window* window = SDL_CreateWindow("Reference sprites", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? IMG_LoadTexture(renderer, picture) : nullptr;
  if (!texture) {
    std::fprintf(stderr, "reference_sprites: %s\n", SDL_GetError());
    return EXIT_FAILURE;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  int textureWidth = 0, textureHeight = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &textureWidth, &textureHeight);
  int patterns = (textureWidth / kSprite) * (textureHeight / kSprite);
  std::printf("renderer: %s\n", info.name);
  std::fflush(stdout);

  Uint64 start = SDL_GetTicks64();
  Uint64 deadline = start;
  bool running = true;
  while (running) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) running = false;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (int i = 0; i < kSprites; ++i) {
      int pattern = patterns > 0 ? i % patterns : 0;
      int columns = textureWidth / kSprite > 0 ? textureWidth / kSprite : 1;
      SDL_Rect source{pattern % columns * kSprite, pattern / columns * kSprite, kSprite, kSprite};
      SDL_Rect target{i % 40 * kSprite, i / 40 * kSprite, kSprite, kSprite};
      SDL_RenderCopy(renderer, texture, &source, &target);
    }
    SDL_RenderPresent(renderer);

    deadline += kFrameMs;
    Uint64 now = SDL_GetTicks64();
    if (seconds > 0 && now - start >= static_cast<Uint64>(seconds * 1000)) break;
    if (deadline > now) {
      SDL_Delay(static_cast<Uint32>(deadline - now));
    } else {
      deadline = now;  // late: start the next frame now instead of racing to catch up
    }
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return EXIT_SUCCESS;
}
