/*
 * Turns the text of effect recipes and music scores into Effect and Score values. ReadLines strips
 * comments and blank lines, and a Reader wraps each remaining line so that every value is checked
 * and each mistake is thrown with the source name and line number. ParseEffect fills layers in the
 * order written, and the voice settings of layers and instruments share one reader,
 * ReadVoiceSetting. ParseScore first gathers settings, instruments, patterns, sections and the
 * song order in one pass. It then lays each instrument's steps end to end over the song and turns
 * notes, hits and holds into timed events.
 */
#include "sources.h"

#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace tillo::sound {
namespace {

// A line's words together with its 1-based number in the source text, kept so that errors point at
// the line as it is written.
struct Line {
  int number = 0;
  std::vector<std::string> words;
};

// Splits the text into lines of words. A comment starts with a word beginning with `#`, so the
// sharp inside a note name such as F#4 is safe.
std::vector<Line> ReadLines(std::istream& in) {
  std::vector<Line> lines;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    Line line{number, {}};
    std::istringstream words(text);
    for (std::string word; words >> word;) {
      if (word[0] == '#') break;
      line.words.push_back(word);
    }
    // Blank and comment-only lines are dropped, but the counter still advances, so later line
    // numbers stay true to the file.
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Checked access to one line's words: word 0 is the key, and words 1 to Count() are its values. It
// keeps a reference to the Line, which must outlive it, and each failure throws with the source
// and the line number.
class Reader {
 public:
  Reader(std::string source, const Line& line) : source_(std::move(source)), line_(line) {}

  [[noreturn]] void Fail(const std::string& message) const {
    throw std::runtime_error(source_ + ":" + std::to_string(line_.number) + ": " + message);
  }
  const std::string& Key() const { return line_.words[0]; }
  size_t Count() const { return line_.words.size() - 1; }
  const std::string& Word(size_t i) const {
    // Asking past the last word fails instead of reading out of range, so a value read without a
    // matching Expect still reports a clear error.
    if (i >= line_.words.size()) Fail("'" + Key() + "' needs more values");
    return line_.words[i];
  }
  void Expect(size_t min, size_t max) const {
    if (Count() < min || Count() > max) Fail("wrong number of values for '" + Key() + "'");
  }
  // The whole word must parse. For "1.5s", stod uses 3 of 4 characters and the line fails, and
  // text that stod rejects outright is caught and reported the same way. Infinity and NaN are
  // refused too.
  double Number(size_t i) const {
    const std::string& w = Word(i);
    size_t used = 0;
    double value = 0;
    try {
      value = std::stod(w, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != w.size() || !std::isfinite(value)) Fail("'" + w + "' is not a number");
    return value;
  }
  double Positive(size_t i) const {
    const double value = Number(i);
    if (value <= 0) Fail("'" + Key() + "' must be above zero");
    return value;
  }
  // A pitch written either as a note name or in Hz.
  double Pitch(size_t i) const {
    // A note name is tried first, and anything that is not one falls back to a positive number. So
    // "A4" gives 440 and "220" gives 220, while "H4" fails as not a number.
    const std::string& w = Word(i);
    try {
      return NoteFrequency(w);
    } catch (const std::exception&) {
      return Positive(i);
    }
  }
  const Line& line() const { return line_; }

 private:
  std::string source_;
  const Line& line_;
};

// The settings a music instrument and an effect layer share. False if the key is none of them.
bool ReadVoiceSetting(const Reader& r, Voice& v) {
  // Each key checks its own value count with Expect before reading anything; only wave and filter
  // have a kind word as their first value.
  const std::string& key = r.Key();
  if (key == "wave") {
    r.Expect(1, 2);
    const std::string& kind = r.Word(1);
    if (kind == "sine") {
      v.wave = Wave::kSine;
    } else if (kind == "triangle") {
      v.wave = Wave::kTriangle;
    } else if (kind == "pulse") {
      v.wave = Wave::kPulse;
      if (r.Count() == 2) v.duty = r.Number(2);
      // The duty check also runs when no duty is written, against the duty already held in the
      // Voice.
      if (v.duty <= 0 || v.duty >= 1) r.Fail("pulse duty must lie between 0 and 1");
    } else if (kind == "noise") {
      v.wave = Wave::kNoise;
    } else if (kind == "crackle") {
      v.wave = Wave::kCrackle;
      if (r.Count() == 2) v.density = r.Positive(2);
    } else {
      r.Fail("unknown wave '" + kind + "'");
    }
  } else if (key == "filter") {
    r.Expect(2, 3);
    const std::string& kind = r.Word(1);
    if (kind == "lowpass") {
      v.filter = FilterKind::kLowpass;
    } else if (kind == "highpass") {
      v.filter = FilterKind::kHighpass;
    } else if (kind == "bandpass") {
      v.filter = FilterKind::kBandpass;
    } else {
      r.Fail("unknown filter '" + kind + "'");
    }
    // The cutoff is required. The q value is optional and keeps its earlier setting when left out.
    v.cutoff = r.Positive(2);
    if (r.Count() == 3) v.q = r.Positive(3);
  } else if (key == "smooth") {
    r.Expect(1, 1);
    v.smooth = r.Positive(1);
  } else if (key == "filter_sweep") {
    r.Expect(2, 2);
    v.cutoffEnd = r.Positive(1);
    v.cutoffTime = r.Positive(2);
  } else if (key == "pitch_sweep") {
    r.Expect(2, 2);
    v.pitchFactor = r.Positive(1);
    v.pitchTime = r.Positive(2);
  } else if (key == "adsr") {
    r.Expect(4, 4);
    v.attack = r.Number(1);
    v.decay = r.Number(2);
    v.sustain = r.Number(3);
    v.release = r.Number(4);
    // Times may be zero. Sustain is a level rather than a time, hence its upper bound of 1.
    if (v.attack < 0 || v.decay < 0 || v.release < 0 || v.sustain < 0 || v.sustain > 1)
      r.Fail("adsr wants times >= 0 and a sustain level from 0 to 1");
  } else if (key == "vibrato") {
    r.Expect(3, 3);
    v.vibratoRate = r.Number(1);
    v.vibratoDepth = r.Number(2);
    v.vibratoDelay = r.Number(3);
  } else if (key == "drive") {
    r.Expect(1, 1);
    v.drive = r.Number(1);
  } else if (key == "gain") {
    r.Expect(1, 1);
    v.gain = r.Number(1);
  } else if (key == "pan") {
    r.Expect(1, 1);
    v.pan = r.Number(1);
    if (v.pan < -1 || v.pan > 1) r.Fail("pan runs from -1 to 1");
  } else if (key == "send") {
    r.Expect(1, 1);
    v.send = r.Number(1);
  } else {
    // Not a shared key: the caller decides whether the key is its own or an error.
    return false;
  }
  return true;
}

// One step of a pattern as written.
struct Step {
  // A default Step is a rest, which is also what fills the part of an instrument that a section
  // leaves out.
  enum Kind { kRest, kHold, kNote, kHit } kind = kRest;
  int midi = 0;         // kNote
  double velocity = 1;  // kNote, kHit
};

// Maps a note name to its MIDI number: the letter gives the semitone within the octave, and octave
// n starts at 12*(n+1). For F#4 that is 5 + 60 = 65, and the sharp makes 66; A4 is 9 + 60 = 69.
// The octave is a single digit, optionally negative, so C-1 is 0 and B9 is 131.
std::optional<int> MidiNote(const std::string& name) {
  static const std::regex form("([A-G])([#b]?)(-?[0-9])");
  std::smatch m;
  if (!std::regex_match(name, m, form)) return std::nullopt;
  static const std::map<char, int> base{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                        {'G', 7}, {'A', 9}, {'B', 11}};
  int midi = base.at(m[1].str()[0]) + 12 * (std::stoi(m[3].str()) + 1);
  if (m[2] == "#") ++midi;
  if (m[2] == "b") --midi;
  return midi;
}

double MidiFrequency(int midi) {
  // Equal temperament around MIDI 69 at 440 Hz: each semitone multiplies the frequency by
  // 2^(1/12), so 81 gives 880 and 60 gives about 261.63.
  return 440.0 * std::exp2((midi - 69) / 12.0);
}

}  // namespace

double NoteFrequency(const std::string& name) {
  const auto midi = MidiNote(name);
  if (!midi) throw std::runtime_error("'" + name + "' is not a note");
  return MidiFrequency(*midi);
}

// Keys before the first `layer` line set the whole effect. After it, every key goes to the most
// recent layer, so length, peak and fade written after a layer are rejected as unknown layer
// settings.
Effect ParseEffect(std::istream& in, const std::string& source) {
  Effect effect;
  Effect::Layer* layer = nullptr;
  for (const Line& line : ReadLines(in)) {
    const Reader r(source, line);
    const std::string& key = r.Key();
    if (key == "layer") {
      r.Expect(1, 1);
      effect.layers.push_back({});
      // The pointer is taken again after each push_back, since growing the vector may move the
      // layers.
      layer = &effect.layers.back();
      layer->name = r.Word(1);
      // The default seed is the layer's 1-based position, so two noise layers sound different
      // unless a seed is written.
      layer->seed = effect.layers.size();
    } else if (!layer) {
      if (key == "length") {
        r.Expect(1, 1);
        effect.length = r.Positive(1);
      } else if (key == "peak") {
        r.Expect(1, 1);
        effect.peakDb = r.Number(1);
        if (effect.peakDb > -1) r.Fail("peak above -1 dBFS leaves the MP3 no headroom");
      } else if (key == "fade") {
        r.Expect(1, 1);
        effect.fade = r.Number(1);
      } else {
        r.Fail("unknown setting '" + key + "'");
      }
    } else if (key == "at") {
      r.Expect(1, 1);
      layer->at = r.Number(1);
    } else if (key == "hold") {
      r.Expect(1, 1);
      layer->hold = r.Number(1);
    } else if (key == "pitch") {
      r.Expect(1, 1);
      layer->freq = r.Pitch(1);
    } else if (key == "seed") {
      r.Expect(1, 1);
      layer->seed = static_cast<uint64_t>(r.Number(1));
    } else if (!ReadVoiceSetting(r, layer->voice)) {
      r.Fail("unknown layer setting '" + key + "'");
    }
  }
  // An effect with no layers fails here, only after all its lines have been checked.
  if (effect.layers.empty()) throw std::runtime_error(source + ": no layers");
  return effect;
}

// Works in two stages. The first pass is a block state machine: `instrument`, `pattern` and
// `section` open a block that takes the following lines, and `song` returns to the top level. The
// second stage lays the song out and turns steps into events.
Score ParseScore(std::istream& in, const std::string& source) {
  Score score;
  double tempo = 120;
  int stepsPerBeat = 4, beatsPerBar = 4;

  struct Pattern {
    std::vector<Step> steps;
    int line = 0;
  };
  struct Section {
    std::map<std::string, std::vector<Step>> tracks;  // by instrument
    int line = 0;
  };
  std::map<std::string, Pattern> patterns;
  std::map<std::string, Section> sections;
  std::vector<std::pair<std::string, int>> song;  // section names with the line they are on

  enum class Block { kTop, kInstrument, kPattern, kSection } block = Block::kTop;
  std::string current;
  const std::vector<Line> lines = ReadLines(in);

  // Settings first: the pattern checks below need the bar length.
  for (const Line& line : lines) {
    const Reader r(source, line);
    const std::string& key = r.Key();
    if (key == "instrument" || key == "pattern" || key == "section") {
      r.Expect(1, 1);
      current = r.Word(1);
      if (key == "instrument") {
        block = Block::kInstrument;
        for (const auto& i : score.instruments)
          if (i.name == current) r.Fail("instrument '" + current + "' defined twice");
        // A new instrument starts with gate 0.9 and a hit pitch of 440 Hz; the setting lines after
        // it fill in the rest.
        score.instruments.push_back({current, {}, 0.9, 440});
      } else if (key == "pattern") {
        block = Block::kPattern;
        // emplace returns false when the name already exists, which is how duplicates are caught.
        if (!patterns.emplace(current, Pattern{{}, line.number}).second)
          r.Fail("pattern '" + current + "' defined twice");
      } else {
        block = Block::kSection;
        if (!sections.emplace(current, Section{{}, line.number}).second)
          r.Fail("section '" + current + "' defined twice");
      }
      continue;
    }
    if (key == "song") {
      // Each `song` line appends, so the order may span several lines. Section names are checked
      // only after all lines are read, when every section is known.
      for (size_t i = 1; i <= r.Count(); ++i) song.emplace_back(r.Word(i), line.number);
      block = Block::kTop;
      continue;
    }
    switch (block) {
      case Block::kTop:
        if (key == "tempo") {
          r.Expect(1, 1);
          tempo = r.Positive(1);
        } else if (key == "steps_per_beat") {
          r.Expect(1, 1);
          stepsPerBeat = static_cast<int>(r.Positive(1));
        } else if (key == "beats_per_bar") {
          r.Expect(1, 1);
          beatsPerBar = static_cast<int>(r.Positive(1));
        } else if (key == "peak") {
          r.Expect(1, 1);
          score.peakDb = r.Number(1);
          if (score.peakDb > -1) r.Fail("peak above -1 dBFS leaves the MP3 no headroom");
        } else if (key == "echo") {
          r.Expect(3, 3);
          score.echoDelay = r.Positive(1);
          score.echoFeedback = r.Number(2);
          score.echoLowpass = r.Positive(3);
          if (score.echoFeedback < 0 || score.echoFeedback >= 1)
            r.Fail("echo feedback must be from 0 to below 1");
        } else {
          r.Fail("unknown setting '" + key + "'");
        }
        break;
      case Block::kInstrument: {
        // Instrument settings only follow an `instrument` line, so back() is the instrument being
        // defined.
        auto& instrument = score.instruments.back();
        if (key == "gate") {
          r.Expect(1, 1);
          instrument.gate = r.Positive(1);
        } else if (key == "pitch") {
          r.Expect(1, 1);
          instrument.freq = r.Pitch(1);
        } else if (!ReadVoiceSetting(r, instrument.voice)) {
          r.Fail("unknown instrument setting '" + key + "'");
        }
        break;
      }
      case Block::kPattern: {
        // Every line holds whole bars, split by '|'; a bar of the wrong length is a typo.
        auto& steps = patterns[current].steps;
        int inBar = 0;
        // A bar is checked when a '|' or the end of the line closes it. An empty bar, as from a
        // line ending in '|', passes. With 4 beats of 4 steps, each bar must hold 16 words.
        auto endBar = [&] {
          if (inBar != 0 && inBar != beatsPerBar * stepsPerBeat)
            r.Fail("a bar has " + std::to_string(inBar) + " steps instead of " +
                   std::to_string(beatsPerBar * stepsPerBeat));
          inBar = 0;
        };
        for (const std::string& w : line.words) {
          if (w == "|") {
            endBar();
            continue;
          }
          Step step;
          if (w == ".") {
            step.kind = Step::kRest;
          } else if (w == "-") {
            step.kind = Step::kHold;
          } else if (w == "x" || w == "X") {
            step.kind = Step::kHit;
            // A lower-case x is a softer hit at 0.6 and an upper-case X is full strength; notes
            // keep velocity 1.
            step.velocity = w == "X" ? 1.0 : 0.6;
          } else if (const auto midi = MidiNote(w)) {
            step.kind = Step::kNote;
            step.midi = *midi;
          } else {
            r.Fail("'" + w + "' is no note, hit (x X), hold (-) or rest (.)");
          }
          steps.push_back(step);
          ++inBar;
        }
        endBar();
        break;
      }
      case Block::kSection: {
        // INSTRUMENT PATTERN... where a pattern may be written NAME+3 (transposed up three
        // semitones), NAME-5, NAME*4 (played four times) or NAME+2*2.
        static const std::regex ref(R"(([A-Za-z_][A-Za-z0-9_]*)([+-][0-9]+)?(?:\*([0-9]+))?)");
        bool known = false;
        // Instruments and patterns must be defined above the section that names them, since both
        // are looked up while the section is read.
        for (const auto& i : score.instruments) known = known || i.name == key;
        if (!known) r.Fail("unknown instrument '" + key + "'");
        // Lines that name the same instrument again in one section append to its track.
        auto& track = sections[current].tracks[key];
        for (size_t i = 1; i <= r.Count(); ++i) {
          std::smatch m;
          const std::string& w = r.Word(i);
          if (!std::regex_match(w, m, ref)) r.Fail("'" + w + "' is not a pattern reference");
          const auto found = patterns.find(m[1].str());
          if (found == patterns.end()) r.Fail("unknown pattern '" + m[1].str() + "'");
          // For example, 'bass+2*2' with a 16-step pattern adds 32 steps, each midi raised by 2.
          // Only note steps use that pitch; hits take the instrument's freq.
          const int transpose = m[2].matched ? std::stoi(m[2].str()) : 0;
          const int times = m[3].matched ? std::stoi(m[3].str()) : 1;
          for (int t = 0; t < times; ++t) {
            for (Step step : found->second.steps) {
              step.midi += transpose;
              track.push_back(step);
            }
          }
        }
        break;
      }
    }
  }

  score.stepsPerBar = beatsPerBar * stepsPerBeat;
  // Seconds per step: at 120 beats per minute and 4 steps per beat, 60 / 120 / 4 = 0.125.
  score.stepSeconds = 60.0 / tempo / stepsPerBeat;
  if (song.empty()) throw std::runtime_error(source + ": no song line");

  // Lay each instrument's part out over the whole song, so notes may be held across
  // pattern and section boundaries.
  std::vector<std::vector<Step>> parts(score.instruments.size());
  for (const auto& [name, line] : song) {
    const auto found = sections.find(name);
    if (found == sections.end())
      throw std::runtime_error(source + ":" + std::to_string(line) + ": unknown section '" + name +
                               "'");
    const Section& section = found->second;
    size_t length = 0;
    // All instrument tracks of a section must have one length, which becomes the section's length.
    // A mismatch reports the line of the `section` header.
    for (const auto& [instrument, steps] : section.tracks) {
      if (length != 0 && steps.size() != length)
        throw std::runtime_error(source + ":" + std::to_string(section.line) + ": section '" +
                                 name + "' has parts of different lengths");
      length = steps.size();
    }
    if (length == 0)
      throw std::runtime_error(source + ":" + std::to_string(section.line) + ": section '" + name +
                               "' is empty");
    for (size_t i = 0; i < score.instruments.size(); ++i) {
      const auto track = section.tracks.find(score.instruments[i].name);
      if (track == section.tracks.end()) {
        // An instrument the section does not mention rests for the whole section, so every part
        // stays the same length.
        parts[i].insert(parts[i].end(), length, Step{});
      } else {
        parts[i].insert(parts[i].end(), track->second.begin(), track->second.end());
      }
    }
    // totalSteps ends as the sum of the section lengths, which is also the length of every part.
    score.totalSteps += static_cast<int>(length);
  }

  for (size_t i = 0; i < parts.size(); ++i) {
    const auto& part = parts[i];
    std::optional<size_t> sounding;  // index of the note a '-' would lengthen
    for (size_t s = 0; s < part.size(); ++s) {
      const Step& step = part[s];
      if (step.kind == Step::kHold) {
        if (!sounding)
          throw std::runtime_error(source + ": '-' with no note to hold in the part of '" +
                                   score.instruments[i].name + "' at step " + std::to_string(s));
        // A hold lengthens the event of the last note or hit, even across section boundaries. A
        // rest ends that event, and a hold at the start of a part or right after a rest is an
        // error.
        ++score.events[*sounding].steps;
      } else if (step.kind == Step::kRest) {
        sounding.reset();
      } else {
        const double freq =
            step.kind == Step::kNote ? MidiFrequency(step.midi) : score.instruments[i].freq;
        // Each note or hit starts an event one step long, at its index in the whole song. Events
        // are grouped by instrument because the parts are walked one after another.
        score.events.push_back({static_cast<int>(i), static_cast<int>(s), 1, freq, step.velocity});
        sounding = score.events.size() - 1;
      }
    }
  }
  return score;
}

}  // namespace tillo::sound
