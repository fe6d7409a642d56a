// "tillo.ini" beside pluven.dat: the options that came after the settings file (who plays as a
// CPU, the network row, the game options), one "name=value" per line. pluven.dat stays exactly
// as it is, so every existing settings file still reads. A rewrite changes only the names it
// sets and keeps every other line (comments, a user's own notes) where it was, with the file's
// own line ends (LF, CRLF or CR) and its UTF-8 byte-order mark.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tillo {

inline constexpr char kOptionsFileName[] = "tillo.ini";
// A few dozen short lines are ours; a larger file is a user's, read as far as this bound and
// never rewritten (FormCreate says so on stderr).
inline constexpr size_t kMaxOptionsBytes = 256 * 1024;

// Who plays a place, as the "playerN=" lines keep it: a person, then the CPU strengths from
// the easiest up.
inline constexpr std::array<const char*, 4> kPlaceHolderNames = {"person", "easy", "normal",
                                                                 "hard"};
// The index in kPlaceHolderNames of `word`; a word it does not know is a person (0).
int PlaceHolderNamed(std::string_view word);
// The option that says who plays place `place` (0-based): "player1" .. "player4".
std::string PlaceHolderOption(int place);

struct Options {
  std::map<std::string, std::string> values;
  // The value of `name`, or `fallback` when it is missing.
  std::string Get(const std::string& name, const std::string& fallback = "") const;
};

using OptionValues = std::map<std::string, std::string>;

// Lines that are not "name=value" (or are comments) are skipped; a later name wins.
Options ParseOptions(std::span<const uint8_t> text);
// The file's text with each of `values` set where it differs: a name the file holds with
// another value gets the new value in place (a repeated name: every such line); a name the
// file lacks is added at the end unless `defaults` holds that very value. Equal to `text` when
// nothing differs.
std::string UpdatedOptionsText(std::span<const uint8_t> text, const OptionValues& values,
                               const OptionValues& defaults = {});

// Reads the options of the file `path`. A missing, unreadable or partly broken file gives what
// could be read; "" is no file.
Options LoadOptions(Files& files, const std::string& path);
// Sets `values` in the file `path` as UpdatedOptionsText does; the file is written only when
// its text changes, and no file is made for values that are all their defaults. False when the
// values could not be kept: the file is too large to be the game's (it stays as it is), the
// save failed, or `path` is "".
bool UpdateOptions(Files& files, const std::string& path, const OptionValues& values,
                   const OptionValues& defaults = {});

// The same for the file in the real folder `folder` (ending in '/'); "" is nowhere.
Options LoadOptions(const std::string& folder);
bool UpdateOptions(const std::string& folder, const OptionValues& values,
                   const OptionValues& defaults = {});

}  // namespace tillo
