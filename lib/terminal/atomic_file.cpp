// Write under a temporary name, rename when complete; a process-wide list of
// the open temporaries removes them when the process exits before a commit.
#include "atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "terminal/signal_cleanup.hpp"

namespace {

// The open temporaries. Made once and never destroyed, so that files held by
// objects destroyed at exit can still unregister themselves.
std::vector<AtomicFile*>& openTemporaries() {
  static auto* files = new std::vector<AtomicFile*>();
  return *files;
}

// At exit every temporary still open is discarded (each discard unregisters).
void discardOpenTemporaries() {
  std::vector<AtomicFile*>& files = openTemporaries();
  while (!files.empty()) files.back()->discard();
}

void registerTemporary(AtomicFile* file) {
  static const bool cleanupInstalled = std::atexit(discardOpenTemporaries) == 0;
  (void)cleanupInstalled;
  openTemporaries().push_back(file);
}

void unregisterTemporary(AtomicFile* file) {
  std::vector<AtomicFile*>& files = openTemporaries();
  files.erase(std::remove(files.begin(), files.end(), file), files.end());
}

int lastError() { return errno ? errno : EIO; }

AtomicFile::CommitProbe& commitProbe() {
  static AtomicFile::CommitProbe probe = nullptr;
  return probe;
}

int probed(AtomicFile::Step step, const std::string& path) {
  const AtomicFile::CommitProbe probe = commitProbe();
  return probe ? probe(step, path) : 0;
}

// fsync of fd. A file system that cannot sync (EINVAL) has nothing to wait for.
int syncStep(AtomicFile::Step step, const std::string& path, int fd) {
  if (const int injected = probed(step, path); injected != 0) return injected;
  if (fsync(fd) == 0 || errno == EINVAL) return 0;
  return lastError();
}

// The directory holding path, synced so that a rename into it is durable.
int syncDirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return lastError();
  const int status = syncStep(AtomicFile::Step::SyncDirectory, directory, fd);
  ::close(fd);
  return status;
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

int AtomicFile::open(std::string finalPath, std::string temporaryPath, Mode mode) {
  discard();
  errno = 0;
  std::FILE* stream = std::fopen(temporaryPath.c_str(), mode == Mode::Binary ? "wb" : "w");
  if (!stream) return lastError();
  stream_ = stream;
  finalPath_ = std::move(finalPath);
  temporaryPath_ = std::move(temporaryPath);
  registerTemporary(this);
  signalSlot_ = removeOnSignal(temporaryPath_);
  return 0;
}

int AtomicFile::commit(Step* failedStep) {
  if (!stream_) {
    if (failedStep) *failedStep = Step::Write;
    return EBADF;
  }
  Step step = Step::Write;
  errno = 0;
  int status = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) status = lastError();
  if (status == 0) {
    step = Step::Sync;
    status = syncStep(Step::Sync, temporaryPath_, fileno(stream_));
  }
  errno = 0;
  if (std::fclose(stream_) != 0 && status == 0) {
    status = lastError();
    step = Step::Write;
  }
  stream_ = nullptr;
  if (status == 0) {
    step = Step::Rename;
    status = probed(Step::Rename, finalPath_);
    errno = 0;
    if (status == 0 && std::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) status = lastError();
    if (status != 0) std::remove(temporaryPath_.c_str());
  } else {
    std::remove(temporaryPath_.c_str());
  }
  releaseOnSignal(signalSlot_);
  signalSlot_ = -1;
  unregisterTemporary(this);
  if (status == 0) {
    step = Step::SyncDirectory;
    status = syncDirectoryOf(finalPath_);
  }
  if (status != 0 && failedStep) *failedStep = step;
  return status;
}

void AtomicFile::setCommitProbe(CommitProbe probe) { commitProbe() = probe; }

void AtomicFile::discard() {
  if (!stream_) return;
  std::fclose(stream_);
  stream_ = nullptr;
  std::remove(temporaryPath_.c_str());
  releaseOnSignal(signalSlot_);
  signalSlot_ = -1;
  unregisterTemporary(this);
}

namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";
// How many directory entries the search for killed runs' temporaries reads:
// one read of the directory's first block of names, whatever it holds.
constexpr int kStaleSearchEntries = 1024;

// The process id in "<name>.<digits>.tmp" for the given name; 0 otherwise.
long temporaryOwner(std::string_view entry, std::string_view name) {
  if (entry.size() <= name.size() + 1 + kTemporarySuffix.size() || entry.substr(0, name.size()) != name ||
      entry[name.size()] != '.' || entry.substr(entry.size() - kTemporarySuffix.size()) != kTemporarySuffix)
    return 0;
  const std::string_view digits =
      entry.substr(name.size() + 1, entry.size() - name.size() - 1 - kTemporarySuffix.size());
  if (digits.empty() || digits.size() > 9) return 0;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// A process that exists but is not ours answers EPERM.
bool processExists(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

}  // namespace

std::string commitFailureText(AtomicFile::Step step, int error) {
  const char* what = step == AtomicFile::Step::Rename          ? "cannot replace the file: "
                     : step == AtomicFile::Step::SyncDirectory ? "replaced, but not known to be on disk: "
                                                               : "cannot write: ";
  return what + std::string(std::strerror(error));
}

std::string runTemporaryPath(const std::string& finalPath) {
  return finalPath + "." + std::to_string(getpid()) + std::string(kTemporarySuffix);
}

int removeStaleTemporaries(const std::string& finalPath) {
  const std::size_t slash = finalPath.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  DIR* entries = opendir(directory.c_str());
  if (!entries) return 0;
  int removed = 0, looked = 0;
  while (looked < kStaleSearchEntries) {
    const dirent* entry = readdir(entries);
    if (!entry) break;
    ++looked;
    const long pid = temporaryOwner(entry->d_name, name);
    if (pid <= 0 || pid == getpid() || processExists(pid)) continue;
    const std::string path = slash == std::string::npos ? std::string(entry->d_name) : directory + entry->d_name;
    if (unlink(path.c_str()) == 0) ++removed;
  }
  closedir(entries);
  return removed;
}
