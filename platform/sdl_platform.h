// The platform on SDL2: one window that first shows the settings controls (Dear ImGui) and
// then becomes the 640 x 480 game display; pictures, text, sound, keys and joysticks.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>
#include <mpg123.h>

#include <array>
#include <bitset>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/file_io.h"
#include "platform/game_folders.h"
#include "platform/input_latch.h"
#include "platform/platform.h"

namespace tillo {

class SdlForm;

// Display, image list and canvas share the one renderer.
class SdlVideo : public Display, public ImageList, public Canvas {
 public:
  // Pictures named by a relative path are read from `dataFolder` ("" the current folder).
  SdlVideo(SdlForm& form, std::string dataFolder) : form_(form), data_(std::move(dataFolder)) {}
  ~SdlVideo() override;

  void SelectPlugin(const std::string& name) override { plugin_ = name; }
  bool Initialize(bool fullScreen) override;
  std::string LastError() const override { return error_; }
  bool CanDraw() const override { return renderer_ != nullptr; }
  void Clear(Color color) override;
  void BeginScene() override {}
  void EndScene() override {}
  void Flip() override;
  void DrawCached(std::span<const uint8_t> key, Rect area,
                  const std::function<void(std::span<const int>)>& draw) override;
  void Free() override;
  void SetIntegerScale(bool on) override;

  std::string Add(const std::string& name, const std::string& file, int patternWidth,
                  int patternHeight) override;
  void Draw(const std::string& name, int pattern, int x, int y) override;
  void DrawRotated(const std::string& name, int pattern, int x, int y, int angleDegrees) override;

  void SetPenColor(Color color) override { pen_ = color; }
  void SetFont(const std::string& face, int sizePoints) override;
  void TextOut(int x, int y, const std::string& utf8) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  int TextWidth(const std::string& utf8) override;
  void Release() override;

  SDL_Renderer* renderer() const { return renderer_; }
  // Reads the drawn picture back (for tests and screenshots).
  std::vector<uint32_t> ReadPixels();
  // Forgets the picture on the screen, so that the next frame is drawn and presented whole even
  // if it equals the last one (benchmarks use it to measure a frame's full cost).
  void ForgetScreen() { shown_.clear(); }

 private:
  // One step of a frame, kept until the frame is rendered. Equal steps put equal pixels on
  // the screen: textures are compared by address (every texture destroyed forgets the screen)
  // and the cached layer also by the number of times it was drawn.
  struct Box {
    int x = 0, y = 0, w = 0, h = 0;  // px; w 0 as a source: the whole texture
    bool operator==(const Box&) const = default;
  };
  struct Step {
    enum class Kind : uint8_t { Clear, Copy, Outline } kind;
    Color color{};
    SDL_Texture* texture = nullptr;
    uint64_t layerDraws = 0;
    Box source, target;
    bool operator==(const Step&) const = default;
  };
  struct Image {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0, patternWidth = 0, patternHeight = 0;
  };
  struct TextItem {
    bool isText;
    int x, y, right, bottom;
    Color color;
    std::string text;
    TTF_Font* font;
  };
  bool CreateRenderer();
  void Copy(SDL_Texture* texture, Box source, Box target);
  // Draws the steps kept since the last render, unless they make a whole frame equal to the
  // one on the screen.
  void Render();
  void RenderClear(size_t at);
  SDL_Rect PatternRect(const Image& image, int pattern) const;
  SDL_Texture* RotatedPattern(const std::string& name, const Image& image, int pattern, int angle);
  SDL_Texture* TextTexture(TTF_Font* font, Color color, const std::string& text);
  void FreeImages();
  void FreeTextCache();

  SdlForm& form_;
  std::string data_;
  std::string plugin_;
  std::string error_;
  SDL_Renderer* renderer_ = nullptr;
  std::map<std::string, Image> images_;
  // Turned patterns, made once: a turned copy costs three times a plain one every frame.
  std::map<std::tuple<std::string, int, int>, SDL_Texture*> rotated_;
  SDL_Texture* layer_ = nullptr;
  std::vector<uint8_t> layerKey_;
  uint64_t layerDraws_ = 0;
  bool intoLayer_ = false;    // steps go straight into the layer, not into the frame
  std::vector<int> changed_;  // the layer key's changed bytes, kept for their allocation
  // The frame being drawn, and the last whole frame rendered: the picture on the screen.
  std::vector<Step> frame_, shown_;
  bool unpresented_ = false;    // rendered since the last present
  bool clearAll_ = true;        // the window changed: clear the letterbox bars too
  uint32_t windowChanges_ = 0;  // the form's count when the screen was last drawn whole
  bool integerScale_ = false;
  Color pen_{255, 255, 255, 255};
  TTF_Font* font_ = nullptr;
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
  std::vector<TextItem> queue_;
  // Text that stays the same from frame to frame is rendered once.
  std::map<std::tuple<TTF_Font*, uint32_t, std::string>, SDL_Texture*> textCache_;
};

class SdlForm : public Form {
 public:
  // The window icon is read from `dataFolder` ("" the current folder).
  explicit SdlForm(const std::string& dataFolder = "");
  ~SdlForm() override;
  bool ok() const { return window_ != nullptr; }
  std::string error() const { return error_; }

  Timers& timers() override { return timers_; }
  // The time the current event or tick arrived at: a handler sees one time throughout, the
  // same the timers were taken at, so that a recording of events and times replays exactly.
  uint64_t NowMs() const override { return nowMs_; }
  void SetCursor(Cursor cursor) override;
  void Close(int exitStatus) override;
  void ShowError(const std::string& message) override;
  void Place(int left, int top) override;
  int ScreenWidth() const override;
  int ScreenHeight() const override;

  // Runs the message loop until Close or the window's close command; the exit status.
  int Run(FormEvents& events);
  SDL_Window* window() const { return window_; }
  // Counts the window events after which its picture must be drawn again (shown, exposed,
  // resized, restored).
  uint32_t WindowChanges() const { return windowChanges_; }
  // Full screen (the desktop, or a real 640 x 480 mode where the screen has one), or back to a
  // 640 x 480 window in the middle of the screen, which may be resized.
  void SetFullScreen(bool on);
  // The settings controls' renderer gives way to the game display's.
  void EndSettingsPhase();
  // The settings controls again, once the game display has been let go.
  void BeginSettingsPhase();

 private:
  void Handle(const SDL_Event& e, FormEvents& events);
  void CloseListBefore(const SDL_Event& e, FormEvents& events);
  // F11 or Alt+Enter: the game display changes at once, the settings keep the choice.
  void ToggleFullScreen(FormEvents& events);
  void DrawSettings(FormEvents& events);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* settingsRenderer_ = nullptr;
  bool imgui_ = false;
  std::string error_;
  Timers timers_;
  uint64_t nowMs_ = SDL_GetTicks64();
  bool closed_ = false;
  int exitStatus_ = 0;
  SDL_Cursor* hand_ = nullptr;
  // The open language list, as last drawn; a request to close it with the next frame.
  bool listOpen_ = false;
  SDL_Rect listArea_{};
  bool closeList_ = false;
  bool optionsOpen_ = false;  // the game options' window is over the settings
  uint32_t windowChanges_ = 0;
  uint64_t settingsShown_ = 0;  // fingerprint of the settings picture on the screen
  uint32_t settingsWindowChanges_ = 0;
};

class SdlJoysticks;

// Keys by their virtual-key codes, from a watch on SDL's event queue (it sees a press even when
// its release comes in the same batch of events): with responsive keys a press latches its
// scancode until the next sample; the key that switches the window is up for the game until
// it is let go (the Enter of Alt+Enter confirmed on the menus).
class SdlKeyboard : public Keyboard {
 public:
  ~SdlKeyboard() override;
  int16_t GetKeyState(int virtualKey) override;
  void Sampled(bool latch) override;
  // Starts the watch, once SDL is up; the joysticks latch with the keys.
  void Watch(SdlJoysticks& pads);

 private:
  static int OnEvent(void* keyboard, SDL_Event* e);
  InputLatch<SDL_NUM_SCANCODES> latch_;
  std::bitset<SDL_NUM_SCANCODES> heldBack_;
  SdlJoysticks* pads_ = nullptr;
  bool watching_ = false;
};

class SdlJoysticks : public Joysticks {
 public:
  ~SdlJoysticks() override;
  uint32_t joyGetDevCapsA(uint32_t id, JOYCAPSA& caps) override;
  uint32_t joyGetPos(uint32_t id, JOYINFO& info) override;
  // As the keyboard's: with `latch`, until the next call a button held at any moment counts,
  // and each stick answers the position furthest from its centre since the last sample.
  void Sampled(bool latch);

 private:
  static int Watch(void* pads, SDL_Event* e);
  uint32_t Read(uint32_t id, JOYINFO& info);
  void CloseDevice(uint32_t id);
  std::array<SDL_Joystick*, 4> joysticks_{};
  std::array<SDL_GameController*, 4> controllers_{};
  std::array<std::optional<JOYINFO>, 4> latched_{};
  bool latch_ = false, watching_ = false;
};

// The multimedia command strings over an SDL audio device: MP3 decoded by libmpg123, every
// alias a voice of its own, mixed here (a general mixer library brought some twenty libraries
// for formats the game never plays).
class SdlSound : public Sound {
 public:
  // `play` false leaves the device paused: a test then pulls the samples through Mix.
  // Sound files named by a relative path are read from `dataFolder` ("" the current folder).
  explicit SdlSound(bool play = true, std::string dataFolder = "");
  ~SdlSound() override;
  uint32_t mciSendString(const std::string& command) override;
  // Adds the playing aliases into `out` (16-bit stereo at 44.1 kHz): the device's callback,
  // open to tests, which pull samples from it.
  void Mix(int16_t* out, int frames);

 private:
  struct Alias {
    std::vector<int16_t> samples;     // short sounds, decoded once
    mpg123_handle* stream = nullptr;  // long sounds, decoded while they play
    size_t at = 0;                    // next sample of `samples`
    bool playing = false, repeat = false;
    int volume = SDL_MIX_MAXVOLUME;
  };
  uint32_t Open(const std::string& file, const std::string& alias);
  // Up to `count` samples of a streamed alias into `buffer`; fewer at its end.
  size_t Stream(Alias& a, int16_t* buffer, size_t count);
  SDL_AudioDeviceID device_ = 0;
  std::map<std::string, Alias> aliases_;  // changed only with the device locked
  std::vector<int32_t> sum_;
  float gain_ = 1.0f;  // the mix's gain, below 1 after a buffer that would have clipped
  std::vector<int16_t> decoded_;
  std::string data_;
};

// The program folder the game sees is the neutral kGameRoot; GameFiles knows the real one.
class SdlSystem : public System {
 public:
  std::string ProgramFolder() override { return kGameRoot; }
  uint16_t GetSystemDefaultLangID() override;
  uint32_t Counter() override { return static_cast<uint32_t>(SDL_GetPerformanceCounter()); }
};

// All services together, with SDL initialised for their lifetime.
class SdlPlatform {
 public:
  SdlPlatform();
  ~SdlPlatform();
  SdlForm& form() { return *form_; }
  Platform platform();
  // Where the program, its data and the user's files are.
  const GameFolders& folders() const { return files_.folders(); }

 private:
  std::unique_ptr<SdlForm> form_;
  std::unique_ptr<SdlVideo> video_;
  SdlKeyboard keyboard_;
  std::unique_ptr<SdlJoysticks> joysticks_;
  std::unique_ptr<SdlSound> sound_;
  SdlSystem system_;
  GameFiles files_;
};

}  // namespace tillo
