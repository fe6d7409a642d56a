// Editing the LAME tag, the header frame lame writes in front of the audio. Among other things
// it records how many samples of encoder delay and padding a decoder should drop at the
// start and end (libmpg123, which the game's sound uses for MP3, does).
#pragma once

#include <string>

namespace tillo::sound {

// Adds `frames` samples to both the recorded delay and padding, rewriting the tag's checksum.
// Used for the music: it is encoded with that much of its own end before it and of its start
// after it, so the encoder never sees the silence around the file and the seam decodes as
// cleanly as any other moment; the decoder then drops the extra again. Throws if the file has
// no LAME tag of the known layout or the numbers would not fit.
void ExtendLameTrim(const std::string& path, int frames);

}  // namespace tillo::sound
