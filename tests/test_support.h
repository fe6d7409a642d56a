// Shared fixtures: a temporary program folder and a game on the headless platform.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/game.h"
#include "core/startup.h"
#include "frontend/settings_window.h"
#include "headless_platform.h"

namespace tillo::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tillo-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  std::string path() const { return path_.string() + "/"; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path path_;
};

// The first few cells where `map` differs from `want`, as "(c,r) want X got Y".
inline std::string GridDiff(const Grid& map, const std::vector<uint8_t>& want) {
  std::string out;
  int shown = 0;
  for (int i = 0; i < kCells; ++i) {
    if (map.bytes[i] == want[i]) continue;
    if (shown++ == 5) return out + " ...";
    out += " (" + std::to_string(i / kRows) + "," + std::to_string(i % kRows) + ") want " +
           std::to_string(want[i]) + " got " + std::to_string(map.bytes[i]) + ";";
  }
  return out;
}

// A level file whose every cell holds `cell`.
inline std::vector<uint8_t> FilledLevel(uint8_t cell) {
  return std::vector<uint8_t>(kCells, cell);
}

// A game whose program folder is a temporary folder; Start() presses the start button.
struct GameFixture : ::testing::Test {
  GameFixture() {
    headless.programFolder = dir.path();
    game = std::make_unique<Game>(platform);
  }
  void Create() { FormCreate(*game); }
  void Start() {
    Create();
    Button1Click(*game);
  }
  // Started and moved on to the main menu.
  void StartToMenu() {
    Start();
    headless.Advance(*game, 6000);
  }
  void Advance(uint64_t ms) { headless.Advance(*game, ms); }
  Game& g() { return *game; }

  TempDir dir;
  HeadlessPlatform headless;
  Platform platform = headless.platform();
  std::unique_ptr<Game> game;
};

}  // namespace tillo::test
