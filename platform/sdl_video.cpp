// Display, image list and canvas on one SDL_Renderer.
#include <algorithm>
#include <filesystem>

#include "platform/font_lookup.h"
#include "platform/png_picture.h"
#include "platform/sdl_platform.h"

namespace tillo {
namespace {

constexpr size_t kTextCacheLimit = 256;  // entries; a frame uses fewer than 20

// The engine's OpenGL plug-in stands for "use the graphics card": where the machine has no
// render node, OpenGL would be Mesa's software rasteriser, far dearer than SDL's own software
// renderer, so that one is used instead.
std::vector<std::string> RendererOrder(const std::string& plugin) {
  bool gpu = std::filesystem::exists("/dev/dri/renderD128");
  if (plugin == "AndorraOGL.dll" && gpu) return {"opengl", "opengles2", "software"};
  return {"software"};
}

int DriverIndex(const std::string& name) {
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name) return i;
  }
  return -1;
}

uint32_t Pack(Color c) {
  return (c.r << 24) | (c.g << 16) | (c.b << 8) | c.a;
}

}  // namespace

SdlVideo::~SdlVideo() {
  Free();
}

bool SdlVideo::CreateRenderer() {
  form_.EndSettingsPhase();
  for (const std::string& name : RendererOrder(plugin_)) {
    int index = DriverIndex(name);
    if (index < 0) continue;
    renderer_ = SDL_CreateRenderer(form_.window(), index, SDL_RENDERER_TARGETTEXTURE);
    if (renderer_) return true;
    error_ = SDL_GetError();
  }
  if (error_.empty()) error_ = "no renderer available";
  return false;
}

bool SdlVideo::Initialize(bool fullScreen) {
  error_.clear();
  // The window opens as it is; a windowed game may then be resized and maximised, and the
  // picture scales with it.
  if (fullScreen)
    form_.SetFullScreen(true);
  else
    SDL_SetWindowResizable(form_.window(), SDL_TRUE);
  if (!CreateRenderer()) return false;
  SDL_RenderSetLogicalSize(renderer_, kDisplayWidth, kDisplayHeight);
  SDL_RenderSetIntegerScale(renderer_, integerScale_ ? SDL_TRUE : SDL_FALSE);
  // Blank until the first frame, also when start-up stops at a missing picture.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void SdlVideo::SetIntegerScale(bool on) {
  integerScale_ = on;
  if (!renderer_) return;
  SDL_RenderSetIntegerScale(renderer_, on ? SDL_TRUE : SDL_FALSE);
  shown_.clear();
  clearAll_ = true;
}

// A clear starts the frame anew: whatever was drawn before it is covered.
void SdlVideo::Clear(Color color) {
  frame_.clear();
  frame_.push_back({Step::Kind::Clear, color, nullptr, 0, {}, {}});
}

// Presenting a picture costs the window system a full copy of it; an unchanged one is kept.
void SdlVideo::Flip() {
  Render();
  if (unpresented_) SDL_RenderPresent(renderer_);
  unpresented_ = false;
}

void SdlVideo::Copy(SDL_Texture* texture, Box source, Box target) {
  if (!intoLayer_) {
    frame_.push_back({Step::Kind::Copy, {}, texture, 0, source, target});
    return;
  }
  SDL_Rect from{source.x, source.y, source.w, source.h}, to{target.x, target.y, target.w, target.h};
  SDL_RenderCopy(renderer_, texture, source.w ? &from : nullptr, &to);
}

// Only a frame that starts with a clear is a whole picture that can be compared with the one
// on the screen; steps drawn after a read-back are drawn over what is there.
void SdlVideo::Render() {
  bool whole = !frame_.empty() && frame_.front().kind == Step::Kind::Clear;
  if (form_.WindowChanges() != windowChanges_) {
    windowChanges_ = form_.WindowChanges();
    shown_.clear();
    clearAll_ = true;
  }
  if (frame_.empty() || (whole && frame_ == shown_)) {
    frame_.clear();
    return;
  }
  for (size_t i = 0; i < frame_.size(); ++i) {
    const Step& step = frame_[i];
    if (step.kind == Step::Kind::Clear) {
      RenderClear(i);
    } else if (step.kind == Step::Kind::Copy) {
      const Box &s = step.source, &t = step.target;
      SDL_Rect from{s.x, s.y, s.w, s.h}, to{t.x, t.y, t.w, t.h};
      SDL_RenderCopy(renderer_, step.texture, s.w ? &from : nullptr, &to);
    } else {
      SDL_SetRenderDrawColor(renderer_, step.color.r, step.color.g, step.color.b, step.color.a);
      SDL_Rect outline{step.target.x, step.target.y, step.target.w, step.target.h};
      SDL_RenderDrawRect(renderer_, &outline);
    }
  }
  if (whole) {
    std::swap(shown_, frame_);
  } else {
    shown_.clear();
  }
  frame_.clear();
  unpresented_ = true;
}

// The field layer is copied opaquely over its area later in the frame, so the software
// renderer clears only around it (a full clear cost a sixth of a play frame). Other renderers,
// and the first frame after a window change (letterbox bars), clear everything.
void SdlVideo::RenderClear(size_t at) {
  Color c = frame_[at].color;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  auto layer = std::find_if(frame_.begin() + at, frame_.end(),
                            [this](const Step& s) { return s.texture && s.texture == layer_; });
  if (!(info.flags & SDL_RENDERER_SOFTWARE) || layer == frame_.end() || clearAll_) {
    // The letterbox bars stay black whatever colour the picture is cleared with.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (!(c == kBlack)) {
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
      SDL_RenderFillRect(renderer_, nullptr);
    }
    clearAll_ = false;
    return;
  }
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  const Box& a = layer->target;
  const SDL_Rect around[4] = {
      {0, 0, kDisplayWidth, a.y},
      {0, a.y + a.h, kDisplayWidth, kDisplayHeight - a.y - a.h},
      {0, a.y, a.x, a.h},
      {a.x + a.w, a.y, kDisplayWidth - a.x - a.w, a.h},
  };
  for (const SDL_Rect& r : around) {
    if (r.w > 0 && r.h > 0) SDL_RenderFillRect(renderer_, &r);
  }
}

// The layer is copied without blending: an opaque copy costs half as much as a blended one,
// and the area is opaque by contract.
void SdlVideo::DrawCached(std::span<const uint8_t> key, Rect area,
                          const std::function<void(std::span<const int>)>& draw) {
  if (!layer_) {
    layer_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                               kDisplayWidth, kDisplayHeight);
    layerKey_.clear();
    if (layer_) SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
  }
  bool blank = !layer_ || layerKey_.size() != key.size();
  changed_.clear();
  for (int i = 0; i < static_cast<int>(key.size()); ++i) {
    if (blank || key[i] != layerKey_[i]) changed_.push_back(i);
  }
  if (!layer_) {
    draw(changed_);  // straight into the frame
    return;
  }
  if (!changed_.empty()) {
    // A copy of the old layer still waiting in this frame must show the old picture.
    if (std::any_of(frame_.begin(), frame_.end(),
                    [this](const Step& s) { return s.texture == layer_; }))
      Render();
    SDL_SetRenderTarget(renderer_, layer_);
    intoLayer_ = true;
    if (blank) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
    }
    draw(changed_);
    intoLayer_ = false;
    SDL_SetRenderTarget(renderer_, nullptr);
    layerKey_.assign(key.begin(), key.end());
    ++layerDraws_;
  }
  Box box{area.x, area.y, area.w, area.h};
  frame_.push_back({Step::Kind::Copy, {}, layer_, layerDraws_, box, box});
}

void SdlVideo::FreeImages() {
  frame_.clear();
  shown_.clear();
  for (auto& [name, image] : images_) SDL_DestroyTexture(image.texture);
  images_.clear();
  for (auto& [key, texture] : rotated_) SDL_DestroyTexture(texture);
  rotated_.clear();
}

// The frame may still hold the cached texts: it is drawn first.
void SdlVideo::FreeTextCache() {
  Render();
  shown_.clear();
  for (auto& [key, texture] : textCache_) SDL_DestroyTexture(texture);
  textCache_.clear();
}

void SdlVideo::Free() {
  FreeImages();
  FreeTextCache();
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  fonts_.clear();
  font_ = nullptr;
  if (layer_) SDL_DestroyTexture(layer_);
  layer_ = nullptr;
  frame_.clear();
  shown_.clear();
  clearAll_ = true;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

std::string SdlVideo::Add(const std::string& name, const std::string& file, int patternWidth,
                          int patternHeight) {
  std::string error;
  SDL_Surface* rgba = LoadPng(file.starts_with('/') ? file : data_ + file, error);
  if (!rgba) return "Cannot load the picture \"" + file + "\": " + error;
  Image image;
  image.texture = SDL_CreateTextureFromSurface(renderer_, rgba);
  image.width = rgba->w;
  image.height = rgba->h;
  SDL_FreeSurface(rgba);
  if (!image.texture) return "Cannot use the picture \"" + file + "\": " + SDL_GetError();
  SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_BLEND);
  image.patternWidth = patternWidth > 0 ? patternWidth : image.width;
  image.patternHeight = patternHeight > 0 ? patternHeight : image.height;
  if (auto old = images_.find(name); old != images_.end()) {
    Render();
    shown_.clear();
    SDL_DestroyTexture(old->second.texture);
  }
  images_[name] = image;
  return "";
}

// A picture smaller than one pattern has no whole cell: every pattern is outside its grid and
// draws the top-left cell, as far as the picture reaches.
SDL_Rect SdlVideo::PatternRect(const Image& image, int pattern) const {
  int columns = image.width / image.patternWidth;
  int rows = image.height / image.patternHeight;
  if (pattern < 0 || pattern >= columns * rows)
    return {0, 0, image.patternWidth, image.patternHeight};
  return {pattern % columns * image.patternWidth, pattern / columns * image.patternHeight,
          image.patternWidth, image.patternHeight};
}

void SdlVideo::Draw(const std::string& name, int pattern, int x, int y) {
  auto it = images_.find(name);
  if (it == images_.end()) return;
  SDL_Rect source = PatternRect(it->second, pattern);
  Copy(it->second.texture, {source.x, source.y, source.w, source.h}, {x, y, source.w, source.h});
}

// SDL turns clockwise on the screen, about the target's centre.
SDL_Texture* SdlVideo::RotatedPattern(const std::string& name, const Image& image, int pattern,
                                      int angle) {
  auto key = std::make_tuple(name, pattern, angle);
  if (auto it = rotated_.find(key); it != rotated_.end()) return it->second;
  SDL_Texture* turned =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 16, 16);
  if (turned) {
    SDL_Texture* previousTarget = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, turned);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    SDL_Rect source = PatternRect(image, pattern);
    SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_NONE);  // keep the pattern's alpha
    SDL_RenderCopyEx(renderer_, image.texture, &source, nullptr, angle, nullptr, SDL_FLIP_NONE);
    SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, previousTarget);
    SDL_SetTextureBlendMode(turned, SDL_BLENDMODE_BLEND);
  }
  rotated_[key] = turned;
  return turned;
}

void SdlVideo::DrawRotated(const std::string& name, int pattern, int x, int y, int angle) {
  auto it = images_.find(name);
  if (it == images_.end()) return;
  if (SDL_Texture* turned = RotatedPattern(name, it->second, pattern, angle)) {
    Copy(turned, {}, {x, y, 16, 16});
  }
}

void SdlVideo::SetFont(const std::string& face, int sizePoints) {
  auto key = std::make_pair(face, sizePoints);
  if (auto it = fonts_.find(key); it != fonts_.end()) {
    font_ = it->second;
    return;
  }
  std::string file = FontFileForFace(face);
  // Points at the 96 dpi the game's layout was made for.
  font_ = file.empty() ? nullptr : TTF_OpenFontDPI(file.c_str(), sizePoints, 96, 96);
  fonts_[key] = font_;
}

void SdlVideo::TextOut(int x, int y, const std::string& utf8) {
  if (font_) queue_.push_back({true, x, y, 0, 0, pen_, utf8, font_});
}

void SdlVideo::Rectangle(int left, int top, int right, int bottom) {
  queue_.push_back({false, left, top, right, bottom, pen_, "", nullptr});
}

int SdlVideo::TextWidth(const std::string& utf8) {
  int w = 0, h = 0;
  if (font_) TTF_SizeUTF8(font_, utf8.c_str(), &w, &h);
  return w;
}

SDL_Texture* SdlVideo::TextTexture(TTF_Font* font, Color color, const std::string& text) {
  auto key = std::make_tuple(font, Pack(color), text);
  if (auto it = textCache_.find(key); it != textCache_.end()) return it->second;
  if (textCache_.size() >= kTextCacheLimit) FreeTextCache();
  SDL_Surface* surface =
      TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{color.r, color.g, color.b, color.a});
  SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr;
  if (surface) SDL_FreeSurface(surface);
  textCache_[key] = texture;
  return texture;
}

// Rectangles are outlines from (left, top) to (right, bottom) exclusive, as the engine drew.
void SdlVideo::Release() {
  for (const TextItem& item : queue_) {
    if (item.isText) {
      SDL_Texture* texture = TextTexture(item.font, item.color, item.text);
      if (!texture) continue;
      Box target{item.x, item.y, 0, 0};
      SDL_QueryTexture(texture, nullptr, nullptr, &target.w, &target.h);
      Copy(texture, {}, target);
    } else {
      Box outline{item.x, item.y, item.right - item.x, item.bottom - item.y};
      frame_.push_back({Step::Kind::Outline, item.color, nullptr, 0, {}, outline});
    }
  }
  queue_.clear();
}

std::vector<uint32_t> SdlVideo::ReadPixels() {
  Render();
  std::vector<uint32_t> pixels(kDisplayWidth * kDisplayHeight);
  SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                       kDisplayWidth * 4);
  return pixels;
}

}  // namespace tillo
