// Opening an experiment: name, experiment file, version and end-record checks,
// the listing choice; the writing modes' steps come from lib/expwrite.
#include "expfile/experiment_open.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "expfile/directory_records.hpp"  // readFileVersion, ReadHistogramDirectory
#include "expfile/exp_store.hpp"
#include "expfile/experiment_layout_check.hpp"
#include "expfile/experiment_name.hpp"
#include "terminal/fortran_format.hpp"  // trimRight
#include "terminal/run_stop.hpp"
#include "terminal/term_input.hpp"
#include "terminal/unit_table.hpp"

namespace {

constexpr std::size_t kPromptNameLength = 20;
constexpr std::string_view kExtension = ".EXP";
constexpr int kFirstVersionWithEndRecord = 4;

void say(std::string_view line) { unitTable().writeLine(UnitTable::kTerminalOut, line); }

std::string workingDirectory() {
  std::string buffer(4096, '\0');
  if (!getcwd(buffer.data(), buffer.size())) return std::string();
  buffer.resize(buffer.find('\0'));
  return std::string(trimRight(buffer));
}

std::string_view trimLeft(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

std::string blankInNameLine(std::string_view typed) {
  return " ERROR - The experiment name \"" + std::string(typed) + "\" has a blank in it";
}

}  // namespace

void GetExperimentName(std::string_view programName, const std::vector<std::string>& arguments,
                       std::string& name, std::string& directory, bool& asked) {
  if (!arguments.empty()) {
    if (ownNameHasBlank(arguments.front())) {
      say(blankInNameLine(arguments.front()));
      stopRun(" Run terminated in STRTRN", 1);
    }
    name = experimentName(arguments.front(), true);
    asked = false;
  } else {
    // The answer line up to a comma, as an item ends there; blanks do not end
    // it, as a directory part may hold them.
    const std::string prompt = "Enter the experiment name for " + std::string(programName.substr(0, kPromptNameLength));
    do {
      std::string answer(TermInput::kAnswerLineLength, ' ');
      termInput().ask(prompt, answer);
      answer.resize(std::min(answer.find(','), answer.size()));
      const std::string_view typed = trimLeft(trimRight(answer));
      if (ownNameHasBlank(typed)) {
        say(blankInNameLine(typed));
        name.clear();
        continue;
      }
      name = experimentName(typed, false);
    } while (name.empty());
    asked = true;
  }
  directory = workingDirectory();
}

void openListing(const std::string& name, bool asked, bool listToFile, int& listUnit) {
  if (asked || !listToFile) {
    listUnit = UnitTable::kTerminalOut;
    return;
  }
  FindFreeUnit(listUnit);
  const std::string listName = name + ".LST";
  if (const int status = unitTable().open(listUnit, listName, "a"); status != 0) {
    say(" ERROR - File " + listName + " cannot be opened for the listing");
    StopOnIoError(status, listUnit);
  }
}

void CheckLeastSquaresData(int expUnit) {
  int count = 0;
  std::vector<std::string> types;
  ReadHistogramDirectory(expUnit, count, types);
  for (int h = 0; h < count && h < static_cast<int>(types.size()); ++h)
    if (types[h][3] == ' ' || types[h][3] == 'D') return;
  say(" *** ERROR - No data available for least squares");
  stopRun(" Run terminated in STRTRN", 1);
}

void STRTRN(std::string_view programName, std::string_view mode, std::string_view listOption,
            const std::vector<std::string>& arguments, OpenExperiment& experiment, const ExperimentUpkeep* upkeep) {
  const ExperimentAccess access = experimentAccess(programName, mode, listOption);
  if ((access.write || access.createMissing || access.offerRepair) && !upkeep)
    internalErrorStop("STRTRN: mode " + std::string(trimRight(mode)) + " for " + std::string(trimRight(programName)) +
                      " needs the experiment-writing library");
  experiment.termUnit = UnitTable::kTerminalOut;
  GetExperimentName(programName, arguments, experiment.name, experiment.directory, experiment.asked);
  experiment.fileName = experiment.name + std::string(kExtension);

  // An empty file, or one saved as text, is named for what it is (the program
  // that repairs experiments is shown it as it is).
  if (!access.offerRepair) {
    const std::vector<std::string> fault = checkExperimentLayout(experiment.fileName, experiment.name);
    for (const std::string& line : fault) say(line);
    if (!fault.empty()) stopRun(" Run terminated in STRTRN", 1);
  }
  // The store cannot open a file in an old physical layout (its end record
  // cannot be found): the editor is offered the repair straight away.
  int status = 0;
  if (!access.offerRepair || !upkeep->repairOldLayout(experiment))
    status = openExperimentReadOnly(experiment.fileName, experiment.expUnit);
  if (status != 0 && access.createMissing) {
    upkeep->create(experiment);
    openListing(experiment.name, experiment.asked, access.listToFile, experiment.listUnit);
    return;
  }
  if (status != 0) {
    if (access.reportUnavailable)
      say(" ERROR - File " + experiment.fileName + " is in error or else not accessible");
    else
      say(" ERROR - File " + experiment.fileName + " does not exist - check your directory");
    StopOnIoError(status, experiment.expUnit);
  }
  // Files older than the end record lack it by right; their upgrade adds it.
  int version = 0;
  readFileVersion(experiment.expUnit, version);
  const bool predatesEndRecord = access.write && version < kFirstVersionWithEndRecord;
  std::string value;
  if (expStore().read(experiment.expUnit, kEndKey, value) != 0 && !predatesEndRecord) {
    say(" *** ERROR - Experiment file is incomplete ***");
    if (!access.offerRepair) stopRun(" Run terminated in STRTRN", 1);
    upkeep->offerRepair(experiment);
  }
  if (access.checkLeastSquares) CheckLeastSquaresData(experiment.expUnit);
  if (access.write) upkeep->reopenForWriting(access, experiment);
  openListing(experiment.name, experiment.asked, access.listToFile, experiment.listUnit);
}
