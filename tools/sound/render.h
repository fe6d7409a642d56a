// Turns parsed sources into sample buffers, before normalisation.
#pragma once

#include <vector>

#include "sources.h"

namespace tillo::sound {

using Channels = std::vector<std::vector<float>>;

// The song as a seamless loop, stereo, exactly one pass long. Notes and echoes that ring past
// the end wrap around to the start, as they would when the game plays the loop again.
Channels RenderLoop(const Score& score);

// The song played `passes` times in a row on one long timeline, the way a listener hears the
// loop. Its second pass must equal RenderLoop: that is how the seam is checked.
Channels RenderStraight(const Score& score, int passes);

// The loop length in samples.
size_t LoopFrames(const Score& score);

// An effect, mono, `length` seconds, silent at its end.
std::vector<float> RenderEffect(const Effect& effect);

}  // namespace tillo::sound
