// What a step of the rules leaves for the screen and the speakers, collected while the state
// changes: the sounds in the order the rules made them, and the cells where this frame laid a
// bomb (the frame draws the fire map before the figures act, so such a bomb shows from the
// next frame on). The rules fill it; they never play or draw anything themselves.
#pragma once

#include <cstdint>
#include <vector>

namespace tillo {

struct SoundCue {
  enum Kind : uint8_t { kExplosion, kStep, kPickUp };
  Kind kind = kExplosion;
  uint8_t stopStep = 0, playStep = 0;  // a step: the footstep cut off and the one started
  bool operator==(const SoundCue&) const = default;
};

struct Cues {
  std::vector<SoundCue> sounds;
  std::vector<uint16_t> laidBombs;  // cells, column * kRows + row
  void Clear() {
    sounds.clear();
    laidBombs.clear();
  }
};

}  // namespace tillo
