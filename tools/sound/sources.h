// Readers for the sound sources in assets/sound/: the music score (*.score) and the effect
// recipes (*.sfx). Both are plain text, one setting per line, `#` starting a comment; the
// headers of the files in assets/sound/ describe the words.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "synth.h"

namespace tillo::sound {

struct Effect {
  struct Layer {
    std::string name;
    Voice voice;
    double at = 0;     // seconds from the start of the effect
    double hold = -1;  // seconds until let go; below zero: held to the end of the effect
    double freq = 440;
    uint64_t seed = 0;
  };
  double length = 1;  // seconds
  double peakDb = -1.5;
  double fade = 0.01;  // seconds faded out at the end so the cut is silent
  std::vector<Layer> layers;
};

struct Score {
  struct Instrument {
    std::string name;
    Voice voice;
    double gate = 0.9;  // share of a note's written length it is held before its release
    double freq = 440;  // pitch of drum hits (x, X)
  };
  struct Event {
    int instrument;
    int step;   // where the note starts in the loop
    int steps;  // written length
    double freq;
    double velocity;
  };
  double stepSeconds = 0.125;
  int stepsPerBar = 16;
  double peakDb = -1.5;
  double echoDelay = 0, echoFeedback = 0, echoLowpass = 4000;
  std::vector<Instrument> instruments;
  std::vector<Event> events;  // the whole song, in order of instrument and time
  int totalSteps = 0;
};

// Both throw std::runtime_error naming `source` and the line on a mistake in the text.
Effect ParseEffect(std::istream& in, const std::string& source);
Score ParseScore(std::istream& in, const std::string& source);

// Frequency of a note name such as C4, F#3 or Bb2 (A4 = 440 Hz); throws if it is none.
double NoteFrequency(const std::string& name);

}  // namespace tillo::sound
