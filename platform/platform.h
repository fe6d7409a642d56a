// The services the game takes from its platform: display, image list, canvas, the window with
// its timers, keyboard, joysticks, sound commands and system facts. Game code reaches devices
// and clocks only through these interfaces; sdl_platform.* implements them for real, the tests
// implement them headless.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "timers.h"

namespace tillo {

struct Color {
  uint8_t r, g, b, a;
  bool operator==(const Color&) const = default;
};
inline constexpr Color kWhite{255, 255, 255, 255};
inline constexpr Color kBlack{0, 0, 0, 255};
inline constexpr Color kRed{255, 0, 0, 255};

struct Rect {
  int x, y, w, h;  // px
};

inline constexpr int kDisplayWidth = 640;   // px
inline constexpr int kDisplayHeight = 480;  // px

// The 640 x 480 picture the game draws into; everything drawn between BeginScene and Flip.
class Display {
 public:
  virtual ~Display() = default;
  // Picks the renderer family by the plug-in's file name; unknown names leave the default.
  virtual void SelectPlugin(const std::string& name) = 0;
  // Opens the 640 x 480 surface, windowed or full screen. False: the display cannot be used,
  // and LastError() says why.
  virtual bool Initialize(bool fullScreen) = 0;
  virtual std::string LastError() const = 0;
  virtual bool CanDraw() const = 0;
  virtual void Clear(Color color) = 0;
  virtual void BeginScene() = 0;
  virtual void EndScene() = 0;
  virtual void Flip() = 0;
  // Draws what `draw` draws inside `area`, through a cached layer where the display has one:
  // `draw` runs again only when `key` differs from the key of the last call. Use it for a
  // picture that depends on nothing but `key` and covers `area` with opaque pixels.
  // `draw` is told the indices of the key bytes that changed, ascending: all of them on a
  // blank layer, else only those, and it may then redraw just what they stand for, opaquely,
  // over the last picture (a few broken blocks cost a few cells, not the whole field).
  virtual void DrawCached(std::span<const uint8_t> key, Rect area,
                          const std::function<void(std::span<const int> changed)>& draw) = 0;
  virtual void Free() = 0;
  // Scales the picture by whole numbers only, for crisp pixels, instead of the largest size
  // that fits the window or screen; the bars around it stay black either way.
  virtual void SetIntegerScale(bool on) { (void)on; }
};

// Named pictures from PNG files, cut into patterns numbered row by row from 0.
class ImageList {
 public:
  virtual ~ImageList() = default;
  // Loads `file` (PNG with alpha) as image `name`; pattern size 0 means the whole picture is
  // pattern 0. Returns an empty string on success, else a message that names the file.
  virtual std::string Add(const std::string& name, const std::string& file, int patternWidth,
                          int patternHeight) = 0;
  // Draws a pattern with its top-left corner at (x, y). A pattern outside the grid draws the
  // top-left cell; an image that is not loaded draws nothing.
  virtual void Draw(const std::string& name, int pattern, int x, int y) = 0;
  // Draws a pattern into the 16 x 16 rectangle at (x, y), turned clockwise about its centre.
  virtual void DrawRotated(const std::string& name, int pattern, int x, int y,
                           int angleDegrees) = 0;
  virtual void Free() = 0;
};

// Text and outlines over the pictures: items are queued and drawn, in order, by Release.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void SetPenColor(Color color) = 0;
  // A plain face at a size in points; the same request returns the cached font.
  virtual void SetFont(const std::string& face, int sizePoints) = 0;
  virtual void TextOut(int x, int y, const std::string& utf8) = 0;
  virtual void Rectangle(int left, int top, int right, int bottom) = 0;
  virtual int TextWidth(const std::string& utf8) = 0;
  virtual void Release() = 0;
};

enum class Cursor { crNone, crHandPoint };
enum class MouseButton { mbLeft, mbRight, mbMiddle };

// The settings window's controls as the game sets them; the form shows them while the game
// has not started and reports their events back.
// One choice of the settings window's game options: a list of Choices, or with Slider a value
// 0..100. The game fills the captions; the window reports each change as an event.
struct OptionRow {
  std::string Label;
  std::string Choices;  // the list's items, each ending in '\0'
  int Value = 0;        // the chosen item's index, or the slider's value
  bool Slider = false;
};
inline constexpr int kOptionRows = 12;

struct SettingsControls {
  std::string Caption;
  std::string GroupBox1, Label1, Label2, Label3, CheckBox1Caption, Button1;
  std::string PlayerButtons[4];  // Button2 .. Button5
  bool GroupBox1Visible = true;
  bool GroupBox1Enabled = true;
  bool Label3Visible = false;
  bool CheckBox1 = true;                    // full screen; checked by design
  int ComboBox1 = 0;                        // 0 "Deutsch", 1 "English"
  std::string OptionsButton, OptionsTitle;  // opens the game options over the settings
  // Beside the specified controls, so that the keys can be seen: each player's five keys by
  // name, those that another slot answers too (bit k for key k), a line naming each shared
  // key and its users, and while capturing the player and key asked for and a way back.
  std::array<std::array<std::string, 5>, 4> PlayerKeys;
  std::array<uint8_t, 4> KeyClashes{};
  std::string Clashes;
  std::string CaptureLine;
  std::string CancelButton;
  std::array<OptionRow, kOptionRows> OptionRows{};
};

// A game on the local network, as its host answered.
struct FoundGame {
  std::string Label;    // its machine, address, free places (and version when not ours)
  std::string Address;  // where to join it: address:port
};

// The network row under the settings group: this machine plays alone, hosts a session, or
// joins one. The form shows it when its event sink offers one and edits it in place; the
// sink reads it when the start button is pressed.
struct NetworkRow {
  std::string Label, Local, Host, Join, Watch, Port, Sets, Message;  // captions, status line
  int Mode = 0;                        // 0 local, 1 host, 2 join, 3 watch (joins with no place)
  std::array<char, 8> PortText{};      // the port a host listens on
  std::array<char, 64> AddressText{};  // where to join: name[:port]
  int LocalSets = 1;                   // key sets played here, 1..4
  bool Enabled = true;                 // false while connecting
  // Join and watch: the games found on the local network. While the list is open (the form sets
  // FoundOpen each time it draws) the sink asks again every second and refills it.
  std::string Games, NoGames;  // the list's caption, and its line when nothing answered
  std::vector<FoundGame> Found;
  bool FoundOpen = false;
};

// What the window delivers to the game, one handler at a time on the one thread.
class FormEvents {
 public:
  virtual ~FormEvents() = default;
  virtual void OnTimer(TimerId id) = 0;
  virtual void OnKeyDown(uint16_t virtualKey) = 0;
  virtual void OnMouseDown(MouseButton button, int x, int y) = 0;
  virtual void OnComboBox1Select(int index) = 0;
  // 1 = start, 2..5 = player key capture, 6 = cancel the capture
  virtual void OnButtonClick(int button) = 0;
  virtual void OnCheckBox1(bool checked) = 0;
  virtual void OnOptionSelect(int row, int value) = 0;  // a game option changed
  virtual const SettingsControls& SettingsView() const = 0;
  // The network row, where the sink has one.
  virtual NetworkRow* Network() { return nullptr; }
};

class Form {
 public:
  virtual ~Form() = default;
  virtual Timers& timers() = 0;
  virtual uint64_t NowMs() const = 0;  // the clock the timers run on
  virtual void SetCursor(Cursor cursor) = 0;
  // Ends the message loop after the current handler; the program then shuts down and exits
  // with `exitStatus`.
  virtual void Close(int exitStatus) = 0;
  // Shows an error the way the class library's default handler did: a message box.
  virtual void ShowError(const std::string& message) = 0;
  // Moves the window's outer corner, in screen pixels.
  virtual void Place(int left, int top) = 0;
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
};

// Windows virtual-key state: the high bit (0x8000) of the result is set while the key is down.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual int16_t GetKeyState(int virtualKey) = 0;
  // The sampler has read the keys and joysticks. With `latch`, until the next call a key or
  // button that goes down answers down at the next sample even if released meanwhile; without
  // it they answer as they are. Relays pass it on to the devices; a replay ignores it.
  virtual void Sampled(bool latch) { (void)latch; }
};

// The subset of the multimedia joystick structures the game reads.
struct JOYCAPSA {
  uint32_t wXmin = 0, wXmax = 0, wYmin = 0, wYmax = 0;
};
struct JOYINFO {
  uint32_t wXpos = 0, wYpos = 0, wZpos = 0, wButtons = 0;
};
inline constexpr uint32_t JOYERR_NOERROR = 0;
inline constexpr uint32_t JOYERR_UNPLUGGED = 167;

class Joysticks {
 public:
  virtual ~Joysticks() = default;
  virtual uint32_t joyGetDevCapsA(uint32_t id, JOYCAPSA& caps) = 0;
  virtual uint32_t joyGetPos(uint32_t id, JOYINFO& info) = 0;
};

// Multimedia command strings ("OPEN f ALIAS a", "Play a from 0 [repeat]", ...); 0 is success.
class Sound {
 public:
  virtual ~Sound() = default;
  virtual uint32_t mciSendString(const std::string& command) = 0;
};

class System {
 public:
  virtual ~System() = default;
  // Folder of the running program, ending in '/'.
  virtual std::string ProgramFolder() = 0;
  // The Windows language id of the user's locale (1031 German in Germany, 1033 US English...).
  virtual uint16_t GetSystemDefaultLangID() = 0;
  // A running counter to seed the random generator with.
  virtual uint32_t Counter() = 0;
};

// The game's own files (levels, settings): what reads, existence checks and saves answer.
class Files {
 public:
  virtual ~Files() = default;
  // Up to `maxBytes` from the start of an existing file; nothing when it cannot be read.
  virtual std::optional<std::vector<uint8_t>> ReadFileStart(const std::string& path,
                                                            size_t maxBytes) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // Replaces the file with `bytes`; false when the save failed and the old file is unchanged.
  virtual bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) = 0;
};

// What drawing may use: the display's layer, the pictures and the canvas; no sound, no input.
struct Screen {
  Display& display;
  ImageList& images;
  Canvas& canvas;
};

struct Platform {
  Display& display;
  ImageList& images;
  Canvas& canvas;
  Form& form;
  Keyboard& keyboard;
  Joysticks& joysticks;
  Sound& sound;
  System& system;
  Files& files;
};

}  // namespace tillo
