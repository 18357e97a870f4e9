// Output files that are never left half-written: the text goes to a temporary
// file, which is renamed over the final name only when it is complete. A
// temporary that is not committed is removed, also when the run ends early
// (through stopRun or any other exit while it is still open, or a signal such
// as an interrupt from the keyboard: signal_cleanup.hpp).
#pragma once

#include <cstdio>
#include <string>

class AtomicFile {
 public:
  enum class Mode { Text, Binary };
  // The steps of a commit, in order: writing out (flush or close), the
  // temporary's data made durable, the rename, and the rename made durable
  // (the directory synced).
  enum class Step { Write, Sync, Rename, SyncDirectory };
  // A test's view of a commit: called before the sync, rename and directory
  // sync steps with the path each acts on; a nonzero return fails the step
  // with that errno. Null (the default): no probe.
  using CommitProbe = int (*)(Step step, const std::string& path);
  static void setCommitProbe(CommitProbe probe);

  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates (or empties) temporaryPath for writing; an open file is discarded
  // first. 0: opened; otherwise the errno of the failure.
  int open(std::string finalPath, std::string temporaryPath, Mode mode = Mode::Text);
  // The temporary's stream while open; null otherwise.
  std::FILE* stream() const { return stream_; }
  bool isOpen() const { return stream_ != nullptr; }
  const std::string& finalPath() const { return finalPath_; }
  const std::string& temporaryPath() const { return temporaryPath_; }

  // Flushes, checks for write errors, syncs the temporary to the disk, closes
  // it, renames it over the final path and syncs the directory, so that after
  // a power loss the final name holds the old file or the whole new one.
  // 0: committed; otherwise the errno of the failure and failedStep (when
  // given) says which step failed: up to the rename, the temporary is removed
  // and the final path untouched; at SyncDirectory the final path holds the
  // new file but its rename may not survive a power loss.
  int commit(Step* failedStep = nullptr);
  // Closes and removes the temporary; the final path is untouched.
  void discard();

 private:
  std::FILE* stream_ = nullptr;
  int signalSlot_ = -1;  // its entry in the table of files removed on a signal
  std::string finalPath_;
  std::string temporaryPath_;
};

// What a failed commit's report says: "cannot write: <error>", "cannot
// replace the file: <error>", or for the directory sync "replaced, but not
// known to be on disk: <error>".
std::string commitFailureText(AtomicFile::Step step, int error);

// The temporary of finalPath for this run: "<finalPath>.<process id>.tmp".
// Runs writing the same file at once each write their own temporary, and the
// last to commit leaves its whole file under the final name.
std::string runTemporaryPath(const std::string& finalPath);

// Removes the temporaries of finalPath (named as runTemporaryPath names them)
// whose process no longer exists: what runs ended by a kill left behind. A
// temporary of a live process is kept. Returns the number removed.
// The cost of a run must not grow with its directory, so only the first 1024
// entries are read: in a directory of that many files or fewer (a structure's
// own directory) every such temporary goes; in a larger one only those among
// the entries read. The one leftover that could stand in this run's way, the
// temporary under its own name (an earlier process of the same id), needs no
// search: opening the run's temporary empties it.
int removeStaleTemporaries(const std::string& finalPath);
