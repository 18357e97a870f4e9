// STRTRN's steps for creating, repairing and reopening experiments.
#include "expwrite/experiment_modes.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "expfile/exp_record.hpp"
#include "expfile/exp_store.hpp"
#include "expfile/record_keys.hpp"  // kDescriptionKey
#include "expwrite/experiment_copy.hpp"
#include "expwrite/experiment_files.hpp"
#include "expwrite/experiment_reformat.hpp"
#include "expwrite/experiment_write_open.hpp"  // OPNEXP
#include "terminal/fortran_format.hpp"  // fmtI, trimRight
#include "terminal/run_stop.hpp"
#include "terminal/term_input.hpp"
#include "terminal/unit_table.hpp"

namespace {

// Two blanks and the 66-character title make 68 characters, the whole value of a record.
constexpr int kTitleLength = 66;

void say(std::string_view line) { unitTable().writeLine(UnitTable::kTerminalOut, line); }

// The upper-cased first character of the answer to a yes/no question.
char yesNoAnswer(std::string_view prompt) {
  // The buffer starts blank, so an empty reply leaves answer[0] a blank; callers test only for
  // 'Y', so that counts as no.
  std::string answer(TermInput::kAnswerLineLength, ' ');
  termInput().nextItem(prompt, 0, answer);
  // Upper-casing the first character lets "y" count as "Y".
  UpperCase(answer, 1);
  return answer[0];
}

}  // namespace

void CreateExperiment(OpenExperiment& experiment) {
  say(" Experiment - " + experiment.fileName + " - was not found in directory");
  say(" " + experiment.directory);
  if (yesNoAnswer("Do you wish to create it (Y/<N>)?") != 'Y') stopRun("Run terminated in STRTRN", 1);
  // Only a file made here is removed should the run end before its title.
  const bool creating = access(experiment.fileName.c_str(), F_OK) != 0;
  int status = 0;
  // OPNEXP reports its failure in status rather than stopping; the line below names the file
  // before StopOnIoError.
  OPNEXP("NEW", experiment.fileName, experiment.expUnit, status);
  if (status != 0) {
    say(" ERROR - File " + experiment.fileName + " cannot be created: " + std::strerror(status));
    StopOnIoError(status, experiment.expUnit);
  }
  // The file is held only once OPNEXP has made it, and only when nothing stood under that name
  // before, so an existing file is never removed at a stop.
  if (creating)
    holdScratchFile(experiment.fileName,
                    " *** The new experiment " + experiment.fileName + " was not completed and is removed");
  // The end record goes in before the title is asked for.
  WRITEXP(experiment.expUnit, kEndKey, "  Last EXP file record");
  say(" The new experiment - " + experiment.fileName + " - has been created.");
  std::string title(kTitleLength, ' ');
  termInput().ask(" Enter a title for this experiment|", title);
  WRITEXP(experiment.expUnit, kDescriptionKey, "  " + title);
  // On the disk, name and all, before it counts as created.
  int error = syncFile(experiment.fileName);
  if (error == 0) error = syncDirectoryOf(experiment.fileName);
  // The file is still held here, so this stop removes the half-made experiment and writes its
  // note.
  if (error != 0) {
    say(" *** ERROR - the new experiment " + experiment.fileName + " cannot be flushed to the disk: " +
        std::strerror(error));
    stopRun("Run terminated in STRTRN", 1);
  }
  // From here a later stop keeps the new experiment.
  releaseScratchFile(experiment.fileName);
}

// An unreadable file counts as having the layout, so that opening it reports the failure; a fault
// found by scanExperimentRecords (nonzero) means an old layout.
bool HasRecordLayout(const std::string& fileName) {
  std::string bytes;
  if (readWholeFile(fileName, bytes) != 0) return true;
  std::vector<ExpKey> keys;
  std::string fault;
  return scanExperimentRecords(bytes, keys, fault) == 0;
}

void OfferRepair(OpenExperiment& experiment) {
  if (yesNoAnswer("Do you wish to try reformatting it (Y/<N>)?") != 'Y') stopRun("Run terminated in STRTRN", 1);
  // The unit is closed in whichever table still has it open before ReformatExperiment renames
  // files under it.
  if (expStore().isOpen(experiment.expUnit) || unitTable().isOpen(experiment.expUnit))
    expStore().close(experiment.expUnit, "KEEP");
  int status = ReformatExperiment(experiment.name);
  // The file is reopened only after a reformat that returned 0; a failed reopen or a missing end
  // record both end in the stop below.
  if (status == 0) OPNEXP("READ", experiment.fileName, experiment.expUnit, status);
  std::string value;
  if (status != 0 || expStore().read(experiment.expUnit, kEndKey, value) != 0) {
    say(" *** ERROR - Experiment file is still incomplete ***");
    stopRun(" Run terminated in STRTRN", 1);
  }
}

bool RepairOldLayout(OpenExperiment& experiment) {
  if (HasRecordLayout(experiment.fileName)) return false;
  say(" *** ERROR - Experiment file is incomplete ***");
  OfferRepair(experiment);
  return true;
}

void ReopenForWriting(const ExperimentAccess& access, OpenExperiment& experiment) {
  // Write permission is checked before the read-only unit is closed or any copy is started, so a
  // file that cannot be written stops with the experiment still as it was.
  if (::access(experiment.fileName.c_str(), W_OK) != 0) {
    const int error = errno;
    say(" ERROR - File " + experiment.fileName + " cannot be opened for writing: " + std::strerror(error));
    StopOnIoError(error, experiment.expUnit);
  }
  if (access.compactCopy) {
    // CopyExperiment itself reopens the file in mode "SHARED" on the same unit, hence the early
    // return.
    CopyExperiment(experiment.expUnit, "KEEP");
    return;
  }
  expStore().close(experiment.expUnit, "KEEP");
  int status = 0;
  OPNEXP("SHARED", experiment.fileName, experiment.expUnit, status);
  if (status != 0) {
    say(" ERROR - File " + experiment.fileName + " cannot be opened for writing: " + std::strerror(status));
    StopOnIoError(status, experiment.expUnit);
  }
}

const ExperimentUpkeep& experimentUpkeep() {
  // The four steps STRTRN calls, in the order of the ExperimentUpkeep fields.
  static constexpr ExperimentUpkeep kUpkeep{CreateExperiment, RepairOldLayout, OfferRepair, ReopenForWriting};
  return kUpkeep;
}
