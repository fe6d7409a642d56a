// make_sound: synthesises the game's sounds from the text sources in assets/sound/.
//
//   make_sound music SCORE OUT.wav [CONTEXT]  the background music loop, stereo; with
//                                             CONTEXT, that many samples of the loop's end
//                                             before it and of its start after it
//   make_sound effect RECIPE OUT.wav          a sound effect, mono
//   make_sound trim-mp3 FILE.mp3 CONTEXT      has decoders drop the context again
//   make_sound check-loop SCORE               fails if the loop would not join seamlessly
//
// The WAV files are 16-bit, 44100 Hz; the build turns them into MP3 with lame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lame_tag.h"
#include "render.h"
#include "sources.h"
#include "synth.h"

namespace {

using namespace tillo::sound;

std::ifstream Open(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  return in;
}

double PeakDb(const Channels& channels) {
  float peak = 0;
  for (const auto& c : channels)
    for (float s : c) peak = std::max(peak, std::abs(s));
  return 20 * std::log10(std::max(peak, 1e-9f));
}

int Music(const std::string& source, const std::string& out, size_t context) {
  auto in = Open(source);
  const Score score = ParseScore(in, source);
  Channels loop = RenderLoop(score);
  const double before = PeakDb(loop);
  Normalise(loop, score.peakDb);
  const size_t frames = loop[0].size();
  if (context > frames) throw std::runtime_error("context longer than the loop");
  Channels channels;
  for (const auto& c : loop) {
    std::vector<float> wrapped(c.end() - context, c.end());
    wrapped.insert(wrapped.end(), c.begin(), c.end());
    wrapped.insert(wrapped.end(), c.begin(), c.begin() + context);
    channels.push_back(std::move(wrapped));
  }
  WriteWav(out, channels);
  std::printf(
      "%s: %zu notes, %.3f s loop (%zu frames) + %zu context at each end, mix peak "
      "%.1f dBFS scaled to %.1f\n",
      out.c_str(), score.events.size(), static_cast<double>(frames) / kSampleRate, frames, context,
      before, score.peakDb);
  return 0;
}

int EffectFile(const std::string& source, const std::string& out) {
  auto in = Open(source);
  const Effect effect = ParseEffect(in, source);
  Channels channels{RenderEffect(effect)};
  Normalise(channels, effect.peakDb);
  WriteWav(out, channels);
  std::printf("%s: %.3f s, peak %.1f dBFS\n", out.c_str(),
              static_cast<double>(channels[0].size()) / kSampleRate, effect.peakDb);
  return 0;
}

// The loop is seamless if playing it twice in a row on one timeline gives, in the second
// pass, exactly the samples of the loop itself: then its end runs into its start the same way
// the song runs on into a repeat, with every tail and echo in place.
int CheckLoop(const std::string& source) {
  auto in = Open(source);
  const Score score = ParseScore(in, source);
  const Channels loop = RenderLoop(score);
  const Channels straight = RenderStraight(score, 2);
  const size_t frames = loop[0].size();
  float peak = 0, worst = 0;
  size_t worstAt = 0;
  for (size_t c = 0; c < loop.size(); ++c) {
    for (size_t i = 0; i < frames; ++i) {
      peak = std::max(peak, std::abs(loop[c][i]));
      const float d = std::abs(loop[c][i] - straight[c][frames + i]);
      if (d > worst) {
        worst = d;
        worstAt = i;
      }
    }
  }
  const double relativeDb = 20 * std::log10(std::max(worst / peak, 1e-12f));
  std::printf(
      "loop of %zu frames: largest difference to a straight play-through %.1f dB below "
      "the peak (frame %zu)\n",
      frames, -relativeDb, worstAt);
  if (relativeDb > -90) {
    std::fprintf(stderr, "the loop does not join seamlessly\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "music" && (argc == 4 || argc == 5))
      return Music(argv[2], argv[3], argc == 5 ? std::stoul(argv[4]) : 0);
    if (mode == "trim-mp3" && argc == 4) {
      ExtendLameTrim(argv[2], std::stoi(argv[3]));
      return 0;
    }
    if (mode == "effect" && argc == 4) return EffectFile(argv[2], argv[3]);
    if (mode == "check-loop" && argc == 3) return CheckLoop(argv[2]);
    std::fprintf(stderr,
                 "usage: make_sound music SCORE OUT.wav [CONTEXT]\n"
                 "       make_sound effect RECIPE OUT.wav\n"
                 "       make_sound trim-mp3 FILE.mp3 CONTEXT\n"
                 "       make_sound check-loop SCORE\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sound: %s\n", e.what());
    return 1;
  }
}
