#include "frontend/sound_cues.h"

#include <string>

namespace tillo {
namespace {

void Send(Game& g, const std::string& command) {
  g.platform.sound.mciSendString(command);
}

}  // namespace

void OpenSounds(Game& g) {
  Send(g, "OPEN Sound/Musik.mp3 ALIAS Musik");
  Send(g, "OPEN Sound/Explosion.mp3 ALIAS Explosion");
  for (char n : {'0', '1', '2'})
    Send(g, std::string("OPEN Sound/Step") + n + ".mp3 ALIAS Step" + n);
  Send(g, "Setaudio Musik output volume to 500");
  Send(g, "Play Musik from 0 repeat");
}

void CloseSounds(Game& g) {
  Send(g, "Close Musik");
  Send(g, "Close Explosion");
  for (char n : {'0', '1', '2'}) Send(g, std::string("Close Step") + n);
}

void PlayExplosion(Game& g) {
  Send(g, "Play Explosion from 0");
}

void NextStepSound(Game& g) {
  Send(g, "Stop Step" + std::to_string(g.StepSound));
  uint32_t r;
  do {
    r = g.Random.Below(3);
  } while (r == g.StepSound);
  g.StepSound = static_cast<uint8_t>(r);
  Send(g, "Play Step" + std::to_string(r) + " from 0");
}

}  // namespace tillo
