// The command line every program answers the same way: --help (or -h) shows
// the program's usage text and ends the run; an option the program does not
// know, or an argument it does not take, shows the usage on standard error.
// What is left for the program are its own arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a program takes after its name.
enum class Operands {
  None,            // nothing: every answer is asked for (PKSHAR, CHICVT, PLOTCK)
  ExperimentName,  // at most one: the experiment's name (RFLSUM, BONDAG)
  Any,             // the program checks them itself; "-" followed by a digit or
                   // "." is a negative number, not an option (SGROUP's points)
};

struct CommandLine {
  std::string_view program;  // the command as typed, for messages: "rflsum"
  std::string_view usage;    // what it does, reads, writes and asks; one example; ends in a line end
  Operands operands = Operands::None;
};

// Reads the arguments after argv[0]. Anywhere before a "--", "--help" or "-h"
// writes the usage on standard output and ends the run with status 0. Then
// any other argument beginning with "-" (but a negative number for
// Operands::Any) is an unknown option, and arguments beyond what the program
// takes are refused: "<program>: <complaint>" and the usage on standard error,
// exit status 2. A "--" is dropped and ends the options: what follows it is
// taken as it stands. Returns the program's arguments in order.
std::vector<std::string> readCommandLine(int argc, char** argv, const CommandLine& rules);

// For the checks a program makes itself (a missing argument, a command it does
// not know): "<program>: <complaint>" and the usage on standard error, exit
// status 2.
[[noreturn]] void refuseCommandLine(const CommandLine& rules, std::string_view complaint);
