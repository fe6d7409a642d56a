// The platform on SDL2: one window that first shows the settings controls (Dear ImGui) and
// then becomes the 640 x 480 game display; pictures, text, sound, keys and joysticks.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/file_io.h"
#include "platform/platform.h"

namespace tillo {

class SdlForm;

// Display, image list and canvas share the one renderer.
class SdlVideo : public Display, public ImageList, public Canvas {
 public:
  explicit SdlVideo(SdlForm& form) : form_(form) {}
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
                  const std::function<void()>& draw) override;
  void Free() override;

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

 private:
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
  SDL_Rect PatternRect(const Image& image, int pattern) const;
  SDL_Texture* RotatedPattern(const std::string& name, const Image& image, int pattern, int angle);
  SDL_Texture* TextTexture(TTF_Font* font, Color color, const std::string& text);
  void FreeImages();
  void FreeTextCache();

  SdlForm& form_;
  std::string plugin_;
  std::string error_;
  SDL_Renderer* renderer_ = nullptr;
  std::map<std::string, Image> images_;
  // Turned patterns, made once: a turned copy costs three times a plain one every frame.
  std::map<std::tuple<std::string, int, int>, SDL_Texture*> rotated_;
  SDL_Texture* layer_ = nullptr;
  std::vector<uint8_t> layerKey_;
  Color pen_{255, 255, 255, 255};
  TTF_Font* font_ = nullptr;
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
  std::vector<TextItem> queue_;
  // Text that stays the same from frame to frame is rendered once.
  std::map<std::tuple<TTF_Font*, uint32_t, std::string>, SDL_Texture*> textCache_;
};

class SdlForm : public Form {
 public:
  SdlForm();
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
  // The settings controls' renderer gives way to the game display's.
  void EndSettingsPhase();
  // The settings controls again, once the game display has been let go.
  void BeginSettingsPhase();

 private:
  void Handle(const SDL_Event& e, FormEvents& events);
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
};

class SdlKeyboard : public Keyboard {
 public:
  int16_t GetKeyState(int virtualKey) override;
};

class SdlJoysticks : public Joysticks {
 public:
  ~SdlJoysticks() override;
  uint32_t joyGetDevCapsA(uint32_t id, JOYCAPSA& caps) override;
  uint32_t joyGetPos(uint32_t id, JOYINFO& info) override;

 private:
  void CloseDevice(uint32_t id);
  std::array<SDL_Joystick*, 4> joysticks_{};
  std::array<SDL_GameController*, 4> controllers_{};
};

// The multimedia command strings over SDL2_mixer, one mixer channel per alias.
class SdlSound : public Sound {
 public:
  SdlSound();
  ~SdlSound() override;
  uint32_t mciSendString(const std::string& command) override;

 private:
  struct Alias {
    Mix_Chunk* chunk = nullptr;  // short sounds, decoded once
    Mix_Music* music = nullptr;  // long sounds, streamed
    int channel = 0;
  };
  uint32_t Open(const std::string& file, const std::string& alias);
  bool audio_ = false;
  std::map<std::string, Alias> aliases_;
  int nextChannel_ = 0;
};

class SdlSystem : public System {
 public:
  std::string ProgramFolder() override;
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

 private:
  std::unique_ptr<SdlForm> form_;
  std::unique_ptr<SdlVideo> video_;
  SdlKeyboard keyboard_;
  std::unique_ptr<SdlJoysticks> joysticks_;
  std::unique_ptr<SdlSound> sound_;
  SdlSystem system_;
  DiskFiles files_;
};

}  // namespace tillo
