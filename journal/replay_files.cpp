#include "journal/replay_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/file_io.h"

namespace tillo {
namespace {

constexpr int kLastReplayNumber = 999999999;  // the largest the name's digits hold in an int

std::string ReplayName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "Replay%05d.tlj", number);
  return name;
}

// The number of a file this game names (Replay00001.tlj upwards), else 0: the game never
// touches a file it did not name, though a user may have named it alike.
int ReplayNumber(const std::string& name) {
  constexpr std::string_view prefix = "Replay", suffix = ".tlj";
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return 0;
  std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return 0;
  int number = std::stoi(digits);
  return number > 0 && ReplayName(number) == name ? number : 0;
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
  // Past the last number a name could hold, no round is kept: any other choice would overwrite
  // a journal or break the order the oldest are removed in.
  if (next > kLastReplayNumber) return "";
  std::string path = folder + "/" + ReplayName(next);
  if (!ReplaceFile(path, journal)) return "";
  numbers.push_back(next);
  for (size_t i = 0; i + kKeptReplays < numbers.size(); ++i) {
    fs::remove(folder + "/" + ReplayName(numbers[i]), error);
  }
  return path;
}

}  // namespace tillo
