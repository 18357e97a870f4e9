// The shared command-line handling: which arguments are the program's, which
// end the run with the usage (status 0) and which are refused (status 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/command_line.hpp"

namespace {

// Usage text given to every call; the refusal cases expect its first words, "Usage: prog", to
// follow the complaint on standard error.
constexpr const char* kUsage = "Usage: prog [NAME]\n";

// argv for readCommandLine: the program name, then the arguments.
struct Argv {
  // The program name goes in front so argv[0] is "prog". The pointers point into each string's own
  // buffer, so text must not change afterwards. The closing null pointer keeps argv[argc] null, as
  // main receives it.
  explicit Argv(std::vector<std::string> arguments) : text(std::move(arguments)) {
    text.insert(text.begin(), "prog");
    for (std::string& t : text) pointers.push_back(t.data());
    pointers.push_back(nullptr);
  }
  // Counts the program name but not the closing null pointer: arguments {"A", "B"} give 3.
  int argc() const { return static_cast<int>(text.size()); }
  char** argv() { return pointers.data(); }
  std::vector<std::string> text;
  std::vector<char*> pointers;
};

// In these cases the result never holds the program name or a "--", and a word that looks like an
// option is kept as an operand once it comes after "--".
TEST(CommandLine, ArgumentsTheProgramTakesAreReturned) {
  struct Case {
    Operands operands;
    std::vector<std::string> arguments;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {Operands::None, {}, {}},
      {Operands::ExperimentName, {}, {}},
      {Operands::ExperimentName, {"p21c"}, {"p21c"}},
      {Operands::ExperimentName, {"sub/P21C.EXP"}, {"sub/P21C.EXP"}},
      {Operands::ExperimentName, {"--", "-odd"}, {"-odd"}},  // "--" ends the options
      {Operands::Any, {"P 21/c", "-0.1,0.2,0.3", "-.5,0,0"}, {"P 21/c", "-0.1,0.2,0.3", "-.5,0,0"}},
      {Operands::Any, {"P 1", "--", "--help"}, {"P 1", "--help"}},  // help only before "--"
  };
  for (const Case& c : cases) {
    Argv argv(c.arguments);
    EXPECT_EQ(readCommandLine(argv.argc(), argv.argv(), {"prog", kUsage, c.operands}), c.expected)
        << (c.arguments.empty() ? "(none)" : c.arguments.front());
  }
}

// EXPECT_EXIT runs each call in a child process, and the pattern "^$" demands an empty standard
// error, so help writes nothing there.
TEST(CommandLineDeathTest, HelpEndsTheRunWithStatusZero) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help"}, {"-h"}, {"NAME", "--help"}, {"--bogus", "-h"},  // help wins wherever it stands
  };
  for (const auto& arguments : cases) {
    Argv argv(arguments);
    EXPECT_EXIT(readCommandLine(argv.argc(), argv.argv(), {"prog", kUsage, Operands::ExperimentName}),
                testing::ExitedWithCode(0), "^$")
        << arguments.front();
  }
}

TEST(CommandLineDeathTest, RefusedArgumentsShowTheUsageOnStandardErrorWithStatusTwo) {
  struct Case {
    Operands operands;
    std::vector<std::string> arguments;
    const char* complaint;  // a regular expression on standard error
  };
  const Case cases[] = {
      {Operands::None, {"file.RFL"}, "prog: takes no arguments .*\"file.RFL\"\nUsage: prog"},
      {Operands::None, {"--version"}, "prog: unknown option \"--version\"\nUsage: prog"},
      {Operands::ExperimentName, {"-x"}, "unknown option \"-x\""},
      {Operands::ExperimentName, {"-1"}, "unknown option \"-1\""},  // no numbers expected here
      {Operands::ExperimentName, {"A", "B"}, "one experiment name at most, not also \"B\""},
      {Operands::Any, {"P 1", "-q"}, "unknown option \"-q\""},
      {Operands::Any, {"P 1", "-"}, "unknown option \"-\""},
  };
  for (const Case& c : cases) {
    Argv argv(c.arguments);
    // The last argument is streamed because in each case it is the refused one.
    EXPECT_EXIT(readCommandLine(argv.argc(), argv.argv(), {"prog", kUsage, c.operands}), testing::ExitedWithCode(2),
                c.complaint)
        << c.arguments.back();
  }
}

}  // namespace
