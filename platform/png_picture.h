// PNG pictures read through libpng's simplified interface. The game reads nothing but PNG, so
// it links the PNG library alone instead of an image library that brings a decoder (and its
// libraries) for every format.
#pragma once

#include <SDL.h>

#include <string>

namespace tillo {

// The picture as a 32-bit ARGB surface with its alpha, or null and `error` says why.
SDL_Surface* LoadPng(const std::string& file, std::string& error);

}  // namespace tillo
