// What `tillo --help`, `--version` and a wrong command line print, in German for a German
// locale and in English otherwise.
#pragma once

#include <string>

namespace tillo {

// Every option, one line each.
std::string HelpText(bool german);
// The command line's form and where to read more: for a wrong command line, on stderr.
std::string UsageText(bool german);
std::string VersionText();

}  // namespace tillo
