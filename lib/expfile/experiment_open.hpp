// Opening an experiment: its name from the command line or a prompt, the
// experiment file opened and checked (end record, version), and the choice of
// the listing (the ".LST" file, appended, or the terminal).
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The experiment name. With at least one argument (the command-line arguments
// after the program name) the first one gives it through experimentName, a
// trailing ".EXP" dropped; asked = false. Otherwise it asks "Enter the
// experiment name for <program name>" (the name cut to 20 characters) until
// the answer is not empty, and the answer gives it, a typed ".EXP" kept;
// asked = true. experimentName keeps a directory part as typed and upper-cases
// the rest. directory gets the working directory.
void GetExperimentName(std::string_view programName, const std::vector<std::string>& arguments,
                       std::string& name, std::string& directory, bool& asked);

// Opens the experiment file on FindFreeUnit from the proposed unit and checks
// its version. Modes "READ" and "NOTNEEDED" open it read-only, and an old
// version warns (the file is read as it is). Other modes open an existing file
// for reading and writing ("NEW" creating a missing one with its version
// record) and upgrade an old version (UpgradeExperimentFile; a failed upgrade
// leaves the file as it was and stops with " Run terminated in OPNEXP").
// status: 0 when opened, else the open's error number (unit then stays closed).
// A later version stops the run with "Program terminated in OPNEXP".
void OPNEXP(std::string_view mode, const std::string& fileName, int& unit, int& status);

// The listing choice: with asked false and listOption "LIST", the ".LST" file of
// the experiment is opened for appending (created when missing) on FindFreeUnit
// from the proposed listUnit; otherwise listUnit becomes the terminal, 6. A
// listing file that cannot be opened ends the run with a message and the
// input/output failure stop.
void openListing(const std::string& name, bool asked, std::string_view listOption, int& listUnit);

// Opens the experiment. Fills experiment (expUnit and listUnit are taken as
// proposals) and returns only when the experiment is open; every failure ends
// the run. An empty file, or one whose lines do not end in CR LF, is described
// with its remedy and stops with " Run terminated in STRTRN" (not for
// "SETUPR"). The file is first opened read-only: a missing file gives " ERROR -
// File <file> does not exist - check your directory" and the input/output
// failure stop (mode "NEW" offers to create it instead); a file without the end
// record stops with " Run terminated in STRTRN", except that the program
// "SETUPR" is offered a repair, and in the writing modes a file older than
// version 4 (which predates the end record) goes on to its upgrade. The
// program "LSQREF" is refused an experiment without usable histograms.
// Mode "READ" (or "NOTNEEDED") leaves the file open read-only and unchanged;
// "COPY" replaces it by its compacted copy; any other mode reopens it for
// writing, upgrading an old version (experiment_modes.hpp).
void STRTRN(std::string_view programName, std::string_view mode, std::string_view listOption,
            const std::vector<std::string>& arguments, OpenExperiment& experiment);
