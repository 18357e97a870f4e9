// The symmetry listing written for every interpreted space group, and the
// interpreter's conflict and error lines around it.
#include "cryst/symmetry_listing.hpp"

#include <string_view>

#include "terminal/fortran_format.hpp"  // fmtI, fmtF
#include "terminal/unit_table.hpp"

namespace {

// Indexed by lattice - 1 for lattices 1 to 7. Every entry is 12 characters wide, so the system
// text after it starts in the same column.
constexpr std::string_view kLatticeText[] = {"  primitive ", "  A-centered", "  B-centered", "  C-centered",
                                             "  I-centered", "  F-centered", "  R-centered"};
// Indexed by crystal system - 1, which comes from kSystemOfLaueClass. Systems 5 and 6 print the
// same word.
constexpr std::string_view kSystemText[] = {"triclinic   ", "monoclinic  ", "orthorhombic", "tetragonal  ",
                                            "trigonal    ", "trigonal    ", "hexagonal   ", "cubic       "};
// Crystal system (1 to 8) of each Laue class 1 to 14.
constexpr int kSystemOfLaueClass[] = {1, 2, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8};
// Indexed by Laue class - 1 for classes 1 to 14, each padded to six characters.
constexpr std::string_view kLaueText[] = {"1bar  ", "2/m   ", "mmm   ", "4/m   ", "4/mmm ", "3bar  ", "3bar m",
                                          "3bar  ", "3barm1", "3bar1m", "6/m   ", "6/mmm ", "m 3   ", "m3m   "};
// Indexed by polarAxes - 1. The listing writes it only for values 1 to 8.
constexpr std::string_view kPolarText[] = {"x  ", "y  ", "x y", "z  ", "x z", "y z", "xyz", "111"};
// Coordinate texts for 2*R(i,1) + 3*R(i,2) + 4*R(i,3) = -4 ... 4.
constexpr std::string_view kCoordinateText[] = {"-Z ", "-Y ", "-X ", "X-Y", "ERR", "Y-X", " X ", " Y ", " Z "};
// Used for a lone positive X, Y or Z (c of 2, 3 or 4) that follows a nonzero translation. For
// example, row (0,1,0) with translation 6 prints "1/2" then "+Y ".
constexpr std::string_view kSignedCoordinateText[] = {"+X ", "+Y ", "+Z "};
// Fraction texts for translations of 0 ... 11 twelfths.
constexpr std::string_view kFractionText[] = {"   ", "ERR", "1/6", "1/4", "1/3", "ERR",
                                              "1/2", "ERR", "2/3", "3/4", "5/6", "ERR"};

// An out-of-range index prints "ERR" instead of reading outside the table.
std::string_view tableText(const std::string_view* table, int size, int index) {
  return index >= 0 && index < size ? table[index] : std::string_view("ERR");
}

// "  Matrix  n is" + the rotation rows (I4, I3, I3) + translations (F5.2) +
// translation code (F8.1).
std::string matrixText(const GeneratorMatrix& m, int number) {
  std::string line = "  Matrix" + fmtI(number, 3) + " is";
  for (const auto& row : m.rotation) line += fmtI(row[0], 4) + fmtI(row[1], 3) + fmtI(row[2], 3);
  for (float t : m.translation) line += fmtF(t, 5, 2);
  return line + fmtF(static_cast<float>(m.translationCode), 8, 1);
}

void writeLines(int unit, const std::vector<std::string>& lines) {
  // Unit 0 or below writes nothing, though the caller has already built the lines.
  if (unit <= 0) return;
  for (const std::string& line : lines) unitTable().writeLine(unit, line);
}

}  // namespace

std::string operatorText(const SymOp& op, int number) {
  std::string text = " (" + fmtI(number, 2) + ")";
  for (int i = 0; i < 3; ++i) {
    const int* row = op.rotation[i];
    // The weights 2, 3 and 4 give each rotation row a distinct sum. Row (0,0,-1) gives -4, read as
    // "-Z " at index 0, and row (1,-1,0) gives -1, read as "X-Y" at index 3.
    int c = 2 * row[0] + 3 * row[1] + 4 * row[2];
    int t = op.translation[i];
    text += ' ';
    // The translation counts twelfths: 0 prints blank, and a value outside 0 to 11 prints "ERR".
    text += tableText(kFractionText, 12, t);
    if (t != 0 && c >= 2 && c <= 4) text += kSignedCoordinateText[c - 2];
    else text += tableText(kCoordinateText, 9, c + 4);
  }
  return text;
}

std::vector<std::string> symmetryListingLines(const SpaceGroupInfo& info) {
  std::vector<std::string> lines;
  auto write = [&](std::string line) { lines.push_back(std::move(line)); };
  // An out-of-range class or lattice falls back to 1, so the table lookups below stay inside their
  // arrays.
  const int laue = info.laueClass >= 1 && info.laueClass <= 14 ? info.laueClass : 1;
  const int lattice = info.lattice >= 1 && info.lattice <= 7 ? info.lattice : 1;
  // A group that failed on a translation conflict is listed with the unique
  // axis it had before the failure.
  const int uniqueAxis = info.error == 0 ? info.uniqueAxis : info.listedUniqueAxis;

  write("");
  write(" Space group " + info.symbol);
  // The "a" runs into "centric", giving "acentric" for a group whose listing does not claim 1bar
  // at the origin.
  write(std::string(" The lattice is") + (info.centric ? " " : " a") + "centric " +
        std::string(kLatticeText[lattice - 1]) + std::string(kSystemText[kSystemOfLaueClass[laue - 1] - 1]) +
        "  Laue symmetry " + std::string(kLaueText[laue - 1]));
  write("  Multiplicity of a general site is" + fmtI(info.generalMultiplicity(), 4));
  // Picks the letter a, b or c. An axis outside 1 to 3 writes no line.
  if (uniqueAxis >= 1 && uniqueAxis <= 3) write(std::string("  The unique axis is ") + "abc"[uniqueAxis - 1]);
  if (info.centric) write("  The symmetry of the point 0,0,0 contains 1bar");
  if (info.polarAxes > 0 && info.polarAxes <= 8)
    write("  The location of the origin is arbitrary in " + std::string(kPolarText[info.polarAxes - 1]));
  write("");
  write(" The equivalent positions are:");
  write("");

  // Laue classes 1 to 5 place two operators per line and the rest three. Five operators at three
  // per line make one full line and one line of two.
  const int perLine = laue <= 5 ? 2 : 3;
  std::string line;
  int onLine = 0;
  for (int k = 0; k < info.operatorCount; ++k) {
    line += operatorText(info.operators[k], k + 1);
    if (++onLine == perLine) {
      write(line);
      line.clear();
      onLine = 0;
    }
  }
  // The triclinic operator, and any short last line, on a line of its own.
  if (onLine > 0) write(line);
  write(" ");
  return lines;
}

std::vector<std::string> spaceGroupReportLines(const SpaceGroupInfo& info) {
  std::vector<std::string> lines;
  for (const TranslationConflict& conflict : info.conflicts) {
    // Each translation conflict gives this headline and then both matrices, before any other
    // report line.
    lines.push_back(" Operator " + fmtI(conflict.operatorField, 2) + " generates Matrix" +
                    fmtI(conflict.matrixNumber, 3) + " which has a translation conflict with matrix " +
                    fmtI(conflict.heldNumber, 2));
    lines.push_back(matrixText(conflict.matrix, conflict.matrixNumber));
    lines.push_back(matrixText(conflict.held, conflict.heldNumber));
  }
  if (info.hasOperators()) {
    // An operator with a negative class gets one error line, numbered from 1 like the listing.
    for (int k = 0; k < info.operatorCount; ++k)
      if (info.operators[k].operatorClass < 0)
        lines.push_back(" ***** ERROR in defining operation flags " + fmtI(k + 1, 3));
    // The listing is appended only when operators were generated, and the error lines of a failure
    // follow it.
    const std::vector<std::string> listing = symmetryListingLines(info);
    lines.insert(lines.end(), listing.begin(), listing.end());
  }
  if (info.error != 0) {
    lines.push_back(" ****** Error processing symbol " + info.symbol);
    lines.push_back(" " + spaceGroupErrorText(info.error));
  }
  return lines;
}

void writeSymmetryListing(int unit, const SpaceGroupInfo& info) { writeLines(unit, symmetryListingLines(info)); }

void writeSpaceGroupReport(int unit, const SpaceGroupInfo& info) { writeLines(unit, spaceGroupReportLines(info)); }
