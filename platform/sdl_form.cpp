// The one window: the settings controls before the game starts, the message loop, the timers,
// the cursor.
#include <fcntl.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_sdl.h>
#include <imgui/backends/imgui_impl_sdlrenderer.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/font_lookup.h"
#include "platform/png_picture.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_platform.h"

namespace tillo {
namespace {

// Signals reach the process, not the state, so these few facts live here: the quit signal that
// came, and while SDL's message box is up, where to find the process that shows it.
volatile std::sig_atomic_t quitSignal = 0;
volatile std::sig_atomic_t boxShown = 0;
char boxChildren[64];  // "/proc/<pid>/task/<pid>/children"

// SDL shows its message box from a child process and waits for it, deaf to signals, and the
// child shrugs off SIGTERM with the handler it inherited: only SIGKILL takes the box down.
// Everything here is safe inside a signal handler.
void KillMessageBoxes() {
  int fd = open(boxChildren, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char text[256];
  ssize_t n = read(fd, text, sizeof text);
  close(fd);
  pid_t pid = 0;
  for (ssize_t i = 0; i <= n; ++i) {
    if (i < n && text[i] >= '0' && text[i] <= '9') {
      pid = pid * 10 + (text[i] - '0');
    } else {
      if (pid > 0) kill(pid, SIGKILL);
      pid = 0;
    }
  }
}

void OnQuitSignal(int signal) {
  quitSignal = signal;
  if (boxShown) KillMessageBoxes();
}

// SIGTERM, SIGINT and SIGHUP end the game like its close command: settings saved, window gone.
void CatchQuitSignals() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Without a display SDL falls back to a driver that shows nothing, and the game would run
// unseen for ever; such a driver counts only when the user named it.
bool UnseenDriverNotAskedFor(std::string& why) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) {
    return false;
  }
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked && std::strstr(asked, driver)) return false;
  const char* display = std::getenv("DISPLAY");
  why = display && *display
            ? std::string("no display to show it on (the X display \"") + display +
                  "\" cannot be reached"
            : std::string("no display to show it on (DISPLAY and WAYLAND_DISPLAY are not set");
  why += std::string("; SDL fell back to its \"") + driver + "\" video driver)";
  return true;
}

constexpr uint16_t kEnterKey = 13;
constexpr uint16_t kSpaceKey = 32;
constexpr uint16_t kEscapeKey = 27;
constexpr float kControlsFontPx = 17.0f;  // a dialog font readable at 640 x 480
// Latin-1 and the dashes and quotes of general punctuation.
constexpr ImWchar kGlyphs[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};

// The group box and its controls, in window pixels (the group sits at 136, 88).
const ImVec2 kGroupPos{136, 88}, kGroupSize{377, 313};
ImVec2 InGroup(float x, float y) {
  return {kGroupPos.x + x, kGroupPos.y + y};
}

void Centred(const char* text, ImVec2 pos, float width) {
  float w = ImGui::CalcTextSize(text).x;
  ImGui::SetCursorPos({pos.x + (width - w) / 2, pos.y});
  ImGui::TextUnformatted(text);
}

// FNV-1a over the settings picture's triangles, textures and clip rectangles: equal
// fingerprints draw equal pixels.
uint64_t Fingerprint(const ImDrawData* data) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const void* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i)
      h = (h ^ static_cast<const uint8_t*>(bytes)[i]) * 1099511628211ull;
  };
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    mix(list->VtxBuffer.Data, list->VtxBuffer.Size * sizeof(ImDrawVert));
    mix(list->IdxBuffer.Data, list->IdxBuffer.Size * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      mix(&cmd.ClipRect, sizeof cmd.ClipRect);
      mix(&cmd.TextureId, sizeof cmd.TextureId);
      mix(&cmd.VtxOffset, sizeof cmd.VtxOffset);
      mix(&cmd.IdxOffset, sizeof cmd.IdxOffset);
      mix(&cmd.ElemCount, sizeof cmd.ElemCount);
    }
  }
  return h;
}

// The network row below the group: Local / Host with a port / Join or Watch with an address,
// how many key sets play here, and a status line.
// The games found on the local network, beside the address: a list that asks again while it
// is open. True when one was chosen: its address is then the one to join.
bool DrawFoundGames(NetworkRow& row) {
  bool chosen = false;
  ImGui::SameLine();
  ImGui::SetNextItemWidth(185);
  // Wider than the box: a line names the machine, its address and its free places.
  ImGui::SetNextWindowSizeConstraints({380, 0}, {620, 400});
  row.FoundOpen = ImGui::BeginCombo("##games", row.Games.c_str());
  if (!row.FoundOpen) return false;
  if (row.Found.empty()) ImGui::TextDisabled("%s", row.NoGames.c_str());
  for (size_t i = 0; i < row.Found.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(row.Found[i].Label.c_str())) {
      row.AddressText = {};
      row.Found[i].Address.copy(row.AddressText.data(), row.AddressText.size() - 1);
      chosen = true;
    }
    ImGui::PopID();
  }
  ImGui::EndCombo();
  return chosen;
}

bool DrawNetworkRow(NetworkRow& row) {
  bool chosen = false;
  const float top = kGroupPos.y + kGroupSize.y + 6;
  ImGui::BeginDisabled(!row.Enabled);
  ImGui::SetCursorPos({kGroupPos.x, top + 3});
  ImGui::TextUnformatted(row.Label.c_str());
  const char* modes[] = {row.Local.c_str(), row.Host.c_str(), row.Join.c_str(), row.Watch.c_str()};
  for (int m = 0; m < std::ssize(modes); ++m) {
    ImGui::SameLine();
    ImGui::RadioButton(modes[m], &row.Mode, m);
  }
  row.FoundOpen = false;
  ImGui::SetCursorPos({kGroupPos.x, top + 28});
  if (row.Mode == 1) {
    ImGui::TextUnformatted(row.Port.c_str());
    ImGui::SameLine();
    ImGui::SetNextItemWidth(70);
    ImGui::InputText("##port", row.PortText.data(), row.PortText.size(),
                     ImGuiInputTextFlags_CharsDecimal);
  } else if (row.Mode == 2 || row.Mode == 3) {
    // The first line is full with the four choices: the list goes beside the address.
    ImGui::SetNextItemWidth(135);
    ImGui::InputTextWithHint("##address", "host:24860", row.AddressText.data(),
                             row.AddressText.size());
    chosen = DrawFoundGames(row);
  }
  if (row.Mode == 1 || row.Mode == 2) {
    ImGui::SameLine();
    ImGui::TextUnformatted(row.Sets.c_str());
    ImGui::SameLine();
    ImGui::SetNextItemWidth(45);
    const char* counts[] = {"1", "2", "3", "4"};
    int sets = row.LocalSets - 1;
    if (ImGui::Combo("##sets", &sets, counts, 4)) row.LocalSets = sets + 1;
  }
  ImGui::EndDisabled();
  if (!row.Message.empty()) {
    ImGui::SetCursorPos({kGroupPos.x, top + 52});
    ImGui::TextUnformatted(row.Message.c_str());
  }
  return chosen;
}

// Each player's keys beside the group (players 1 and 2 left of it, 3 and 4 right of it), with
// the joystick or controller that plays for the player; shared keys in red, named at the top.
// While a capture runs, the player and key asked for under the prompt, and a way back.
void DrawKeyAids(const SettingsControls& c, FormEvents& events) {
  const ImVec4 red{0.8f, 0.0f, 0.0f, 1.0f};
  ImGui::SetWindowFontScale(0.8f);
  for (int p = 0; p < 4; ++p) {
    float x = p < 2 ? 6.0f : kGroupPos.x + kGroupSize.x + 6;
    float y = kGroupPos.y + 8 + (p % 2) * 150;
    ImGui::SetCursorPos({x, y});
    ImGui::TextUnformatted(c.PlayerButtons[p].c_str());
    for (int k = 0; k < 5; ++k) {
      ImGui::SetCursorPos({x + 8, y + 20 + 16 * k});
      bool clash = (c.KeyClashes[p] >> k) & 1;
      if (clash) ImGui::PushStyleColor(ImGuiCol_Text, red);
      ImGui::TextUnformatted(c.PlayerKeys[p][k].c_str());
      if (clash) ImGui::PopStyleColor();
    }
    // The game's joystick p is the p-th device attached.
    if (p < SDL_NumJoysticks()) {
      ImGui::SetCursorPos({x + 8, y + 20 + 16 * 5});
      ImGui::PushTextWrapPos(x + 120);
      ImGui::TextUnformatted((std::string("+ ") + SDL_JoystickNameForIndex(p)).c_str());
      ImGui::PopTextWrapPos();
    }
  }
  if (!c.Clashes.empty()) {
    ImGui::SetCursorPos({8, 8});
    ImGui::PushTextWrapPos(kDisplayWidth - 8);
    ImGui::PushStyleColor(ImGuiCol_Text, red);
    ImGui::TextUnformatted(c.Clashes.c_str());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
  }
  if (!c.CaptureLine.empty()) Centred(c.CaptureLine.c_str(), InGroup(16, 214), 353);
  ImGui::SetWindowFontScale(1.0f);
  if (!c.Label3Visible) return;
  ImGui::SetCursorPos(InGroup(265, 264));
  if (ImGui::Button(c.CancelButton.c_str(), {100, 33})) events.OnButtonClick(6);
}

// The game options over the settings, in a window of their own that the button above the group
// opens: a list or a slider per option, each change sent as an event at once.
void DrawGameOptions(const SettingsControls& c, FormEvents& events, bool& open) {
  if (!open) return;
  ImGui::SetNextWindowPos({kDisplayWidth / 2.0f, kDisplayHeight / 2.0f}, ImGuiCond_Always,
                          {0.5f, 0.5f});
  ImGui::SetNextWindowSize({360, 0});
  if (ImGui::Begin(c.OptionsTitle.c_str(), &open,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings)) {
    for (int r = 0; r < kOptionRows; ++r) {
      const OptionRow& row = c.OptionRows[r];
      ImGui::PushID(r);
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(row.Label.c_str());
      ImGui::SameLine(170);
      ImGui::SetNextItemWidth(170);
      int value = row.Value;
      bool changed = row.Slider ? ImGui::SliderInt("##v", &value, 0, 100, "%d %%")
                                : ImGui::Combo("##v", &value, row.Choices.c_str());
      if (changed && value != row.Value) events.OnOptionSelect(r, value);
      ImGui::PopID();
    }
    ImGui::SetCursorPosX(270);
    if (ImGui::Button("OK", {80, 0})) open = false;
  }
  ImGui::End();
}

}  // namespace

SdlForm::SdlForm(const std::string& dataFolder) {
  CatchQuitSignals();
  if (UnseenDriverNotAskedFor(error_)) return;
  window_ = SDL_CreateWindow("PLUVEN Tillo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kDisplayWidth, kDisplayHeight, 0);
  if (!window_) {
    error_ = SDL_GetError();
    return;
  }
  std::string error;
  if (SDL_Surface* icon = LoadPng(dataFolder + "Grafik/Icon.png", error)) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  BeginSettingsPhase();
}

void SdlForm::BeginSettingsPhase() {
  if (imgui_) return;
  // A joined machine comes back here from full screen when its host goes.
  SDL_SetWindowFullscreen(window_, 0);
  SDL_SetWindowResizable(window_, SDL_FALSE);
  SDL_SetWindowBordered(window_, SDL_TRUE);
  SDL_SetWindowSize(window_, kDisplayWidth, kDisplayHeight);
  SDL_ShowCursor(SDL_ENABLE);
  settingsRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!settingsRenderer_) return;  // no controls to show; the game can still be closed
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the controls' layout is written to disk
  std::string font = FontFileForFace("MS Sans Serif");
  if (!font.empty()) io.Fonts->AddFontFromFileTTF(font.c_str(), kControlsFontPx, nullptr, kGlyphs);
  ImGui::StyleColorsLight();
  ImGui::GetStyle().FrameBorderSize = 1.0f;
  ImGui_ImplSDL2_InitForSDLRenderer(window_);
  ImGui_ImplSDLRenderer_Init(settingsRenderer_);
  imgui_ = true;
  settingsShown_ = 0;  // a new renderer has shown nothing yet
}

SdlForm::~SdlForm() {
  EndSettingsPhase();
  if (hand_) SDL_FreeCursor(hand_);
  if (window_) SDL_DestroyWindow(window_);
}

void SdlForm::EndSettingsPhase() {
  if (imgui_) {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    imgui_ = false;
  }
  if (settingsRenderer_) SDL_DestroyRenderer(settingsRenderer_);
  settingsRenderer_ = nullptr;
}

void SdlForm::SetFullScreen(bool on) {
  ++windowChanges_;
  if (!on) {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, kDisplayWidth, kDisplayHeight);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_SetWindowResizable(window_, SDL_TRUE);
    return;
  }
  SDL_SetWindowResizable(window_, SDL_FALSE);
  // A real 640 x 480 mode where the screen has one; else the desktop, letterboxed.
  SDL_DisplayMode want{SDL_PIXELFORMAT_RGB888, kDisplayWidth, kDisplayHeight, 0, nullptr};
  SDL_DisplayMode got;
  int display = SDL_GetWindowDisplayIndex(window_);
  bool exact = SDL_GetClosestDisplayMode(display, &want, &got) && got.w == kDisplayWidth &&
               got.h == kDisplayHeight;
  // A server without a window manager never acts on the full-screen request: the window
  // would stay 640 x 480 while SDL draws for the size it expects. Sized and placed for the
  // screen first, the window really has that size, and later changes arrive as events that
  // the logical size follows.
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(display, &bounds) == 0) {
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, exact ? kDisplayWidth : bounds.w, exact ? kDisplayHeight : bounds.h);
  }
  if (exact) SDL_SetWindowDisplayMode(window_, &got);
  SDL_SetWindowFullscreen(window_, exact ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The switch moves the keyboard focus, and a key released meanwhile (the Enter that
  // pressed the start button) would stay down in SDL's state and skip the logo.
  SDL_ResetKeyboard();
}

void SdlForm::ToggleFullScreen(FormEvents& events) {
  bool on = !events.SettingsView().CheckBox1;
  if (!imgui_) SetFullScreen(on);
  events.OnCheckBox1(on);
}

void SdlForm::SetCursor(Cursor cursor) {
  if (cursor == Cursor::crNone) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  if (!hand_) hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  if (hand_) SDL_SetCursor(hand_);
  SDL_ShowCursor(SDL_ENABLE);
}

void SdlForm::Close(int exitStatus) {
  closed_ = true;
  exitStatus_ = exitStatus;
}

void SdlForm::ShowError(const std::string& message) {
  std::snprintf(boxChildren, sizeof boxChildren, "/proc/%d/task/%d/children", int(getpid()),
                int(getpid()));
  boxShown = 1;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "PLUVEN Tillo", message.c_str(), window_);
  boxShown = 0;
}

void SdlForm::Place(int left, int top) {
  SDL_SetWindowPosition(window_, left, top);
}

int SdlForm::ScreenWidth() const {
  SDL_DisplayMode mode;
  return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.w : kDisplayWidth;
}

int SdlForm::ScreenHeight() const {
  SDL_DisplayMode mode;
  return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.h : kDisplayHeight;
}

// Dear ImGui lets a click outside an open list only close the list, and has no Escape for it
// without keyboard navigation; the settings window closes the list first, in a frame of its
// own, so that Escape closes it and every click reaches its control.
void SdlForm::CloseListBefore(const SDL_Event& e, FormEvents& events) {
  if (!imgui_ || !listOpen_) return;
  SDL_Point at{e.button.x, e.button.y};
  bool outside = e.type == SDL_MOUSEBUTTONDOWN && !SDL_PointInRect(&at, &listArea_);
  bool escape = e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE;
  if (!outside && !escape) return;
  closeList_ = true;
  DrawSettings(events);
  closeList_ = false;
}

void SdlForm::Handle(const SDL_Event& e, FormEvents& events) {
  CloseListBefore(e, events);
  if (imgui_) ImGui_ImplSDL2_ProcessEvent(&e);
  switch (e.type) {
    case SDL_QUIT:
      Close(0);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          ++windowChanges_;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      uint16_t key = VirtualKeyFromEvent(e.key.keysym);
      if (key == 0) break;
      const SettingsControls& c = events.SettingsView();
      // A key capture takes these keys like any other.
      if (!c.Label3Visible && SwitchesWindow(e.key.keysym)) {
        if (!e.key.repeat) ToggleFullScreen(events);
        break;
      }
      // The start button has the focus: Enter or Space press it, unless this key is taken by
      // a key capture (the group is disabled then, also for the capture's last key).
      bool pressStart = imgui_ && c.GroupBox1Visible && c.GroupBox1Enabled && !optionsOpen_ &&
                        (key == kEnterKey || key == kSpaceKey);
      if (optionsOpen_ && (key == kEnterKey || key == kEscapeKey)) optionsOpen_ = false;
      events.OnKeyDown(key);
      if (pressStart && !closed_) events.OnButtonClick(1);
      break;
    }
    case SDL_MOUSEBUTTONDOWN: {
      MouseButton button = e.button.button == SDL_BUTTON_LEFT    ? MouseButton::mbLeft
                           : e.button.button == SDL_BUTTON_RIGHT ? MouseButton::mbRight
                                                                 : MouseButton::mbMiddle;
      // With the picture scaled, SDL gives the pointer in the picture's pixels (a press on
      // the bars around it lies outside 640 x 480).
      if (!imgui_) events.OnMouseDown(button, e.button.x, e.button.y);
      break;
    }
    default:
      break;
  }
}

void SdlForm::DrawSettings(FormEvents& events) {
  if (!imgui_) return;
  const SettingsControls& c = events.SettingsView();
  if (c.Caption != SDL_GetWindowTitle(window_)) SDL_SetWindowTitle(window_, c.Caption.c_str());
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize({kDisplayWidth, kDisplayHeight});
  ImGui::Begin("settings", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
  if (c.GroupBox1Visible) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRect({kGroupPos.x, kGroupPos.y + 8},
                  {kGroupPos.x + kGroupSize.x, kGroupPos.y + kGroupSize.y},
                  ImGui::GetColorU32(ImGuiCol_Border), 3.0f);
    ImVec2 captionSize = ImGui::CalcTextSize(c.GroupBox1.c_str());
    draw->AddRectFilled({kGroupPos.x + 8, kGroupPos.y},
                        {kGroupPos.x + 16 + captionSize.x, kGroupPos.y + captionSize.y},
                        ImGui::GetColorU32(ImGuiCol_WindowBg));
    ImGui::SetCursorPos({kGroupPos.x + 12, kGroupPos.y});
    ImGui::TextUnformatted(c.GroupBox1.c_str());

    ImGui::BeginDisabled(!c.GroupBox1Enabled);
    Centred(c.Label1.c_str(), InGroup(104, 32), 167);
    ImGui::SetCursorPos(InGroup(112, 64));
    ImGui::SetNextItemWidth(153);
    const char* languages[] = {"Deutsch", "English"};
    int language = c.ComboBox1;
    listOpen_ = ImGui::BeginCombo("##language", languages[language]);
    if (listOpen_) {
      ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
      listArea_ = {int(pos.x), int(pos.y), int(size.x), int(size.y)};
      for (int i = 0; i < 2; ++i) {
        if (ImGui::Selectable(languages[i], i == language)) language = i;
      }
      if (closeList_) {
        ImGui::CloseCurrentPopup();
        listOpen_ = false;
      }
      ImGui::EndCombo();
    }
    if (language != c.ComboBox1) events.OnComboBox1Select(language);
    Centred(c.Label2.c_str(), InGroup(8, 120), 361);
    for (int p = 0; p < 4; ++p) {
      ImGui::SetCursorPos(InGroup(16 + 88 * p, 152));
      ImGui::PushID(p);
      if (ImGui::Button(c.PlayerButtons[p].c_str(), {81, 33})) events.OnButtonClick(2 + p);
      ImGui::PopID();
    }
    ImGui::SetCursorPos(InGroup(16, 232));
    bool fullScreen = c.CheckBox1;
    if (ImGui::Checkbox(c.CheckBox1Caption.c_str(), &fullScreen)) events.OnCheckBox1(fullScreen);
    ImGui::SetCursorPos(InGroup(120, 264));
    bool start = ImGui::Button(c.Button1.c_str(), {137, 33});
    // Choosing a game found on the network joins it, as the start button would.
    if (NetworkRow* row = events.Network()) start = DrawNetworkRow(*row) || start;
    ImGui::SetCursorPos({kGroupPos.x + kGroupSize.x - 137, kGroupPos.y - 36});
    if (ImGui::Button(c.OptionsButton.c_str(), {137, 0})) optionsOpen_ = true;
    ImGui::EndDisabled();
    ImGui::BeginDisabled(!c.GroupBox1Enabled);
    DrawGameOptions(c, events, optionsOpen_);
    ImGui::EndDisabled();
    if (c.Label3Visible) Centred(c.Label3.c_str(), InGroup(16, 192), 353);
    DrawKeyAids(c, events);
    ImGui::End();
    ImGui::Render();
    if (start) {
      events.OnButtonClick(1);  // the settings renderer is gone after this
      return;
    }
  } else {
    ImGui::End();
    ImGui::Render();
  }
  if (!imgui_) return;
  // The controls are laid out every pass (they take the input), but an unchanged picture is
  // neither drawn nor sent to the window system again.
  uint64_t fingerprint = Fingerprint(ImGui::GetDrawData());
  if (fingerprint == settingsShown_ && windowChanges_ == settingsWindowChanges_) return;
  settingsShown_ = fingerprint;
  settingsWindowChanges_ = windowChanges_;
  SDL_SetRenderDrawColor(settingsRenderer_, 240, 240, 240, 255);
  SDL_RenderClear(settingsRenderer_);
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  SDL_RenderPresent(settingsRenderer_);
}

int SdlForm::Run(FormEvents& events) {
  DrawSettings(events);
  while (!closed_) {
    if (quitSignal) {
      Close(0);
      break;
    }
    std::optional<uint64_t> due = timers_.NextDue();
    uint64_t now = SDL_GetTicks64();
    int waitMs = !due ? -1 : *due <= now ? 0 : static_cast<int>(*due - now);
    SDL_Event e;
    bool got = waitMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, waitMs);
    nowMs_ = SDL_GetTicks64();
    if (got) {
      Handle(e, events);
      while (!closed_ && SDL_PollEvent(&e)) Handle(e, events);
    }
    while (!closed_) {
      std::optional<TimerId> id = timers_.TakeDue(nowMs_);
      if (!id) break;
      events.OnTimer(*id);
    }
    if (!closed_) DrawSettings(events);
  }
  return exitStatus_;
}

}  // namespace tillo
