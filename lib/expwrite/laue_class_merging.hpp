// The Laue class of reflection data: R(int) under every Laue class a cell's
// metric allows in its given axes, the class the data merge best in, and a
// new phase 1 made from a cell and a lattice letter in that class's lowest
// group (for an import that brings a cell but no structure).
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "expwrite/measured_reflections.hpp"

// Cell lengths (angstrom) and angles (degrees).
using UnitCell = std::array<double, 6>;

// The metric tolerance: lengths equal within 0.5 % of their mean, angles
// within 0.2 degrees of each other or of 90 or 120.
inline constexpr double kLengthTolerance = 0.005;
inline constexpr double kAngleTolerance = 0.2;

// The merging rule. R0 is R(int) under -1 (or, when nothing is measured twice
// there, the smallest R(int) of any class). A class merges "within the
// noise" when its R(int) is defined and at most max(1.5 R0, R0 + 0.03); the
// best class is the one of most rotations that does (between classes of as
// many rotations, the smaller R(int)).
inline constexpr double kMergeFactor = 1.5;
inline constexpr double kMergeMargin = 0.03;

struct LaueClassMerge {
  std::string name;    // "2/m (b unique)", "-3 m 1", "-3 (rhombohedral axes)", ...
  std::string lowest;  // its lowest group on a primitive lattice: "P 1 2/m 1", "R -3 R"
  int rotations = 0;   // of the Laue group
  int unique = 0;      // reflections after merging
  bool rIntDefined = false;
  double rInt = 0.0;
  bool withinNoise = false;
};

struct LaueClassTable {
  std::vector<LaueClassMerge> classes;  // lowest first
  double reference = 0.0;  // R0
  int best = -1;           // index of the best class; -1 when none merges
  // No two reflections are equivalent under any class (a merged file): the
  // best is then the class of most rotations the cell allows.
  bool merged = false;
};

// Every class the cell allows, each merged (mergeEquivalents: R(int) as
// cctbx's merge_equivalents counts it).
LaueClassTable laueClassTable(const UnitCell& cell, const std::vector<MeasuredReflection>& reflections);

// The class of `groupSymbol` in the table (same rotations), or -1.
int laueClassOf(const LaueClassTable& table, const std::string& groupSymbol);

// The lines import-hkl prints: the table, the phase's class (phaseClass,
// or -1) and the best marked, and the warnings (the phase's class does not
// merge within the noise; a higher class containing it merges as well).
std::vector<std::string> laueClassLines(const LaueClassTable& table, int phaseClass);

// A phase made from a cell: the lowest group of the best class with the
// lattice letter (P A B C I F R) in place of P ("C 1 2/m 1", "R -3 m" on
// hexagonal axes, "R -3 R" on rhombohedral axes), and its records.
struct PhaseFromCell {
  std::string symbol;
  std::vector<std::pair<std::string, std::string>> records;  // key, value; " EXPR NPHAS " first
};
// 0: made. 1: message says why not: no class merges, or the best class
// takes no such lattice letter.
int phaseFromCell(const UnitCell& cell, char lattice, const LaueClassTable& table, PhaseFromCell& phase,
                  std::string& message);
