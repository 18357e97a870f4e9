// R(int) under the Laue classes a cell allows, the best-merging class, and a
// phase made from a cell in it.
#include "expwrite/laue_class_merging.hpp"

#include <algorithm>
#include <cmath>

#include "cryst/reflection_conditions.hpp"  // laueRotations
#include "cryst/space_group.hpp"            // interpretSpaceGroup
#include "cryst/space_group_candidates.hpp" // isSpaceGroup
#include "expfile/record_keys.hpp"          // phaseKeyPrefix, kCellLengthsItem, kCellAnglesItem, kSpaceGroupItem
#include "expwrite/reflection_merge.hpp"
#include "terminal/fortran_format.hpp"  // fmtF, fmtI, padRight

namespace {

// The constraint on the cell's angles and lengths that a class setting needs; allows tests each
// one against the cell.
enum class Metric { Any, UniqueA, UniqueB, UniqueC, Orthogonal, Tetragonal, Hexagonal, Rhombohedral, Cubic };

// One row of kClasses: the printed class name, the symbol of its lowest primitive group
// (interpreted for its rotations and used for merging), and the metric the cell must meet.
struct ClassSetting {
  const char* name;
  const char* lowest;
  Metric metric;
};

// laueClassTable keeps this order, so -1 (Metric::Any, allowed by every cell) becomes
// table.classes.front(). The reference R0 and the bad-merge warning rely on that position.
constexpr ClassSetting kClasses[] = {
    {"-1", "P -1", Metric::Any},
    {"2/m (a unique)", "P 2/m 1 1", Metric::UniqueA},
    {"2/m (b unique)", "P 1 2/m 1", Metric::UniqueB},
    {"2/m (c unique)", "P 1 1 2/m", Metric::UniqueC},
    {"m m m", "P m m m", Metric::Orthogonal},
    {"4/m", "P 4/m", Metric::Tetragonal},
    {"4/m m m", "P 4/m m m", Metric::Tetragonal},
    {"-3", "P -3", Metric::Hexagonal},
    {"-3 m 1", "P -3 m 1", Metric::Hexagonal},
    {"-3 1 m", "P -3 1 m", Metric::Hexagonal},
    {"6/m", "P 6/m", Metric::Hexagonal},
    {"6/m m m", "P 6/m m m", Metric::Hexagonal},
    {"-3 (rhombohedral axes)", "R -3 R", Metric::Rhombohedral},
    {"-3 m (rhombohedral axes)", "R -3 m R", Metric::Rhombohedral},
    {"m -3", "P m -3", Metric::Cubic},
    {"m -3 m", "P m -3 m", Metric::Cubic},
};

// The tolerance is relative to the mean length. For 10.00 and 10.04 the difference 0.04 is within
// 0.005 * 0.5 * 20.04 = 0.0501, so they are equal; for 10.00 and 10.06 the 0.06 exceeds 0.05015,
// so they are not.
bool sameLength(double x, double y) { return std::fabs(x - y) <= kLengthTolerance * 0.5 * (x + y); }
// An absolute tolerance in degrees: 90.15 counts as 90, while 90.25 does not.
bool sameAngle(double x, double y) { return std::fabs(x - y) <= kAngleTolerance; }

// c[0..2] are a, b, c and c[3..5] are alpha, beta, gamma, so right[i] says whether angle i is 90.
// Rhombohedral compares the lengths and angles only among themselves, so any cell with three equal
// lengths and three equal angles passes it, a cubic cell included.
bool allows(const UnitCell& c, Metric metric) {
  const bool right[3] = {sameAngle(c[3], 90.0), sameAngle(c[4], 90.0), sameAngle(c[5], 90.0)};
  switch (metric) {
    case Metric::Any: return true;
    case Metric::UniqueA: return right[1] && right[2];
    case Metric::UniqueB: return right[0] && right[2];
    case Metric::UniqueC: return right[0] && right[1];
    case Metric::Orthogonal: return right[0] && right[1] && right[2];
    case Metric::Tetragonal: return right[0] && right[1] && right[2] && sameLength(c[0], c[1]);
    case Metric::Hexagonal: return right[0] && right[1] && sameAngle(c[5], 120.0) && sameLength(c[0], c[1]);
    case Metric::Rhombohedral:
      return sameLength(c[0], c[1]) && sameLength(c[0], c[2]) && sameAngle(c[3], c[4]) && sameAngle(c[3], c[5]);
    case Metric::Cubic:
      return right[0] && right[1] && right[2] && sameLength(c[0], c[1]) && sameLength(c[0], c[2]);
  }
  // Reached only for a value outside the enumerators.
  return false;
}

// Sorting lets laueClassOf compare rotation sets with == and lets laueClassLines test containment
// with std::includes, whatever order laueRotations yields them in.
std::vector<Rotation> sortedRotations(const SpaceGroupInfo& group) {
  std::vector<Rotation> rotations = laueRotations(group);
  std::sort(rotations.begin(), rotations.end());
  return rotations;
}

// Empty when the symbol cannot be interpreted; laueClassOf treats empty as no class.
std::vector<Rotation> rotationsOf(const std::string& symbol) {
  SpaceGroupInfo group;
  if (interpretSpaceGroup(symbol, group) != 0) return {};
  return sortedRotations(group);
}

// Eight columns, matching fmtF(rInt, 8, 4), with dashes when the merge gave no R(int).
std::string rIntColumn(const LaueClassMerge& c) { return c.rIntDefined ? fmtF(c.rInt, 8, 4) : "      --"; }

// The symbol of a class's lowest group on the given lattice, or "" when the
// class takes no such lattice.
std::string latticeSymbol(const LaueClassMerge& c, char lattice) {
  // Only the rhombohedral-axes symbols ("R -3 R", "R -3 m R") end in 'R'.
  const bool rhombohedralAxes = c.lowest.back() == 'R';
  if (lattice == 'R') {
    if (rhombohedralAxes) return c.lowest;
    // Only -3 and -3 m 1 take R centring on hexagonal axes; for R, every other class gives "".
    if (c.lowest == "P -3") return "R -3";
    if (c.lowest == "P -3 m 1") return "R -3 m";
    return "";
  }
  if (rhombohedralAxes) return "";
  // Any other letter replaces the leading P, so "P 1 2/m 1" with 'C' gives "C 1 2/m 1". A result
  // the interpreter rejects, or that isSpaceGroup refuses, gives "".
  std::string symbol = c.lowest;
  symbol[0] = lattice;
  SpaceGroupInfo group;
  if (interpretSpaceGroup(symbol, group) != 0 || !isSpaceGroup(group)) return "";
  return symbol;
}

// Three consecutive cell values from index first, each ten columns wide: first 0 gives the
// lengths, first 3 the angles.
std::string triple(const UnitCell& cell, int first, int decimals) {
  return fmtF(cell[std::size_t(first)], 10, decimals) + fmtF(cell[std::size_t(first + 1)], 10, decimals) +
         fmtF(cell[std::size_t(first + 2)], 10, decimals);
}

}  // namespace

// Classes whose lowest symbol fails to interpret, or whose merge fails, are skipped without a
// message, so the table holds only the classes that merged. rotations counts the Laue rotations of
// the lowest group.
LaueClassTable laueClassTable(const UnitCell& cell, const std::vector<MeasuredReflection>& reflections) {
  LaueClassTable table;
  for (const ClassSetting& setting : kClasses) {
    if (!allows(cell, setting.metric)) continue;
    SpaceGroupInfo group;
    if (interpretSpaceGroup(setting.lowest, group) != 0) continue;
    MergedReflections merged;
    std::string message;
    if (mergeEquivalents(group, reflections, merged, message) != 0) continue;
    LaueClassMerge entry{setting.name, setting.lowest, static_cast<int>(laueRotations(group).size()),
                         static_cast<int>(merged.reflections.size()), merged.rIntDefined, merged.rInt, false};
    table.classes.push_back(entry);
  }
  // R0: under -1 (always allowed, first), else the smallest defined.
  double reference = -1.0;
  // The smallest defined R(int) over all classes; it stays -1 when no class has one.
  for (const LaueClassMerge& c : table.classes)
    if (c.rIntDefined && (reference < 0.0 || c.rInt < reference)) reference = c.rInt;
  // On this path no class is marked withinNoise. best is the first class of most rotations, and it
  // stays -1 only when the table is empty.
  if (reference < 0.0) {
    // No two reflections equivalent under any class: a file merged already,
    // in a class at least as high as the highest the cell allows.
    table.merged = true;
    for (std::size_t i = 0; i < table.classes.size(); ++i)
      if (table.best < 0 || table.classes[i].rotations > table.classes[std::size_t(table.best)].rotations)
        table.best = static_cast<int>(i);
    return table;
  }
  // classes is non-empty here, because some class had a defined R(int).
  if (table.classes.front().rIntDefined) reference = table.classes.front().rInt;
  table.reference = reference;
  // Example: R0 = 0.04 gives max(0.06, 0.07) = 0.07, and R0 = 0.10 gives max(0.15, 0.13) = 0.15.
  // The class giving R0 always qualifies, so best is set on this path.
  const double limit = std::max(kMergeFactor * reference, reference + kMergeMargin);
  for (std::size_t i = 0; i < table.classes.size(); ++i) {
    LaueClassMerge& c = table.classes[i];
    c.withinNoise = c.rIntDefined && c.rInt <= limit;
    if (!c.withinNoise) continue;
    const int best = table.best;
    // More rotations wins; at equal rotations the smaller R(int) wins; at full ties the earlier
    // class stays.
    if (best < 0 || c.rotations > table.classes[std::size_t(best)].rotations ||
        (c.rotations == table.classes[std::size_t(best)].rotations && c.rInt < table.classes[std::size_t(best)].rInt))
      table.best = static_cast<int>(i);
  }
  return table;
}

// Each class's lowest symbol is reinterpreted on every call. The result is -1 when groupSymbol
// does not interpret or its rotations match no class in the table, for example one the cell does
// not allow.
int laueClassOf(const LaueClassTable& table, const std::string& groupSymbol) {
  const std::vector<Rotation> rotations = rotationsOf(groupSymbol);
  if (rotations.empty()) return -1;
  for (std::size_t i = 0; i < table.classes.size(); ++i)
    if (rotationsOf(table.classes[i].lowest) == rotations) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> laueClassLines(const LaueClassTable& table, int phaseClass) {
  std::vector<std::string> lines = {
      " R(int) under the Laue classes the cell allows (lengths within 0.5 %, angles within 0.2 degrees):",
      "   Laue class                  R(int)  unique"};
  for (std::size_t i = 0; i < table.classes.size(); ++i) {
    const LaueClassMerge& c = table.classes[i];
    std::string line = "   " + padRight(c.name, 26) + rIntColumn(c) + fmtI(c.unique, 8);
    if (static_cast<int>(i) == phaseClass) line += "  phase 1";
    // When the best class is also the phase's class, ", best" follows "  phase 1" on the same
    // line.
    if (static_cast<int>(i) == table.best) line += static_cast<int>(i) == phaseClass ? ", best" : "  best";
    lines.push_back(line);
  }
  // With no best class only the table is printed. In the merged case the note replaces both
  // warnings.
  if (table.best < 0) return lines;
  if (table.merged) {
    lines.push_back(" No class can be judged by merging: no two reflections are equivalent under any of them (a merged "
                    "file); the highest is taken as best");
    return lines;
  }
  if (phaseClass < 0) return lines;
  const LaueClassMerge& own = table.classes[std::size_t(phaseClass)];
  // This warning needs a defined R(int), so a phase class that merged no pair gets no warning.
  if (!own.withinNoise && own.rIntDefined)
    lines.push_back(" Warning: phase 1's Laue class " + own.name + " merges badly: R(int)" + fmtF(own.rInt, 7, 4) +
                    " against" + fmtF(table.reference, 7, 4) + " under " + table.classes.front().name);
  const std::vector<Rotation> ownRotations = rotationsOf(own.lowest);
  for (const LaueClassMerge& c : table.classes) {
    // Only classes with more rotations that merge within the noise are considered. The includes
    // test below keeps those whose sorted rotation set contains the phase class's set.
    if (c.rotations <= own.rotations || !c.withinNoise) continue;
    const std::vector<Rotation> rotations = rotationsOf(c.lowest);
    if (!std::includes(rotations.begin(), rotations.end(), ownRotations.begin(), ownRotations.end())) continue;
    lines.push_back(" Warning: the higher Laue class " + c.name + " merges as well as phase 1's (R(int)" +
                    fmtF(c.rInt, 7, 4) + "): the symmetry may be higher");
  }
  return lines;
}

int phaseFromCell(const UnitCell& cell, char lattice, const LaueClassTable& table, PhaseFromCell& phase,
                  std::string& message) {
  // best is -1 only when the table holds no class, because either path sets it whenever a class
  // exists.
  if (table.best < 0) {
    message = "no Laue class can be chosen for the new phase: the cell allows none";
    return 1;
  }
  const LaueClassMerge& best = table.classes[std::size_t(table.best)];
  phase.symbol = latticeSymbol(best, lattice);
  if (phase.symbol.empty()) {
    message = std::string("the lattice ") + lattice + " does not go with the Laue class " + best.name +
              " the data merge best in";
    return 1;
  }
  // The records describe phase 1; the phase list key comes first, lengths are written with 5
  // decimals and angles with 4.
  const std::string prefix = phaseKeyPrefix(1);
  phase.records = {
      {std::string(kPhaseListKey), fmtI(1, 5) + "    0    0    0    0    0    0    0    0"},
      {prefix + "  PNAM", "  Cell and Laue class from reflection data"},
      {prefix + " NATOM", fmtI(0, 5)},
      {prefix + std::string(kCellLengthsItem), triple(cell, 0, 5)},
      {prefix + std::string(kCellAnglesItem), triple(cell, 3, 4)},
      {prefix + std::string(kSpaceGroupItem), "  " + phase.symbol}};
  return 0;
}
