// The program: the window as the settings dialog, then the game, until the window closes.
#include <cstdio>
#include <cstdlib>

#include "core/game.h"
#include "core/startup.h"
#include "frontend/settings_window.h"
#include "platform/sdl_platform.h"

int main() {
  tillo::SdlPlatform sdl;
  if (!sdl.form().ok()) {
    std::fprintf(stderr, "tillo: cannot open the window: %s\n", sdl.form().error().c_str());
    return EXIT_FAILURE;
  }
  tillo::Platform platform = sdl.platform();
  tillo::Game game(platform);
  tillo::FormCreate(game);
  int status = sdl.form().Run(game);
  tillo::FormDestroy(game);
  return status;
}
