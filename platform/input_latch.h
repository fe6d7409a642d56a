// Responsive keys below the journal: while the game asks for it, a key or button that went down
// since the last sample answers down at the next one even when it is up again by then, so every
// tap reaches the sampler once. The journal records those answers, so replays need no latch.
#pragma once

#include <bitset>
#include <cstddef>

namespace tillo {

template <size_t N>
class InputLatch {
 public:
  // A key (scancode, virtual-key code or button, below N) went down.
  void Press(size_t code) {
    if (on_ && code < N) latched_.set(code);
  }
  bool Latched(size_t code) const { return code < N && latched_.test(code); }
  // The sampler has read the keys: the latches are spent, and `latchNext` says whether
  // presses latch until the next sample.
  void Sampled(bool latchNext) {
    latched_.reset();
    on_ = latchNext;
  }
  bool On() const { return on_; }

 private:
  std::bitset<N> latched_;
  bool on_ = false;
};

}  // namespace tillo
