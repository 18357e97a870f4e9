// A fresh, uniquely named directory for one test's files, made current while
// the test runs and removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <cerrno>
#include <system_error>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ScratchDirectory {
 public:
  // prefix names the test area in the directory's name (for a left-over one).
  explicit ScratchDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("telk_" + prefix + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "cannot make a scratch directory");
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_, previous_;
};

// Whole-file helpers for the fixtures.
inline void writeTextFile(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}
inline std::string readTextFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fixture form: every test of the suite runs in its own scratch directory.
class ScratchTest : public ::testing::Test {
 protected:
  explicit ScratchTest(const std::string& prefix = "test") : scratch_(prefix) {}
  ScratchDirectory scratch_;
};
