// Shared fixtures: a temporary program folder and a game on the headless platform.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/startup.h"
#include "frontend/settings_window.h"
#include "headless_platform.h"
#include "state/game.h"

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

// Runs `body` in a forked child and reports its failures through the exit status, so that it
// may change what is process-wide (limits, signal dispositions, the user) and may even be
// killed without taking the test program along. With a folder given, a root run hands that
// folder to the unprivileged user nobody and becomes nobody, since file permissions do not bind
// root.
inline void RunInChild(const std::function<void()>& body, const std::string& unprivileged = "") {
  std::fflush(stdout);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    bool dropped = true;
    if (!unprivileged.empty() && getuid() == 0) {
      constexpr uid_t kNobody = 65534;
      namespace fs = std::filesystem;
      dropped = lchown(unprivileged.c_str(), kNobody, kNobody) == 0;
      for (const auto& e : fs::recursive_directory_iterator(unprivileged)) {
        dropped = dropped && lchown(e.path().c_str(), kNobody, kNobody) == 0;
      }
      dropped =
          dropped && setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
    }
    if (dropped) body();
    std::fflush(stdout);
    _exit(!dropped ? 3 : ::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_FALSE(WIFSIGNALED(status)) << "the child was killed by signal " << WTERMSIG(status);
  EXPECT_NE(WEXITSTATUS(status), 3) << "could not become the user nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (see above)";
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
