#include "journal/replay_session.h"

#include <cstdio>
#include <cstdlib>

#include "core/frame.h"
#include "frontend/sound_cues.h"
#include "play/input.h"

namespace tillo {
namespace {

constexpr int kFastSteps = 4;  // frames of the journal per frame of the window, Space held
constexpr uint32_t kFrameMs = 40;

}  // namespace

bool ReplaySession::Start(std::vector<uint8_t> journal, bool standalone) {
  journal_ = std::move(journal);
  standalone_ = standalone;
  replay_ = std::make_unique<Replayer>(
      journal_, ReplayOutputs{real_.display, real_.images, real_.canvas, real_.sound});
  if (!replay_->Begin()) {
    error_ = replay_->error();
    replay_.reset();
    return false;
  }
  if (standalone_) OpenSounds(replay_->game());
  // The window's frame tick paces the replay: one journal frame per frame shown.
  Timers& timers = real_.form.timers();
  if (!timers.Enabled(TimerId::FrameTimer)) {
    timers.SetInterval(TimerId::FrameTimer, kFrameMs);
    timers.SetEnabled(TimerId::FrameTimer, true, real_.form.NowMs());
  }
  return true;
}

void ReplaySession::Stop() {
  error_ = replay_->error();
  if (!error_.empty()) {
    std::fprintf(stderr, "tillo: the replay stopped: %s\n", Printable(error_).c_str());
  }
  if (standalone_) {
    CloseSounds(replay_->game());
    real_.form.Close(error_.empty() ? EXIT_SUCCESS : 2);
  }
  replay_.reset();
}

void ReplaySession::OnTimer(TimerId id) {
  if (!replay_) return EventRelay::OnTimer(id);
  if (id != TimerId::FrameTimer) return;  // the live game's other timers wait too
  if (shownToEnd_) {
    // The winner screen only draws: shown again, it keeps the picture through the window
    // being covered or resized.
    if (replay_->game().GameScreen == scrWinner) FrameTimerTimer(replay_->game());
    return;
  }
  bool fast = (real_.keyboard.GetKeyState(VK_SPACE) & 0x8000) != 0;
  // One short word both languages use, so that it fits beside the heading.
  replay_->SetMark(fast ? "Replay x4" : "Replay");
  for (int step = 0; step < (fast ? kFastSteps : 1); ++step) {
    if (!replay_->StepFrame()) {
      // Alone in the window, the last picture stays until a key is pressed.
      if (standalone_ && replay_->error().empty()) {
        shownToEnd_ = true;
      } else {
        Stop();
      }
      return;
    }
  }
}

void ReplaySession::OnKeyDown(uint16_t virtualKey) {
  if (replay_) {
    if (virtualKey == VK_ESCAPE || shownToEnd_) Stop();
    return;
  }
  const std::vector<uint8_t>* round = recorder_ ? recorder_->LastRound() : nullptr;
  if (virtualKey == VK_F8 && round && liveGame_->GameScreen == scrWinner) {
    if (!Start(*round, false)) {
      std::fprintf(stderr, "tillo: the replay cannot start: %s\n", Printable(error_).c_str());
    }
    return;
  }
  EventRelay::OnKeyDown(virtualKey);
}

}  // namespace tillo
