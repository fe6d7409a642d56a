// Font files by face name through fontconfig: the face itself where installed, else a free
// face of similar widths where one is installed, else fontconfig's best match.
#pragma once

#include <string>

namespace tillo {

// The file of the best installed match for a plain face, or "" when there is no font at all.
std::string FontFileForFace(const std::string& face);

}  // namespace tillo
