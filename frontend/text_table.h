// The user-interface texts in German (row 0) and English (row 1), as UTF-8.
#pragma once

#include <array>
#include <string_view>

#include "state/game_state.h"

namespace tillo {

inline constexpr int kTextCount = 28;
extern const std::array<std::array<std::string_view, kTextCount>, 2> TextTable;

// Entry k in the current language.
inline std::string_view Text(const GameState& s, int k) {
  return TextTable[s.Language][k];
}

}  // namespace tillo
