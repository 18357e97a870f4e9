// PKSHAR: overlap factors of the reflections of a first .RFL file, alone and
// over up to nine further reflection lists; written to a .TXT file.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "overlap_factors.hpp"
#include "reflection_list.hpp"
#include "terminal/atomic_file.hpp"  // runTemporaryPath, removeStaleTemporaries, commitFailureText
#include "terminal/command_line.hpp"
#include "terminal/fortran_format.hpp"
#include "terminal/listing.hpp"
#include "terminal/run_stop.hpp"
#include "terminal/term_input.hpp"
#include "terminal/unit_table.hpp"

namespace {

// The first list plus up to nine further ones.
constexpr std::size_t kMaxFiles = 10;
constexpr int kScreen = UnitTable::kTerminalOut;
constexpr int kFirstFileUnit = 20;  // where the search for a free unit starts

constexpr std::string_view kUsage =
    "Usage: pkshar\n"
    "\n"
    "Computes reflection overlap factors: for every reflection of a first\n"
    "reflection list, how strongly its peak overlaps the peaks that follow it,\n"
    "within that list (overlap1) and as far as up to nine further lists fail\n"
    "to separate the pair (overlap2).\n"
    "\n"
    "Reads:  the .RFL files named in the answers (a header line, then h, k, l,\n"
    "        code, peak position, width and flag in fixed columns; the list\n"
    "        ends at the line 0 0 0 with code 0)\n"
    "Writes: the first file's name with the extension .TXT (phase.RFL gives\n"
    "        phase.TXT): number, position, overlap1 and overlap2 per reflection\n"
    "Asks:   the name of the first .RFL file, then of each further one; a\n"
    "        blank answer ends the list (ten files at most)\n"
    "Answers can be recorded into a macro file (@M) and replayed (@R).\n"
    "\n"
    "Example:\n"
    "  printf 'phase.RFL\\nsecond.RFL\\n\\n' | pkshar     # writes phase.TXT\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this text and exit\n";

// The first file's name up to and including its first "." (within the file
// name, not its directories), followed by "TXT".
std::string outputName(const std::string& firstFile) {
  // Examples: "data/phase.RFL" gives "data/phase.TXT"; "phase.v2.RFL" gives "phase.TXT" because
  // the first dot counts; "a.b/phase", with no dot after the last slash, gives "a.b/TXT".
  const std::size_t nameStart = firstFile.rfind('/') == std::string::npos ? 0 : firstFile.rfind('/') + 1;
  const std::size_t dot = firstFile.find('.', nameStart);
  return (dot == std::string::npos ? firstFile.substr(0, nameStart) : firstFile.substr(0, dot + 1)) + "TXT";
}

// A free unit is found for each file and closed once the list is read, so reading never holds more
// than one list unit open. A failed open goes to ioErrorReport.
ReflectionList readFile(const std::string& name, int fileNumber) {
  int unit = kFirstFileUnit;
  FindFreeUnit(unit);
  const int status = unitTable().open(unit, name, "r");
  if (status != 0) ioErrorReport(unit, "cannot open the reflection list", name);
  ReflectionList list = readReflectionList(unit);
  unitTable().close(unit);
  unitTable().writeLine(kScreen, fmtI(static_cast<long long>(list.reflections.size()), 5) +
                                     " reflections read for .RFL file no. " + fmtI(fileNumber, 2));
  // The count is printed before the truncation notice, so a truncated list reports the number
  // actually kept.
  if (list.truncated) unitTable().writeLine(kScreen, " No more than 10000 reflections can be read");
  return list;
}

// Asks for the files and reads them; returns the lists and the first name.
std::vector<ReflectionList> readAllFiles(std::string& firstName) {
  std::vector<ReflectionList> lists;
  std::string answer(TermInput::kAnswerLineLength, ' ');
  termInput().nextItem("Enter name of first .RFL file to read", TermInput::kFreshLine, answer);
  firstName = std::string(trimRight(answer));
  // The first file is always read, so the returned vector is never empty and main can take its
  // front.
  lists.push_back(readFile(firstName, 1));
  while (lists.size() < kMaxFiles) {
    // Each later question starts from the same full-length blank buffer as the first one did.
    answer.assign(TermInput::kAnswerLineLength, ' ');
    termInput().nextItem("Enter name of next .RFL file to read (blank to finish)", TermInput::kFreshLine, answer);
    const std::string name(trimRight(answer));
    if (name.empty()) break;
    // lists.size() + 1 is this file's number, counting the first file as 1.
    lists.push_back(readFile(name, static_cast<int>(lists.size()) + 1));
  }
  unitTable().writeLine(kScreen, fmtI(static_cast<long long>(lists.size()), 3) + " .RFL files read");
  unitTable().writeLine(kScreen, "");
  unitTable().writeLine(kScreen, "");
  return lists;
}

// Writes the .TXT file under a temporary name and renames it when complete.
void writeFactors(const std::string& outName, const ReflectionList& first,
                  const std::vector<OverlapFactors>& factors) {
  // Old temporaries for this output are cleared first. Lines go to partName, and commit puts them
  // under outName, so an interrupted run leaves no half-written .TXT under the final name. A
  // commit failure reports the failing step through step.
  removeStaleTemporaries(outName);
  const std::string partName = runTemporaryPath(outName);
  int unit = kFirstFileUnit;
  FindFreeUnit(unit);
  if (unitTable().openAtomic(unit, outName, partName) != 0)
    ioErrorReport(unit, "cannot create the output file", partName);
  // factors is indexed in step with the first list's reflections, so it must not be longer than
  // that list.
  for (std::size_t k = 0; k < factors.size(); ++k) {
    const long long number = static_cast<long long>(k) + 1;
    // Each line holds the number in 5 columns, the position as F10.4, and overlap1 and overlap2 as
    // G15.6.
    unitTable().writeLine(unit, fmtI(number, 5) + fmtF(first.reflections[k].position, 10, 4) +
                                    fmtG(factors[k].overlap1, 15, 6) + fmtG(factors[k].overlap2, 15, 6));
    // Every 100 lines the count overwrites the same screen line through the carriage return; the
    // flush is needed because no newline follows.
    if (number % 100 == 0) {
      unitTable().write(kScreen, fmtI(number, 5) + " reflections processed\r");
      unitTable().flush(kScreen);
    }
  }
  AtomicFile::Step step = AtomicFile::Step::Write;
  if (const int status = unitTable().commit(unit, &step); status != 0)
    ioErrorReport(unit, commitFailureText(step, status), outName);
}

}  // namespace

int main(int argc, char** argv) {
  // The steps run in order: the invocation is recorded, the command line is checked (no operands;
  // -h and --help show kUsage), the banner is shown, the files are read, and the factors of all
  // lists are written for the first list's reflections.
  setProgramInvocation(argv[0]);
  readCommandLine(argc, argv, {"pkshar", kUsage, Operands::None});
  listing().banner(kScreen, "PKSHAR", "Computes reflection overlap factor");
  std::string firstName;
  const std::vector<ReflectionList> lists = readAllFiles(firstName);
  writeFactors(outputName(firstName), lists.front(), computeOverlapFactors(lists));
  stopRun("PKSHAR terminated successfully");
}
