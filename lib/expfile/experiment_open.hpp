// Opening an experiment: its name from the command line or a prompt, the
// experiment file opened and checked (end record, version), and the choice of
// the listing (the ".LST" file, appended, or the terminal).
#pragma once

#include "expfile/experiment_access.hpp"  // ExperimentAccess
#include "expfile/experiment_file.hpp"    // OpenExperiment

#include <string>
#include <string_view>
#include <vector>

// The experiment name. With at least one argument (the command-line arguments
// after the program name) the first one gives it through experimentName, a
// trailing ".EXP" dropped; asked = false. Otherwise it asks "Enter the
// experiment name for <program name>" (the name cut to 20 characters) until
// the answer is not empty, and the answer gives it, a typed ".EXP" kept;
// asked = true. experimentName keeps a directory part as typed and upper-cases
// the rest. directory gets the working directory.
void GetExperimentName(std::string_view programName, const std::vector<std::string>& arguments,
                       std::string& name, std::string& directory, bool& asked);

// The listing choice: with asked false and listToFile, the ".LST" file of the
// experiment is opened for appending (created when missing) on FindFreeUnit
// from the proposed listUnit; otherwise listUnit becomes the terminal, 6. A
// listing file that cannot be opened ends the run with a message and the
// input/output failure stop.
void openListing(const std::string& name, bool asked, bool listToFile, int& listUnit);

// STRTRN for the least-squares program: stops with " *** ERROR - No data
// available for least squares" when no histogram's type code has a blank or
// "D" as its fourth character.
void CheckLeastSquaresData(int expUnit);

// The steps of STRTRN that change the experiment file. The experiment-writing
// library supplies them (lib/expwrite, experimentUpkeep()), so that a program
// that only reads links none of them.
struct ExperimentUpkeep {
  // A missing file that access.createMissing lets be created.
  void (*create)(OpenExperiment& experiment);
  // For access.offerRepair, before the file is opened: false when the file is
  // in the records' layout (or missing); true when it was in an old physical
  // layout and has been repaired and opened read-only (or the run stopped).
  bool (*repairOldLayout)(OpenExperiment& experiment);
  // For access.offerRepair, a file without its end record.
  void (*offerRepair)(OpenExperiment& experiment);
  // For access.write, a complete file open read-only.
  void (*reopenForWriting)(const ExperimentAccess& access, OpenExperiment& experiment);
};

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
// writing, upgrading an old version. Those steps, the creation and the repair
// come through upkeep, which every mode but "READ" and "NOTNEEDED" and the
// program "SETUPR" need (without it they end the run as an internal error).
void STRTRN(std::string_view programName, std::string_view mode, std::string_view listOption,
            const std::vector<std::string>& arguments, OpenExperiment& experiment,
            const ExperimentUpkeep* upkeep = nullptr);
