// The experiment file on a unit: the description of an opened experiment and
// OPNEXP, which opens the file in a mode and checks its version. STRTRN
// (experiment_open.hpp) and the writing modes build on it.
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

// True for the modes that open the experiment for writing (all but "READ" and
// "NOTNEEDED"; trailing blanks ignored).
bool isWritingMode(std::string_view mode);

// Opens the experiment file on FindFreeUnit from the proposed unit and checks
// its version. Modes "READ" and "NOTNEEDED" open it read-only, and an old
// version warns (the file is read as it is). Other modes open an existing file
// for reading and writing ("NEW" creating a missing one with its version
// record) and upgrade an old version (UpgradeExperimentFile; a failed upgrade
// leaves the file as it was and stops with " Run terminated in OPNEXP").
// status: 0 when opened, else the open's error number (unit then stays closed).
// A later version stops the run with "Program terminated in OPNEXP".
void OPNEXP(std::string_view mode, const std::string& fileName, int& unit, int& status);

// OPNEXP in mode "NEW": a missing file is created holding the version record
// (6, five blanks, the build date); an existing file is opened as it is (never
// stamped with a version it does not have). The file is then open for writing
// on unit. 0: open; otherwise the errno of the failure (nothing is left).
int OpenNewExperimentFile(const std::string& fileName, int unit);
