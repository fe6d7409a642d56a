#include "frontend/options_file.h"

#include <string_view>
#include <vector>

#include "platform/file_io.h"

namespace tillo {
namespace {

constexpr size_t kMaxOptionsBytes = 64 * 1024;  // a few dozen short lines; more is not ours

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

std::string Options::Get(const std::string& name, const std::string& fallback) const {
  auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

Options LoadOptions(const std::string& folder) {
  Options options;
  auto bytes = ReadFileStart(folder + kOptionsFileName, kMaxOptionsBytes);
  if (!bytes) return options;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || Trim(line).starts_with('#')) continue;
    std::string_view name = Trim(line.substr(0, eq));
    if (!name.empty()) options.values[std::string(name)] = Trim(line.substr(eq + 1));
  }
  return options;
}

bool SaveOptions(const std::string& folder, const Options& options) {
  std::string text;
  for (const auto& [name, value] : options.values) text += name + "=" + value + "\n";
  return ReplaceFile(folder + kOptionsFileName,
                     {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace tillo
