// The game's random generator: PCG32 (O'Neill's XSH-RR output over a 64-bit LCG), defined
// to the bit here rather than by a standard library, so every build of the game draws the
// same numbers and machines of a network session stay in step.
#pragma once

#include <cstdint>

namespace tillo {

struct Pcg32 {
  uint64_t State = 0;
  uint64_t Increment = 1;  // odd, chosen by the seed's stream

  // Seeds from one counter value; the same counter gives the same sequence everywhere.
  void Seed(uint64_t seed) {
    State = 0;
    Increment = (seed << 1) | 1u;
    Next();
    State += seed;
    Next();
  }

  uint32_t Next() {
    uint64_t old = State;
    State = old * 6364136223846793005ull + Increment;
    auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rotation = static_cast<uint32_t>(old >> 59u);
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
  }

  // A uniform draw from 0 .. n-1 (n > 0): values from the short last stretch of the 32-bit
  // range are drawn again, so no result is more likely than another.
  uint32_t Below(uint32_t n) {
    uint32_t threshold = (0u - n) % n;  // 2^32 mod n
    for (;;) {
      uint32_t r = Next();
      if (r >= threshold) return r % n;
    }
  }

  bool operator==(const Pcg32&) const = default;
};

}  // namespace tillo
