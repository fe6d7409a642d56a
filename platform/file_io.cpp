#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>

namespace tillo {
namespace {

constexpr size_t kTempSuffix = 7;  // ".XXXXXX" of mkstemp
constexpr int kMaxLinks = 40;      // as the kernel's own limit on nested links

// Under a file size limit the kernel sends SIGXFSZ, which ends the process; ignored, the write
// fails with EFBIG instead and the save reports failure.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old_);
  }
  ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The file a chain of links ends at, also when that file does not exist yet.
std::string FollowLinks(std::string path) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<size_t>(info.st_size) + 256, '\0');
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return path;
    target.resize(static_cast<size_t>(n));
    path = target.starts_with('/') ? target : FolderOf(path) + target;
  }
  return path;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The rename is only durable once the folder's entry is on disk too.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool WriteInPlace(const std::string& path, std::span<const uint8_t> bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok =
      WriteAll(fd, bytes) && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

bool IsTemporaryOf(std::string_view entry, std::string_view& name) {
  if (entry.size() <= kTempSuffix || entry[entry.size() - kTempSuffix] != '.') return false;
  for (size_t i = entry.size() - kTempSuffix + 1; i < entry.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  }
  name = entry.substr(0, entry.size() - kTempSuffix);
  return true;
}

}  // namespace

// O_NONBLOCK: a FIFO of that name must not hang the game; it is refused below anyway.
std::optional<std::vector<uint8_t>> ReadFileStart(const std::string& path, size_t maxBytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  // What the file holds, not the most a caller would take: a short file costs its size.
  size_t want = std::min(maxBytes, static_cast<size_t>(info.st_size));
  std::vector<uint8_t> bytes(want);
  size_t got = 0;
  while (got < want) {
    ssize_t n = read(fd, bytes.data() + got, want - got);
    if (n <= 0) break;  // end of file, or a read error: keep what arrived
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  return bytes;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) {
  FileSizeSignalIgnored noSignal;
  std::string target = FollowLinks(path);
  struct stat old;
  bool exists = stat(target.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode)) return false;
    int probe = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (probe < 0) return false;  // a file we may not write is not replaced
    close(probe);
  }
  std::string temp = target + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return exists && WriteInPlace(target, bytes);
  bool ok = fchmod(fd, exists ? old.st_mode & 07777 : 0644) == 0;
  // Only root may hand the file back to its owner; anyone else saves a file of their own.
  [[maybe_unused]] bool owned = exists && fchown(fd, old.st_uid, old.st_gid) == 0;
  ok = ok && WriteAll(fd, bytes) && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  SyncFolder(FolderOf(target));
  return true;
}

void RemoveStaleTemporaries(const std::string& folder,
                            const std::function<bool(std::string_view name)>& ours) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string_view name;
    if (!IsTemporaryOf(entry->d_name, name) || !ours(name)) continue;
    std::string path = folder + (folder.ends_with('/') ? "" : "/") + entry->d_name;
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
  }
  closedir(dir);
}

}  // namespace tillo
