// A game on the headless platform, recorded from its very start: scripted keys, joysticks and
// window events go in through the recorder, the session's journal comes out. The program folder
// the game sees is always "/tillo/", backed by a temporary copy of the shipped levels, so that
// journals made twice are the same byte for byte.
#pragma once

#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/machine.h"
#include "headless_platform.h"
#include "play/input.h"
#include "test_support.h"

namespace tillo::test {

inline constexpr char kFakeProgramFolder[] = "/tillo/";

// The files under "/tillo/" are those of a real folder.
class FolderFiles : public Files {
 public:
  explicit FolderFiles(std::string folder) : folder_(std::move(folder)) {}
  std::optional<std::vector<uint8_t>> ReadFileStart(const std::string& path,
                                                    size_t maxBytes) override {
    return disk_.ReadFileStart(Map(path), maxBytes);
  }
  bool FileExists(const std::string& path) override { return disk_.FileExists(Map(path)); }
  bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) override {
    return disk_.ReplaceFile(Map(path), bytes);
  }

 private:
  std::string Map(const std::string& path) const {
    std::string prefix = kFakeProgramFolder;
    return path.starts_with(prefix) ? folder_ + path.substr(prefix.size()) : path;
  }
  std::string folder_;
  DiskFiles disk_;
};

// Windows virtual-key codes of the default keys, per player: left, right, up, down, bomb.
inline constexpr int kPlayerKeys[kPlayers][kKeysPerPlayer] = {
    {74, 76, 73, 75, 163}, {37, 39, 38, 40, 162}, {68, 71, 82, 70, 65}, {90, 78, 86, 85, 66}};

class RecordedGame {
 public:
  // `levelsFrom`: a folder with Levels/ to copy (the built game's). `as`: the version and state
  // fields the journal is written as (Recorder::RecordAs), when not this build's.
  explicit RecordedGame(const std::string& levelsFrom,
                        std::optional<std::pair<std::string, uint32_t>> as = std::nullopt,
                        MachineOptions options = {})
      : files_(dir_.path()),
        machine_({.display = headless,
                  .images = headless,
                  .canvas = headless,
                  .form = headless,
                  .keyboard = headless,
                  .joysticks = headless,
                  .sound = headless,
                  .system = headless,
                  .files = files_},
                 options) {
    std::filesystem::copy(levelsFrom + "/Levels", dir_ / "Levels");
    headless.programFolder = kFakeProgramFolder;
    if (as) recorder_.RecordAs(as->first, as->second);
    recorder_.StartSession();
  }

  // The program starts: the settings window.
  void Create() { machine_.Start(); }
  void Click(int button) { recorder_.OnButtonClick(button); }
  void Mouse(MouseButton button, int x, int y) { recorder_.OnMouseDown(button, x, y); }
  void Language(int index) { recorder_.OnComboBox1Select(index); }
  void Option(int row, int value) { recorder_.OnOptionSelect(row, value); }
  void FullScreen(bool on) { recorder_.OnCheckBox1(on); }
  // A key event as the window reports it, with no key held.
  void KeyEvent(int key) { recorder_.OnKeyDown(static_cast<uint16_t>(key)); }
  // Keys held for `ms`, then all let go.
  void Hold(std::set<int> keys, uint64_t ms) {
    headless.keysDown = std::move(keys);
    Wait(ms);
    headless.keysDown.clear();
  }
  // A key event (as the window reports it) held over a sample, then a pause that lets the
  // next confirm count again.
  void Press(int key) {
    headless.keysDown.insert(key);
    recorder_.OnKeyDown(static_cast<uint16_t>(key));
    Wait(130);
    headless.keysDown.clear();
    Wait(250);
  }
  void Wait(uint64_t ms) { headless.Advance(recorder_, ms); }
  // From the settings window with the start button through logo and title to the main menu.
  void StartToMenu() {
    Click(1);
    Press(VK_RETURN);
    Press(VK_RETURN);
  }
  // Each active player presses a random choice of its five keys at every sample, bombs now
  // and then, until the round is over or `maxMs` has passed.
  void PlayRandomly(std::mt19937& random, uint64_t maxMs, int bombPercent = 15) {
    for (uint64_t t = 0; t < maxMs && game_.GameScreen == scrPlay; t += 120) {
      headless.keysDown.clear();
      for (int p = 0; p <= game_.LastPlayer; ++p) {
        int direction = static_cast<int>(random() % 6);  // 4 and 5: stand still
        if (direction < 4) headless.keysDown.insert(kPlayerKeys[p][direction]);
        if (static_cast<int>(random() % 100) < bombPercent)
          headless.keysDown.insert(kPlayerKeys[p][4]);
      }
      Wait(120);
    }
    headless.keysDown.clear();
  }

  std::vector<uint8_t> Journal() const { return recorder_.SessionJournal(); }
  const std::vector<uint8_t>* LastRound() const { return recorder_.LastRound(); }
  Game& game() { return game_; }
  Machine& machine() { return machine_; }
  std::string folder() const { return dir_.path(); }

  HeadlessPlatform headless;

 private:
  TempDir dir_;
  FolderFiles files_;
  Machine machine_;
  Recorder& recorder_ = machine_.recorder();
  Game& game_ = machine_.game();
};

}  // namespace tillo::test
