// Names of the players' keys for the settings window, and which keys two of them share.
#pragma once

#include <cstdint>
#include <string>

namespace tillo {

// The key of a Windows virtual-key code as its cap reads, in German (0) or English (1).
std::string KeyName(uint16_t virtualKey, int language);
// Whether two codes answer the same key: equal, or a generic modifier and one of its sides.
bool SameKey(uint16_t a, uint16_t b);

}  // namespace tillo
