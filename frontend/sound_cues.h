// The game's sound cues as multimedia command strings: music, explosion and three footsteps.
#pragma once

#include "state/game.h"

namespace tillo {

// How loud one machine plays: its own volumes (tillo.ini, %) and its own M. Neither changes
// play, so a machine that joined a session keeps its own, whatever the host's are.
struct Loudness {
  uint8_t music = 100;
  uint8_t effects = 100;
  bool muted = false;
};
Loudness LoudnessOf(const Game& g);

// Start-up: opens the five sounds and starts the music looping at its volume (half the
// device's at the default).
void OpenSounds(Game& g);
void OpenSounds(Sound& sound, const Loudness& loudness);
// Music and effects at their volumes, or silent while muted.
void SetVolumes(Game& g);
void SetVolumes(Sound& sound, const Loudness& loudness, bool pickUpOpen);
// The power-ups' pick-up sound opens where it may first play, not with the others: a game that
// never plays power-ups sends the sound device what it always did.
void OpenPickUp(Sound& sound, const Loudness& loudness);
// Shutdown: closes the five sounds (harmless when they were never opened).
void CloseSounds(Game& g);
// The sounds the rules asked for, in their order: an explosion restarts its sound (a chain
// once per bomb), a step cuts the footstep that plays off and starts the next.
void PlayCues(Game& g, const Cues& cues);
void PlayCue(Sound& sound, const SoundCue& cue);

}  // namespace tillo
