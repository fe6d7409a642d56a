// Makes the store screenshot from the game itself: a recorded round is replayed into the real
// SDL display, offscreen, and the picture after a chosen frame is saved as PNG. Run it in the
// game folder, where the pictures are.
//   make_screenshot <journal> <frame> <out.png>
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/startup.h"
#include "journal/replayer.h"
#include "platform/file_io.h"
#include "platform/sdl_platform.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <journal> <frame> <out.png>\n", argv[0]);
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto journal = tillo::ReadFileStart(argv[1], tillo::kMaxJournalBytes);
  if (!journal) {
    std::fprintf(stderr, "make_screenshot: cannot read %s\n", argv[1]);
    return 1;
  }
  tillo::SdlPlatform sdl;
  auto& video = static_cast<tillo::SdlVideo&>(sdl.platform().display);
  video.SelectPlugin(tillo::kGraphicsPlugin);
  std::string error;
  if (!video.Initialize(false)) error = video.LastError();
  if (error.empty()) error = tillo::AddPictures(video);
  tillo::NullOutputs silence;
  tillo::Replayer replay(*journal, {video, video, video, silence});
  if (error.empty() && !replay.Begin()) error = replay.error();
  const uint64_t frame = std::strtoull(argv[2], nullptr, 10);
  while (error.empty() && replay.Frames() < frame) {
    if (!replay.StepFrame()) error = "the journal ends before frame " + std::to_string(frame);
  }
  if (!error.empty()) {
    std::fprintf(stderr, "make_screenshot: %s\n", error.c_str());
    return 1;
  }
  std::vector<uint32_t> pixels = video.ReadPixels();
  SDL_Surface* picture =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), tillo::kDisplayWidth, tillo::kDisplayHeight,
                                         32, tillo::kDisplayWidth * 4, SDL_PIXELFORMAT_ARGB8888);
  bool saved = picture && IMG_SavePNG(picture, argv[3]) == 0;
  SDL_FreeSurface(picture);
  if (!saved) {
    std::fprintf(stderr, "make_screenshot: cannot save %s\n", argv[3]);
    return 1;
  }
  return 0;
}
