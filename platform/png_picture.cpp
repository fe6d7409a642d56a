/*
 * Decodes a PNG into a new BGRA SDL surface of its size. libpng writes the pixels straight into it
 * at the surface's pitch, and the caller owns the result.
 */
#include "platform/png_picture.h"

#include <png.h>

namespace tillo {

SDL_Surface* LoadPng(const std::string& file, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    error = image.message;
    return nullptr;
  }
  image.format = PNG_FORMAT_BGRA;  // byte order B, G, R, A: SDL_PIXELFORMAT_BGRA32
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
      0, static_cast<int>(image.width), static_cast<int>(image.height), 32, SDL_PIXELFORMAT_BGRA32);
  if (!surface) {
    // The header read left libpng state open, and the pixel read that would free it never runs on
    // this path.
    png_image_free(&image);
    error = SDL_GetError();
    return nullptr;
  }
  if (!png_image_finish_read(&image, nullptr, surface->pixels, surface->pitch, nullptr)) {
    error = image.message;
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return surface;
}

}  // namespace tillo
