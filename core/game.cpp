#include "state/game.h"

#include "core/frame.h"
#include "core/startup.h"
#include "frontend/game_options.h"
#include "frontend/settings_window.h"
#include "frontend/sound_cues.h"
#include "play/bombs.h"
#include "play/editor.h"
#include "play/input.h"
#include "play/rounds.h"

namespace tillo {
namespace {

constexpr uint32_t kSampleBeforeFrameMs = 1;

}  // namespace

void Game::SetTimer(TimerId id, bool on) {
  Timers& timers = platform.form.timers();
  const uint64_t nowMs = platform.form.NowMs();
  timers.SetEnabled(id, on, nowMs);
  // Taps latch only while the sampler runs: none made in the editor acts on the menu after it.
  if (id == TimerId::SchrittTimer) platform.keyboard.Sampled(on && Options.ResponsiveKeys);
  // Responsive keys: each sample falls just before a frame, which acts on it at once, instead of
  // up to 40 ms later depending on when Start was pressed. 1 ms is the least the timers' clock
  // tells apart, and the earlier tick always comes first, also on a late wake-up; at the same ms
  // the frame would come first and leave the sample a whole frame.
  if (on && Options.ResponsiveKeys && (id == TimerId::SchrittTimer || id == TimerId::FrameTimer)) {
    timers.PutBefore(TimerId::SchrittTimer, TimerId::FrameTimer, kSampleBeforeFrameMs, nowMs);
  }
}

void Game::OnTimer(TimerId id) {
  switch (id) {
    case TimerId::FrameTimer:
      FrameTimerTimer(*this);
      break;
    case TimerId::BombenTimer:
      BombenTimerTimer(*this);
      break;
    case TimerId::SchrittTimer:
      SchrittTimerTimer(*this);
      break;
    case TimerId::IntroTimer:
      IntroTimerTimer(*this);
      break;
  }
}

void Game::OnKeyDown(uint16_t virtualKey) {
  FormKeyDown(*this, virtualKey);
}

void Game::OnMouseDown(MouseButton button, int x, int y) {
  if (EditorMode) EditorMouseDown(*this, button, x, y);
}

void Game::OnComboBox1Select(int index) {
  ComboBox1Select(*this, index);
}

void Game::OnButtonClick(int button) {
  if (button == 1) {
    Button1Click(*this);
  } else if (button >= 2 && button <= 5) {
    PlayerButtonClick(*this, button - 2);
  } else if (button == 6) {
    CancelCapture(*this);
  }
}

void Game::OnCheckBox1(bool checked) {
  Controls.CheckBox1 = checked;
}

void Game::OnOptionSelect(int row, int value) {
  if (GameScreen == scrSettings) SelectGameOption(*this, row, value);
}

namespace {

constexpr uint16_t VK_PAUSE = 19, kKeyM = 'M', kKeyP = 'P';

// P and M serve the game only where no player's keys use them.
bool NoPlayersKey(const Game& g, uint16_t key) {
  for (const TPlayer& p : g.Players) {
    for (uint16_t k : p.Keys) {
      if (k == key) return false;
    }
  }
  return true;
}

}  // namespace

bool IsMuteKey(const Game& g, uint16_t key) {
  return key == kKeyM && NoPlayersKey(g, key);
}

void FormKeyDown(Game& g, uint16_t key) {
  if (g.EditorMode) {
    EditorKeyDown(g, key);
  } else if (key == VK_ESCAPE && g.GameScreen >= scrLogo && g.GameScreen <= scrCredits) {
    BackToMenu(g);
  } else if (g.GameScreen == scrPlay && g.Options.Pause != 0 &&
             (key == VK_PAUSE || (key == kKeyP && NoPlayersKey(g, key)))) {
    g.Paused = !g.Paused;
  }
  if (g.GameScreen != scrSettings && IsMuteKey(g, key)) {
    g.Muted = !g.Muted;
    SetVolumes(g);
  }
  CaptureKey(g, key);
}

}  // namespace tillo
