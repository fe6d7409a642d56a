/*
 * Renders single notes to mono sample buffers and finishes mixes. For each sample, RenderNote runs
 * an oscillator, an optional state-variable filter and smoothing low-pass, an envelope and a soft
 * clipper. Noise comes from a Random seeded by the note, so the output depends only on the inputs.
 * RemoveDc, Normalise and WriteWav then take finished channels through DC removal, peak scaling
 * and 16-bit WAV encoding.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace tillo::sound {
namespace {

constexpr double kPi = std::numbers::pi;
// A release is over once it has fallen by this many time constants (about -60 dB).
constexpr double kReleaseSpans = 7;

// Smooths the corners of a naive pulse so its upper harmonics do not fold back as a harsh,
// out-of-tune fizz (polyBLEP). `t` is the phase since the edge, `dt` the phase step.
double Blep(double t, double dt) {
  // Inside the first phase step after the edge, t/dt runs from 0 to 1 and the correction 2t - t*t
  // - 1 climbs from -1 to 0. Within the last step before the wrap it falls back symmetrically, and
  // elsewhere the wave is left alone.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

// State-variable filter in the trapezoidal form: stays stable while the cutoff moves.
class Filter {
 public:
  // k is the damping, 1/q. q is held at 0.05 or more, so k stays at 20 or below. SetCutoff must
  // run before Process, because the coefficients start at zero.
  Filter(FilterKind kind, double q) : kind_(kind), k_(1 / std::max(q, 0.05)) {}

  void SetCutoff(double hz) {
    // The cutoff is clamped to 10 Hz through 19845 Hz (0.45 of the sample rate), so tan stays
    // finite and well below its pole at the Nyquist frequency.
    hz = std::clamp(hz, 10.0, 0.45 * kSampleRate);
    const double g = std::tan(kPi * hz / kSampleRate);
    a1_ = 1 / (1 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
  }

  double Process(double x) {
    const double v3 = x - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    // The integrator states update by the trapezoidal rule: each becomes twice its new output
    // minus its old state.
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    switch (kind_) {
      case FilterKind::kLowpass:
        return v2;
      case FilterKind::kHighpass:
        return x - k_ * v1 - v2;
      case FilterKind::kBandpass:
        return k_ * v1;  // unity gain at the centre
      case FilterKind::kNone:
        break;
    }
    return x;
  }

 private:
  FilterKind kind_;
  double k_;
  double a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0;
};

double LevelWhileHeld(const Voice& v, double t) {
  // The attack rises linearly; with attack 0 this test never passes, so nothing divides by zero.
  // After that, the level falls from 1 toward sustain with decay as its time constant, or jumps
  // straight to sustain when decay is 0.
  if (t < v.attack) return t / v.attack;
  if (v.decay <= 0) return v.sustain;
  return v.sustain + (1 - v.sustain) * std::exp(-(t - v.attack) / v.decay);
}

double Release(const Voice& v) {
  // At least 1 ms, so a zero release still gives a short fade and a nonzero divisor.
  return std::max(v.release, 0.001);
}

}  // namespace

uint64_t Random::Next() {  // splitmix64
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double ReleaseTime(const Voice& voice) {
  return kReleaseSpans * Release(voice);
}

std::vector<float> RenderNote(const Voice& v, const Note& note) {
  const double hold = std::max(note.hold, 0.0);
  // The length covers the hold plus seven release time constants: a hold of 0.5 s with release
  // 0.05 s gives ceil(0.85 * 44100) = 37485 samples.
  const auto count = static_cast<size_t>(std::ceil((hold + ReleaseTime(v)) * kSampleRate));
  std::vector<float> out(count);

  Random random(note.seed);
  Filter filter(v.filter, v.q);
  filter.SetCutoff(v.cutoff);
  Filter smooth(FilterKind::kLowpass, 0.707);
  if (v.smooth > 0) smooth.SetCutoff(v.smooth);
  const bool sweeping = v.filter != FilterKind::kNone && v.cutoffTime > 0 && v.cutoffEnd > 0;
  const double heldLevel = LevelWhileHeld(v, hold);
  const double release = Release(v);
  // The release curve is bent so that it lands on exactly zero instead of stopping at -60 dB.
  const double releaseFloor = std::exp(-kReleaseSpans);
  // tanh(drive) is the output for a full-scale input, so dividing by it keeps a sample of 1 at 1
  // after saturation.
  const double drive = v.drive > 0 ? std::tanh(v.drive) : 1;
  double phase = 0;

  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;

    double freq = note.freq;
    // The pitch starts pitchFactor times higher and decays toward the note's pitch, with pitchTime
    // as the time constant.
    if (v.pitchTime > 0) freq *= 1 + (v.pitchFactor - 1) * std::exp(-t / v.pitchTime);
    if (v.vibratoDepth > 0 && t > v.vibratoDelay) {
      // Vibrato eases in, as a player would lean into a long note.
      const double since = t - v.vibratoDelay;
      const double depth = v.vibratoDepth * std::min(1.0, since / 0.3);
      freq *= std::exp2(depth / 12 * std::sin(2 * kPi * v.vibratoRate * since));
    }
    // The phase step is capped at 0.5, which is the Nyquist frequency.
    const double dt = std::min(freq / kSampleRate, 0.5);

    double x = 0;
    switch (v.wave) {
      case Wave::kSine:
        x = std::sin(2 * kPi * phase);
        break;
      case Wave::kTriangle:
        x = 4 * std::abs(phase - 0.5) - 1;
        break;
      case Wave::kPulse: {
        // Centred on zero: a narrow pulse would otherwise carry a DC offset.
        x = (phase < v.duty ? 1 : -1) - (2 * v.duty - 1);
        x += Blep(phase, dt);
        x -= Blep(std::fmod(phase + 1 - v.duty, 1.0), dt);
        break;
      }
      case Wave::kNoise:
        x = random.Signed();
        break;
      case Wave::kCrackle:
        // Each sample fires a grain with chance density/44100, giving about density grains a
        // second, each of size up to 4.
        x = random.Uniform() < v.density / kSampleRate ? random.Signed() * 4 : 0;
        break;
    }
    phase += dt;
    if (phase >= 1) phase -= 1;

    if (v.filter != FilterKind::kNone) {
      if (sweeping) {
        // Glide in octaves, the way the ear hears a sweep.
        const double k = std::exp(-t / v.cutoffTime);
        // k falls from 1 to 0, moving the cutoff geometrically from cutoff to cutoffEnd. From 4000
        // Hz toward 250 Hz, the cutoff passes about 690 Hz after one cutoffTime.
        filter.SetCutoff(v.cutoffEnd * std::pow(v.cutoff / v.cutoffEnd, k));
      }
      x = filter.Process(x);
    }
    if (v.smooth > 0) x = smooth.Process(x);

    double level;
    if (t < hold) {
      level = LevelWhileHeld(v, t);
    } else {
      const double e = std::exp(-(t - hold) / release);
      // The release decays from the held level with release as its time constant. Subtracting e^-7
      // and rescaling makes the level exactly 1 at the let-go and 0 at the last sample.
      level = heldLevel * std::max(0.0, (e - releaseFloor) / (1 - releaseFloor));
    }
    x *= level * note.velocity;
    if (v.drive > 0) x = std::tanh(v.drive * x) / drive;
    out[i] = static_cast<float>(x * v.gain);
  }
  return out;
}

void RemoveDc(std::vector<float>& samples, int passes) {
  // A one-pole DC blocker, y = x - x1 + r*y1, where r is about 0.99715 for a 20 Hz corner.
  const double r = 1 - 2 * kPi * 20 / kSampleRate;
  // For a loop, the previous input starts as the last sample. Every pass reads the unchanged copy
  // while carrying x1 and y1, so the final pass starts from the state a repeating loop would have
  // reached, and only that pass's output is kept.
  double x1 = passes > 1 && !samples.empty() ? samples.back() : 0, y1 = 0;
  std::vector<float> input = samples;
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t i = 0; i < input.size(); ++i) {
      const double y = input[i] - x1 + r * y1;
      x1 = input[i];
      y1 = y;
      samples[i] = static_cast<float>(y);
    }
  }
}

double Normalise(std::vector<std::vector<float>>& channels, double peakDb) {
  float peak = 0;
  for (const auto& channel : channels)
    for (float s : channel) peak = std::max(peak, std::abs(s));
  // Silence is left as it is, with a returned gain of 1.
  if (peak == 0) return 1;
  // A peak of -1.5 dBFS is 10^(-0.075), about 0.841, so a loudest sample of 2 gives a gain of
  // about 0.42.
  const double gain = std::pow(10.0, peakDb / 20) / peak;
  for (auto& channel : channels)
    for (float& s : channel) s = static_cast<float>(s * gain);
  return gain;
}

void WriteWav(const std::string& path, const std::vector<std::vector<float>>& channels) {
  if (channels.empty() || channels.size() > 2)
    throw std::runtime_error("WAV needs 1 or 2 channels");
  const size_t frames = channels[0].size();
  for (const auto& c : channels)
    if (c.size() != frames) throw std::runtime_error("WAV channels differ in length");

  const uint16_t channelCount = static_cast<uint16_t>(channels.size());
  // Each sample takes two bytes, so one second of stereo is 176400 bytes.
  const uint32_t dataBytes = static_cast<uint32_t>(frames * channelCount * 2);
  std::vector<uint8_t> bytes;
  bytes.reserve(44 + dataBytes);
  // Writes the low `size` bytes of value, least significant first, as WAV requires.
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  auto tag = [&bytes](const char* s) { bytes.insert(bytes.end(), s, s + 4); };
  tag("RIFF");
  // The RIFF size counts everything after this field: the rest of the 44-byte header plus the
  // data.
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(channelCount, 2);
  put(kSampleRate, 4);
  put(kSampleRate * channelCount * 2, 4);
  put(channelCount * 2, 2);
  put(16, 2);
  tag("data");
  put(dataBytes, 4);
  for (size_t i = 0; i < frames; ++i) {
    for (const auto& c : channels) {
      // Samples are clamped to [-1, 1], scaled to 16 bits and interleaved frame by frame; the
      // casts keep the two's complement low 16 bits.
      const long v = std::lround(std::clamp(c[i], -1.0f, 1.0f) * 32767.0f);
      put(static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF, 2);
    }
  }

  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // The stream's state after the write catches both a failed open and a failed write.
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace tillo::sound
