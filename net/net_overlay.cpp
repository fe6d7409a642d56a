/*
 * Draws the stored lines, one under another, over the finished picture, then passes the flip on to
 * the wrapped display.
 */
#include "net/net_overlay.h"

namespace tillo {
namespace {

// Line i sits kLinePx * i below the top: the third line is at top + 36.
constexpr int kLinePx = 18;
constexpr int kFontPoints = 12;
constexpr Color kNewsColor{255, 220, 0, 255};

}  // namespace

void NetOverlay::Flip() {
  if (!lines_.empty()) {
    canvas_.SetPenColor(kNewsColor);
    canvas_.SetFont("Georgia", kFontPoints);
    for (size_t i = 0; i < lines_.size(); ++i) {
      canvas_.TextOut(left_, top_ + kLinePx * static_cast<int>(i), lines_[i]);
    }
    canvas_.Release();
  }
  inner_.Flip();
}

}  // namespace tillo
