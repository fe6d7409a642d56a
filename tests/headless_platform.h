// A platform without devices for behaviour tests: it records what is drawn and sent, takes
// key and joystick state from the test, and runs the timers on a virtual clock.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/input_latch.h"
#include "platform/platform.h"
#include "state/game.h"

namespace tillo::test {

struct DrawCall {
  std::string what;  // "pattern", "text", "rect", "clear"
  std::string image;
  int pattern = 0, x = 0, y = 0, angle = 0;
  std::string text;
  Color color{};
  int fontSize = 0;
  int right = 0, bottom = 0;
};

class HeadlessPlatform : public Display,
                         public ImageList,
                         public Canvas,
                         public Form,
                         public Keyboard,
                         public Joysticks,
                         public Sound,
                         public System {
 public:
  Platform platform() {
    return {.display = *this,
            .images = *this,
            .canvas = *this,
            .form = *this,
            .keyboard = *this,
            .joysticks = *this,
            .sound = *this,
            .system = *this,
            .files = files};
  }

  // Display
  void SelectPlugin(const std::string& name) override { plugin = name; }
  bool Initialize(bool full) override {
    fullScreen = full;
    initialized = initializes;
    return initializes;
  }
  std::string LastError() const override { return displayError; }
  bool CanDraw() const override { return initialized; }
  void Clear(Color c) override { draws.push_back({.what = "clear", .color = c}); }
  void BeginScene() override {}
  void EndScene() override {}
  void Flip() override { ++flips; }
  // Draws the whole layer every time, unless the test asks for a cache like the real one's.
  void DrawCached(std::span<const uint8_t> key, Rect,
                  const std::function<void(std::span<const int>)>& draw) override {
    std::vector<int> changed;
    bool blank = !cacheLayer || layerKey.size() != key.size();
    for (int i = 0; i < static_cast<int>(key.size()); ++i) {
      if (blank || key[i] != layerKey[i]) changed.push_back(i);
    }
    layerKey.assign(key.begin(), key.end());
    if (!changed.empty()) draw(changed);
  }
  void Free() override { initialized = false; }

  // ImageList
  std::string Add(const std::string& name, const std::string& file, int, int) override {
    if (missingPictures.count(file)) return "Cannot load the picture \"" + file + "\"";
    images.push_back(name);
    return "";
  }
  void Draw(const std::string& name, int pattern, int x, int y) override {
    draws.push_back({.what = "pattern", .image = name, .pattern = pattern, .x = x, .y = y});
  }
  void DrawRotated(const std::string& name, int pattern, int x, int y, int angle) override {
    draws.push_back(
        {.what = "pattern", .image = name, .pattern = pattern, .x = x, .y = y, .angle = angle});
  }

  // Canvas: queued items are recorded when released, as they reach the screen then.
  void SetPenColor(Color c) override { pen = c; }
  void SetFont(const std::string& face, int size) override {
    fontFace = face;
    fontSize = size;
  }
  void TextOut(int x, int y, const std::string& text) override {
    queue.push_back(
        {.what = "text", .x = x, .y = y, .text = text, .color = pen, .fontSize = fontSize});
  }
  void Rectangle(int l, int t, int r, int b) override {
    queue.push_back({.what = "rect", .x = l, .y = t, .color = pen, .right = r, .bottom = b});
  }
  int TextWidth(const std::string& text) override { return 10 * static_cast<int>(text.size()); }
  void Release() override {
    draws.insert(draws.end(), queue.begin(), queue.end());
    queue.clear();
  }

  // Form
  Timers& timers() override { return timerSet; }
  uint64_t NowMs() const override { return nowMs; }
  void SetCursor(Cursor c) override { cursor = c; }
  void Close(int status) override {
    closed = true;
    exitStatus = status;
  }
  void ShowError(const std::string& message) override { errors.push_back(message); }
  void Place(int left, int top) override {
    placedLeft = left;
    placedTop = top;
  }
  int ScreenWidth() const override { return screenWidth; }
  int ScreenHeight() const override { return screenHeight; }

  // Keyboard and joysticks
  int16_t GetKeyState(int vk) override {
    return keysDown.count(vk) || latch.Latched(vk) ? int16_t(0x8000) : int16_t(1);
  }
  void Sampled(bool on) override { latch.Sampled(on); }
  // A key goes down or up as a device reports it; a test that sets keysDown itself skips the
  // latch.
  void KeyDown(int vk) {
    keysDown.insert(vk);
    latch.Press(vk);
  }
  void KeyUp(int vk) { keysDown.erase(vk); }
  uint32_t joyGetDevCapsA(uint32_t id, JOYCAPSA& caps) override {
    if (!joystickCaps.count(id)) return JOYERR_UNPLUGGED;
    caps = joystickCaps[id];
    return JOYERR_NOERROR;
  }
  uint32_t joyGetPos(uint32_t id, JOYINFO& info) override {
    if (!joystickPos.count(id)) return JOYERR_UNPLUGGED;
    info = joystickPos[id];
    return JOYERR_NOERROR;
  }

  // Sound and system
  uint32_t mciSendString(const std::string& command) override {
    sounds.push_back(command);
    return 0;
  }
  std::string ProgramFolder() override { return programFolder; }
  uint16_t GetSystemDefaultLangID() override { return langId; }
  uint32_t Counter() override { return 12345; }

  // Advances the virtual clock by `ms`, delivering every timer tick due on the way.
  void Advance(FormEvents& events, uint64_t ms) {
    uint64_t end = nowMs + ms;
    while (true) {
      auto due = timerSet.NextDue();
      if (!due || *due > end) break;
      nowMs = *due;
      if (auto id = timerSet.TakeDue(nowMs)) events.OnTimer(*id);
    }
    nowMs = end;
  }

  std::vector<DrawCall> Drawn(const std::string& what) const {
    std::vector<DrawCall> out;
    for (const DrawCall& d : draws) {
      if (d.what == what) out.push_back(d);
    }
    return out;
  }

  // Scripted inputs and failures
  bool initializes = true;
  std::string displayError = "no display in this test";
  bool cacheLayer = false;
  std::set<std::string> missingPictures;
  std::set<int> keysDown;
  InputLatch<256> latch;
  std::map<uint32_t, JOYCAPSA> joystickCaps;
  std::map<uint32_t, JOYINFO> joystickPos;
  std::string programFolder;
  uint16_t langId = 1031;
  int screenWidth = 1920, screenHeight = 1080;

  DiskFiles files;  // the test's temporary folder stands in for the program folder

  // What the game did
  std::string plugin;
  bool fullScreen = false, initialized = false, closed = false;
  int exitStatus = 0, flips = 0, placedLeft = 0, placedTop = 0;
  Cursor cursor = Cursor::crNone;
  std::vector<std::string> images, errors, sounds;
  std::vector<DrawCall> draws, queue;
  Color pen{};
  std::string fontFace;
  int fontSize = 0;
  Timers timerSet;
  uint64_t nowMs = 0;
  std::vector<uint8_t> layerKey;
};

}  // namespace tillo::test
