// What the fuzz targets share: one scratch file per process for the input
// under test, and the way a target reports a broken promise.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
