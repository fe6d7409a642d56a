// "pluven.dat" in the program folder: language, full-screen choice and the 20 player keys.
#pragma once

#include "state/game.h"

namespace tillo {

inline constexpr int kSettingsFileSize = 42;
inline constexpr uint16_t kLangGermanGermany = 1031;

// The keys every player starts with when there is no settings file.
extern const std::array<std::array<uint16_t, kKeysPerPlayer>, kPlayers> kDefaultKeys;

void LoadSettings(Game& g);
void SaveSettings(Game& g);
// Removes the temporary files of settings saves that were cut short.
void RemoveStaleSettingsTemporaries(const std::string& folder);

}  // namespace tillo
