#include "platform/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <vector>

namespace tillo {
namespace {

// Free faces drawn to the same widths as the Windows faces the game's layout was made with;
// fontconfig's generic choice (DejaVu) runs wider and pushes long texts off the screen.
const std::map<std::string, std::vector<std::string>> kStandIns = {
    {"Georgia", {"Gelasio", "Liberation Serif"}},
    {"MS Sans Serif", {"Liberation Sans"}},
};

// The best match for a plain face: its file and its family name.
std::pair<std::string, std::string> Match(const std::string& face) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face.c_str()));
  if (!pattern) return {};
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::pair<std::string, std::string> found;
  FcChar8* value = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) {
    found.first = reinterpret_cast<const char*>(value);
  }
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) {
    found.second = reinterpret_cast<const char*>(value);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

std::string FontFileForFace(const std::string& face) {
  auto [file, family] = Match(face);
  if (family == face) return file;
  if (auto standIns = kStandIns.find(face); standIns != kStandIns.end()) {
    for (const std::string& standIn : standIns->second) {
      auto [standInFile, standInFamily] = Match(standIn);
      if (standInFamily == standIn) return standInFile;
    }
  }
  return file;
}

}  // namespace tillo
