// EXPMAINT: upkeep of experiment files. Creates a new experiment, brings one
// written by an older version up to the current one, compacts one (dropping
// its deleted records) or repairs one that arrived without its end record. The
// old file is always kept: as the next numbered backup NAME.Onn, or, after a
// repair, as NAME.CRP. Every question goes through the answer reader, so a
// recorded macro replays a run.
//
//   expmaint new|upgrade|compact|repair [NAME]
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "expfile/directory_records.hpp"  // readFileVersion
#include "expfile/experiment_name.hpp"    // experimentBaseName
#include "expfile/experiment_open.hpp"    // GetExperimentName, STRTRN
#include "expwrite/experiment_modes.hpp"  // experimentUpkeep
#include "terminal/command_line.hpp"  // readCommandLine, refuseCommandLine
#include "terminal/fortran_format.hpp"    // fmtI
#include "terminal/listing.hpp"           // setProgramInvocation
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: expmaint COMMAND [NAME]\n"
    "  new NAME       create the experiment NAME.EXP (asks for its title)\n"
    "  upgrade NAME   bring NAME.EXP of an older version up to version 6\n"
    "                 (the old file is kept as NAME.Onn)\n"
    "  compact NAME   rewrite NAME.EXP without its deleted records\n"
    "                 (the old file is kept as NAME.Onn)\n"
    "  repair NAME    reformat NAME.EXP that lacks its end record because it\n"
    "                 arrived as 80-byte records or as a text file\n"
    "                 (the old file is kept as NAME.CRP)\n"
    "Without NAME the name is asked for. An upgrade takes atom-type scattering\n"
    "data from $telk/data/atmdata.dat. Exit status: 0 done, 1 failed (the\n"
    "experiment is left as it was), 2 a command line that is not understood.\n";

// One job: the mode STRTRN opens the experiment in, and the program it opens
// it for (the repair is the experiment editor's offer).
struct Job {
  std::string_view command;
  std::string_view mode;
  std::string_view programName;
};

constexpr Job kJobs[] = {{"new", "NEW", "EXPMAINT"},
                         {"upgrade", "SHARED", "EXPMAINT"},
                         {"compact", "COPY", "EXPMAINT"},
                         {"repair", "READ", "SETUPR"}};

void say(std::string_view line) { unitTable().writeLine(UnitTable::kTerminalOut, line); }

constexpr CommandLine kCommandLine{"expmaint", kUsage, Operands::Any};

}  // namespace

int main(int argc, char** argv) {
  setProgramInvocation(argv[0]);
  const std::vector<std::string> operands = readCommandLine(argc, argv, kCommandLine);
  if (operands.empty()) refuseCommandLine(kCommandLine, "a command is needed");
  const Job* job = nullptr;
  for (const Job& candidate : kJobs)
    if (candidate.command == operands.front()) job = &candidate;
  if (!job) refuseCommandLine(kCommandLine, "unknown command \"" + operands.front() + "\"");
  if (operands.size() > 2) refuseCommandLine(kCommandLine, "one experiment name at most");

  const std::vector<std::string> arguments(operands.begin() + 1, operands.end());
  std::string name, directory;
  bool asked = false;
  GetExperimentName("EXPMAINT", arguments, name, directory, asked);
  name = experimentBaseName(name);  // a ".EXP" typed at the prompt
  if (job->command == "new" && access((name + ".EXP").c_str(), F_OK) == 0) {
    say(" Experiment - " + name + ".EXP - exists already: nothing is created");
    stopRun("Run terminated in EXPMAINT", 1);
  }

  OpenExperiment experiment;
  STRTRN(job->programName, job->mode, "", {name}, experiment, &experimentUpkeep());
  int version = 0;
  readFileVersion(experiment.expUnit, version);
  say(" " + experiment.fileName + " is complete, version" + fmtI(version, 2));
  stopRun("");
}
