/*
 * Sends multimedia command strings that open, play, set the volume of and close the game's sounds.
 * Volumes come from a Loudness built from the game options and the mute flag: the music at 5
 * device units per percent and the effects at 10, both 0 while muted. PlayCues opens the pick-up
 * sound only on its first cue and records that in pickUpSoundOpen, which SetVolumes and
 * CloseSounds consult.
 */
#include "frontend/sound_cues.h"

#include <string>

namespace tillo {
namespace {

void Send(Game& g, const std::string& command) {
  g.platform.sound.mciSendString(command);
}

// The effects opened with the music at start-up; the pick-up sound is left out because it may
// never be opened.
constexpr const char* kEffects[] = {"Explosion", "Step0", "Step1", "Step2"};

void SetVolume(Sound& sound, const std::string& alias, int volume) {
  sound.mciSendString("Setaudio " + alias + " output volume to " + std::to_string(volume));
}

int EffectsVolume(const Loudness& loudness) {
  // Effects run 0..1000: 100% gives 1000 and 40% gives 400.
  return loudness.muted ? 0 : 10 * loudness.effects;
}

}  // namespace

Loudness LoudnessOf(const Game& g) {
  return {g.Options.Music, g.Options.Effects, g.Muted};
}

void OpenSounds(Game& g) {
  OpenSounds(g.platform.sound, LoudnessOf(g));
}

void OpenSounds(Sound& sound, const Loudness& loudness) {
  sound.mciSendString("OPEN Sound/Musik.mp3 ALIAS Musik");
  sound.mciSendString("OPEN Sound/Explosion.mp3 ALIAS Explosion");
  for (char n : {'0', '1', '2'})
    sound.mciSendString(std::string("OPEN Sound/Step") + n + ".mp3 ALIAS Step" + n);
  // At the default volumes the effects keep the full volume they open with.
  if (loudness.effects != 100 || loudness.muted) {
    // When the effects are not at 100 or sound is muted, every sound opened here gets a volume
    // command; the pick-up is skipped because it is not open yet.
    SetVolumes(sound, loudness, false);
  } else {
    SetVolume(sound, "Musik", 5 * loudness.music);
  }
  // The music loops from its start once the volumes are set.
  sound.mciSendString("Play Musik from 0 repeat");
}

void SetVolumes(Game& g) {
  SetVolumes(g.platform.sound, LoudnessOf(g), g.pickUpSoundOpen);
}

// The music's full volume is half the device's (500 of 1000), the effects' the whole.
void SetVolumes(Sound& sound, const Loudness& loudness, bool pickUpOpen) {
  // A music volume of 100% gives 500.
  SetVolume(sound, "Musik", loudness.muted ? 0 : 5 * loudness.music);
  for (const char* alias : kEffects) SetVolume(sound, alias, EffectsVolume(loudness));
  if (pickUpOpen) SetVolume(sound, "PickUp", EffectsVolume(loudness));
}

void OpenPickUp(Sound& sound, const Loudness& loudness) {
  sound.mciSendString("OPEN Sound/PickUp.mp3 ALIAS PickUp");
  SetVolume(sound, "PickUp", EffectsVolume(loudness));
}

void CloseSounds(Game& g) {
  Send(g, "Close Musik");
  for (const char* alias : kEffects) Send(g, std::string("Close ") + alias);
  if (g.pickUpSoundOpen) Send(g, "Close PickUp");
  // Cleared so that a later PlayCues opens the pick-up sound again.
  g.pickUpSoundOpen = false;
}

void PlayCues(Game& g, const Cues& cues) {
  for (const SoundCue& cue : cues.sounds) {
    // Opened just before its first play, at the current loudness.
    if (cue.kind == SoundCue::kPickUp && !g.pickUpSoundOpen) {
      OpenPickUp(g.platform.sound, LoudnessOf(g));
      g.pickUpSoundOpen = true;
    }
    PlayCue(g.platform.sound, cue);
  }
}

void PlayCue(Sound& sound, const SoundCue& cue) {
  if (cue.kind == SoundCue::kExplosion) {
    sound.mciSendString("Play Explosion from 0");
  } else if (cue.kind == SoundCue::kPickUp) {
    sound.mciSendString("Play PickUp from 0");
  } else {
    // A step stops the footstep stopStep names and restarts the one playStep names from its
    // beginning.
    sound.mciSendString("Stop Step" + std::to_string(cue.stopStep));
    sound.mciSendString("Play Step" + std::to_string(cue.playStep) + " from 0");
  }
}

}  // namespace tillo
