/*
 * Turns Windows virtual-key codes into readable names and decides when two codes stand for the
 * same key. KeyName tries the letter and digit ranges, then the numeric pad and function-key
 * ranges, then the kNames table, and finally falls back to a numbered name. SameKey lets a generic
 * Shift, Ctrl or Alt code match either of its sides while keeping the left and right codes apart.
 */
#include "frontend/key_names.h"

#include <array>

namespace tillo {
namespace {

// A code with its German and English names, picked by language index 0 or 1.
struct Named {
  uint16_t vk;
  std::array<const char*, 2> name;  // German, English
};

// Punctuation keys are named by the character they carry on the German and the US layout.
constexpr Named kNames[] = {
    {8, {"Rücktaste", "Backspace"}},
    {9, {"Tab", "Tab"}},
    {13, {"Eingabe", "Enter"}},
    {16, {"Umschalt", "Shift"}},
    {17, {"Strg", "Ctrl"}},
    {18, {"Alt", "Alt"}},
    {19, {"Pause", "Pause"}},
    {20, {"Feststell", "Caps Lock"}},
    {27, {"Esc", "Esc"}},
    {32, {"Leertaste", "Space"}},
    {33, {"Bild auf", "Page Up"}},
    {34, {"Bild ab", "Page Down"}},
    {35, {"Ende", "End"}},
    {36, {"Pos1", "Home"}},
    {37, {"Pfeil links", "Left arrow"}},
    {38, {"Pfeil oben", "Up arrow"}},
    {39, {"Pfeil rechts", "Right arrow"}},
    {40, {"Pfeil unten", "Down arrow"}},
    {44, {"Druck", "Print"}},
    {45, {"Einfg", "Insert"}},
    {46, {"Entf", "Delete"}},
    {91, {"Windows links", "Left Windows"}},
    {92, {"Windows rechts", "Right Windows"}},
    {93, {"Menü", "Menu"}},
    {106, {"Num *", "Num *"}},
    {107, {"Num +", "Num +"}},
    {109, {"Num -", "Num -"}},
    {110, {"Num ,", "Num ."}},
    {111, {"Num /", "Num /"}},
    {144, {"Num", "Num Lock"}},
    {145, {"Rollen", "Scroll Lock"}},
    {160, {"Umschalt links", "Left Shift"}},
    {161, {"Umschalt rechts", "Right Shift"}},
    {162, {"Strg links", "Left Ctrl"}},
    {163, {"Strg rechts", "Right Ctrl"}},
    {164, {"Alt links", "Left Alt"}},
    {165, {"Alt Gr", "Right Alt"}},
    {186, {"Ü", ";"}},
    {187, {"+", "="}},
    {188, {",", ","}},
    {189, {"-", "-"}},
    {190, {".", "."}},
    {191, {"#", "/"}},
    {192, {"Ö", "`"}},
    {219, {"ß", "["}},
    {220, {"^", "\\"}},
    {221, {"´", "]"}},
    {222, {"Ä", "'"}},
    {226, {"<", "<"}},
};

// The generic code a left or right modifier also answers to, else the code itself.
uint16_t Generic(uint16_t vk) {
  // The sided modifiers come in left/right pairs from 160, so halving the offset gives the generic
  // code: 160 and 161 give 16, 162 and 163 give 17, 164 and 165 give 18.
  if (vk >= 160 && vk <= 165) return static_cast<uint16_t>(16 + (vk - 160) / 2);
  return vk;
}

}  // namespace

std::string KeyName(uint16_t vk, int language) {
  // Letters and digits use their ASCII codes, so the code itself is the cap: 65 gives "A".
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, char(vk));
  // 96..105 are the pad digits: 99 gives "Num 3".
  if (vk >= 96 && vk <= 105) return "Num " + std::to_string(vk - 96);
  // 112..135 are F1..F24: 112 minus 111 gives "F1".
  if (vk >= 112 && vk <= 135) return "F" + std::to_string(vk - 111);
  for (const Named& n : kNames) {
    // Linear search; a code missing from the table falls through to a numbered name such as "Key
    // 250".
    if (n.vk == vk) return n.name[language == 0 ? 0 : 1];
  }
  return (language == 0 ? "Taste " : "Key ") + std::to_string(vk);
}

bool SameKey(uint16_t a, uint16_t b) {
  if (a == b) return true;
  // A generic modifier answers either of its keys; its two sides are different keys.
  bool aGeneric = a >= 16 && a <= 18, bGeneric = b >= 16 && b <= 18;
  // Only a generic code (16..18) matches a sided one: SameKey(16, 161) holds through the first
  // test, SameKey(162, 17) through the second, and SameKey(160, 161) does not hold.
  return (aGeneric && Generic(b) == a) || (bGeneric && Generic(a) == b);
}

}  // namespace tillo
