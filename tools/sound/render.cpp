#include "render.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tillo::sound {
namespace {

size_t StepFrame(const Score& score, double step) {
  return static_cast<size_t>(std::llround(step * score.stepSeconds * kSampleRate));
}

struct Mix {
  explicit Mix(size_t frames) : left(frames), right(frames), send(frames) {}
  std::vector<float> left, right, send;
};

// Adds every note of the song `passes` times, one pass after the other. With `wrap` whatever
// falls past the end of the buffer comes back in at its start.
void AddNotes(const Score& score, Mix& mix, int passes, bool wrap) {
  const size_t loop = LoopFrames(score);
  const size_t size = mix.left.size();
  for (size_t j = 0; j < score.events.size(); ++j) {
    const Score::Event& e = score.events[j];
    const Score::Instrument& instrument = score.instruments[e.instrument];
    // The seed goes with the note's place in the song, so every pass sounds the same.
    const Note note{e.steps * score.stepSeconds * instrument.gate, e.freq, e.velocity, j + 1};
    const std::vector<float> samples = RenderNote(instrument.voice, note);
    if (samples.size() > loop)
      throw std::runtime_error("a note of '" + instrument.name + "' rings longer than the loop");

    const double angle = (instrument.voice.pan + 1) * std::numbers::pi / 4;  // equal power
    const auto toLeft = static_cast<float>(std::cos(angle));
    const auto toRight = static_cast<float>(std::sin(angle));
    const auto toSend = static_cast<float>(instrument.voice.send);
    for (int pass = 0; pass < passes; ++pass) {
      const size_t start = StepFrame(score, e.step) + pass * loop;
      for (size_t i = 0; i < samples.size(); ++i) {
        size_t k = start + i;
        if (wrap) {
          k %= size;
        } else if (k >= size) {
          break;
        }
        mix.left[k] += samples[i] * toLeft;
        mix.right[k] += samples[i] * toRight;
        mix.send[k] += samples[i] * toSend;
      }
    }
  }
}

// A feedback echo whose repeats grow darker, as in a room. Run over the buffer `passes`
// times carrying its state; the output of the last pass is added to both channels.
void AddEcho(const Score& score, Mix& mix, int passes) {
  const auto delay = static_cast<size_t>(std::llround(score.echoDelay * kSampleRate));
  if (delay == 0) return;
  const double a = 1 - std::exp(-2 * std::numbers::pi * score.echoLowpass / kSampleRate);
  std::vector<float> line(delay);
  size_t pos = 0;
  double dark = 0;
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t i = 0; i < mix.send.size(); ++i) {
      dark += a * (line[pos] - dark);
      line[pos] = static_cast<float>(mix.send[i] + score.echoFeedback * dark);
      pos = (pos + 1) % delay;
      if (pass == passes - 1) {
        mix.left[i] += static_cast<float>(dark);
        mix.right[i] += static_cast<float>(dark);
      }
    }
  }
}

}  // namespace

size_t LoopFrames(const Score& score) {
  return StepFrame(score, score.totalSteps);
}

Channels RenderLoop(const Score& score) {
  Mix mix(LoopFrames(score));
  AddNotes(score, mix, 1, true);
  AddEcho(score, mix, 2);
  RemoveDc(mix.left, 2);
  RemoveDc(mix.right, 2);
  return {std::move(mix.left), std::move(mix.right)};
}

Channels RenderStraight(const Score& score, int passes) {
  Mix mix(LoopFrames(score) * passes);
  AddNotes(score, mix, passes, false);
  AddEcho(score, mix, 1);
  RemoveDc(mix.left, 1);
  RemoveDc(mix.right, 1);
  return {std::move(mix.left), std::move(mix.right)};
}

std::vector<float> RenderEffect(const Effect& effect) {
  std::vector<float> out(static_cast<size_t>(std::llround(effect.length * kSampleRate)));
  for (const Effect::Layer& layer : effect.layers) {
    const double hold = layer.hold >= 0 ? layer.hold : effect.length - layer.at;
    const std::vector<float> samples = RenderNote(layer.voice, {hold, layer.freq, 1, layer.seed});
    const auto start = static_cast<size_t>(std::llround(layer.at * kSampleRate));
    for (size_t i = 0; i < samples.size() && start + i < out.size(); ++i)
      out[start + i] += samples[i];
  }
  RemoveDc(out, 1);
  // A raised-cosine fade, so whatever still rings at the end does not stop with a click.
  const size_t fade = std::min(out.size(), static_cast<size_t>(effect.fade * kSampleRate));
  for (size_t i = 0; i < fade; ++i) {
    const double x = static_cast<double>(i + 1) / fade;  // reaches 1 on the last sample
    out[out.size() - fade + i] *= static_cast<float>(0.5 * (1 + std::cos(std::numbers::pi * x)));
  }
  return out;
}

}  // namespace tillo::sound
