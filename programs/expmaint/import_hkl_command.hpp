// EXPMAINT import-hkl: one single-crystal histogram added to an experiment
// from a reflection file another program wrote (a CIF with a _refln_ loop, or
// SHELX HKLF 4 or 3), merged under the first phase's Laue group or as read.
#pragma once

#include "terminal/command_line.hpp"  // CommandLine

// The command's name as typed after "expmaint".
inline constexpr const char* kImportHklCommand = "import-hkl";

// Runs "expmaint import-hkl NAME FILE [--merge|--unmerged] [--hklf3]
// [--wavelength L]" from the whole command line (argv[1] is the command).
// --help and command-line faults are answered as rules says. Ends the run:
// exit status 0 when the histogram was added; 1 when it was not, a message
// saying why and the experiment left byte for byte as it was.
[[noreturn]] void runImportHkl(int argc, char** argv, const CommandLine& rules);
