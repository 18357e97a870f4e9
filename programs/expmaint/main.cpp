// EXPMAINT: upkeep of experiment files. Creates a new experiment, brings one
// written by an older version up to the current one, compacts one (dropping
// its deleted records) or repairs one that arrived without its end record. The
// old file is always kept: as the next numbered backup NAME.Onn, or, after a
// repair, as NAME.CRP. Every question goes through the answer reader, so a
// recorded macro replays a run.
//
//   expmaint new|upgrade|compact|repair [NAME]
//   expmaint import-cif NAME FILE.cif [--dmax X] [--dagl Y]
//   expmaint import-hkl NAME FILE [options]   (import_hkl_command.hpp)
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "expfile/directory_records.hpp"  // readFileVersion
#include "expfile/experiment_name.hpp"    // experimentBaseName, ownNameHasBlank
#include "expfile/experiment_open.hpp"    // GetExperimentName, STRTRN
#include "expwrite/cif_import.hpp"       // importCif
#include "expwrite/experiment_modes.hpp"  // experimentUpkeep
#include "import_hkl_command.hpp"
#include "terminal/command_line.hpp"  // readCommandLine, refuseCommandLine
#include "terminal/fortran_format.hpp"    // fmtI
#include "terminal/listing.hpp"           // setProgramInvocation
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: expmaint COMMAND [NAME]\n"
    "       expmaint import-cif NAME FILE.cif [--dmax X] [--dagl Y]\n"
    "  new NAME       create the experiment NAME.EXP (asks for its title)\n"
    "  upgrade NAME   bring NAME.EXP of an older version up to version 6\n"
    "                 (the old file is kept as NAME.Onn)\n"
    "  compact NAME   rewrite NAME.EXP without its deleted records\n"
    "                 (the old file is kept as NAME.Onn)\n"
    "  repair NAME    reformat NAME.EXP that lacks its end record because it\n"
    "                 arrived as 80-byte records or as a text file\n"
    "                 (the old file is kept as NAME.CRP)\n"
    "  import-cif NAME FILE.cif   make NAME.EXP from the structures of a CIF\n"
    "                 (one phase per data block with atom sites) and NAME.CMT\n"
    "                 with the coordinates' s.u.s (a CIF holds no correlations:\n"
    "                 the matrix is diagonal); --dmax/--dagl set BONDAG's\n"
    "                 cut-offs (else the radius rule). Example:\n"
    "                 expmaint import-cif quartz quartz.cif --dmax 3.2\n"
    "  import-hkl NAME FILE [--merge|--unmerged] [--hklf3] [--wavelength L]\n"
    "             [--columns V,S] [--cell a b c alpha beta gamma [--lattice X]]\n"
    "                 add a single-crystal histogram to NAME.EXP from FILE: an\n"
    "                 MTZ file (columns I,SIGI, IMEAN,SIGIMEAN or F,SIGF, or\n"
    "                 those --columns names), XDS_ASCII.HKL or INTEGRATE.HKL,\n"
    "                 a CIF with a _refln_ loop or a SHELX HKLF 4 file (F**2;\n"
    "                 --hklf3: F), merged under phase 1's Laue group (the\n"
    "                 default when there is a phase) or as read; L in angstroms\n"
    "                 (else an MTZ or XDS file's own)\n"
    "                 (the old file is kept as NAME.Onn); R(int) is listed\n"
    "                 under every Laue class the cell allows. --cell a b c\n"
    "                 alpha beta gamma [--lattice P|A|B|C|I|F|R] (else an MTZ\n"
    "                 or XDS file's cell) on an experiment without a phase\n"
    "                 makes phase 1 with that cell in the lowest group of the\n"
    "                 best-merging Laue class\n"
    "Without NAME the name is asked for. Atom-type scattering data come from\n"
    "data/atmdata.dat under $telk when telk is set, else of the build tree or\n"
    "the installation. Exit status: 0 done, 1 failed (the experiment is left\n"
    "as it was), 2 a command line that is not understood.\n";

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

// import-cif: its options taken out of the arguments (the command-line
// reader refuses options it does not know), then NAME and the CIF.
[[noreturn]] void runImportCif(int argc, char** argv) {
  ImportCutoffs cutoffs;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--dmax" || word == "--dagl") {
      if (i + 1 >= argc) refuseCommandLine(kCommandLine, std::string(word) + " needs a value");
      const std::string text = argv[++i];
      char* end = nullptr;
      const float value = std::strtof(text.c_str(), &end);
      if (text.empty() || *end != '\0' || !(value > 0.0f) || value > 99.0f)
        refuseCommandLine(kCommandLine, std::string(word) + " takes a distance in angstrom above 0 and at most 99, not \"" + text + "\"");
      (word == "--dmax" ? cutoffs.dmax : cutoffs.dagl) = value;
      (word == "--dmax" ? cutoffs.hasDmax : cutoffs.hasDagl) = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  const std::vector<std::string> operands = readCommandLine(static_cast<int>(rest.size()), rest.data(), kCommandLine);
  if (operands.size() != 3) refuseCommandLine(kCommandLine, "import-cif takes NAME and FILE.cif");
  // A blank in the experiment's own name is refused here as every program
  // refuses it when opening: an experiment so named could not be opened.
  if (ownNameHasBlank(operands[1])) {
    say(" ERROR - The experiment name \"" + operands[1] + "\" has a blank in it");
    stopRun("Run terminated in EXPMAINT", 1);
  }
  const std::string name = experimentBaseName(operands[1]);
  if (importCif(name, operands[2], cutoffs) != 0) stopRun("Run terminated in EXPMAINT", 1);
  say(" " + name + ".EXP is complete, version" + fmtI(kCurrentFileVersion, 2));
  stopRun("");
}

}  // namespace

int main(int argc, char** argv) {
  setProgramInvocation(argv[0]);
  if (argc > 1 && std::string_view(argv[1]) == "import-cif") runImportCif(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == kImportHklCommand) runImportHkl(argc, argv, kCommandLine);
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
