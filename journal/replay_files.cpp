#include "journal/replay_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/file_io.h"

namespace tillo {
namespace {

// The number of a file named Replay<digits>.tlj, else 0.
int ReplayNumber(const std::string& name) {
  constexpr std::string_view prefix = "Replay", suffix = ".tlj";
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return 0;
  std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return 0;
  return std::stoi(digits);
}

}  // namespace

std::string KeepReplay(const std::string& folder, std::span<const uint8_t> journal) {
  namespace fs = std::filesystem;
  std::vector<int> numbers;
  std::error_code error;
  fs::create_directories(folder, error);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (int n = ReplayNumber(entry.path().filename().string())) numbers.push_back(n);
  }
  if (error) return "";
  std::sort(numbers.begin(), numbers.end());
  int next = numbers.empty() ? 1 : numbers.back() + 1;
  char name[32];
  std::snprintf(name, sizeof name, "Replay%05d.tlj", next);
  std::string path = folder + "/" + name;
  if (!ReplaceFile(path, journal)) return "";
  numbers.push_back(next);
  for (size_t i = 0; i + kKeptReplays < numbers.size(); ++i) {
    std::snprintf(name, sizeof name, "Replay%05d.tlj", numbers[i]);
    fs::remove(folder + "/" + name, error);
  }
  return path;
}

}  // namespace tillo
