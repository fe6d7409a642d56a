// Whole-file reads and safe replacing writes for the game's small binary files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tillo {

// Up to `maxBytes` from the start of an existing file; nothing when it cannot be opened.
std::optional<std::vector<uint8_t>> ReadFileStart(const std::string& path, size_t maxBytes);

bool FileExists(const std::string& path);

// Replaces `path` with `bytes` through a temporary file in the same folder that is flushed to
// disk and renamed over the old file, so a failure at any step leaves the old file as it was.
// False when anything failed.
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

}  // namespace tillo
