// The game object: the state plus the platform it draws, sounds and reads input through. It is
// the window's event sink: every timer tick, key and click arrives here and goes to its handler.
#pragma once

#include <array>

#include "platform/platform.h"
#include "state/cues.h"
#include "state/game_state.h"

namespace tillo {

// Who holds the places: the round start asks when the figures are labelled. In a live game the
// CPU players' layer answers, in a replay the journal does.
class PlaceHolders {
 public:
  virtual ~PlaceHolders() = default;
  // True for each place a CPU player holds; read through the game's inputs, so a journal keeps
  // the answer.
  virtual std::array<bool, kPlayers> CpuPlaces() = 0;
};

struct Game : GameState, FormEvents {
  explicit Game(Platform& p) : platform(p) {}

  Platform& platform;
  Screen screen{platform.display, platform.images, platform.canvas};
  Cues cues;  // the running step's, reused so that a frame allocates nothing
  PlaceHolders* placeHolders = nullptr;  // none: every place is a person's
  bool pickUpSoundOpen = false;          // the sound device holds the power-ups' pick-up sound

  void OnTimer(TimerId id) override;
  void OnKeyDown(uint16_t virtualKey) override;
  void OnMouseDown(MouseButton button, int x, int y) override;
  void OnComboBox1Select(int index) override;
  void OnButtonClick(int button) override;
  void OnCheckBox1(bool checked) override;
  void OnOptionSelect(int row, int value) override;
  const SettingsControls& SettingsView() const override { return Controls; }

  // Switches a window timer on or off; on again restarts its interval.
  void SetTimer(TimerId id, bool on);
};

// The window's key-down event: editor keys, Escape back to the menu, the settings key capture.
void FormKeyDown(Game& g, uint16_t key);

// Whether the key switches this machine's sound on or off (M, unless a player's key is M).
bool IsMuteKey(const Game& g, uint16_t key);

}  // namespace tillo
