// Whole-file reads and writes, numbered backups, replacing an experiment file,
// and the removal of unfinished files when a run ends early.
#include "expwrite/experiment_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr int kHighestBackup = 255;

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The directory entry of a rename is made durable too (best effort).
void syncDirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The process's files under construction, removed when the run ends before
// they are released.
class ScratchFiles {
 public:
  void hold(const std::string& path, const std::string& note) {
    static const bool registered = std::atexit(removeUnfinished) == 0;
    (void)registered;
    held_.emplace_back(path, note);
  }
  void release(const std::string& path) {
    for (std::size_t i = 0; i < held_.size(); ++i)
      if (held_[i].first == path) {
        held_.erase(held_.begin() + static_cast<long>(i));
        return;
      }
  }

 private:
  static void removeUnfinished();
  std::vector<std::pair<std::string, std::string>> held_;  // path, note
};

ScratchFiles& scratchFiles() {
  static ScratchFiles files;
  return files;
}

void ScratchFiles::removeUnfinished() {
  for (const auto& [path, note] : scratchFiles().held_) {
    std::remove(path.c_str());
    if (!note.empty()) std::printf("%s\n", note.c_str());
  }
  scratchFiles().held_.clear();
  std::fflush(stdout);
}

}  // namespace

int readWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return errno;
  struct stat info;
  if (fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      return error;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return 0;
}

int writeWholeFile(const std::string& path, std::string_view bytes, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) return errno;
  int error = 0;
  for (std::size_t put = 0; put < bytes.size() && error == 0;) {
    const ssize_t part = write(fd, bytes.data() + put, bytes.size() - put);
    if (part < 0 && errno == EINTR) continue;
    if (part <= 0) error = part < 0 ? errno : EIO;
    else put += static_cast<std::size_t>(part);
  }
  if (error == 0 && fsync(fd) != 0 && errno != EINVAL) error = errno;  // EINVAL: a device that cannot sync
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) std::remove(path.c_str());
  return error;
}

int syncFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return errno;
  const int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return error;
}

mode_t fileMode(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0666;
}

std::string backupFileName(std::string_view experimentName, int number) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", number & 0xFF);
  return std::string(experimentName) + ".O" + digits;
}

std::string nextBackupFileName(std::string_view experimentName) {
  int highest = kHighestBackup;
  while (highest > 0 && !exists(backupFileName(experimentName, highest))) --highest;
  return backupFileName(experimentName, highest + 1);
}

int replaceKeepingBackup(const std::string& fileName, const std::string& replacement, const std::string& backupName) {
  if (link(fileName.c_str(), backupName.c_str()) == 0) {
    if (rename(replacement.c_str(), fileName.c_str()) != 0) {
      const int error = errno;
      unlink(backupName.c_str());
      return error;
    }
    syncDirectoryOf(fileName);
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  // No hard links here: the old file moves to the backup name and back again
  // should the replacement fail to take its place.
  if (exists(backupName)) return EEXIST;
  if (rename(fileName.c_str(), backupName.c_str()) != 0) return errno;
  if (rename(replacement.c_str(), fileName.c_str()) != 0) {
    const int error = errno;
    rename(backupName.c_str(), fileName.c_str());
    return error;
  }
  syncDirectoryOf(fileName);
  return 0;
}

void holdScratchFile(const std::string& path, const std::string& note) { scratchFiles().hold(path, note); }

void releaseScratchFile(const std::string& path) { scratchFiles().release(path); }

void discardScratchFile(const std::string& path) {
  std::remove(path.c_str());
  releaseScratchFile(path);
}
