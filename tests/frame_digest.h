// Outputs for a replay that keep what a player would see and hear: a digest of every presented
// frame's draw calls, in order, and every sound command. Two builds that draw and sound the same
// rounds alike give the same lists, so a refactor of drawing or of the rules shows here first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "journal/replayer.h"

namespace tillo::test {

class DigestOutputs : public Display, public ImageList, public Canvas, public Sound {
 public:
  ReplayOutputs outputs() { return {*this, *this, *this, *this}; }
  const std::vector<uint64_t>& frames() const { return frames_; }
  const std::vector<std::string>& sounds() const { return sounds_; }

  void SelectPlugin(const std::string&) override {}
  bool Initialize(bool) override { return true; }
  std::string LastError() const override { return ""; }
  bool CanDraw() const override { return true; }
  void Clear(Color c) override { Mix('C', c.r, c.g, c.b, c.a); }
  void BeginScene() override { Mix('B'); }
  void EndScene() override { Mix('E'); }
  void Flip() override {
    frames_.push_back(digest_);
    digest_ = kOffset;
  }
  // As a display that keeps the layer: only the cells whose key changed are drawn again.
  void DrawCached(std::span<const uint8_t> key, Rect area,
                  const std::function<void(std::span<const int>)>& draw) override {
    Mix('K', area.x, area.y, area.w, area.h);
    std::vector<int> changed;
    for (int i = 0; i < static_cast<int>(key.size()); ++i) {
      if (layerKey_.size() != key.size() || key[i] != layerKey_[i]) changed.push_back(i);
    }
    layerKey_.assign(key.begin(), key.end());
    draw(changed);
  }
  void Free() override { layerKey_.clear(); }
  std::string Add(const std::string&, const std::string&, int, int) override { return ""; }
  void Draw(const std::string& name, int pattern, int x, int y) override {
    Mix('D', pattern, x, y);
    MixText(name);
  }
  void DrawRotated(const std::string& name, int pattern, int x, int y, int angle) override {
    Mix('R', pattern, x, y, angle);
    MixText(name);
  }
  void SetPenColor(Color c) override { Mix('P', c.r, c.g, c.b, c.a); }
  void SetFont(const std::string& face, int size) override {
    Mix('F', size);
    MixText(face);
  }
  void TextOut(int x, int y, const std::string& text) override {
    Mix('T', x, y);
    MixText(text);
  }
  void Rectangle(int left, int top, int right, int bottom) override {
    Mix('Q', left, top, right, bottom);
  }
  // A width that depends on the text, so that centred and right-aligned texts move with it.
  int TextWidth(const std::string& text) override { return 7 * static_cast<int>(text.size()); }
  void Release() override { Mix('L'); }
  uint32_t mciSendString(const std::string& command) override {
    sounds_.push_back(command);
    return 0;
  }

 private:
  static constexpr uint64_t kOffset = 14695981039346656037ull;  // FNV-1a 64
  void MixByte(uint8_t b) { digest_ = (digest_ ^ b) * 1099511628211ull; }
  template <typename... V>
  void Mix(char call, V... values) {
    MixByte(static_cast<uint8_t>(call));
    (MixValue(static_cast<int64_t>(values)), ...);
  }
  void MixValue(int64_t v) {
    for (int i = 0; i < 8; ++i) MixByte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void MixText(const std::string& text) {
    for (char c : text) MixByte(static_cast<uint8_t>(c));
    MixByte(0);
  }

  uint64_t digest_ = kOffset;
  std::vector<uint8_t> layerKey_;
  std::vector<uint64_t> frames_;
  std::vector<std::string> sounds_;
};

}  // namespace tillo::test
