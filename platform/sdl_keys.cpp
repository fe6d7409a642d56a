#include "platform/sdl_keys.h"

namespace tillo {
namespace {

struct KeyPair {
  uint16_t vk;
  SDL_Scancode scancode;
};

// Keys whose code names a physical position rather than a letter of the layout.
constexpr KeyPair kFixedKeys[] = {
    {8, SDL_SCANCODE_BACKSPACE},
    {9, SDL_SCANCODE_TAB},
    {13, SDL_SCANCODE_RETURN},
    {19, SDL_SCANCODE_PAUSE},
    {20, SDL_SCANCODE_CAPSLOCK},
    {27, SDL_SCANCODE_ESCAPE},
    {32, SDL_SCANCODE_SPACE},
    {33, SDL_SCANCODE_PAGEUP},
    {34, SDL_SCANCODE_PAGEDOWN},
    {35, SDL_SCANCODE_END},
    {36, SDL_SCANCODE_HOME},
    {37, SDL_SCANCODE_LEFT},
    {38, SDL_SCANCODE_UP},
    {39, SDL_SCANCODE_RIGHT},
    {40, SDL_SCANCODE_DOWN},
    {45, SDL_SCANCODE_INSERT},
    {46, SDL_SCANCODE_DELETE},
    {96, SDL_SCANCODE_KP_0},
    {97, SDL_SCANCODE_KP_1},
    {98, SDL_SCANCODE_KP_2},
    {99, SDL_SCANCODE_KP_3},
    {100, SDL_SCANCODE_KP_4},
    {101, SDL_SCANCODE_KP_5},
    {102, SDL_SCANCODE_KP_6},
    {103, SDL_SCANCODE_KP_7},
    {104, SDL_SCANCODE_KP_8},
    {105, SDL_SCANCODE_KP_9},
    {106, SDL_SCANCODE_KP_MULTIPLY},
    {107, SDL_SCANCODE_KP_PLUS},
    {109, SDL_SCANCODE_KP_MINUS},
    {110, SDL_SCANCODE_KP_PERIOD},
    {111, SDL_SCANCODE_KP_DIVIDE},
    {144, SDL_SCANCODE_NUMLOCKCLEAR},
    {160, SDL_SCANCODE_LSHIFT},
    {161, SDL_SCANCODE_RSHIFT},
    {162, SDL_SCANCODE_LCTRL},
    {163, SDL_SCANCODE_RCTRL},
    {164, SDL_SCANCODE_LALT},
    {165, SDL_SCANCODE_RALT},
};

// Generic modifier codes: events report these, and either side's key counts as down.
struct Modifier {
  uint16_t vk;
  SDL_Scancode left, right;
};
constexpr Modifier kModifiers[] = {
    {16, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},
    {17, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},
    {18, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT},
};

// Letters, digits and punctuation name the key that carries them in the active layout.
SDL_Keycode LayoutKeycode(int vk) {
  if (vk >= 'A' && vk <= 'Z') return SDLK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return SDLK_0 + (vk - '0');
  if (vk >= 112 && vk <= 123) return SDLK_F1 + (vk - 112);  // F1..F12 (SDLK_F1.. are contiguous)
  return SDLK_UNKNOWN;
}

}  // namespace

uint16_t VirtualKeyFromEvent(const SDL_Keysym& key) {
  for (const Modifier& m : kModifiers) {
    if (key.scancode == m.left || key.scancode == m.right) return m.vk;
  }
  SDL_Keycode sym = key.sym;
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<uint16_t>('A' + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<uint16_t>('0' + (sym - SDLK_0));
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<uint16_t>(112 + (sym - SDLK_F1));
  for (const KeyPair& k : kFixedKeys) {
    if (k.scancode == key.scancode) return k.vk;
  }
  return 0;
}

bool VirtualKeyDown(int virtualKey) {
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  for (const Modifier& m : kModifiers) {
    if (m.vk == virtualKey) return state[m.left] || state[m.right];
  }
  if (SDL_Keycode sym = LayoutKeycode(virtualKey); sym != SDLK_UNKNOWN) {
    SDL_Scancode sc = SDL_GetScancodeFromKey(sym);
    return sc != SDL_SCANCODE_UNKNOWN && state[sc];
  }
  for (const KeyPair& k : kFixedKeys) {
    if (k.vk == virtualKey) return state[k.scancode];
  }
  return false;
}

}  // namespace tillo
