// Write under a temporary name, rename when complete; a process-wide list of
// the open temporaries removes them when the process exits before a commit.
#include "atomic_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
  errno = 0;
  int status = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) status = lastError();
  errno = 0;
  if (std::fclose(stream_) != 0 && status == 0) status = lastError();
  stream_ = nullptr;
  Step step = Step::Write;
  if (status == 0) {
    errno = 0;
    if (std::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) {
      status = lastError();
      step = Step::Rename;
    }
  }
  if (status != 0) {
    std::remove(temporaryPath_.c_str());
    if (failedStep) *failedStep = step;
  }
  releaseOnSignal(signalSlot_);
  signalSlot_ = -1;
  unregisterTemporary(this);
  return status;
}

void AtomicFile::discard() {
  if (!stream_) return;
  std::fclose(stream_);
  stream_ = nullptr;
  std::remove(temporaryPath_.c_str());
  releaseOnSignal(signalSlot_);
  signalSlot_ = -1;
  unregisterTemporary(this);
}
