/*
 * Loads the game's pictures and turns the settings window into the running game when the start
 * button is pressed: the settings are saved, the display is opened, the pictures are added, the
 * state is reset to the logo screen with the menu level loaded, and the frame and intro timers are
 * started. FormDestroy undoes this at the end, freeing pictures and display only if Button1Click
 * got as far as creating the display, and it saves the settings once more.
 */
#include "core/startup.h"

#include <cstdio>
#include <cstdlib>

#include "frontend/game_options.h"
#include "frontend/settings_file.h"
#include "frontend/sound_cues.h"
#include "levels/level_files.h"
#include "play/input.h"

namespace tillo {
namespace {

struct ImageFile {
  const char* name;
  const char* file;  // relative to the current directory
  int pattern;       // px, 0: the whole picture is pattern 0
};
constexpr ImageFile kImages[] = {
    {"Blocks", "Grafik/Blocks.png", 16},  {"Disks", "Grafik/Disks.png", 0},
    {"Titel", "Grafik/Titel.png", 0},     {"Logo", "Grafik/Logo.png", 0},
    {"Buttons", "Grafik/Buttons.png", 0}, {"Win", "Grafik/Win.png", 0},
};

}  // namespace

std::string AddPictures(ImageList& images) {
  for (const ImageFile& image : kImages) {
    std::string error = images.Add(image.name, image.file, image.pattern, image.pattern);
    // The first failure ends the loop, so the pictures after it are never added.
    if (!error.empty()) return error;
  }
  return "";
}

void Button1Click(Game& g) {
  SaveSettings(g);
  SaveGameOptions(g);
  g.KeyCaptureSlot = 0;
  g.Controls.GroupBox1Visible = false;
  g.platform.form.SetCursor(Cursor::crNone);

  Display& d = g.platform.display;
  d.SelectPlugin(kGraphicsPlugin);
  if (!d.Initialize(g.Controls.CheckBox1)) {
    // Ending without a word would leave nobody able to tell why the game did not start.
    std::fprintf(stderr, "tillo: the display cannot be initialised: %s\n", d.LastError().c_str());
    g.platform.form.Close(EXIT_FAILURE);
    return;
  }
  // Set before the pictures are added, so FormDestroy still frees the display when AddPictures
  // fails below.
  g.DisplayCreated = true;
  d.SetIntegerScale(g.Options.IntegerScale != 0);
  if (std::string error = AddPictures(g.platform.images); !error.empty()) {
    // Start-up stops here and the window stays open and blank.
    std::fprintf(stderr, "tillo: %s\n", error.c_str());
    g.platform.form.ShowError(error);
    return;
  }
  g.GameScreen = scrLogo;
  g.MenuItem = 0;
  g.LevelNumber = 1;
  // Players are looped as 0..LastPlayer, so 3 means all four play.
  g.LastPlayer = 3;
  g.FieldTop = kFieldTop;
  LoadLevel(g, g.platform.files, MenuLevelPath(g));
  // Every one of the kPlayers slots gets its joystick opened, whether or not LastPlayer includes
  // it.
  for (uint8_t i = 0; i < kPlayers; ++i) JoyOpen(g, g.Players[i].Joystick, i);
  g.SetTimer(TimerId::FrameTimer, true);
  OpenSounds(g);
  g.SetTimer(TimerId::IntroTimer, true);
}

void FormDestroy(Game& g) {
  CloseSounds(g);
  if (g.DisplayCreated) {
    g.platform.images.Free();
    g.platform.display.Free();
    g.DisplayCreated = false;
  }
  SaveSettings(g);
}

}  // namespace tillo
