#include "frontend/options_file.h"

#include <string_view>

#include "platform/file_io.h"

namespace tillo {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The option a line sets, or an empty name for a comment, a blank or a foreign line.
std::string_view NameOf(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos || Trim(line).starts_with('#')) return {};
  return Trim(line.substr(0, eq));
}

// Calls `visit` with each line, without its '\n'.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    visit(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string Options::Get(const std::string& name, const std::string& fallback) const {
  auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

Options ParseOptions(std::span<const uint8_t> text) {
  Options options;
  ForEachLine(AsText(text), [&](std::string_view line) {
    std::string_view name = NameOf(line);
    if (!name.empty()) options.values[std::string(name)] = Trim(line.substr(line.find('=') + 1));
  });
  return options;
}

std::string UpdatedOptionsText(std::span<const uint8_t> text,
                               const std::map<std::string, std::string>& changes) {
  std::string out;
  std::map<std::string, std::string> missing = changes;
  ForEachLine(AsText(text), [&](std::string_view line) {
    auto change = changes.find(std::string(NameOf(line)));
    if (change == changes.end()) {
      out.append(line);
    } else {
      out += change->first + "=" + change->second;
      if (line.ends_with('\r')) out += '\r';
      missing.erase(change->first);
    }
    out += '\n';
  });
  for (const auto& [name, value] : missing) out += name + "=" + value + "\n";
  return out;
}

Options LoadOptions(const std::string& folder) {
  auto bytes = ReadFileStart(folder + kOptionsFileName, kMaxOptionsBytes);
  return bytes ? ParseOptions(*bytes) : Options{};
}

bool UpdateOptions(const std::string& folder, const std::map<std::string, std::string>& changes) {
  auto bytes = ReadFileStart(folder + kOptionsFileName, kMaxOptionsBytes + 1);
  std::vector<uint8_t> old = bytes ? std::move(*bytes) : std::vector<uint8_t>{};
  if (old.size() > kMaxOptionsBytes) return false;
  std::string text = UpdatedOptionsText(old, changes);
  return ReplaceFile(folder + kOptionsFileName,
                     {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace tillo
