#include "platform/game_folders.h"

#include <unistd.h>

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

std::string UserFolder(const std::string& xdg, const std::string& home, const char* fallback) {
  std::string base = !xdg.empty() && xdg.front() == '/' ? xdg : home + fallback;
  if (!base.ends_with('/')) base += '/';
  return base + "tillo/";
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

GameFolders FindGameFolders(const std::string& programFolder, bool programWritable,
                            const UserHome& user) {
  GameFolders f;
  f.program = programFolder;
  f.data = SharedData(programFolder);
  f.levels = (f.data.empty() ? f.program : f.data) + kLevels;
  if (programWritable) {
    f.settings = f.user = f.program;
  } else {
    f.settings = UserFolder(user.configHome, user.home, "/.config");
    f.user = UserFolder(user.dataHome, user.home, "/.local/share");
  }
  return f;
}

GameFolders FindGameFolders(const std::string& programFolder) {
  bool writable = access(programFolder.c_str(), W_OK) == 0;
  return FindGameFolders(programFolder, writable,
                         {Env("HOME"), Env("XDG_CONFIG_HOME"), Env("XDG_DATA_HOME")});
}

std::string ReadPath(const GameFolders& f, const std::string& path) {
  std::string written = WritePath(f, path);
  std::string_view name = std::string_view(path).substr(std::string_view(kGameRoot).size());
  if (written == path || !name.starts_with(kLevels) || tillo::FileExists(written)) return written;
  return f.levels + std::string(name.substr(std::string_view(kLevels).size()));
}

std::string WritePath(const GameFolders& f, const std::string& path) {
  if (!path.starts_with(kGameRoot)) return path;
  std::string name = path.substr(std::string_view(kGameRoot).size());
  return (name.find('/') == std::string::npos ? f.settings : f.user) + name;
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
  std::error_code error;
  fs::create_directories(fs::path(real).parent_path(), error);
  return tillo::ReplaceFile(real, bytes);
}

}  // namespace tillo
