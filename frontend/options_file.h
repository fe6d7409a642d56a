// "tillo.ini" beside pluven.dat: the options that came after the settings file (who plays as a
// CPU, the network row), one "name=value" per line. pluven.dat stays exactly as it is, so
// every existing settings file still reads.
#pragma once

#include <map>
#include <string>

namespace tillo {

inline constexpr char kOptionsFileName[] = "tillo.ini";

struct Options {
  std::map<std::string, std::string> values;
  // The value of `name`, or `fallback` when it is missing.
  std::string Get(const std::string& name, const std::string& fallback = "") const;
};

// Reads the options from `folder` (ending in '/'). A missing, unreadable or partly broken file
// gives what could be read: lines that are not "name=value" are skipped.
Options LoadOptions(const std::string& folder);
// Writes all options, replacing the old file safely; false when that failed.
bool SaveOptions(const std::string& folder, const Options& options);

}  // namespace tillo
