// The program: the window as the settings dialog, then the game, until the window closes.
// Every round is recorded; `--replay FILE` shows a recorded journal in the window instead, and
// `--replay FILE --headless` runs it without a window and prints how it ended. `--host [PORT]`
// and `--join ADDRESS[:PORT]` open the settings window with the network row filled in;
// `--help` and `--version` tell about the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/machine.h"
#include "app/usage.h"
#include "core/startup.h"
#include "frontend/settings_file.h"
#include "journal/replay_session.h"
#include "levels/level_files.h"
#include "platform/sdl_platform.h"
#include "state/game.h"

namespace {

constexpr int kBadJournal = 2;

// Help in German for any German locale, else in English.
bool German() {
  return (tillo::SdlSystem().GetSystemDefaultLangID() & 0x3ff) == 0x07;
}

int Usage() {
  std::fputs(tillo::UsageText(German()).c_str(), stderr);
  return kBadJournal;
}

bool WindowOpen(tillo::SdlPlatform& sdl) {
  if (sdl.form().ok()) return true;
  std::fprintf(stderr, "tillo: cannot open the window: %s\n", sdl.form().error().c_str());
  return false;
}

int PlayGame(tillo::NetMode mode, const std::string& where) {
  tillo::SdlPlatform sdl;
  if (!WindowOpen(sdl)) return EXIT_FAILURE;
  tillo::Platform devices = sdl.platform();
  tillo::Machine machine(devices, {.cpuSeed = devices.system.Counter()});
  tillo::NetSession& net = machine.net();
  net.SetBackToSettings([&sdl] { sdl.form().BeginSettingsPhase(); });
  machine.Start();
  // A save cut short by a kill leaves its temporary file behind, and nothing else removes it.
  // The program does it, not the game, so that replaying a start deletes nothing.
  const tillo::GameFolders& folders = sdl.folders();
  tillo::RemoveStaleSettingsTemporaries(folders.settings);
  if (!folders.user.empty()) {  // else there is nowhere to keep rounds and levels
    tillo::RemoveStaleLevelTemporaries(folders.user + "Levels/");
    machine.recorder().KeepRoundsIn(folders.user + "Replays");
  }
  machine.cpus().KeepChoicesIn(folders.settings);
  net.LoadRow(folders.settings);
  if (mode != tillo::kNetLocal) net.Preset(mode, where);
  int status = sdl.form().Run(machine.events());
  tillo::FormDestroy(machine.game());
  return status;
}

int ReplayInWindow(const std::string& path) {
  std::string error;
  auto journal = tillo::ReadJournal(path, error);
  if (!journal) {
    std::fprintf(stderr, "tillo: %s: %s\n", path.c_str(), error.c_str());
    return kBadJournal;
  }
  tillo::SdlPlatform sdl;
  if (!WindowOpen(sdl)) return EXIT_FAILURE;
  sdl.form().EndSettingsPhase();
  tillo::Platform real = sdl.platform();
  real.form.SetCursor(tillo::Cursor::crNone);
  real.display.SelectPlugin(tillo::kGraphicsPlugin);
  if (!real.display.Initialize(false)) {
    std::fprintf(stderr, "tillo: the display cannot be initialised: %s\n",
                 real.display.LastError().c_str());
    return EXIT_FAILURE;
  }
  if (std::string error = tillo::AddPictures(real.images); !error.empty()) {
    std::fprintf(stderr, "tillo: %s\n", error.c_str());
    return EXIT_FAILURE;
  }
  tillo::ReplaySession session(real);
  if (!session.Start(std::move(*journal), true)) {
    std::fprintf(stderr, "tillo: %s: %s\n", path.c_str(),
                 tillo::Printable(session.error()).c_str());
    return kBadJournal;
  }
  return sdl.form().Run(session);
}

int ReplayHeadless(const std::string& path) {
  std::string line;
  if (!tillo::ReplayHeadless(path, line)) {
    std::fprintf(stderr, "tillo: %s: %s\n", path.c_str(), line.c_str());
    return kBadJournal;
  }
  std::printf("%s\n", line.c_str());
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  std::string replay, where;
  bool headless = false;
  tillo::NetMode mode = tillo::kNetLocal;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(tillo::HelpText(German()).c_str(), stdout);
      return EXIT_SUCCESS;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(tillo::VersionText().c_str(), stdout);
      return EXIT_SUCCESS;
    } else if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc) {
      replay = argv[++i];
    } else if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(argv[i], "--host") == 0 && mode == tillo::kNetLocal) {
      mode = tillo::kNetHost;
      if (i + 1 < argc && argv[i + 1][0] != '-') where = argv[++i];
    } else if (std::strcmp(argv[i], "--join") == 0 && i + 1 < argc && mode == tillo::kNetLocal) {
      mode = tillo::kNetJoin;
      where = argv[++i];
    } else {
      return Usage();
    }
  }
  if (mode != tillo::kNetLocal && (headless || !replay.empty())) return Usage();
  if (replay.empty()) return headless ? Usage() : PlayGame(mode, where);
  return headless ? ReplayHeadless(replay) : ReplayInWindow(replay);
}
