// Whole-file reads and safe replacing writes for the game's small binary files. Every rule of
// how the game reads and saves a file lives here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tillo {

// Up to `maxBytes` from the start of an existing regular file; nothing when it cannot be
// opened or is not a plain file (a folder of that name counts as missing).
std::optional<std::vector<uint8_t>> ReadFileStart(const std::string& path, size_t maxBytes);

bool FileExists(const std::string& path);

// Saves `bytes` as `path`. Whether it may be saved is decided by the file itself: an existing
// file we may not write is left alone, a link is saved through to the file it names. Where the
// folder allows, the bytes go to a temporary file that is flushed and renamed over the old
// one (with the old file's mode), so a failure at any step leaves the old file as it was;
// in a folder we may not write, a writable file is written in place. A file size limit fails
// the save instead of ending the program. False when the file was not saved.
bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes);

// The files on disk, for the game's platform.
class DiskFiles : public Files {
 public:
  std::optional<std::vector<uint8_t>> ReadFileStart(const std::string& path,
                                                    size_t maxBytes) override {
    return tillo::ReadFileStart(path, maxBytes);
  }
  bool FileExists(const std::string& path) override { return tillo::FileExists(path); }
  bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) override {
    return tillo::ReplaceFile(path, bytes);
  }
};

// Removes the temporary files that ReplaceFile leaves when the program is killed mid-save:
// the files "<name>.XXXXXX" in `folder` whose <name> `ours` accepts.
void RemoveStaleTemporaries(const std::string& folder,
                            const std::function<bool(std::string_view name)>& ours);

}  // namespace tillo
