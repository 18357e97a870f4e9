// BONDAG: interatomic distances and bond angles, with their standard
// uncertainties, for every phase of an experiment that asks for them; listed
// on the experiment's listing and written to its publication file, where the
// user flags the values to publish. The experiment is opened read-only.
#include <string>
#include <string_view>
#include <vector>

#include "bondag/bondag_run.hpp"
#include "expfile/directory_records.hpp"  // ReadPhaseTypes, ShowLastHistory
#include "expfile/experiment_name.hpp"  // experimentBaseName
#include "expfile/experiment_open.hpp"  // STRTRN
#include "expfile/run_prologue.hpp"     // writeRunPrologue
#include "terminal/command_line.hpp"    // readCommandLine
#include "terminal/listing.hpp"         // setProgramInvocation
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {

constexpr int kPresetPeakTypes = 20;
constexpr float kPresetPeakDistance = 0.0001f;

constexpr std::string_view kUsage =
    "Usage: bondag [NAME]\n"
    "\n"
    "Lists the interatomic distances and bond angles, with their standard\n"
    "uncertainties, of every phase of the experiment NAME.EXP that has a\n"
    "distance control record (\"  BDAG CDAT<phase>\"). The tables are appended\n"
    "to the listing NAME.LST and every distance and angle is written to the\n"
    "publication file NAME.BONDAG; lines flagged \"Y\" there are flagged again\n"
    "by the next run. Without NAME the name is asked for and the listing goes\n"
    "to the terminal. The experiment file is never changed.\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this text and exit\n";

// The listing's optional sections: -t/--torsions and -b/--hbonds (also
// together as -tb or -bt), taken out before the common options are read.
struct SectionOptions {
  bool torsions = false;
  bool hydrogenBonds = false;
};

SectionOptions takeSectionOptions(std::vector<char*>& arguments) {
  SectionOptions options;
  for (auto it = arguments.begin() + 1; it != arguments.end();) {
    const std::string_view argument(*it);
    if (argument == "--") break;
    const bool shortGroup = argument.size() >= 2 && argument.size() <= 3 && argument[0] == '-' &&
                            argument.find_first_not_of("tb", 1) == std::string_view::npos;
    if (argument == "--torsions" || argument == "--hbonds" || shortGroup) {
      options.torsions = options.torsions || argument == "--torsions" || (shortGroup && argument.find('t') != argument.npos);
      options.hydrogenBonds =
          options.hydrogenBonds || argument == "--hbonds" || (shortGroup && argument.find('b') != argument.npos);
      it = arguments.erase(it);
    } else {
      ++it;
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  setProgramInvocation(argv[0]);
  std::vector<char*> commandLine(argv, argv + argc);
  const SectionOptions sections = takeSectionOptions(commandLine);
  const std::vector<std::string> arguments = readCommandLine(
      static_cast<int>(commandLine.size()), commandLine.data(), {"bondag", kUsage, Operands::ExperimentName});

  OpenExperiment experiment;
  STRTRN("BONDAG", "READ", "LIST", arguments, experiment);
  writeRunPrologue(experiment, "BONDAG", "Crystal structure distance and angle program", BannerOnTerminal::no);
  int nextHistory = 0;
  ShowLastHistory(experiment.expUnit, experiment.listUnit, nextHistory);

  BondagRun run;
  run.expUnit = experiment.expUnit;
  run.listUnit = experiment.listUnit;
  run.termUnit = experiment.termUnit;
  run.experimentPath = experiment.fileName;
  run.baseName = experimentBaseName(experiment.fileName);
  run.listTorsions = sections.torsions;
  run.listHydrogenBonds = sections.hydrogenBonds;
  for (int t = 0; t < kPresetPeakTypes; ++t) run.peakDistance[static_cast<std::size_t>(t)] = kPresetPeakDistance;
  ReadPhaseTypes(run.expUnit, run.phaseTypes);

  runAllPhases(run);
  stopRun("BONDAG successful completion");
}
