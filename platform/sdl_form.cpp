// The one window: the settings controls before the game starts, the message loop, the timers,
// the cursor.
#include <SDL_image.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_sdl.h>
#include <imgui/backends/imgui_impl_sdlrenderer.h>

#include "platform/font_lookup.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_platform.h"

namespace tillo {
namespace {

constexpr uint16_t kEnterKey = 13;
constexpr uint16_t kSpaceKey = 32;
constexpr float kControlsFontPx = 17.0f;  // a dialog font readable at 640 x 480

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

// The network row below the group: Local / Host with a port / Join with an address, how many
// key sets play here, and a status line.
void DrawNetworkRow(NetworkRow& row) {
  const float top = kGroupPos.y + kGroupSize.y + 6;
  ImGui::BeginDisabled(!row.Enabled);
  ImGui::SetCursorPos({kGroupPos.x, top + 3});
  ImGui::TextUnformatted(row.Label.c_str());
  const char* modes[] = {row.Local.c_str(), row.Host.c_str(), row.Join.c_str()};
  for (int m = 0; m < 3; ++m) {
    ImGui::SameLine();
    ImGui::RadioButton(modes[m], &row.Mode, m);
  }
  ImGui::SetCursorPos({kGroupPos.x, top + 28});
  if (row.Mode == 1) {
    ImGui::TextUnformatted(row.Port.c_str());
    ImGui::SameLine();
    ImGui::SetNextItemWidth(70);
    ImGui::InputText("##port", row.PortText.data(), row.PortText.size(),
                     ImGuiInputTextFlags_CharsDecimal);
  } else if (row.Mode == 2) {
    ImGui::SetNextItemWidth(190);
    ImGui::InputTextWithHint("##address", "host:24860", row.AddressText.data(),
                             row.AddressText.size());
  }
  if (row.Mode != 0) {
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
}

}  // namespace

SdlForm::SdlForm() {
  window_ = SDL_CreateWindow("PLUVEN Tillo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kDisplayWidth, kDisplayHeight, 0);
  if (!window_) {
    error_ = SDL_GetError();
    return;
  }
  if (SDL_Surface* icon = IMG_Load("Grafik/Icon.png")) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  BeginSettingsPhase();
}

void SdlForm::BeginSettingsPhase() {
  if (imgui_) return;
  // A joined machine comes back here from full screen when its host goes.
  SDL_SetWindowFullscreen(window_, 0);
  SDL_SetWindowSize(window_, kDisplayWidth, kDisplayHeight);
  SDL_ShowCursor(SDL_ENABLE);
  settingsRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!settingsRenderer_) return;  // no controls to show; the game can still be closed
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the controls' layout is written to disk
  std::string font = FontFileForFace("MS Sans Serif");
  if (!font.empty()) io.Fonts->AddFontFromFileTTF(font.c_str(), kControlsFontPx);
  ImGui::StyleColorsLight();
  ImGui::GetStyle().FrameBorderSize = 1.0f;
  ImGui_ImplSDL2_InitForSDLRenderer(window_);
  ImGui_ImplSDLRenderer_Init(settingsRenderer_);
  imgui_ = true;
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
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "PLUVEN Tillo", message.c_str(), window_);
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

void SdlForm::Handle(const SDL_Event& e, FormEvents& events) {
  if (imgui_) ImGui_ImplSDL2_ProcessEvent(&e);
  switch (e.type) {
    case SDL_QUIT:
      Close(0);
      break;
    case SDL_KEYDOWN: {
      uint16_t key = VirtualKeyFromEvent(e.key.keysym);
      if (key == 0) break;
      // The start button has the focus: Enter or Space press it, unless this key is taken by
      // a key capture (the group is disabled then, also for the capture's last key).
      const SettingsControls& c = events.SettingsView();
      bool pressStart = imgui_ && c.GroupBox1Visible && c.GroupBox1Enabled &&
                        (key == kEnterKey || key == kSpaceKey);
      events.OnKeyDown(key);
      if (pressStart && !closed_) events.OnButtonClick(1);
      break;
    }
    case SDL_MOUSEBUTTONDOWN: {
      MouseButton button = e.button.button == SDL_BUTTON_LEFT    ? MouseButton::mbLeft
                           : e.button.button == SDL_BUTTON_RIGHT ? MouseButton::mbRight
                                                                 : MouseButton::mbMiddle;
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
    if (ImGui::Combo("##language", &language, languages, 2) && language != c.ComboBox1) {
      events.OnComboBox1Select(language);
    }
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
    if (NetworkRow* row = events.Network()) DrawNetworkRow(*row);
    ImGui::EndDisabled();
    if (c.Label3Visible) Centred(c.Label3.c_str(), InGroup(16, 192), 353);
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
  SDL_SetRenderDrawColor(settingsRenderer_, 240, 240, 240, 255);
  SDL_RenderClear(settingsRenderer_);
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  SDL_RenderPresent(settingsRenderer_);
}

int SdlForm::Run(FormEvents& events) {
  DrawSettings(events);
  while (!closed_) {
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
