// RFLSUM: statistics of histograms' reflection lists by index class and parity,
// to show systematic absences. Opens the experiment read-only, shows the
// histogram directory, asks which histograms to examine and reports each.
#include <string>
#include <string_view>
#include <vector>

#include "expfile/directory_records.hpp"  // ReadHistogramDirectory
#include "expfile/experiment_open.hpp"  // STRTRN
#include "expfile/run_prologue.hpp"     // writeRunPrologue
#include "plot/figure.hpp"              // figureFormatOf
#include "rflsum/reflection_summary.hpp"
#include "terminal/command_line.hpp"
#include "terminal/listing.hpp"         // setProgramInvocation
#include "terminal/run_stop.hpp"

namespace {

// Shown by -h and --help, and passed with kRules to every command-line refusal.
constexpr std::string_view kUsage =
    "Usage: rflsum [-g [--plot FILE]] [NAME]\n"
    "\n"
    "Reflection statistics of an experiment's histograms, to spot systematic\n"
    "absences: for 19 index classes (h00, 0k0, 00l, hk0, h0l, 0kl, hkl, hhl,\n"
    "hhh) split by parity, the number of reflections, the mean and largest\n"
    "F/sigma(F) and how many exceed 3 and 9 sigma.\n"
    "\n"
    "Reads:  the experiment NAME.EXP (never changed) and the reflection files\n"
    "        beside it: NAME.Rnn (powder), NAME.Snn or NAME.Mnn (single\n"
    "        crystal, merged) for histogram nn\n"
    "Writes: the tables on the terminal; with NAME on the command line also\n"
    "        appended to the listing NAME.LST\n"
    "Asks:   the experiment name when NAME is not given; with two or more\n"
    "        histograms whether to process all of them (Y) or one at a time\n"
    "        (N: then each histogram number, 0 to end); whether to use a\n"
    "        histogram's merged file when it has one\n"
    "NAME may carry a directory (data/P21C): the directory is taken as typed\n"
    "and the name upper-cased, unless only the name as typed exists\n"
    "(data/low.EXP). A typed .EXP is dropped.\n"
    "Answers can be recorded into a macro file (@M) and replayed (@R).\n"
    "\n"
    "Example:\n"
    "  rflsum P21C      # reads P21C.EXP and P21C.R01 ..., appends to P21C.LST\n"
    "\n"
    "Options:\n"
    "  -g, --space-groups  after each table, the space groups its absences\n"
    "               allow: every group of phase 1's Laue class (same axes,\n"
    "               every centring) gathered by the reflections it declares\n"
    "               absent, ranked by how many of those are weak, with\n"
    "               <|E^2-1|> for centrosymmetry\n"
    "  --plot FILE  with -g: after each space-group table, the Wilson-type fit\n"
    "               of ln<I> against (sin(theta)/lambda)**2 (B and scale), and\n"
    "               a page in FILE (.png, .svg, .pdf, .eps or .ps; a PNG or SVG\n"
    "               page after the first goes to FILE_2.png ...): the\n"
    "               cumulative distribution N(z) of the first line's general\n"
    "               reflections beside the acentric, centric and perfectly\n"
    "               twinned acentric curves, and the Wilson-type plot\n"
    "  -h, --help   show this text and exit\n";

// One experiment name is the only operand.
constexpr CommandLine kRules{"rflsum", kUsage, Operands::ExperimentName};

// Takes the space-group option and --plot FILE out of the arguments (before a
// "--"); the shared reader sees the rest. True when -g was given.
bool takeSpaceGroupOption(std::vector<char*>& arguments, std::string& plotPath) {
  // Scanning starts after the program name. erase returns the next position, so the loop can
  // remove options as it goes. Arguments after "--" are left for readCommandLine. With a repeated
  // --plot the last one wins.
  bool given = false;
  for (auto it = arguments.begin() + 1; it != arguments.end();) {
    const std::string_view argument(*it);
    if (argument == "--") break;
    if (argument == "-g" || argument == "--space-groups") {
      given = true;
      it = arguments.erase(it);
    } else if (argument == "--plot") {
      if (it + 1 == arguments.end()) refuseCommandLine(kRules, "option --plot needs a file name");
      plotPath = *(it + 1);
      // Only file formats are accepted. A screen or unknown extension is refused with the list of
      // accepted extensions.
      const FigureFormat format = figureFormatOf(plotPath);
      if (format == FigureFormat::Unknown || format == FigureFormat::Screen)
        refuseCommandLine(kRules, "the plot file \"" + plotPath + "\" must end in " + kFigureExtensions);
      // Removes --plot and its file name together.
      it = arguments.erase(it, it + 2);
    } else {
      ++it;
    }
  }
  return given;
}

}  // namespace

int main(int argc, char** argv) {
  setProgramInvocation(argv[0]);
  // argv is copied so the options can be removed before the shared reader sees the rest.
  std::vector<char*> commandLine(argv, argv + argc);
  std::string plotPath;
  const bool spaceGroups = takeSpaceGroupOption(commandLine, plotPath);
  // Checked after both options are taken out and before the remaining arguments are read.
  if (!plotPath.empty() && !spaceGroups) refuseCommandLine(kRules, "--plot draws the statistics of -g: give -g too");
  const std::vector<std::string> arguments =
      readCommandLine(static_cast<int>(commandLine.size()), commandLine.data(), kRules);
  OpenExperiment experiment;
  STRTRN("RFLSUM", "READ", "LIST", arguments, experiment);

  writeRunPrologue(experiment, "RFLSUM", "Program for determining reflection statistics", BannerOnTerminal::first);

  int count = 0;
  std::vector<std::string> types;
  // The types list is resized to the histogram count, padded with four-blank types or cut short,
  // so there is one entry per histogram.
  ReadHistogramDirectory(experiment.expUnit, count, types);
  types.resize(static_cast<std::size_t>(count), std::string(4, ' '));

  // Passes the experiment, listing and terminal units. The returned status goes to stopRun, which
  // ends the run with an empty message.
  const int status =
      summariseReflections({experiment.expUnit, experiment.listUnit, experiment.termUnit}, types, spaceGroups, plotPath);
  stopRun("", status);
}
