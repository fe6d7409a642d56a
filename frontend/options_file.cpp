/*
 * Reads and rewrites the line-based name=value file. ForEachLine splits the text at any line end
 * and skips a leading UTF-8 byte-order mark, NameOf picks out the name a line sets, and
 * ParseOptions builds a map from these. UpdatedOptionsText walks the same lines again, rewrites
 * only lines whose name gets a new value, and appends the names the file lacks using the file's
 * first line end. LoadOptions and UpdateOptions add the size bound and the file access, and the
 * folder overloads do the same through a DiskFiles.
 */
#include "frontend/options_file.h"

#include "platform/file_io.h"

namespace tillo {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Strips spaces and tabs only.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The option a line sets, or an empty name for a comment, a blank or a foreign line.
std::string_view NameOf(std::string_view line) {
  size_t eq = line.find('=');
  // A line with no '=', or whose first non-blank character is '#', names nothing; "  # a=b" is a
  // comment even though it holds '='.
  if (eq == std::string_view::npos || Trim(line).starts_with('#')) return {};
  // The name is the trimmed text before the first '=', so " music = 50" names "music". A line such
  // as "=5" gives an empty name and is skipped like a comment.
  return Trim(line.substr(0, eq));
}

// Calls `visit` with each line and its end: "\r\n", "\r", "\n", or "" for a last line without
// one. A byte-order mark is not part of the first line.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    size_t stop = text.find_first_of("\r\n");
    // A last line without an end is visited with an empty end, and the walk stops.
    if (stop == std::string_view::npos) return visit(text, std::string_view());
    // "\r\n" counts as one end, so a CRLF file yields no blank lines between its lines; a lone
    // '\r' or '\n' is one byte.
    size_t endSize = text.substr(stop).starts_with("\r\n") ? 2 : 1;
    visit(text.substr(0, stop), text.substr(stop, endSize));
    text.remove_prefix(stop + endSize);
  }
}

std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool IsDefault(const OptionValues& defaults, const std::string& name, const std::string& value) {
  auto it = defaults.find(name);
  return it != defaults.end() && it->second == value;
}

std::string FileIn(const std::string& folder) {
  // An empty folder gives an empty path, which LoadOptions and UpdateOptions both treat as no
  // file.
  return folder.empty() ? "" : folder + kOptionsFileName;
}

}  // namespace

// An unknown word, including an empty one, is index 0, a person.
int PlaceHolderNamed(std::string_view word) {
  for (size_t i = 0; i < kPlaceHolderNames.size(); ++i) {
    if (word == kPlaceHolderNames[i]) return static_cast<int>(i);
  }
  return 0;
}

// Places are 0-based but the names are 1-based, so place 0 is "player1".
std::string PlaceHolderOption(int place) {
  return "player" + std::to_string(place + 1);
}

std::string Options::Get(const std::string& name, const std::string& fallback) const {
  auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

Options ParseOptions(std::span<const uint8_t> text) {
  Options options;
  ForEachLine(AsText(text), [&](std::string_view line, std::string_view) {
    std::string_view name = NameOf(line);
    // The value is the trimmed text after the first '=', so "a=b=c" sets a to "b=c". A later line
    // with the same name overwrites an earlier one.
    if (!name.empty()) options.values[std::string(name)] = Trim(line.substr(line.find('=') + 1));
  });
  return options;
}

std::string UpdatedOptionsText(std::span<const uint8_t> bytes, const OptionValues& values,
                               const OptionValues& defaults) {
  // Comparing against what the file already holds lets a save of unchanged values return the input
  // text as it is.
  const Options held = ParseOptions(bytes);
  OptionValues changes, added;
  for (const auto& [name, value] : values) {
    auto it = held.values.find(name);
    // A missing name is appended only when its value differs from its default, or when no default
    // is given for it.
    if (it == held.values.end() && !IsDefault(defaults, name, value)) added[name] = value;
    // A held name with a new value is changed in place; a held name stays even when its value
    // equals the default.
    if (it != held.values.end() && it->second != value) changes[name] = value;
  }
  std::string_view text = AsText(bytes);
  if (changes.empty() && added.empty()) return std::string(text);

  // ForEachLine drops the byte-order mark, so it is copied back here first.
  std::string out(text.starts_with(kByteOrderMark) ? kByteOrderMark : "");
  std::string_view fileEnd;   // the file's first line end, the kind its new lines get
  bool unterminated = false;  // the last line has no end yet
  ForEachLine(text, [&](std::string_view line, std::string_view end) {
    // Every line naming a changed option is rewritten as plain name=value, losing its former
    // spacing; all other lines are copied byte for byte.
    auto change = changes.find(std::string(NameOf(line)));
    if (change == changes.end()) {
      out.append(line);
    } else {
      out += change->first + "=" + change->second;
    }
    out.append(end);
    // fileEnd keeps the first non-empty line end, the file's own style for the lines it appends.
    if (fileEnd.empty()) fileEnd = end;
    unterminated = end.empty();
  });
  // An empty file, or one whose only line has no end, gets "\n".
  if (fileEnd.empty()) fileEnd = "\n";
  // An unterminated last line is ended first, so the first appended line does not join it.
  if (unterminated) out.append(fileEnd);
  for (const auto& [name, value] : added) (out += name + "=" + value).append(fileEnd);
  return out;
}

Options LoadOptions(Files& files, const std::string& path) {
  // Reads at most the bound, so an oversized file is parsed only that far.
  auto bytes = path.empty() ? std::nullopt : files.ReadFileStart(path, kMaxOptionsBytes);
  return bytes ? ParseOptions(*bytes) : Options{};
}

bool UpdateOptions(Files& files, const std::string& path, const OptionValues& values,
                   const OptionValues& defaults) {
  if (path.empty()) return false;
  // One byte past the bound tells an oversized file from one exactly at the bound.
  auto bytes = files.ReadFileStart(path, kMaxOptionsBytes + 1);
  // A missing file counts as empty, so added values create it.
  std::vector<uint8_t> old = bytes ? std::move(*bytes) : std::vector<uint8_t>{};
  if (old.size() > kMaxOptionsBytes) return false;
  std::string text = UpdatedOptionsText(old, values, defaults);
  // Nothing is written when the text is unchanged. This also covers a missing file whose values
  // are all defaults.
  if (std::string_view(text) == AsText(old)) return true;  // no file is made for nothing
  return files.ReplaceFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

Options LoadOptions(const std::string& folder) {
  DiskFiles disk;
  return LoadOptions(disk, FileIn(folder));
}

bool UpdateOptions(const std::string& folder, const OptionValues& values,
                   const OptionValues& defaults) {
  DiskFiles disk;
  return UpdateOptions(disk, FileIn(folder), values, defaults);
}

}  // namespace tillo
