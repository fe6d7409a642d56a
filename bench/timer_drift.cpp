// How far the game's timers fall behind the wall clock: the real game in a round (SDL's
// offscreen video, dummy audio) runs the real message loop for a while, and each timer's ticks
// are counted against the ticks its interval asks for. Run it on a busy machine (see
// README.md) to see what a stall costs; quiet, every timer should be within a tick or two.
//
//   timer_drift [seconds]
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/startup.h"
#include "frontend/settings_window.h"
#include "platform/sdl_platform.h"
#include "play/rounds.h"
#include "state/game.h"

namespace tillo {
namespace {

// The game's own handlers, with every timer tick counted; closes the window at the end.
struct Counting : FormEvents {
  Counting(Game& game, SdlForm& form, uint64_t endMs) : game(game), form(form), endMs(endMs) {}
  void OnTimer(TimerId id) override {
    ++ticks[static_cast<int>(id)];
    game.OnTimer(id);
    if (form.NowMs() >= endMs) form.Close(0);
  }
  void OnKeyDown(uint16_t key) override { game.OnKeyDown(key); }
  void OnMouseDown(MouseButton b, int x, int y) override { game.OnMouseDown(b, x, y); }
  void OnComboBox1Select(int index) override { game.OnComboBox1Select(index); }
  void OnOptionSelect(int row, int value) override { game.OnOptionSelect(row, value); }
  void OnButtonClick(int button) override { game.OnButtonClick(button); }
  void OnCheckBox1(bool checked) override { game.OnCheckBox1(checked); }
  const SettingsControls& SettingsView() const override { return game.SettingsView(); }

  Game& game;
  SdlForm& form;
  uint64_t endMs;
  std::array<int, kTimerCount> ticks{};
};

}  // namespace
}  // namespace tillo

int main(int argc, char** argv) {
  using namespace tillo;
  double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (chdir(TILLO_GAME_DIR) != 0) return EXIT_FAILURE;
  SdlPlatform sdl;
  Platform platform = sdl.platform();
  Game game(platform);
  FormCreate(game);
  game.AppDir = "/nonexistent/";  // the start button's settings file goes nowhere
  game.Controls.CheckBox1 = false;
  Button1Click(game);
  game.AppDir = TILLO_GAME_DIR "/";
  StartRound(game);
  if (game.GameScreen != scrPlay) return EXIT_FAILURE;
  uint64_t start = sdl.form().NowMs();
  Counting counting(game, sdl.form(), start + static_cast<uint64_t>(seconds * 1000));
  sdl.form().Run(counting);
  double elapsed = static_cast<double>(sdl.form().NowMs() - start);
  std::printf("%-13s %7s %9s %8s\n", "timer", "ticks", "expected", "drift");
  const struct {
    const char* name;
    TimerId id;
    int intervalMs;
  } timers[] = {{"FrameTimer", TimerId::FrameTimer, 40},
                {"BombenTimer", TimerId::BombenTimer, 40},
                {"SchrittTimer", TimerId::SchrittTimer, 120}};
  for (const auto& t : timers) {
    double expected = elapsed / t.intervalMs;
    int ticks = counting.ticks[static_cast<int>(t.id)];
    std::printf("%-13s %7d %9.0f %7.1f%%\n", t.name, ticks, expected,
                100.0 * (ticks - expected) / expected);
  }
  std::printf("wall time %.1f s\n", elapsed / 1000);
  return EXIT_SUCCESS;
}
