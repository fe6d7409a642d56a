// A display that passes everything on to another one: the base of the layers between the game
// and the window that change only a call or two on the way (a mark drawn before the flip, the
// start-up answers written down).
#pragma once

#include "platform/platform.h"

namespace tillo {

class DisplayRelay : public Display {
 public:
  explicit DisplayRelay(Display& inner) : inner_(inner) {}
  void SelectPlugin(const std::string& name) override { inner_.SelectPlugin(name); }
  bool Initialize(bool fullScreen) override { return inner_.Initialize(fullScreen); }
  std::string LastError() const override { return inner_.LastError(); }
  bool CanDraw() const override { return inner_.CanDraw(); }
  void Clear(Color color) override { inner_.Clear(color); }
  void BeginScene() override { inner_.BeginScene(); }
  void EndScene() override { inner_.EndScene(); }
  void Flip() override { inner_.Flip(); }
  void DrawCached(std::span<const uint8_t> key, Rect area,
                  const std::function<void(std::span<const int>)>& draw) override {
    inner_.DrawCached(key, area, draw);
  }
  void Free() override { inner_.Free(); }
  void SetIntegerScale(bool on) override { inner_.SetIntegerScale(on); }

 protected:
  Display& inner_;
};

}  // namespace tillo
