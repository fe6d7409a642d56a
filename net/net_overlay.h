// A few lines of network news over the picture, drawn just before each flip: who holds which
// place, who joined or left. It decorates the display and never touches the game's state.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace tillo {

class NetOverlay : public Display {
 public:
  NetOverlay(Display& real, Canvas& canvas) : real_(real), canvas_(canvas) {}
  // The lines drawn from now on, top to bottom from (left, top) (px); none draws nothing.
  void Show(std::vector<std::string> lines, int left, int top) {
    lines_ = std::move(lines);
    left_ = left;
    top_ = top;
  }

  void SelectPlugin(const std::string& name) override { real_.SelectPlugin(name); }
  bool Initialize(bool fullScreen) override { return real_.Initialize(fullScreen); }
  std::string LastError() const override { return real_.LastError(); }
  bool CanDraw() const override { return real_.CanDraw(); }
  void Clear(Color color) override { real_.Clear(color); }
  void BeginScene() override { real_.BeginScene(); }
  void EndScene() override { real_.EndScene(); }
  void Flip() override;
  void DrawCached(std::span<const uint8_t> key, Rect area,
                  const std::function<void(std::span<const int>)>& draw) override {
    real_.DrawCached(key, area, draw);
  }
  void Free() override { real_.Free(); }

 private:
  Display& real_;
  Canvas& canvas_;
  std::vector<std::string> lines_;
  int left_ = 0, top_ = 0;
};

}  // namespace tillo
