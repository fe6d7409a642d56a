#include "frontend/settings_file.h"

#include <vector>

#include "frontend/settings_window.h"
#include "platform/file_io.h"

namespace tillo {
namespace {

std::string SettingsPath(const Game& g) {
  return g.AppDir + "pluven.dat";
}

uint8_t SystemLanguage(Game& g) {
  return g.platform.system.GetSystemDefaultLangID() == kLangGermanGermany ? 0 : 1;
}

}  // namespace

const std::array<std::array<uint16_t, kKeysPerPlayer>, kPlayers> kDefaultKeys{{
    {74, 76, 73, 75, 163},  // J L I K, right Ctrl
    {37, 39, 38, 40, 162},  // arrows, left Ctrl
    {68, 71, 82, 70, 65},   // D G R F A
    {90, 78, 86, 85, 66},   // Z N V U B
}};

// A short file sets only what it holds; the rest keeps its value. A language byte other than
// 0 or 1 would index past the text table, so it counts as missing.
void LoadSettings(Game& g) {
  auto bytes = g.platform.files.ReadFileStart(SettingsPath(g), kSettingsFileSize);
  if (!bytes) {
    g.Language = SystemLanguage(g);
    for (int p = 0; p < kPlayers; ++p) g.Players[p].Keys = kDefaultKeys[p];
  } else {
    const std::vector<uint8_t>& b = *bytes;
    if (b.size() >= 1) g.Language = b[0] <= 1 ? b[0] : SystemLanguage(g);
    for (int slot = 0; slot < kPlayers * kKeysPerPlayer; ++slot) {
      size_t at = 2 + 2 * slot;
      if (at + 1 >= b.size()) break;
      g.Players[slot / kKeysPerPlayer].Keys[slot % kKeysPerPlayer] =
          static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
    }
    if (b.size() >= 2) g.Controls.CheckBox1 = b[1] != 0;
  }
  SprachUmwandlung(g);
}

void RemoveStaleSettingsTemporaries(const std::string& folder) {
  RemoveStaleTemporaries(folder, [](std::string_view name) { return name == "pluven.dat"; });
}

// Failing silently is the contract, but through a temporary file so the old one survives.
void SaveSettings(Game& g) {
  std::vector<uint8_t> b{g.Language, static_cast<uint8_t>(g.Controls.CheckBox1 ? 1 : 0)};
  for (const TPlayer& p : g.Players) {
    for (uint16_t key : p.Keys) {
      b.push_back(static_cast<uint8_t>(key & 0xFF));
      b.push_back(static_cast<uint8_t>(key >> 8));
    }
  }
  g.platform.files.ReplaceFile(SettingsPath(g), b);
}

}  // namespace tillo
