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
  // The step of a failed commit: writing out (flush or close) or the rename.
  enum class Step { Write, Rename };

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

  // Flushes, checks for write errors, closes and renames the temporary over
  // the final path. 0: committed; otherwise the errno of the failure, the
  // temporary removed, the final path untouched, and failedStep (when given)
  // says which step failed.
  int commit(Step* failedStep = nullptr);
  // Closes and removes the temporary; the final path is untouched.
  void discard();

 private:
  std::FILE* stream_ = nullptr;
  int signalSlot_ = -1;  // its entry in the table of files removed on a signal
  std::string finalPath_;
  std::string temporaryPath_;
};
