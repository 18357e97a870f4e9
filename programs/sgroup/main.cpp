// SGROUP: shows what the suite makes of a space-group symbol (the symmetry
// listing, or the interpreter's error report) and, for each point X,Y,Z given
// after it, the site symmetry, multiplicity and equivalent positions. Other
// notations (compact names, numbers, Hall symbols, operator lists) are first
// matched to the symbol the interpreter reads, and a line says how.
//
//   sgroup SYMBOL [X,Y,Z ...]
#include <string>
#include <string_view>
#include <vector>

#include "cryst/cell_metric.hpp"   // Vec3, reduceToCellSnap
#include "cryst/site_symmetry.hpp"
#include "cryst/space_group.hpp"
#include "cryst/space_group_notation.hpp"  // readSpaceGroupNotation
#include "cryst/symmetry_listing.hpp"  // writeSpaceGroupReport
#include "terminal/command_line.hpp"
#include "terminal/fortran_format.hpp"  // fmtF, fmtI, trimRight
#include "terminal/listing.hpp"         // setProgramInvocation
#include "terminal/number_field.hpp"  // readNumberField
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {

constexpr int kScreen = UnitTable::kTerminalOut;

constexpr std::string_view kUsage =
    "Usage: sgroup SYMBOL [X,Y,Z ...]\n"
    "\n"
    "Shows what the suite makes of a space group: its symmetry listing\n"
    "(centring, crystal system, Laue class, multiplicity, unique and polar\n"
    "axes, equivalent positions), or the interpreter's error report. For each\n"
    "point X,Y,Z after the symbol: its site symmetry and multiplicity, and its\n"
    "distinct equivalent positions reduced into the cell, each with the code\n"
    "of the operator that made it.\n"
    "\n"
    "SYMBOL is a spaced Hermann-Mauguin symbol as the suite reads it (\"P 21/c\",\n"
    "\"R -3 c R\"), or any of these, matched by their operators to such a\n"
    "symbol, with a first line saying how it was read:\n"
    "  compact and CIF names  P212121  P2(1)/n  P2_1/c  \"P 1 21/n 1\"  Fd-3m\n"
    "                         Fm3m  R-3c:H  P4/nmm:2\n"
    "  numbers                14  227  227:1  146:R  14:c1 (number:setting)\n"
    "  Hall symbols           \"hall:-P 2yn\"\n"
    "  operator lists         \"x,y,z;-x,y+1/2,-z+1/2;-x,-y,-z;x,-y+1/2,z+1/2\"\n"
    "                         (\"ops:\" before the list is optional)\n"
    "A setting the suite's symbols place at another origin is shown as the\n"
    "nearest symbol, with the origin shift; points given are moved by it.\n"
    "A group with two origin choices is read in the one the first line names.\n"
    "\n"
    "Reads:  only the command line: SYMBOL as one argument of at most 20\n"
    "        characters (quote it; Hall symbols and operator lists may be\n"
    "        longer), points as\n"
    "        three comma-separated numbers (1/3 and 0.25 both work; a point\n"
    "        may begin with a minus sign)\n"
    "Writes: the listing on standard output; exit status 1 when the symbol\n"
    "        cannot be interpreted or a point cannot be read (the other\n"
    "        points are still answered)\n"
    "Asks:   nothing\n"
    "\n"
    "Examples:\n"
    "  sgroup \"R -3 c\" 0,0,0.35216 0.30624,0,1/4\n"
    "  sgroup P212121\n"
    "  sgroup \"hall:-P 2yn\" 0.1,0.2,0.3\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this text and exit\n";

// One point as three comma-separated numbers (fractions such as 1/3 allowed).
// 0: read; 1: not three readable numbers.
int readPoint(std::string_view text, Vec3& point) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 3) return 1;
  for (int i = 0; i < 3; ++i) {
    std::string_view part = parts[i];
    if (trimRight(part).find_first_not_of(' ') == std::string_view::npos) return 1;
    int position = 1;
    int status = 0;
    point[i] = readNumberField(part, position, static_cast<int>(part.size()), 0, 0.0f, status);
    // The whole part must be the number: nothing but blanks may follow it.
    if (status != 0) return 1;
    if (position <= static_cast<int>(part.size()) &&
        part.substr(position - 1).find_first_not_of(' ') != std::string_view::npos)
      return 1;
  }
  return 0;
}

// " Site" + x, y, z (F10.5) + two blanks + the site-symmetry name + the
// multiplicity (I5); then each distinct image: its code (I6) and x, y, z
// (F10.5), reduced into [0, 1).
void showPoint(const Vec3& point, const SpaceGroupInfo& info) {
  SiteSymmetry site = siteSymmetry(point, info);
  UnitTable& units = unitTable();
  if (site.tableIndex == SiteSymmetry::kNotFound) units.writeLine(kScreen, unknownSiteSymmetryLine(site));
  units.writeLine(kScreen, " Site" + fmtF(point[0], 10, 5) + fmtF(point[1], 10, 5) + fmtF(point[2], 10, 5) +
                               "  " + site.name + fmtI(site.multiplicity, 5));
  // The orbit is listed inside the cell; the site line keeps the point as given.
  EquivalentPositionList images = equivalentPositions(point, info, false);
  for (int n = 0; n < images.count(); ++n) {
    Vec3 y;
    reduceToCellSnap(images.positions[n], y);
    units.writeLine(kScreen, fmtI(images.codes[n], 6) + fmtF(y[0], 10, 5) + fmtF(y[1], 10, 5) + fmtF(y[2], 10, 5));
  }
}

}  // namespace

int main(int argc, char** argv) {
  setProgramInvocation(argv[0]);
  const CommandLine rules{"sgroup", kUsage, Operands::Any};
  const std::vector<std::string> arguments = readCommandLine(argc, argv, rules);
  if (arguments.empty()) refuseCommandLine(rules, "a space-group symbol is needed");
  std::string_view symbol = arguments.front();
  if (symbol.size() > SpaceGroupInfo::kSymbolLength && !isMarkedNotation(symbol))
    stopRun("Space-group symbol longer than 20 characters", 1);


  NotationReading reading;
  std::string error;
  if (readSpaceGroupNotation(symbol, reading, error) != 0) {
    unitTable().writeLine(kScreen, " " + error);
    stopRun("", 1);
  }
  for (const std::string& line : reading.lines) unitTable().writeLine(kScreen, line);
  SpaceGroupInfo info;
  const int status = interpretSpaceGroup(reading.symbol, info);
  writeSpaceGroupReport(kScreen, info);
  if (status != 0) stopRun("", 1);
  // A point that cannot be read is named in its place; the others are answered.
  bool everyPointRead = true;
  for (std::size_t a = 1; a < arguments.size(); ++a) {
    Vec3 point{};
    if (readPoint(arguments[a], point) != 0) {
      unitTable().writeLine(kScreen, " *** Not a point X,Y,Z: " + arguments[a]);
      everyPointRead = false;
      continue;
    }
    // Points given in a setting at another origin are moved to the symbol's.
    for (int i = 0; i < 3; ++i)
      point[i] -= static_cast<float>(reading.originShift[i]) / SymmetryOperation::kDenominator;
    showPoint(point, info);
  }
  stopRun({}, everyPointRead ? 0 : 1);  // the output's final flush is checked there
}
