// Windows language ids from POSIX locale names, for the settings' default language.
#pragma once

#include <cstdint>
#include <string_view>

namespace tillo {

// "de_DE.UTF-8" -> 1031, "de_AT" -> 3079, "en_US" -> 1033 ...; a language without a known
// country takes its primary id; unknown, empty, "C" and "POSIX" give 1033 (US English).
uint16_t LangIdFromLocale(std::string_view locale);

}  // namespace tillo
