// The sound generator behind make_sound: oscillators, a filter and envelopes that turn one
// note into samples, and the WAV writer. Everything is deterministic (own random generator,
// no clock), so the same sources always give the same files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tillo::sound {

inline constexpr int kSampleRate = 44100;

enum class Wave { kSine, kTriangle, kPulse, kNoise, kCrackle };
enum class FilterKind { kNone, kLowpass, kHighpass, kBandpass };

// How a note sounds. Times are in seconds. Decay and release are time constants: the level
// falls to about a third over each such span, which is how plucked and struck things fade.
struct Voice {
  Wave wave = Wave::kSine;
  double duty = 0.5;     // pulse: share of each period spent high
  double density = 200;  // crackle: grains per second
  FilterKind filter = FilterKind::kNone;
  double cutoff = 1000;  // Hz, where the filter starts
  double q = 0.707;
  double cutoffEnd = 0;  // with cutoffTime > 0 the cutoff glides towards this (in octaves)
  double cutoffTime = 0;
  double smooth = 0;       // Hz: a second low-pass after the filter that rounds off the top
  double pitchFactor = 1;  // with pitchTime > 0 the note starts this many times higher and
  double pitchTime = 0;    // glides down to its pitch: the thump of a drum
  double attack = 0.005, decay = 0.1, sustain = 1, release = 0.05;
  double vibratoRate = 0, vibratoDepth = 0, vibratoDelay = 0;  // Hz, semitones, seconds
  double drive = 0;  // soft saturation after the envelope; 0 leaves the sound clean
  double gain = 1;
  double pan = 0;   // -1 left .. +1 right
  double send = 0;  // share sent to the echo
};

struct Note {
  double hold = 0;    // seconds from the start until the note is let go
  double freq = 440;  // Hz; unused by noise
  double velocity = 1;
  uint64_t seed = 1;  // noise of a note depends on this only, never on where it sits
};

// One note, mono, from its start until its release has died away to silence.
std::vector<float> RenderNote(const Voice& voice, const Note& note);

// Seconds a note keeps sounding after it is let go.
double ReleaseTime(const Voice& voice);

// Small, fast, reproducible random numbers.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next();
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double Signed() { return 2 * Uniform() - 1; }                               // [-1, 1)

 private:
  uint64_t state_;
};

// Removes any DC offset with a gentle 20 Hz high-pass. `passes` > 1 runs over the buffer
// that many times carrying the state, so a loop comes out as if it had always been playing.
void RemoveDc(std::vector<float>& samples, int passes);

// Scales all channels together so the loudest sample sits at `peakDb` dBFS. Returns the gain.
double Normalise(std::vector<std::vector<float>>& channels, double peakDb);

// 16-bit PCM WAV at kSampleRate, one or two channels of equal length. Throws on failure.
void WriteWav(const std::string& path, const std::vector<std::vector<float>>& channels);

}  // namespace tillo::sound
