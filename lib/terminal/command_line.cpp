// --help, unknown options and unwanted arguments, handled once for every program.
#include "terminal/command_line.hpp"

#include <cstdio>

#include "terminal/run_stop.hpp"  // stopRun

namespace {

// Only the first such argument is special: readCommandLine drops it, and any later one, a second
// "--" included, is kept as an operand.
constexpr std::string_view kEndOfOptions = "--";

bool isHelp(std::string_view argument) { return argument == "--help" || argument == "-h"; }

// True for "-5", "-0.5" or "-.5"; a lone "-" or "-x" is not a number.
bool isNegativeNumber(std::string_view argument) {
  return argument.size() > 1 && argument[0] == '-' &&
         ((argument[1] >= '0' && argument[1] <= '9') || argument[1] == '.');
}

// A lone "-" counts as an option too, since only the character after the dash decides the
// negative-number exception.
bool isOption(std::string_view argument, Operands operands) {
  if (argument.empty() || argument[0] != '-') return false;
  return !(operands == Operands::Any && isNegativeNumber(argument));
}

void writeText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

// Standard output is flushed first, so what the program already printed appears before the
// complaint when both streams share a terminal.
void refuseCommandLine(const CommandLine& rules, std::string_view complaint) {
  std::fflush(stdout);
  writeText(stderr, rules.program);
  writeText(stderr, ": ");
  writeText(stderr, complaint);
  writeText(stderr, "\n");
  writeText(stderr, rules.usage);
  stopRun({}, 2);
}

std::vector<std::string> readCommandLine(int argc, char** argv, const CommandLine& rules) {
  // With argc of 1 or less the range is empty, running from argv+1 to argv+1.
  const std::vector<std::string_view> arguments(argv + 1, argv + (argc > 1 ? argc : 1));
  // Help is looked for before any other check, so "-x --help" shows the usage rather than refusing
  // -x.
  for (std::string_view argument : arguments) {
    if (argument == kEndOfOptions) break;
    if (isHelp(argument)) {
      writeText(stdout, rules.usage);
      stopRun({});
    }
  }
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (std::string_view argument : arguments) {
    if (!optionsEnded && argument == kEndOfOptions) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && isOption(argument, rules.operands))
      refuseCommandLine(rules, "unknown option \"" + std::string(argument) + "\"");
    operands.emplace_back(argument);
  }
  if (rules.operands == Operands::None && !operands.empty())
    refuseCommandLine(rules, "takes no arguments (it asks for what it needs), not \"" + operands.front() + "\"");
  if (rules.operands == Operands::ExperimentName && operands.size() > 1)
    refuseCommandLine(rules, "one experiment name at most, not also \"" + operands[1] + "\"");
  return operands;
}
