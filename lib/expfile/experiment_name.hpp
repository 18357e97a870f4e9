// How a typed experiment name becomes the name the suite's files are built
// from: a directory part is kept as typed and only the experiment's own name
// is upper-cased, unless only the name as typed exists; and the base name that
// every file of the experiment shares.
#pragma once

#include <string>
#include <string_view>

// The name for a typed text (a command-line argument, or the answer to the
// name prompt). The text up to its last "/" is the directory, kept as typed;
// the rest, the experiment's own name (at most 255 characters), is cut at its
// first blank and upper-cased, and with dropExtension a trailing ".EXP" is
// dropped from it. When <name>.EXP does not exist but the own name as typed
// (cut and shortened alike) followed by ".EXP" does, that spelling is the name.
// A text without "/" whose upper-cased file exists, or neither, gives what it
// always gave.
std::string experimentName(std::string_view typed, bool dropExtension);

// The experiment file's path without its final ".EXP", the base name the files
// beside the experiment are named from ("<base>.LST", "<base>.CMT",
// "<base>.R01", ...). Only a final ".EXP" is cut ("RUNS.EXP/TWO.EXP" gives
// "RUNS.EXP/TWO"); a path without it is its own base name.
std::string experimentBaseName(std::string_view experimentPath);
