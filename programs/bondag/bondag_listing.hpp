// The lines BONDAG writes to the listing: the per-phase tables before the
// distances (radii, lattice, atoms), the distance and angle tables, and the
// notation that prints a value with its standard uncertainty in brackets.
// Every function returns the text of its lines; the caller reserves page lines
// and writes them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "cryst/cell_metric.hpp"  // Vec3

// How one kind of value is printed with its uncertainty (EsdNotation): the
// value with d decimals in d + extraWidth columns, "(", the uncertainty in
// units of the last decimal, ")", and blanks up to a fixed field width.
struct EsdStyle {
  float floor;      // uncertainties below it choose the decimals as if they were it
  int minDecimals;  // never fewer decimals
  int extraWidth;   // value width beyond its decimals
  int padTo;        // decimals + digits + trailing blanks; < 0: no trailing blanks
};

constexpr EsdStyle kCoordinateEsd{1.0e-6f, 1, 3, 9};  // 14 columns
constexpr EsdStyle kFractionEsd{0.01f, 1, 3, -1};     // as wide as it needs
constexpr EsdStyle kDistanceEsd{1.0e-4f, 1, 5, 12};   // 19 columns
constexpr EsdStyle kAngleEsd{0.01f, 0, 5, 8};         // 15 columns

// value(sigma): d = max(minDecimals, trunc(1.545 - log10(max(sigma, floor)))),
// the uncertainty digits trunc(sigma * 10^d + 0.5), "**" when they need more
// than two columns. A sigma that is not a number prints "**" too.
std::string esdNotation(float value, float sigma, const EsdStyle& style);

// The length of an 8-character atom name up to its first blank; 8 when it has
// none or begins with one.
int trimmedLength(std::string_view name);
std::string_view trimmedName(std::string_view name);

// Operator code in 4 columns and the cell translation in 2 columns each: the
// 10-character "Optr Cell" text of distance and angle lines.
std::string symmetryText(int operatorCode, int t1, int t2, int t3);

// --- Lines before the tables of a phase ----------------------------------

// " LSQREF was run " and the first 50 characters of the run record's value,
// then a blank line.
std::vector<std::string> lsqRunLines(std::string_view runRecordValue);
// " The Current Least-Squares controls are" and a blank line.
std::vector<std::string> lsqControlsHeading();
// " The CMT file for this cycle was not found." and a blank line.
std::vector<std::string> missingCovarianceLines();
// The line that says, once a run, that no covariance file is used.
std::string noCovarianceLine();

struct TypeRadii {
  std::string name;  // atom-type name (its first 6 characters are printed)
  float bondRadius;
  float angleRadius;
};
// " The atom type radii are", a blank line, the column heading and one line a
// type: number of types + 3 lines.
std::vector<std::string> radiiTable(const std::vector<TypeRadii>& types);

// The 7 lines of the lattice block: cell edges and cosines, their standard
// uncertainties (sigmas: a, b, c, cos alpha, cos beta, cos gamma), the
// cut-offs and " The atoms read in are".
std::vector<std::string> latticeBlock(const Vec3& lengths, const Vec3& cosines, const std::array<float, 6>& sigmas,
                                      float dmax, float dagl);

// Blank line and column heading of the atom list.
std::vector<std::string> atomHeading();

struct AtomListEntry {
  std::string_view name;          // 8 characters
  Vec3 xyz, xyzSigma;
  std::string_view siteSymmetry;  // 8 characters
  std::string_view typeName;      // first 4 characters printed
  int sequence;
  float fraction, fractionSigma;
};
std::string atomLine(const AtomListEntry& atom);

// --- Distances and angles --------------------------------------------------

// Blank line and heading; the last column names the coordinates printed: the
// neighbour's relative Cartesian position in ONCR mode, else its fractional one.
std::vector<std::string> distanceHeading(bool oncrMode);

struct DistanceListEntry {
  std::string_view centralName, neighbourName;  // 8 characters each
  bool beyondNearest;  // not among the 25 neighbours kept for angles: "*" before the name
  float distance, sigma;
  std::string_view symmetry;  // symmetryText of the neighbour
  Vec3 printedCoordinates;
};
std::string distanceLine(const DistanceListEntry& entry);

// The two lines after the distances of an atom with 25 kept neighbours.
std::vector<std::string> neighbourLimitLines();

std::vector<std::string> angleHeading();

struct AngleListEntry {
  std::string_view name1, centralName, name3;  // 8 characters each
  float angle, sigma;
  std::string_view symmetry1, symmetry3;  // symmetryText of atoms 1 and 3
};
std::string angleLine(const AngleListEntry& entry);

// --- Torsion angles and hydrogen bonds (asked for by option) ---------------

// A blank line, the section's title, a blank line and the column heading.
std::vector<std::string> torsionHeading();

struct TorsionListEntry {
  std::array<std::string_view, 4> names;     // 8 characters each
  float angle, sigma;                        // sigma 0: no uncertainty printed
  std::array<std::string, 4> symmetries;     // symmetryText of the four atoms
};
// 3-38 the four names joined by "_", 39-53 the angle, then each atom's
// symmetry text after two blanks.
std::string torsionLine(const TorsionListEntry& entry);

std::vector<std::string> hydrogenBondHeading();

struct HydrogenBondListEntry {
  std::string_view donor, hydrogen, acceptor;  // 8 characters each
  float donorHydrogen, donorHydrogenSigma;     // sigma 0: no uncertainty printed
  float hydrogenAcceptor, hydrogenAcceptorSigma;
  float donorAcceptor, donorAcceptorSigma;
  float angle, angleSigma;
  std::string donorSymmetry, acceptorSymmetry;  // symmetryText
};
// 3-28 "D_H_A", three distances of 19 columns, the angle in 15, then the
// acceptor's and the donor's symmetry texts after two blanks each.
std::string hydrogenBondLine(const HydrogenBondListEntry& entry);

// " Negative SIGMA**2 for atoms" and the two atom-type numbers.
std::string negativeVarianceLine(int centralType, int neighbourType);
