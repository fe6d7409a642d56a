// The game's sound cues as multimedia command strings: music, explosion and three footsteps.
#pragma once

#include "core/game.h"

namespace tillo {

// Start-up: opens the five sounds and starts the music looping at its volume (half the
// device's at the default).
void OpenSounds(Game& g);
// Music and effects at the options' volumes, or silent while muted.
void SetVolumes(Game& g);
// Shutdown: closes the five sounds (harmless when they were never opened).
void CloseSounds(Game& g);
void PlayExplosion(Game& g);
// Cuts the footstep that plays off and starts one of the other two, chosen at random.
void NextStepSound(Game& g);

}  // namespace tillo
