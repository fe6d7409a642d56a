#include "platform/sdl_keys.h"

namespace tillo {
namespace {

struct KeyPair {
  uint16_t vk;
  SDL_Scancode scancode;
};

// Keys whose code names a physical position rather than a letter of the layout.
constexpr KeyPair kFixedKeys[] = {
    {8, SDL_SCANCODE_BACKSPACE},     {9, SDL_SCANCODE_TAB},
    {19, SDL_SCANCODE_PAUSE},        {20, SDL_SCANCODE_CAPSLOCK},
    {27, SDL_SCANCODE_ESCAPE},       {32, SDL_SCANCODE_SPACE},
    {33, SDL_SCANCODE_PAGEUP},       {34, SDL_SCANCODE_PAGEDOWN},
    {35, SDL_SCANCODE_END},          {36, SDL_SCANCODE_HOME},
    {37, SDL_SCANCODE_LEFT},         {38, SDL_SCANCODE_UP},
    {39, SDL_SCANCODE_RIGHT},        {40, SDL_SCANCODE_DOWN},
    {44, SDL_SCANCODE_PRINTSCREEN},  {45, SDL_SCANCODE_INSERT},
    {46, SDL_SCANCODE_DELETE},       {91, SDL_SCANCODE_LGUI},
    {92, SDL_SCANCODE_RGUI},         {93, SDL_SCANCODE_APPLICATION},
    {96, SDL_SCANCODE_KP_0},         {97, SDL_SCANCODE_KP_1},
    {98, SDL_SCANCODE_KP_2},         {99, SDL_SCANCODE_KP_3},
    {100, SDL_SCANCODE_KP_4},        {101, SDL_SCANCODE_KP_5},
    {102, SDL_SCANCODE_KP_6},        {103, SDL_SCANCODE_KP_7},
    {104, SDL_SCANCODE_KP_8},        {105, SDL_SCANCODE_KP_9},
    {106, SDL_SCANCODE_KP_MULTIPLY}, {107, SDL_SCANCODE_KP_PLUS},
    {109, SDL_SCANCODE_KP_MINUS},    {110, SDL_SCANCODE_KP_PERIOD},
    {111, SDL_SCANCODE_KP_DIVIDE},   {124, SDL_SCANCODE_F13},
    {125, SDL_SCANCODE_F14},         {126, SDL_SCANCODE_F15},
    {127, SDL_SCANCODE_F16},         {128, SDL_SCANCODE_F17},
    {129, SDL_SCANCODE_F18},         {130, SDL_SCANCODE_F19},
    {131, SDL_SCANCODE_F20},         {132, SDL_SCANCODE_F21},
    {133, SDL_SCANCODE_F22},         {134, SDL_SCANCODE_F23},
    {135, SDL_SCANCODE_F24},         {144, SDL_SCANCODE_NUMLOCKCLEAR},
    {145, SDL_SCANCODE_SCROLLLOCK},  {160, SDL_SCANCODE_LSHIFT},
    {161, SDL_SCANCODE_RSHIFT},      {162, SDL_SCANCODE_LCTRL},
    {163, SDL_SCANCODE_RCTRL},       {164, SDL_SCANCODE_LALT},
    {165, SDL_SCANCODE_RALT},
};

// Codes of two keys: either key counts as down. Windows gives the numpad's Enter the code of
// Enter, in events too; events give Shift, Ctrl and Alt by their side (below), so that the key
// set-up takes back the right or left Ctrl the default keys use.
struct Modifier {
  uint16_t vk;
  SDL_Scancode left, right;
};
constexpr Modifier kModifiers[] = {
    {13, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER},
    {16, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},
    {17, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},
    {18, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT},
};

// Punctuation keys: Windows gives each the OEM code of the character it carries on the active
// layout (here the US and the German ones), so a settings file from Windows keeps its keys. A
// key whose character is none of these takes the code of its US position.
struct OemKey {
  uint16_t vk;
  SDL_Scancode usPosition;
  SDL_Keycode chars[2];
};
constexpr OemKey kOemKeys[] = {
    {186, SDL_SCANCODE_SEMICOLON, {';', 0xFC}},     // VK_OEM_1: ; or ü
    {187, SDL_SCANCODE_EQUALS, {'=', '+'}},         // VK_OEM_PLUS
    {188, SDL_SCANCODE_COMMA, {',', 0}},            // VK_OEM_COMMA
    {189, SDL_SCANCODE_MINUS, {'-', 0}},            // VK_OEM_MINUS
    {190, SDL_SCANCODE_PERIOD, {'.', 0}},           // VK_OEM_PERIOD
    {191, SDL_SCANCODE_SLASH, {'/', '#'}},          // VK_OEM_2
    {192, SDL_SCANCODE_GRAVE, {'`', 0xF6}},         // VK_OEM_3: ` or ö
    {219, SDL_SCANCODE_LEFTBRACKET, {'[', 0xDF}},   // VK_OEM_4: [ or ß
    {220, SDL_SCANCODE_BACKSLASH, {'\\', '^'}},     // VK_OEM_5
    {221, SDL_SCANCODE_RIGHTBRACKET, {']', 0xB4}},  // VK_OEM_6: ] or ´
    {222, SDL_SCANCODE_APOSTROPHE, {'\'', 0xE4}},   // VK_OEM_7: ' or ä
    {226, SDL_SCANCODE_NONUSBACKSLASH, {'<', 0}},   // VK_OEM_102, beside left Shift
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
  const Modifier& enter = kModifiers[0];
  if (key.scancode == enter.left || key.scancode == enter.right) return enter.vk;
  SDL_Keycode sym = key.sym;
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<uint16_t>('A' + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<uint16_t>('0' + (sym - SDLK_0));
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<uint16_t>(112 + (sym - SDLK_F1));
  for (const OemKey& k : kOemKeys) {
    if (sym == k.chars[0] || (k.chars[1] && sym == k.chars[1])) return k.vk;
  }
  for (const KeyPair& k : kFixedKeys) {
    if (k.scancode == key.scancode) return k.vk;
  }
  for (const OemKey& k : kOemKeys) {
    if (k.usPosition == key.scancode) return k.vk;
  }
  return 0;
}

bool SwitchesWindow(const SDL_Keysym& key) {
  bool alt = (key.mod & KMOD_ALT) != 0;
  return (key.scancode == SDL_SCANCODE_F11 && !alt) || (key.scancode == SDL_SCANCODE_RETURN && alt);
}

bool VirtualKeyDown(int virtualKey, const InputLatch<SDL_NUM_SCANCODES>* latched,
                    const std::bitset<SDL_NUM_SCANCODES>* heldBack) {
  const Uint8* now = SDL_GetKeyboardState(nullptr);
  auto state = [&](SDL_Scancode sc) {
    return !(heldBack && heldBack->test(sc)) && (now[sc] || (latched && latched->Latched(sc)));
  };
  for (const Modifier& m : kModifiers) {
    if (m.vk == virtualKey) return state(m.left) || state(m.right);
  }
  if (SDL_Keycode sym = LayoutKeycode(virtualKey); sym != SDLK_UNKNOWN) {
    SDL_Scancode sc = SDL_GetScancodeFromKey(sym);
    return sc != SDL_SCANCODE_UNKNOWN && state(sc);
  }
  for (const OemKey& k : kOemKeys) {
    if (k.vk != virtualKey) continue;
    for (SDL_Keycode c : k.chars) {
      SDL_Scancode sc = c ? SDL_GetScancodeFromKey(c) : SDL_SCANCODE_UNKNOWN;
      if (sc != SDL_SCANCODE_UNKNOWN) return state(sc);
    }
    return state(k.usPosition);
  }
  for (const KeyPair& k : kFixedKeys) {
    if (k.vk == virtualKey) return state(k.scancode);
  }
  return false;
}

}  // namespace tillo
