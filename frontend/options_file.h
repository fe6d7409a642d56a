// "tillo.ini" beside pluven.dat: the options that came after the settings file (who plays as a
// CPU, the network row, the game options), one "name=value" per line. pluven.dat stays exactly
// as it is, so every existing settings file still reads. A rewrite changes only the names it
// sets and keeps every other line (comments, a user's own notes) where it was.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tillo {

inline constexpr char kOptionsFileName[] = "tillo.ini";
// A few dozen short lines are ours; a larger file is a user's, read but never rewritten.
inline constexpr size_t kMaxOptionsBytes = 256 * 1024;

struct Options {
  std::map<std::string, std::string> values;
  // The value of `name`, or `fallback` when it is missing.
  std::string Get(const std::string& name, const std::string& fallback = "") const;
};

// Lines that are not "name=value" (or are comments) are skipped; a later name wins.
Options ParseOptions(std::span<const uint8_t> text);
// The file's text with each of `changes` set: an existing line of that name gets the new
// value in place (a repeated name: every such line), a new name is added at the end.
std::string UpdatedOptionsText(std::span<const uint8_t> text,
                               const std::map<std::string, std::string>& changes);

// Reads the options from `folder` (ending in '/'). A missing, unreadable or partly broken file
// gives what could be read.
Options LoadOptions(const std::string& folder);
// Sets `changes` in the file in `folder`, replacing it safely; false when it could not be
// written, or when it is too large to be the game's and is left as it is.
bool UpdateOptions(const std::string& folder, const std::map<std::string, std::string>& changes);

}  // namespace tillo
