// The experiment file on a unit: the description of an opened experiment, its
// read-only open and the version check. STRTRN (experiment_open.hpp) builds on
// it; the writing modes of OPNEXP are in lib/expwrite (experiment_write_open.hpp).
#pragma once

#include <string>
#include <string_view>

// What STRTRN leaves the caller.
struct OpenExperiment {
  std::string name;       // experiment name without ".EXP" (experiment_name.hpp: own name upper case)
  std::string directory;  // current working directory
  std::string fileName;   // name + ".EXP"
  bool asked = false;     // the name was typed at the prompt, not on the command line
  int expUnit = 0;        // in: proposed unit; out: unit of the open store
  int listUnit = 0;       // in: proposed unit; out: listing unit (6 = terminal)
  int termUnit = 6;       // always standard output
};

// The file's version (readFileVersion). A later version than this build's
// stops the run with "Program terminated in OPNEXP"; an older one is warned
// about on the terminal when warnOld (the file is then read as it is).
int checkFileVersion(int unit, bool warnOld);

// OPNEXP in mode "READ": opens the experiment file read-only on FindFreeUnit
// from the proposed unit and checks its version (an old one warned about).
// 0: opened; otherwise the open's error number (unit then stays closed).
int openExperimentReadOnly(const std::string& fileName, int& unit);
