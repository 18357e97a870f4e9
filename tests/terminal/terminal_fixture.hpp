// Runs answer-reader code with standard input taken from a text and standard
// output captured, in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "common/scratch_directory.hpp"

class TerminalTest : public ::testing::Test {
 protected:
  // Makes text the terminal input.
  void typeAhead(const std::string& text) {
    writeFile("stdin.txt", text);
    ASSERT_NE(std::freopen("stdin.txt", "r", stdin), nullptr);
  }
  static void writeFile(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  static std::string readFile(const std::string& name) {
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  ScratchDirectory scratch_{"terminal"};
};
