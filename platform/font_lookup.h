// Font files by face name through fontconfig: the face itself where installed, else the
// best match fontconfig knows (a metric-close serif for "Georgia").
#pragma once

#include <string>

namespace tillo {

// The file of the best installed match for a plain face, or "" when there is no font at all.
std::string FontFileForFace(const std::string& face);

}  // namespace tillo
