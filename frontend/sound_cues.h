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
// The sounds the rules asked for, in their order: an explosion restarts its sound (a chain
// once per bomb), a step cuts the footstep that plays off and starts the next.
void PlayCues(Game& g, const Cues& cues);

}  // namespace tillo
