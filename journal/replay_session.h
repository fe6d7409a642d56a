// The window's event sink around the live game: everything passes on to the game (through its
// recorder) until a journal is shown again in the window. F8 on the winner screen replays the
// round just played at its real speed, Space held plays it four times as fast, and Escape or
// the journal's end returns to the winner screen; meanwhile the live game waits. `tillo
// --replay FILE` uses the same sink with no live game behind it, and keeps the journal's last
// screen until a key is pressed or the window is closed.
#pragma once

#include <memory>
#include <vector>

#include "journal/recorder.h"
#include "journal/replayer.h"
#include "platform/event_relay.h"

namespace tillo {

inline constexpr uint16_t VK_SPACE = 32;
inline constexpr uint16_t VK_F8 = 119;

class ReplaySession : public EventRelay {
 public:
  explicit ReplaySession(Platform& real) : real_(real) { noControls_.GroupBox1Visible = false; }
  // The live game, its sink (the recorder in front of it) and where the last round is kept.
  void AttachLive(FormEvents& sink, const Game& game, const Recorder& recorder) {
    Attach(sink);
    liveGame_ = &game;
    recorder_ = &recorder;
  }
  // Starts showing `journal`. `standalone`: there is no live game; the sounds are opened for
  // the replay and the window closes at a key after its end. False (and error()) when it cannot
  // start.
  bool Start(std::vector<uint8_t> journal, bool standalone);
  bool Replaying() const { return replay_ != nullptr; }
  const std::string& error() const { return error_; }

  void OnTimer(TimerId id) override;
  void OnKeyDown(uint16_t virtualKey) override;
  const SettingsControls& SettingsView() const override {
    return Attached() ? EventRelay::SettingsView() : noControls_;
  }
  NetworkRow* Network() override { return Attached() ? EventRelay::Network() : nullptr; }

 private:
  // While a journal is shown, the live game waits for it.
  bool Passing() const override { return !replay_ && Attached(); }
  void Stop();

  Platform& real_;
  const Game* liveGame_ = nullptr;
  const Recorder* recorder_ = nullptr;
  std::vector<uint8_t> journal_;
  std::unique_ptr<Replayer> replay_;
  bool standalone_ = false;
  bool shownToEnd_ = false;  // standalone: the journal is over, its last screen stays
  std::string error_;
  SettingsControls noControls_;  // shown when there is no live game: none
};

}  // namespace tillo
