#include "frontend/sound_cues.h"

#include <string>

namespace tillo {
namespace {

void Send(Game& g, const std::string& command) {
  g.platform.sound.mciSendString(command);
}

constexpr const char* kEffects[] = {"Explosion", "Step0", "Step1", "Step2"};

void SetVolume(Game& g, const std::string& alias, int volume) {
  Send(g, "Setaudio " + alias + " output volume to " + std::to_string(volume));
}

}  // namespace

void OpenSounds(Game& g) {
  Send(g, "OPEN Sound/Musik.mp3 ALIAS Musik");
  Send(g, "OPEN Sound/Explosion.mp3 ALIAS Explosion");
  for (char n : {'0', '1', '2'})
    Send(g, std::string("OPEN Sound/Step") + n + ".mp3 ALIAS Step" + n);
  // At the default volumes the effects keep the full volume they open with.
  if (g.Options.Effects != 100 || g.Muted) {
    SetVolumes(g);
  } else {
    SetVolume(g, "Musik", 5 * g.Options.Music);
  }
  Send(g, "Play Musik from 0 repeat");
}

// The music's full volume is half the device's (500 of 1000), the effects' the whole.
void SetVolumes(Game& g) {
  SetVolume(g, "Musik", g.Muted ? 0 : 5 * g.Options.Music);
  for (const char* alias : kEffects) SetVolume(g, alias, g.Muted ? 0 : 10 * g.Options.Effects);
}

void CloseSounds(Game& g) {
  Send(g, "Close Musik");
  for (const char* alias : kEffects) Send(g, std::string("Close ") + alias);
}

void PlayCues(Game& g, const Cues& cues) {
  for (const SoundCue& cue : cues.sounds) {
    if (cue.kind == SoundCue::kExplosion) {
      Send(g, "Play Explosion from 0");
    } else {
      Send(g, "Stop Step" + std::to_string(cue.stopStep));
      Send(g, "Play Step" + std::to_string(cue.playStep) + " from 0");
    }
  }
}

}  // namespace tillo
