// The Replays/ folder beside the levels: each finished round as a numbered journal file,
// Replay00001.tlj upwards, the newest 20 kept.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tillo {

inline constexpr int kKeptReplays = 20;

// Writes `journal` as the next file in `folder` (made when missing) and removes the oldest
// beyond the newest 20. Returns the new file's path, or "" when it could not be written (also
// once the numbers have run out: a file Replay999999999.tlj is there); a replay that cannot be
// kept never disturbs the game, and no file is ever overwritten.
std::string KeepReplay(const std::string& folder, std::span<const uint8_t> journal);

}  // namespace tillo
