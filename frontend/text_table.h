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

// Texts of our own beside the game's table, German (row 0) and English (row 1): the watchers
// of a network session.
enum class WatchText {
  Watch,           // the network row's choice beside Join
  Watchers,        // the host's round set-up, before the watchers' names
  Watches,         // the host's news, after the machine's name
  HereWatching,    // the watching machine's round set-up
  Crowded,         // why a machine could not join
  RefusedCrowded,  // the host's news, after the machine's name
};
inline constexpr int kWatchTextCount = 6;
extern const std::array<std::array<std::string_view, kWatchTextCount>, 2> WatchTextTable;

inline std::string_view Text(bool german, WatchText k) {
  return WatchTextTable[german ? 0 : 1][static_cast<int>(k)];
}

}  // namespace tillo
