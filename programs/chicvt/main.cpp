// CHICVT: converts a numbered sequence of Fit2D CHI powder profiles, or of
// two-column profiles, into the suite's FXYE powder-data files (.TLK), one for
// each data set; a file without a data-set number is converted on its own.
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "chi_sequence.hpp"
#include "fxye_conversion.hpp"
#include "profile_plot.hpp"
#include "plot/figure.hpp"  // figureFormatOf
#include "terminal/command_line.hpp"
#include "terminal/fortran_format.hpp"  // fmtI, trimRight
#include "terminal/listing.hpp"         // setProgramInvocation
#include "terminal/run_stop.hpp"
#include "terminal/term_input.hpp"
#include "terminal/unit_table.hpp"

namespace {

constexpr int kScreen = UnitTable::kTerminalOut;

constexpr std::string_view kUsage =
    "Usage: chicvt [--plot FILE]\n"
    "\n"
    "Converts a numbered sequence of powder profiles (2-theta in degrees\n"
    "against intensity), Fit2D CHI files or two-column profiles, into FXYE\n"
    "powder-data files.\n"
    "\n"
    "Reads:  the files of the sequence: the first and the last named and the\n"
    "        numbers between (scan_1.chi, scan_2.chi, ... scan_12.chi); a file\n"
    "        without _<number> before its extension (scan.xy) on its own.\n"
    "        CHI file: line 1 is the title, line 4 the point count, then one\n"
    "        point a line: 2-theta and intensity in fixed columns or separated\n"
    "        by blanks or tabs.\n"
    "        Two-column profile (its first line that is not blank is a comment\n"
    "        or a point): lines starting #, ! or ; are comments, the first\n"
    "        one the title (else the file name); every other line is 2-theta,\n"
    "        intensity and optionally the intensity's uncertainty, separated by\n"
    "        blanks, tabs or a comma; the 2-theta step must be constant\n"
    "Writes: beside each file, its name up to the first \".\" with the\n"
    "        extension .TLK (scan_1.TLK): title, BANK line and one record per\n"
    "        point (position in centidegrees, intensity, uncertainty: the\n"
    "        third column's, else estimated from the intensity)\n"
    "Asks:   the first and the last file of the sequence (both may be given\n"
    "        on one line); only the first for a file without a number\n"
    "Answers can be recorded into a macro file (@M) and replayed (@R).\n"
    "\n"
    "Examples:\n"
    "  printf 'scan_1.chi scan_12.chi\\n' | chicvt\n"
    "  printf 'pattern.xy\\n' | chicvt\n"
    "\n"
    "Options:\n"
    "  --plot FILE  also draw the converted profiles to FILE (.png, .svg, .pdf,\n"
    "               .eps or .ps): intensity against 2-theta, one curve per\n"
    "               data set, each raised above the one before, with its\n"
    "               uncertainty as a thin band\n"
    "  -h, --help   show this text and exit\n";

constexpr CommandLine kRules{"chicvt", kUsage, Operands::None};

// Takes --plot FILE out of the arguments (before a "--"); the shared reader
// sees the rest. Empty when not given.
std::string takePlotOption(std::vector<char*>& arguments) {
  std::string path;
  for (auto it = arguments.begin() + 1; it != arguments.end();) {
    const std::string_view argument(*it);
    if (argument == "--") break;
    if (argument != "--plot") {
      ++it;
      continue;
    }
    if (it + 1 == arguments.end()) refuseCommandLine(kRules, "option --plot needs a file name");
    path = *(it + 1);
    const FigureFormat format = figureFormatOf(path);
    if (format == FigureFormat::Unknown || format == FigureFormat::Screen)
      refuseCommandLine(kRules, "the plot file \"" + path + "\" must end in " + kFigureExtensions);
    it = arguments.erase(it, it + 2);
  }
  return path;
}

// The picture of what was converted, when asked for.
void writePlot(const ProfilePlot& plot, const std::string& path) {
  if (path.empty() || plot.empty()) return;
  std::string error;
  if (plot.write(path, error) != 0) {
    unitTable().writeLine(UnitTable::kTerminalOut, " Error writing the plot: " + error);
    stopRun({}, 1);
  }
  unitTable().writeLine(UnitTable::kTerminalOut, " Profiles drawn to " + path);
}

void say(const std::string& line) { unitTable().writeLine(kScreen, line); }

std::string askName(const char* prompt) {
  std::string name(TermInput::kAnswerLineLength, ' ');
  termInput().nextItem(prompt, TermInput::kNextItem, name);
  return std::string(trimRight(name));
}

// Reads the whole of the file open on unit. 0: read; otherwise errno.
int readWholeFile(int unit, std::string& content) {
  std::FILE* file = unitTable().file(unit);
  content.clear();
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  return std::ferror(file) ? EIO : 0;
}

// One data set: the profile read whole, the FXYE file written whole. Bad
// input ends the run with the runtime's report and leaves no output file.
// The buffers are kept from one data set to the next. false: the file could
// not be opened (reported).
bool convertDataSet(const std::string& chiName, ProfilePlot* plot) {
  static std::string content, records;
  static ChiProfile profile;
  int unit = kFirstFreeUnit;
  FindFreeUnit(unit);
  if (unitTable().open(unit, chiName, "r") != 0) {
    say(" Error opening file " + chiName);
    return false;
  }
  say(" Processing file " + chiName);
  std::string error;
  if (readWholeFile(unit, content) != 0) ioErrorReport(unit, "read error");
  if (readChiProfile(content, profile, error, chiName) != 0) ioErrorReport(unit, error);
  unitTable().close(unit);
  const std::string fxyeName = outputName(chiName);
  fxyeRecords(profile, records);
  if (writeFileWhole(fxyeName, records, error) != 0) ioErrorReport(unit, error, fxyeName);
  if (plot) plot->add(profile, chiName);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setProgramInvocation(argv[0]);
  std::vector<char*> commandLine(argv, argv + argc);
  const std::string plotPath = takePlotOption(commandLine);
  readCommandLine(static_cast<int>(commandLine.size()), commandLine.data(), kRules);
  ProfilePlot plot;
  ProfilePlot* const plotting = plotPath.empty() ? nullptr : &plot;
  ChiSequence sequence;
  std::string message;
  const std::string firstName = askName("Enter first Fit2D CHI datafile to process");
  // A name without a data-set number is no sequence: that one file alone
  // (status 1 when it cannot be opened, as nothing is converted).
  if (parseFirstName(firstName, sequence, message) != 0) {
    say(" No data set number (_<number>) before the extension of " + firstName + ": converted on its own");
    if (!convertDataSet(firstName, plotting)) stopRun({}, 1);
    writePlot(plot, plotPath);
    return 0;
  }
  say(" First data set no:" + fmtI(sequence.firstNumber, 5));
  const std::string lastName = askName("Enter last Fit2D CHI datafile to process");
  if (parseLastName(lastName, sequence, message) != 0) {
    say(message);
    stopRun({}, 1);
  }
  say(" Process data nos." + fmtI(sequence.firstNumber, 5) + " to" + fmtI(sequence.lastNumber, 5));
  for (int number = sequence.firstNumber; number <= sequence.lastNumber; ++number)
    convertDataSet(number == sequence.firstNumber ? firstName : sequenceName(sequence, number), plotting);
  writePlot(plot, plotPath);
  stopRun({});  // the output's final flush is checked there
}
