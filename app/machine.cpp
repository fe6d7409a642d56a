/*
 * Builds the layers of one game in member order, then ties them together in the body. With the
 * journal off, recorder_, replays_ and net_ stay empty and the game plays straight on
 * underRecorder_.
 */
#include "app/machine.h"

#include "frontend/settings_window.h"

namespace tillo {
Machine::Machine(const Platform& devices, MachineOptions options)
    : devices_(devices),
      keys_(devices.keyboard),
      overlay_(devices.display, devices.canvas),
      cpus_(keys_, devices.joysticks, overlay_, devices.canvas, options.cpuSeed),
      underRecorder_{.display = cpus_,
                     .images = devices.images,
                     .canvas = devices.canvas,
                     .form = devices.form,
                     .keyboard = cpus_,
                     .joysticks = cpus_,
                     .sound = devices.sound,
                     .system = devices.system,
                     .files = devices.files},
      recorder_(options.journal ? std::optional<Recorder>(std::in_place, underRecorder_)
                                : std::nullopt),
      played_(recorder_ ? recorder_->platform() : underRecorder_),
      game_(played_) {
  // This runs in the body because the CPU players and the game are built as separate members, and
  // only here do both exist.
  cpus_.Attach(game_, game_);
  game_.placeHolders = &cpus_;
  cpus_.SetPlayedElsewhere([this](int place) { return keys_.Held(place); });
  // The replays and the network session are built on the recorder, so without a journal they are
  // never made and replays() and net() must not be called.
  if (!recorder_) return;
  recorder_->Attach(game_, cpus_);
  replays_.emplace(devices_);
  replays_->AttachLive(*recorder_, game_, *recorder_);
  net_.emplace(devices_, overlay_, keys_, *recorder_, game_, *replays_);
  cpus_.NamePersons([this](int place, bool german) { return net_->PlaceHolder(place, german); });
}

void Machine::Start() {
  if (recorder_) {
    recorder_->Create();
  } else {
    FormCreate(game_);
  }
}

// The network session is the outermost layer when it exists; otherwise the window's events go
// straight to the CPU players.
FormEvents& Machine::events() {
  if (net_) return *net_;
  return cpus_;
}

}  // namespace tillo
