// MOLPLOT: the displacement-ellipsoid picture of a phase: its asymmetric unit
// completed into whole molecules through the bonds the distance program finds,
// each atom drawn as its probability ellipsoid, seen along the molecule's
// mean plane or a chosen direction; to a PNG, SVG, PDF, EPS or PostScript file
// or an X window. The experiment is opened read-only.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "expfile/experiment_open.hpp"  // STRTRN
#include "molplot_run.hpp"
#include "terminal/command_line.hpp"
#include "terminal/listing.hpp"  // setProgramInvocation
#include "terminal/run_stop.hpp"

namespace {

// Given to the shared reader through kRules. The ranges it lists for --phase and --probability,
// and the extensions for -o, are the ones takeOptions checks.
constexpr std::string_view kUsage =
    "Usage: molplot [options] NAME\n"
    "\n"
    "Draws a phase of the experiment NAME.EXP as its displacement ellipsoids:\n"
    "the asymmetric unit completed into whole molecules by symmetry through\n"
    "the bonds the distance program lists (within DAGL, the 25 nearest; the\n"
    "cut-offs of the phase's distance control record, else the atom types'\n"
    "radii). A chain, layer or framework is drawn as its asymmetric unit with\n"
    "the atoms bonded to it. Anisotropic atoms show the outline of their\n"
    "probability ellipsoid and the near halves of its principal ellipses,\n"
    "isotropic atoms a circle of the same probability, hydrogen atoms a small\n"
    "circle; atoms other than hydrogen are labelled.\n"
    "\n"
    "Reads:  the experiment NAME.EXP (never changed)\n"
    "Writes: FILE (-o), its format by its extension: .png, .svg, .pdf (the\n"
    "        plotting library's file devices) or .eps, .ps; without -o the\n"
    "        picture is shown in an X window until a key is pressed there\n"
    "\n"
    "Example:\n"
    "  molplot --view c -o quartz.png MINERALS\n"
    "\n"
    "Options:\n"
    "  --phase P          the phase (1 to 9; default 1)\n"
    "  --probability N    the ellipsoids' probability in percent (default 50)\n"
    "  --view V           auto (default): along the normal of the mean plane of\n"
    "                     the largest molecule, its longest extent across;\n"
    "                     a, b or c: down that cell axis; U,V,W: down the\n"
    "                     direction U a + V b + W c\n"
    "  --no-hydrogens     leave the hydrogen atoms out\n"
    "  --no-labels        no atom labels\n"
    "  -o FILE            write the picture to FILE\n"
    "  -h, --help         show this text and exit\n";

// Used by readCommandLine and by every refusal in takeOptions, so option faults and operand faults
// are reported with the same program name and usage text.
constexpr CommandLine kRules{"molplot", kUsage, Operands::ExperimentName};

// True only when the whole text was read as a number. Empty text, "3x" and "3 " are refused; a
// leading blank is accepted because strtod skips it.
bool readReal(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size();
}

// Takes molplot's own options out of the arguments (before a "--"); the
// shared reader sees the rest.
MolplotRequest takeOptions(std::vector<char*>& arguments) {
  // Starts after the program name. An erase returns the position after what it removed, so the
  // iterator is moved only by erase or by the final else.
  MolplotRequest request;
  for (auto it = arguments.begin() + 1; it != arguments.end();) {
    const std::string_view option(*it);
    // A "--" and everything after it stay for the shared reader, so a NAME that looks like an
    // option can follow it.
    if (option == "--") break;
    const bool takesValue = option == "--phase" || option == "--probability" || option == "--view" || option == "-o";
    if (takesValue) {
      // An option that needs a value may not come last; its value may itself start with "-".
      if (it + 1 == arguments.end()) refuseCommandLine(kRules, "option " + std::string(option) + " needs a value");
      const std::string value(*(it + 1));
      double number = 0.0;
      if (option == "--phase") {
        // "2" and "2.0" give phase 2; "2.5", "0" and "10" are refused.
        if (!readReal(value, number) || number != static_cast<int>(number) || number < 1 || number > 9)
          refuseCommandLine(kRules, "--phase takes a phase number from 1 to 9, not \"" + value + "\"");
        request.phase = static_cast<int>(number);
      } else if (option == "--probability") {
        // Written as a negated range so that a NaN, which strtod reads from "nan", fails the test
        // as well.
        if (!readReal(value, number) || !(number >= 1.0 && number <= 99.0))
          refuseCommandLine(kRules, "--probability takes a percentage from 1 to 99, not \"" + value + "\"");
        request.picture.probability = number;
      } else if (option == "--view") {
        std::string error;
        // parseViewRequest fills request.picture.view and, when it fails, the message shown with
        // the refusal.
        if (parseViewRequest(value, request.picture.view, error) != 0) refuseCommandLine(kRules, error);
        // The text as typed is kept next to the parsed view.
        request.viewText = value;
      } else {
        if (figureFormatOf(value) == FigureFormat::Unknown || value.empty())
          refuseCommandLine(kRules, "the picture file \"" + value + "\" must end in " + kFigureExtensions);
        request.output = value;
      }
      // The option and its value go together; the iterator then points at the next argument, which
      // is examined in turn.
      it = arguments.erase(it, it + 2);
    } else if (option == "--no-hydrogens" || option == "--no-labels") {
      (option == "--no-hydrogens" ? request.picture.hydrogens : request.picture.labels) = false;
      it = arguments.erase(it);
    } else {
      // NAME, -h, --help and anything unknown are left for readCommandLine, which answers help or
      // refuses what it does not know.
      ++it;
    }
  }
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  setProgramInvocation(argv[0]);
  // A copy of argv, because takeOptions erases from it.
  std::vector<char*> commandLine(argv, argv + argc);
  MolplotRequest request = takeOptions(commandLine);
  // By now the reader sees only the arguments takeOptions left.
  const std::vector<std::string> arguments =
      readCommandLine(static_cast<int>(commandLine.size()), commandLine.data(), kRules);
  if (arguments.empty()) refuseCommandLine(kRules, "the experiment NAME is missing");

  OpenExperiment experiment;
  // READ mode, as the usage text's "never changed" says; runMolplot gets the opened experiment.
  STRTRN("MOLPLOT", "READ", "TERM", arguments, experiment);
  runMolplot(experiment, request);
  stopRun("");
}
