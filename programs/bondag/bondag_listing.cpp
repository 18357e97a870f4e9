// BONDAG's listing lines and the uncertainty notation.
#include "bondag/bondag_listing.hpp"

#include <cmath>

#include "terminal/fortran_format.hpp"  // fmtF, fmtI, padRight

namespace {

// A negative or zero count gives an empty string, so a name longer than the half-width it is
// centred or aligned in just leaves no blanks.
std::string blanks(int n) { return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' '); }

// A heading line: texts placed at their first columns, blanks between.
struct HeadingText {
  int column;
  std::string_view text;
};
// Each text is placed by first padding the line with blanks to column - 1 characters; for example
// {3, "Name"} then {16, "X"} gives "  Name", nine blanks, then "X" in column 16. Texts must come
// in rising column order, each starting after the previous one ends, or the resize cuts the
// earlier text.
std::string headingLine(std::initializer_list<HeadingText> texts) {
  std::string line;
  for (const HeadingText& item : texts) {
    line.resize(static_cast<std::size_t>(item.column - 1), ' ');
    line += item.text;
  }
  return line;
}

constexpr int kNameLength = 8;

// Label area of a distance line, 19 columns: the central name ends in column
// 9, "_" is column 10, the neighbour name starts in column 11.
constexpr int kDistanceLabelHalf = 9;
// Label area of an angle line, 28 columns, the central name centred on 15.
constexpr int kAngleLabelHalf = 13;

}  // namespace

// The whole field is extraWidth + 2 + padTo columns, since the value's decimals and the digit
// width cancel in the padding. For example, a distance sigma of 0.0023 gives log10 = -2.638,
// decimals = trunc(4.183) = 4, scaled 23.5, digits 23 in 2 columns, and 6 trailing blanks, for 9 +
// 4 + 6 = 19 columns.
std::string esdNotation(float value, float sigma, const EsdStyle& style) {
  // A sigma that is not a number chooses its decimals as the floor does.
  const float floored = sigma > style.floor ? sigma : style.floor;
  // log10 in double on the single-precision value, rounded back.
  const float logSigma = static_cast<float>(std::log10(static_cast<double>(floored)));
  // The cast truncates toward zero; a large sigma that makes this negative is then raised to
  // minDecimals.
  int decimals = static_cast<int>(1.545f - logSigma);
  if (decimals < style.minDecimals) decimals = style.minDecimals;
  float scale = 1.0f;  // 10^d by repeated multiplication, single precision
  for (int k = 0; k < decimals; ++k) scale *= 10.0f;
  // A sigma of exactly 0 gives 0.5, so the digits are "(0)".
  const float scaled = sigma * scale + 0.5f;
  // Three digits or more (or not a number) print as asterisks in two columns.
  const int digits = scaled < 100.0f ? static_cast<int>(scaled) : 100;
  const int digitWidth = digits <= 9 ? 1 : 2;
  std::string text = fmtF(value, decimals + style.extraWidth, decimals) + "(" + fmtI(digits, digitWidth) + ")";
  // padTo - decimals - digitWidth is at least the padding that keeps the field width; blanks()
  // turns a negative count into none.
  if (style.padTo >= 0) text += blanks(style.padTo - decimals - digitWidth);
  return text;
}

// Names are treated as 8-character fields: "C1" padded to "C1      " has its first blank at 2. An
// empty name pads to all blanks, so its blank is at 0 and the result is 8.
int trimmedLength(std::string_view name) {
  const std::size_t blank = padRight(name, kNameLength).find(' ');
  if (blank == std::string_view::npos || blank == 0) return kNameLength;
  return static_cast<int>(blank);
}

std::string_view trimmedName(std::string_view name) {
  const std::size_t length = static_cast<std::size_t>(trimmedLength(name));
  // The clamp matters when the trimmed length exceeds the stored text, for example an empty name
  // whose length comes back as 8.
  return name.substr(0, length < name.size() ? length : name.size());
}

std::string symmetryText(int operatorCode, int t1, int t2, int t3) {
  // The result is 4 + 2 + 2 + 2 = 10 columns, the width the distance, angle, torsion and
  // hydrogen-bond lines reserve for it.
  return fmtI(operatorCode, 4) + fmtI(t1, 2) + fmtI(t2, 2) + fmtI(t3, 2);
}

std::vector<std::string> lsqRunLines(std::string_view runRecordValue) {
  // The second, empty element is the blank line after the text.
  return {" LSQREF was run " + padRight(runRecordValue, 50), ""};
}

std::vector<std::string> lsqControlsHeading() { return {" The Current Least-Squares controls are", ""}; }

std::vector<std::string> missingCovarianceLines() { return {" The CMT file for this cycle was not found.", ""}; }

std::string noCovarianceLine() {
  return " No covariance file used: atom coordinates have no uncertainties; listed ones come from the cell "
         "constants alone";
}

std::vector<std::string> radiiTable(const std::vector<TypeRadii>& types) {
  // Per type: column 1 blank, 2-7 the name, 8-17 bond and 18-27 angle radius.
  std::vector<std::string> lines = {" The atom type radii are", "", " TYPE     BOND      ANGLE"};
  for (const TypeRadii& type : types)
    lines.push_back(" " + padRight(type.name, 6) + fmtF(type.bondRadius, 10, 5) + fmtF(type.angleRadius, 10, 5));
  return lines;
}

std::vector<std::string> latticeBlock(const Vec3& lengths, const Vec3& cosines, const std::array<float, 6>& sigmas,
                                      float dmax, float dagl) {
  // Labels of 23 characters, edges in 10 columns and cosines in 8, 5 decimals.
  auto cellLine = [](std::string_view label, float a, float b, float c, float ca, float cb, float cg) {
    return std::string(label) + fmtF(a, 10, 5) + fmtF(b, 10, 5) + fmtF(c, 10, 5) + fmtF(ca, 8, 5) + fmtF(cb, 8, 5) +
           fmtF(cg, 8, 5);
  };
  return {"",
          cellLine(" Lattice constants are ", lengths[0], lengths[1], lengths[2], cosines[0], cosines[1], cosines[2]),
          cellLine("   Standard deviations ", sigmas[0], sigmas[1], sigmas[2], sigmas[3], sigmas[4], sigmas[5]),
          "",
          " DMAX is " + fmtF(dmax, 10, 5) + " DAGL is " + fmtF(dagl, 10, 5) + " and IAGL is " + fmtI(0, 5),
          "",
          " The atoms read in are"};
}

std::vector<std::string> atomHeading() {
  return {"", headingLine({{3, "Name"}, {16, "X"}, {30, "Y"}, {44, "Z"}, {53, "Site sym Type Seq"}, {70, " Fractn"}})};
}

std::string atomLine(const AtomListEntry& atom) {
  // 1-2 blanks, 3-10 name, 11-24/25-38/39-52 x, y, z, 53-60 site symmetry,
  // 61-62 blanks, 63-66 type, 67-71 sequence number, 72- fraction.
  std::string line = "  " + padRight(atom.name, kNameLength);
  // Each coordinate takes 14 columns: 1 + 3 + 2 + 9 from kCoordinateEsd. The fraction follows with
  // no trailing padding, since it ends the line.
  for (int k = 0; k < 3; ++k) line += esdNotation(atom.xyz[k], atom.xyzSigma[k], kCoordinateEsd);
  return line + padRight(atom.siteSymmetry, 8) + "  " + padRight(atom.typeName, 4) + fmtI(atom.sequence, 5) +
         esdNotation(atom.fraction, atom.fractionSigma, kFractionEsd);
}

std::vector<std::string> distanceHeading(bool oncrMode) {
  return {"", headingLine({{8, "Vector"},
                           {23, "Length"},
                           {40, "Optr Cell"},
                           {57, oncrMode ? "ON Neighbor coord." : "Neighbor atom coordinates"}})};
}

std::string distanceLine(const DistanceListEntry& entry) {
  // 1-19 label, 20-38 distance, 39-48 symmetry text, 49-50 blanks, 51-80 the
  // three coordinates in 10 columns with 5 decimals.
  const std::string_view central = trimmedName(entry.centralName);
  const std::string_view neighbour = trimmedName(entry.neighbourName);
  const int centralLength = static_cast<int>(central.size());
  // The central name is right-aligned so it ends in column 9. A neighbour beyond the nearest 25
  // takes one blank less and puts "*" directly before the name; for example, "C1" gets 7 blanks,
  // or 6 blanks and "*".
  std::string line = entry.beyondNearest ? blanks(kDistanceLabelHalf - 1 - centralLength) + "*"
                                        : blanks(kDistanceLabelHalf - centralLength);
  // The neighbour name is followed by 9 - length blanks, so "O2" ends the label at column 19 and
  // the distance field starts in column 20.
  line += std::string(central) + "_" + std::string(neighbour) + blanks(kDistanceLabelHalf - static_cast<int>(neighbour.size()));
  line += esdNotation(entry.distance, entry.sigma, kDistanceEsd) + padRight(entry.symmetry, 10) + "  ";
  for (float coordinate : entry.printedCoordinates) line += fmtF(coordinate, 10, 5);
  return line;
}

std::vector<std::string> neighbourLimitLines() {
  return {" **** More than 24 Interatomic distances found ****", " Angles will be calculated between the nearest 25"};
}

std::vector<std::string> angleHeading() {
  return {"", headingLine({{13, "Angle"}, {31, "Degrees"}, {47, "atom 1 loc"}, {59, "atom 3 loc"}})};
}

std::string angleLine(const AngleListEntry& entry) {
  // 1-28 label, 29-43 angle, 44-45 blanks, 46-55 atom 1's symmetry text,
  // 56-57 blanks, 58-67 atom 3's.
  const std::string_view name1 = trimmedName(entry.name1);
  const std::string_view central = trimmedName(entry.centralName);
  const std::string_view name3 = trimmedName(entry.name3);
  const int centralLength = static_cast<int>(central.size());
  // The central name is centred on column 15. With "O1", "C10" and "O2", there are 13 - 1 - 2 = 10
  // leading blanks, C10 sits in columns 14-16, and 13 - 2 - 2 = 9 trailing blanks complete the 28
  // columns. An odd length puts the extra character after column 15.
  std::string line = blanks(kAngleLabelHalf - centralLength / 2 - static_cast<int>(name1.size())) + std::string(name1) +
                     "_" + std::string(central) + "_" + std::string(name3) +
                     blanks(kAngleLabelHalf - (centralLength + 1) / 2 - static_cast<int>(name3.size()));
  return line + esdNotation(entry.angle, entry.sigma, kAngleEsd) + "  " + padRight(entry.symmetry1, 10) + "  " +
         padRight(entry.symmetry3, 10);
}

namespace {

// The notation with an uncertainty of exactly 0 (a riding hydrogen's bond, a
// quantity nothing uncertain enters) shown as blanks: the value and the
// field's width stay.
std::string valueWithEsd(float value, float sigma, const EsdStyle& style) {
  // With a zero sigma, esdNotation yields "(0)", and the three characters become three blanks, so
  // later columns keep their places.
  std::string text = esdNotation(value, sigma, style);
  const std::size_t open = text.find('('), close = text.find(')');
  // Only an exact 0 is blanked; a sigma that merely rounds to 0 digits still prints "(0)".
  if (sigma == 0.0f && open != std::string::npos && close != std::string::npos)
    text.replace(open, close - open + 1, close - open + 1, ' ');
  return text;
}

// Three underscores and four 8-character names need at most 35 columns, so the label from column 3
// to 38 always fits.
constexpr int kTorsionLabelWidth = 36;
// Two underscores and three 8-character names fill exactly these 26 columns, columns 3-28.
constexpr int kHydrogenBondLabelWidth = 26;

std::string joinedNames(std::initializer_list<std::string_view> names) {
  std::string joined;
  // The "_" separator is added only once something has been joined, so the first name has no
  // leading underscore.
  for (std::string_view name : names) joined += (joined.empty() ? "" : "_") + std::string(trimmedName(name));
  return joined;
}

}  // namespace

std::vector<std::string> torsionHeading() {
  return {"", " Torsion angles (looking from atom 2 to atom 3, positive clockwise)", "",
          headingLine({{3, "Torsion"}, {39, "Degrees"}, {56, "atom 1 loc"}, {68, "atom 2 loc"}, {80, "atom 3 loc"},
                       {92, "atom 4 loc"}})};
}

std::string torsionLine(const TorsionListEntry& entry) {
  std::string line = "  " + padRight(joinedNames({entry.names[0], entry.names[1], entry.names[2], entry.names[3]}),
                                     kTorsionLabelWidth);
  // The angle field is 15 columns, from column 39 to 53, matching "Degrees" in the heading.
  line += valueWithEsd(entry.angle, entry.sigma, kAngleEsd);
  for (const std::string& symmetry : entry.symmetries) line += "  " + padRight(symmetry, 10);
  return line;
}

std::vector<std::string> hydrogenBondHeading() {
  return {"", " Hydrogen bonds D-H...A", "",
          headingLine({{3, "D_H_A"}, {31, "D-H"}, {50, "H...A"}, {69, "D...A"}, {86, "D-H...A"}, {103, "A loc"},
                       {115, "D loc"}})};
}

std::string hydrogenBondLine(const HydrogenBondListEntry& entry) {
  std::string line = "  " + padRight(joinedNames({entry.donor, entry.hydrogen, entry.acceptor}), kHydrogenBondLabelWidth);
  line += valueWithEsd(entry.donorHydrogen, entry.donorHydrogenSigma, kDistanceEsd);
  line += valueWithEsd(entry.hydrogenAcceptor, entry.hydrogenAcceptorSigma, kDistanceEsd);
  line += valueWithEsd(entry.donorAcceptor, entry.donorAcceptorSigma, kDistanceEsd);
  line += valueWithEsd(entry.angle, entry.angleSigma, kAngleEsd);
  // The acceptor's symmetry comes before the donor's, matching the "A loc" and "D loc" heading
  // order.
  return line + "  " + padRight(entry.acceptorSymmetry, 10) + "  " + padRight(entry.donorSymmetry, 10);
}

std::string negativeVarianceLine(int centralType, int neighbourType) {
  // Each type number takes 3 columns.
  return " Negative SIGMA**2 for atoms" + fmtI(centralType, 3) + fmtI(neighbourType, 3);
}
