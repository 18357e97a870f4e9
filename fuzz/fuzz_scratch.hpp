// What the fuzz targets share: one scratch file per process for the input
// under test, and the way a target reports a broken promise.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The scratch file of the process, made on first use and removed when the
// process ends: in memory-backed /dev/shm where there is one, since a disk file
// rewritten for every input is flushed to the disk each time. A path that
// cannot be opened when no file could be made.
inline const char* fuzzScratchPath(const char* target) {
  static std::string path;
  if (path.empty()) {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/";
    pattern += std::string(target) + "-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
      path = "/nonexistent/" + std::string(target) + "-fuzz";
      return path.c_str();
    }
    ::close(fd);
    path = pattern;
    std::atexit([] { std::remove(path.c_str()); });
  }
  return path.c_str();
}

// A promise of the code under test was broken: said on standard error, and an
// abort the fuzzer records with its input.
[[noreturn]] inline void fuzzFailure(const char* target, const char* what) {
  std::fprintf(stderr, "%s fuzz: %s\n", target, what);
  std::abort();
}

// A scratch directory of the process, made on first use (in /dev/shm where
// there is one) and made the current directory; removed with what it holds
// when the process ends. For targets that work on named files beside each
// other (an experiment, its backups, its outputs).
inline void enterFuzzScratchDirectory(const char* target) {
  static std::string path;
  if (!path.empty()) return;
  path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/") + target + "-fuzz-XXXXXX";
  if (!mkdtemp(path.data()) || chdir(path.c_str()) != 0) fuzzFailure(target, "cannot make a scratch directory");
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  });
}
