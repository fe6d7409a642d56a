#include "platform/game_folders.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/file_io.h"

namespace tillo {
namespace {

namespace fs = std::filesystem;

constexpr char kLevels[] = "Levels/";

// An installed program lives in <prefix>/games/, its data in <prefix>/share/games/tillo/.
std::string SharedData(const std::string& program) {
  fs::path shared = fs::path(program + "../share/games/tillo/").lexically_normal();
  std::error_code error;
  return fs::is_directory(shared / "Grafik", error) ? shared.string() : "";
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// Why this process cannot make or write `folder`, or "" when it can. The nearest part of it that
// exists is asked, so that nothing is made before there is something to save.
std::string WhyNotWritable(const std::string& folder) {
  fs::path at(folder);
  std::error_code error;
  while (!fs::exists(at, error) && at != at.parent_path()) at = at.parent_path();
  if (!IsFolder(at)) return "a file is in the way";
  return access(at.c_str(), W_OK | X_OK) == 0 ? "" : "no permission to write";
}

// The game's folder in the user's folder of one kind (`xdg`, else `fallback` under `home`), or
// "" with `why` set when files cannot be kept there.
std::string UserFolder(const std::string& xdg, const char* xdgName, const std::string& home,
                       const char* fallback, std::string& why) {
  std::string base;
  if (xdg.starts_with('/')) {
    base = xdg;
  } else if (home.starts_with('/') && IsFolder(home)) {
    base = home + fallback;
  } else {
    why = std::string("no home folder (HOME ") +
          (home.empty()            ? "unset"
           : home.starts_with('/') ? "not a folder"
                                   : "relative") +
          ") and no " + xdgName;
    return "";
  }
  if (!base.ends_with('/')) base += '/';
  std::string folder = base + "tillo/";
  why = WhyNotWritable(folder);
  if (why.empty()) return folder;
  why = folder + ": " + why;
  return "";
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

GameFolders FindGameFolders(const std::string& programFolder, const UserHome& user,
                            std::string& warning) {
  GameFolders f;
  f.program = programFolder;
  f.data = SharedData(programFolder);
  f.levels = (f.data.empty() ? f.program : f.data) + kLevels;
  warning.clear();
  // Whether an installed program's folder may be written says nothing about whose files belong
  // there: root may write every folder.
  const bool installed = !f.data.empty();
  if (!installed && access(programFolder.c_str(), W_OK) == 0) {
    f.settings = f.user = f.program;
    return f;
  }
  std::string settingsWhy, userWhy;
  f.settings = UserFolder(user.configHome, "XDG_CONFIG_HOME", user.home, "/.config", settingsWhy);
  f.user = UserFolder(user.dataHome, "XDG_DATA_HOME", user.home, "/.local/share", userWhy);
  if (!settingsWhy.empty()) warning = "settings cannot be kept: " + settingsWhy;
  if (!userWhy.empty()) {
    warning += (warning.empty() ? "" : "; ") + std::string("rounds and levels cannot be kept: ");
    warning += userWhy;
  }
  if (!warning.empty()) warning = "tillo: " + warning;
  return f;
}

GameFolders FindGameFolders(const std::string& programFolder) {
  std::string warning;
  GameFolders f = FindGameFolders(
      programFolder, {Env("HOME"), Env("XDG_CONFIG_HOME"), Env("XDG_DATA_HOME")}, warning);
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  return f;
}

std::string ReadPath(const GameFolders& f, const std::string& path) {
  if (!path.starts_with(kGameRoot)) return path;
  std::string written = WritePath(f, path);
  std::string_view name = std::string_view(path).substr(std::string_view(kGameRoot).size());
  if (!name.starts_with(kLevels) || tillo::FileExists(written)) return written;
  return f.levels + std::string(name.substr(std::string_view(kLevels).size()));
}

std::string WritePath(const GameFolders& f, const std::string& path) {
  if (!path.starts_with(kGameRoot)) return path;
  std::string name = path.substr(std::string_view(kGameRoot).size());
  const std::string& folder = name.find('/') == std::string::npos ? f.settings : f.user;
  return folder.empty() ? "" : folder + name;
}

std::optional<std::vector<uint8_t>> GameFiles::ReadFileStart(const std::string& path,
                                                             size_t maxBytes) {
  return tillo::ReadFileStart(ReadPath(folders_, path), maxBytes);
}

bool GameFiles::FileExists(const std::string& path) {
  return tillo::FileExists(ReadPath(folders_, path));
}

bool GameFiles::ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::string real = WritePath(folders_, path);
  if (real.empty()) return false;
  std::error_code error;
  fs::create_directories(fs::path(real).parent_path(), error);
  return tillo::ReplaceFile(real, bytes);
}

}  // namespace tillo
