// A few lines of network news over the picture, drawn just before each flip: who holds which
// place, who joined or left. It decorates the display and never touches the game's state.
#pragma once

#include <string>
#include <vector>

#include "platform/display_relay.h"

namespace tillo {

class NetOverlay : public DisplayRelay {
 public:
  NetOverlay(Display& real, Canvas& canvas) : DisplayRelay(real), canvas_(canvas) {}
  // The lines drawn from now on, top to bottom from (left, top) (px); none draws nothing.
  void Show(std::vector<std::string> lines, int left, int top) {
    lines_ = std::move(lines);
    left_ = left;
    top_ = top;
  }

  void Flip() override;

 private:
  Canvas& canvas_;
  std::vector<std::string> lines_;
  int left_ = 0, top_ = 0;
};

}  // namespace tillo
