// Whole-file reads and writes, numbered backups, replacing an experiment file,
// and the removal of unfinished files when a run ends early.
#include "expwrite/experiment_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "terminal/atomic_file.hpp"     // runTemporaryPath, removeStaleTemporaries
#include "terminal/run_stop.hpp"
#include "terminal/signal_cleanup.hpp"  // removeOnSignal
#include "terminal/unit_table.hpp"

namespace {

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// An fsync that fails with EINVAL names a file (or device, or directory) that
// cannot be flushed; that is no failure.
int flushDescriptor(int fd) {
  if (fileSystemCalls().fsync(fd) == 0 || errno == EINVAL) return 0;
  return errno;
}

// Writes bytes to fd in full. 0: written; otherwise the errno.
int writeAll(int fd, std::string_view bytes) {
  for (std::size_t put = 0; put < bytes.size();) {
    const ssize_t part = write(fd, bytes.data() + put, bytes.size() - put);
    if (part < 0 && errno == EINTR) continue;
    if (part <= 0) return part < 0 ? errno : EIO;
    put += static_cast<std::size_t>(part);
  }
  return 0;
}

// Writes bytes to path (opened with the given flags) and flushes them to the
// disk. 0: written; otherwise the errno, and a file this call made is removed.
int writeAndFlush(const std::string& path, std::string_view bytes, mode_t mode, int openFlags) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | openFlags, mode);
  if (fd < 0) return errno;
  int error = writeAll(fd, bytes);
  if (error == 0) error = flushDescriptor(fd);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) std::remove(path.c_str());
  return error;
}

// A copy of the old file under backupName, flushed to the disk, for file
// systems without hard links. Never over an existing file. 0: made.
int copyToBackup(const std::string& fileName, const std::string& backupName) {
  std::string bytes;
  if (const int error = readWholeFile(fileName, bytes); error != 0) return error;
  return writeAndFlush(backupName, bytes, fileMode(fileName), O_EXCL);
}

// The process's files under construction, removed when the run ends before
// they are released.
class ScratchFiles {
 public:
  void hold(const std::string& path, const std::string& note) {
    static const bool registered = std::atexit(removeUnfinished) == 0;
    (void)registered;
    held_.push_back({path, note, removeOnSignal(path)});
  }
  bool holds(const std::string& path) const {
    for (const Held& file : held_)
      if (file.path == path) return true;
    return false;
  }
  void release(const std::string& path) {
    for (std::size_t i = 0; i < held_.size(); ++i)
      if (held_[i].path == path) {
        releaseOnSignal(held_[i].signalSlot);
        held_.erase(held_.begin() + static_cast<long>(i));
        return;
      }
  }

 private:
  struct Held {
    std::string path, note;
    int signalSlot;  // removed by a signal that ends the run, too
  };
  static void removeUnfinished();
  std::vector<Held> held_;
};

ScratchFiles& scratchFiles() {
  static ScratchFiles files;
  return files;
}

void ScratchFiles::removeUnfinished() {
  for (const Held& file : scratchFiles().held_) {
    std::remove(file.path.c_str());
    releaseOnSignal(file.signalSlot);
    if (!file.note.empty()) std::printf("%s\n", file.note.c_str());
  }
  scratchFiles().held_.clear();
  std::fflush(stdout);
}

}  // namespace

FileSystemCalls& fileSystemCalls() {
  static FileSystemCalls calls{::link, std::rename, ::fsync};
  return calls;
}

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
  return writeAndFlush(path, bytes, mode, O_TRUNC);
}

int syncFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return errno;
  const int error = flushDescriptor(fd);
  close(fd);
  return error;
}

int syncDirectoryOf(const std::string& path) {
  const int fd = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return errno;
  const int error = flushDescriptor(fd);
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

int nextBackupFileName(std::string_view experimentName, std::string& backupName) {
  int highest = kLastBackupNumber;
  while (highest > 0 && !exists(backupFileName(experimentName, highest))) --highest;
  backupName = highest < kLastBackupNumber ? backupFileName(experimentName, highest + 1) : std::string();
  return highest < kLastBackupNumber ? 0 : 1;
}

std::string noBackupNumberLine(std::string_view experimentName) {
  return " *** ERROR - no backup number is left: " + backupFileName(experimentName, kLastBackupNumber) +
         " exists (backups run from " + backupFileName(experimentName, 1) + " to " +
         backupFileName(experimentName, kLastBackupNumber) + "); move the old backups away first";
}

Replacement replaceKeepingBackup(const std::string& fileName, const std::string& replacement,
                                 const std::string& backupName, const std::vector<std::string>& releasedAtRename) {
  Replacement outcome;
  if ((outcome.error = syncFile(replacement)) != 0) return outcome;
  {
    // A run ended after the link removes the backup, which would otherwise
    // lie beside an unchanged experiment.
    const EndingSignalsBlocked blocked;
    if (fileSystemCalls().link(fileName.c_str(), backupName.c_str()) == 0) holdScratchFile(backupName, "");
    else if (errno == EEXIST || exists(backupName)) outcome.error = EEXIST;
  }
  if (outcome.error != 0) return outcome;
  // No hard links here (or none allowed): a copy serves as the backup.
  if (!holdsScratchFile(backupName)) {
    holdScratchFile(backupName, "");
    if ((outcome.error = copyToBackup(fileName, backupName)) != 0) {
      if (outcome.error == EEXIST) releaseScratchFile(backupName);  // not ours
      else discardScratchFile(backupName);
      return outcome;
    }
  }
  // The backup is on the disk before the old file's name moves on.
  if ((outcome.error = syncDirectoryOf(backupName)) == 0) {
    const EndingSignalsBlocked blocked;
    if (fileSystemCalls().rename(replacement.c_str(), fileName.c_str()) != 0) {
      outcome.error = errno;
    } else {
      releaseScratchFile(backupName);
      releaseScratchFile(replacement);
      for (const std::string& path : releasedAtRename) releaseScratchFile(path);
    }
  }
  if (outcome.error != 0) {
    discardScratchFile(backupName);
    return outcome;
  }
  outcome.flushError = syncDirectoryOf(fileName);
  return outcome;
}

Replacement replaceDiscardingOld(const std::string& fileName, const std::string& replacement) {
  Replacement outcome;
  if ((outcome.error = syncFile(replacement)) != 0) return outcome;
  if (fileSystemCalls().rename(replacement.c_str(), fileName.c_str()) != 0) {
    outcome.error = errno;
    return outcome;
  }
  outcome.flushError = syncDirectoryOf(fileName);
  return outcome;
}

void stopUnflushed(const std::string& fileName, const std::string& backupName, int flushError,
                   std::string_view terminationText) {
  unitTable().writeLine(UnitTable::kTerminalOut,
                        " *** ERROR - " + fileName + " is replaced" +
                            (backupName.empty() ? std::string() : " (the old file is kept as " + backupName + ")") +
                            ", but its directory cannot be flushed to the disk: " + std::strerror(flushError));
  unitTable().writeLine(UnitTable::kTerminalOut, " *** a power loss now may bring back the old " + fileName);
  stopRun(terminationText, 1);
}

DirectoryLock::DirectoryLock(const std::string& fileName)
    : fd_(open(directoryOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) close(fd_);  // releases the lock
}

void holdScratchFile(const std::string& path, const std::string& note) { scratchFiles().hold(path, note); }

void releaseScratchFile(const std::string& path) { scratchFiles().release(path); }

void discardScratchFile(const std::string& path) {
  if (!scratchFiles().holds(path)) return;
  std::remove(path.c_str());
  releaseScratchFile(path);
}

bool holdsScratchFile(const std::string& path) { return scratchFiles().holds(path); }

std::string runScratchName(const std::string& finalPath) {
  removeStaleTemporaries(finalPath);
  const std::string name = runTemporaryPath(finalPath);
  // This run has made no such file yet, and no live process has its process
  // id: one under its name was left by an ended run that had the same id.
  if (!holdsScratchFile(name)) unlink(name.c_str());
  return name;
}

int createScratchFile(const std::string& path, std::string_view bytes, mode_t mode, const std::string& note) {
  holdScratchFile(path, note);
  const int error = writeAndFlush(path, bytes, mode, O_EXCL);
  // writeAndFlush removes what it made; a file that was there is not ours.
  if (error != 0) releaseScratchFile(path);
  return error;
}

int linkIntoPlace(const std::string& scratch, const std::string& finalPath) {
  if (link(scratch.c_str(), finalPath.c_str()) == 0) {
    unlink(scratch.c_str());
    return 0;
  }
  if (errno == EEXIST || exists(finalPath)) return EEXIST;
  // Without hard links: a rename (finalPath is absent, and the directory lock
  // keeps another import from making it meanwhile).
  return std::rename(scratch.c_str(), finalPath.c_str()) == 0 ? 0 : errno;
}
