// The CIF import: planning the experiment's phases, atoms and parameters from
// the structures a CIF holds, then writing the experiment and its covariance
// file under scratch names.
#include "expwrite/cif_import.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "cryst/atom_types.hpp"     // findElement, elementSymbol, atomicNumberOf
#include "cryst/atomic_data.hpp"    // findAtomicDataFile, readElementBlock, findDataLine
#include "cryst/cell_metric.hpp"    // checkCellMetric, Vec3
#include "cryst/site_symmetry.hpp"  // siteSymmetry, equivalentPositions
#include "cryst/space_group.hpp"    // interpretSpaceGroup
#include "expfile/directory_records.hpp"  // kCurrentFileVersion
#include "expfile/exp_record.hpp"   // kEndKey
#include "expfile/exp_store.hpp"    // WRITEXP
#include "expfile/record_keys.hpp"  // phaseKeyPrefix and the phase items
#include "expwrite/atom_type_import.hpp"
#include "expwrite/cif_space_group.hpp"
#include "expwrite/experiment_files.hpp"  // holdScratchFile, writeWholeFile
#include "expwrite/experiment_write_open.hpp"  // CreateNewExperimentFile
#include "phase/covariance_file.hpp"  // the term layouts: kTermKeyBase, termKeysFit (header only)
#include "terminal/fortran_format.hpp"  // fmtI, fmtF, fmtE, padRight
#include "terminal/listing.hpp"         // CurrentDateTime
#include "terminal/run_stop.hpp"
#include "terminal/signal_cleanup.hpp"  // EndingSignalsBlocked
#include "terminal/unit_table.hpp"

namespace {

constexpr int kMaxTwoRecordAtoms = 999;  // "AT" + 3 digits
constexpr int kMaxCompactAtoms = 0xFFFF;  // "AT" + 4 hexadecimal digits
constexpr int kCompactPhaseType = 4;
constexpr int kLabelLength = 8;
constexpr int kCycle = 1;          // the cycle the run record and the covariance file share
constexpr float kRunValue = 1.0f;  // the covariance file's value and the run value
// The radius rule's tolerance: a pair is bonded within the sum of the
// covalent radii plus 0.4 angstrom, each type's radius carrying half of it.
constexpr double kRadiusTolerance = 0.2;
constexpr double kDefaultRadius = 1.0;  // for an element without a covalent radius in the data file
constexpr double kTieTolerance = 1e-6;
// Sites closer than this are alternatives (partly occupied), not neighbours.
constexpr double kOverlappingSites = 0.5;
// A metal atom's first coordination shell: up to this factor times its
// nearest neighbour's distance.
constexpr double kFirstShellWidth = 1.1;

void say(std::string_view line) { unitTable().writeLine(UnitTable::kTerminalOut, line); }

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }

// The element table's right-justified two-character form.
std::string tableSymbol(const std::string& element) { return element.size() == 1 ? " " + element : element; }

// Whether the cell can exist as the phase reader will judge it: the lengths
// and angles as single precision holds them (what the experiment stores),
// through the suite's one cell check.
bool cellCanExist(const std::array<double, 6>& cell) {
  const Vec3 lengths{static_cast<float>(cell[0]), static_cast<float>(cell[1]), static_cast<float>(cell[2])};
  const Vec3 angles{static_cast<float>(cell[3]), static_cast<float>(cell[4]), static_cast<float>(cell[5])};
  return checkCellMetric(lengths, angles) == kCellExists;
}

// How the site symmetry constrains each coordinate: free, tied to free
// coordinates (coordinate = sum of coefficient * free coordinate) or fixed
// (tied to none).
struct CoordinateTie {
  bool free = true;
  std::vector<std::pair<int, double>> terms;  // (free coordinate, coefficient)
};

// The rotations of the images that coincide with the point (the suite's
// coincidence rule), as sign * R of their operator.
std::vector<std::array<std::array<int, 3>, 3>> invariantRotations(const Vec3& point, const SpaceGroupInfo& info) {
  std::vector<std::array<std::array<int, 3>, 3>> rotations;
  if (info.operatorCount < 1) return rotations;
  const EquivalentPositionList images = equivalentPositions(point, info, true);
  const int inversions = info.centric ? 2 : 1;
  for (int p = 1; p < images.count(); ++p) {
    if (images.codes[std::size_t(p)] != 0) continue;
    const int k = p % info.operatorCount;
    const int sigma = (p / info.operatorCount) % inversions == 0 ? 1 : -1;
    std::array<std::array<int, 3>, 3> r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[std::size_t(i)][std::size_t(j)] = sigma * info.operators[k].rotation[i][j];
    rotations.push_back(r);
  }
  return rotations;
}

// The ties of the three coordinates: shifts d that every invariant rotation
// keeps (R d = d), solved by reduced row echelon form with the columns taken
// z, y, x, so that the first coordinate of a tied set stays free (x, x, x;
// x, 2x, z; x, -x, z).
std::array<CoordinateTie, 3> coordinateTies(const Vec3& point, const SpaceGroupInfo& info) {
  std::vector<std::array<double, 3>> rows;  // in column order z, y, x
  for (const auto& r : invariantRotations(point, info))
    for (int i = 0; i < 3; ++i) {
      std::array<double, 3> row{};
      for (int j = 0; j < 3; ++j) row[std::size_t(2 - j)] = r[std::size_t(i)][std::size_t(j)] - (i == j ? 1.0 : 0.0);
      rows.push_back(row);
    }
  int pivotRow[3] = {-1, -1, -1};  // per reordered column
  std::size_t rank = 0;
  for (int column = 0; column < 3 && rank < rows.size(); ++column) {
    std::size_t best = rank;
    for (std::size_t r = rank; r < rows.size(); ++r)
      if (std::fabs(rows[r][std::size_t(column)]) > std::fabs(rows[best][std::size_t(column)])) best = r;
    if (std::fabs(rows[best][std::size_t(column)]) < kTieTolerance) continue;
    std::swap(rows[best], rows[rank]);
    const double pivot = rows[rank][std::size_t(column)];
    for (double& v : rows[rank]) v /= pivot;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r == rank) continue;
      const double factor = rows[r][std::size_t(column)];
      if (factor == 0.0) continue;
      for (int j = 0; j < 3; ++j) rows[r][std::size_t(j)] -= factor * rows[rank][std::size_t(j)];
    }
    pivotRow[column] = static_cast<int>(rank++);
  }
  std::array<CoordinateTie, 3> ties;
  for (int column = 0; column < 3; ++column) {
    if (pivotRow[column] < 0) continue;
    CoordinateTie& tie = ties[std::size_t(2 - column)];
    tie.free = false;
    const auto& row = rows[std::size_t(pivotRow[column])];
    for (int other = 0; other < 3; ++other) {
      if (other == column || pivotRow[other] >= 0) continue;
      const double coefficient = -row[std::size_t(other)];
      if (std::fabs(coefficient) > kTieTolerance) tie.terms.emplace_back(2 - other, coefficient);
    }
  }
  return ties;
}

std::string hex4(int n) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, n >>= 4) text[std::size_t(i)] = kDigits[n & 15];
  return text;
}

// The parameter name of coordinate axis of atom n: phase digit, record
// number, item.
std::string parameterName(int phase, int n, bool compact, int axis) {
  const char item = static_cast<char>('X' + axis);
  return compact ? std::to_string(phase % 10) + hex4(n) + item + "  "
                 : std::to_string(phase % 10) + fmtI(n, 3) + item + "   ";
}

// The columns of the experiment's records (Fortran F edit descriptors): the
// cell, and an atom's in the two-record and the compact layout.
constexpr int kCellWidth = 10, kCellLengthDecimals = 5, kCellAngleDecimals = 4;
constexpr int kCoordinateWidth = 10, kCoordinateDecimals = 6, kFractionWidth = 10, kFractionDecimals = 6;
constexpr int kUWidth = 10, kUDecimals = 5;
constexpr int kCompactFractionWidth = 6, kCompactFractionDecimals = 4;
constexpr int kCompactCoordinateWidth = 8, kCompactCoordinateDecimals = 5;
constexpr int kCompactUWidth = 6, kCompactUDecimals = 4;
constexpr const char* kCellItems[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                       "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};

bool fitsColumn(double value, int width, int decimals) {
  return fmtF(value, width, decimals).find('*') == std::string::npos;
}

std::string valueWontFit(double value, int width, int decimals) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return std::string(text) + " does not fit its column of the experiment (F" + std::to_string(width) + "." +
         std::to_string(decimals) + "): nothing is imported";
}

// The first of the atom's values that its record's column cannot hold, as
// "<CIF item> <what>", or empty.
std::string overflowingColumn(const ImportedAtom& atom, bool compact) {
  struct Column {
    double value;
    int width, decimals;
    std::string item;
  };
  std::vector<Column> columns;
  const int coordinateWidth = compact ? kCompactCoordinateWidth : kCoordinateWidth;
  const int coordinateDecimals = compact ? kCompactCoordinateDecimals : kCoordinateDecimals;
  for (int i = 0; i < 3; ++i)
    columns.push_back({atom.xyz[std::size_t(i)], coordinateWidth, coordinateDecimals,
                       std::string("_atom_site_fract_") + char('x' + i)});
  columns.push_back({atom.occupancy, compact ? kCompactFractionWidth : kFractionWidth,
                     compact ? kCompactFractionDecimals : kFractionDecimals, "_atom_site_occupancy"});
  static const char* const kAniso[6] = {"11", "22", "33", "12", "13", "23"};
  if (atom.anisotropic)
    for (int m = 0; m < 6; ++m)
      columns.push_back({atom.u[std::size_t(m)], kUWidth, kUDecimals, std::string("_atom_site_aniso_U_") + kAniso[m]});
  else
    columns.push_back({atom.u[0], compact ? kCompactUWidth : kUWidth, compact ? kCompactUDecimals : kUDecimals,
                       "_atom_site_U_iso_or_equiv"});
  for (const Column& column : columns)
    if (!fitsColumn(column.value, column.width, column.decimals))
      return column.item + " " + valueWontFit(column.value, column.width, column.decimals);
  return {};
}

// U_equiv, a third of the trace of the displacement tensor in Cartesian axes,
// from the CIF's U11 U22 U33 U12 U13 U23 (on the reciprocal axes) and the
// cell: (1/3) sum_ij U^ij a*_i a*_j (a_i . a_j).
double equivalentU(const std::array<CifNumber, 6>& u, const std::array<double, 6>& cell) {
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(cell[3] * kDegree), cb = std::cos(cell[4] * kDegree), cg = std::cos(cell[5] * kDegree);
  const double g[3][3] = {{cell[0] * cell[0], cell[0] * cell[1] * cg, cell[0] * cell[2] * cb},
                          {cell[0] * cell[1] * cg, cell[1] * cell[1], cell[1] * cell[2] * ca},
                          {cell[0] * cell[2] * cb, cell[1] * cell[2] * ca, cell[2] * cell[2]}};
  // The diagonal of the inverse metric: the reciprocal lengths squared.
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) + g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  const double reciprocal[3] = {std::sqrt((g[1][1] * g[2][2] - g[1][2] * g[2][1]) / det),
                                std::sqrt((g[0][0] * g[2][2] - g[0][2] * g[2][0]) / det),
                                std::sqrt((g[0][0] * g[1][1] - g[0][1] * g[1][0]) / det)};
  const double tensor[3][3] = {{u[0].value, u[3].value, u[4].value},
                               {u[3].value, u[1].value, u[5].value},
                               {u[4].value, u[5].value, u[2].value}};
  double sum = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) sum += tensor[i][j] * reciprocal[i] * reciprocal[j] * g[i][j];
  return sum / 3.0;
}

class Planner {
 public:
  Planner(const std::string& cifName, ImportPlan& plan, std::string& fault)
      : cifName_(cifName), plan_(plan), fault_(fault) {}
  int phase(const CifStructure& structure);

 private:
  int fail(const CifStructure& structure, const std::string& item, const std::string& what) {
    fault_ = "file " + cifName_ + ", block " + structure.block + (item.empty() ? "" : ", item " + item) + ": " + what;
    return 1;
  }
  int atom(const CifStructure& structure, const CifAtomSite& site, int n, ImportedPhase& phase,
           const SpaceGroupInfo& group);
  void coordinates(const CifAtomSite& site, int phaseNumber, int n, ImportedPhase& phase, const SpaceGroupInfo& group,
                   ImportedAtom& atom);

  int siteExtras(const CifStructure& structure, const CifAtomSite& site, ImportedAtom& atom);
  void fixedPhaseNames(int phaseNumber, const ImportedPhase& phase);

  const std::string& cifName_;
  ImportPlan& plan_;
  int freeCoordinates_ = 0;  // of the phase being planned
  std::string& fault_;
};

// A new parameter with its terms (their parameter set to it), appended so
// that the terms stay in parameter order. Returns its number.
int addParameter(CovariancePlan& covariance, const std::string& name, std::vector<CovariancePlan::Term>& terms) {
  covariance.names.push_back(name);
  const int parameter = static_cast<int>(covariance.names.size());
  for (CovariancePlan::Term& term : terms) {
    term.parameter = parameter;
    covariance.terms.push_back(term);
  }
  return parameter;
}

// The terms of one parameter: a run of the list, which is in parameter order.
std::span<const CovariancePlan::Term> termsOf(const CovariancePlan& covariance, int parameter) {
  const auto [first, last] = std::equal_range(
      covariance.terms.begin(), covariance.terms.end(), CovariancePlan::Term{parameter, 0, 0.0f},
      [](const CovariancePlan::Term& a, const CovariancePlan::Term& b) { return a.parameter < b.parameter; });
  return {first, last};
}

void Planner::coordinates(const CifAtomSite& site, int phaseNumber, int n, ImportedPhase& phase,
                          const SpaceGroupInfo& group, ImportedAtom& atom) {
  Vec3 point{float(atom.xyz[0]), float(atom.xyz[1]), float(atom.xyz[2])};
  reduceToCell(point);
  const std::array<CoordinateTie, 3> ties = coordinateTies(point, group);
  CovariancePlan& covariance = plan_.covariance;
  std::array<int, 3> variable{};  // of the free coordinates
  for (int axis = 0; axis < 3; ++axis) {
    const CifNumber& value = site.xyz[std::size_t(axis)];
    const CoordinateTie& tie = ties[std::size_t(axis)];
    std::vector<CovariancePlan::Term> terms;
    freeCoordinates_ += tie.free ? 1 : 0;
    if (tie.free) {
      if (!value.hasSu || value.su <= 0.0) continue;
      covariance.variances.push_back(float(value.su * value.su));
      covariance.variableLabels.push_back(parameterName(phaseNumber, n, phase.compact, axis));
      variable[std::size_t(axis)] = static_cast<int>(covariance.variances.size());
      terms.push_back({0, variable[std::size_t(axis)], 1.0f});
    } else {
      for (const auto& [freeAxis, coefficient] : tie.terms)
        if (variable[std::size_t(freeAxis)] != 0)
          terms.push_back({0, variable[std::size_t(freeAxis)], float(coefficient)});
      if (tie.terms.empty()) {
        if (value.hasSu && value.su > 0.0) ++phase.fixedBySite;
        continue;
      }
      if (terms.empty()) continue;  // its free coordinate has no s.u.
      ++phase.tiedBySite;
    }
    atom.parameter[std::size_t(axis)] =
        addParameter(covariance, parameterName(phaseNumber, n, phase.compact, axis), terms);
    ++phase.coordinatesWithSu;
  }
}

bool isHydrogen(const std::string& typeName) {
  const std::size_t letters = typeName.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  const std::string element = typeName.substr(0, letters);
  return element == "H" || element == "D";
}

// The disorder part and whether the atom rides: a hydrogen the CIF marks as
// placed geometrically, or one whose coordinates carry no s.u.
int Planner::siteExtras(const CifStructure& structure, const CifAtomSite& site, ImportedAtom& atom) {
  bool storable = site.disorderAssembly.size() <= kLabelLength;
  for (char c : site.disorderAssembly) storable = storable && c > ' ' && c < 127;
  if (!storable)
    return fail(structure, "_atom_site_disorder_assembly",
                "atom " + site.label + ": the assembly \"" + site.disorderAssembly +
                    "\" cannot be stored: at most 8 printable characters without blanks");
  atom.assembly = site.disorderAssembly;
  atom.group = site.disorderGroup;
  bool anySu = false;
  for (const CifNumber& value : site.xyz) anySu = anySu || (value.hasSu && value.su > 0.0);
  atom.riding = isHydrogen(atom.typeName) && (site.ridingFlag || !anySu);
  return 0;
}

// A phase whose every coordinate its site symmetry fixes: its coordinates
// are named in the covariance file without a term (no free coordinate).
void Planner::fixedPhaseNames(int phaseNumber, const ImportedPhase& phase) {
  for (int n = 1; n <= static_cast<int>(phase.atoms.size()); ++n)
    for (int axis = 0; axis < 3; ++axis)
      plan_.covariance.names.push_back(parameterName(phaseNumber, n, phase.compact, axis));
}

int Planner::atom(const CifStructure& structure, const CifAtomSite& site, int n, ImportedPhase& phase,
                  const SpaceGroupInfo& group) {
  ImportedAtom atom;
  atom.label = site.label;
  bool storable = !atom.label.empty() && atom.label.size() <= kLabelLength;
  for (char c : atom.label) storable = storable && c > ' ' && c < 127;
  if (!storable)
    return fail(structure, "_atom_site_label",
                "the label \"" + site.label + "\" cannot be stored: a label is 1 to 8 printable characters without blanks");
  std::string why;
  if (suiteTypeName(site.typeSymbol, site.label, atom.typeName, why) != 0)
    return fail(structure, site.typeSymbol.empty() ? "_atom_site_label" : "_atom_site_type_symbol", why);
  if (atom.typeName.size() > kTypeNameLength)
    return fail(structure, "_atom_site_type_symbol",
                "atom " + site.label + ": the type \"" + atom.typeName + "\" is longer than 8 characters");
  bool known = false;
  for (const std::string& type : plan_.typeNames) known = known || type == atom.typeName;
  if (!known) {
    if (static_cast<int>(plan_.typeNames.size()) == kMaxImportedTypes)
      return fail(structure, "_atom_site_type_symbol",
                  "more than " + std::to_string(kMaxImportedTypes) + " atom types (an experiment holds at most " +
                      std::to_string(kMaxImportedTypes) + ")");
    plan_.typeNames.push_back(atom.typeName);
  }
  for (int i = 0; i < 3; ++i) atom.xyz[std::size_t(i)] = site.xyz[std::size_t(i)].value;
  atom.occupancy = site.occupancy.value;
  atom.anisotropic = site.anisotropic && !phase.compact;
  if (atom.anisotropic) {
    for (int m = 0; m < 6; ++m) atom.u[std::size_t(m)] = site.u[std::size_t(m)].value;
  } else if (site.hasUIso) {
    atom.u[0] = site.uIso.value;
  } else if (site.anisotropic) {
    atom.u[0] = equivalentU(site.u, phase.cell);  // the compact layout holds one U
  } else {
    ++phase.withoutU;
    if (phase.firstWithoutU.empty()) phase.firstWithoutU = site.label;
  }
  // The covariance file holds the variances in single precision.
  for (int i = 0; i < 3; ++i) {
    const CifNumber& value = site.xyz[std::size_t(i)];
    const float variance = float(value.su * value.su);
    if (value.su > 0.0 && !(variance > 0.0f && std::isfinite(variance)))
      return fail(structure, std::string("_atom_site_fract_") + char('x' + i),
                  "the s.u. of atom " + site.label + " is beyond what single precision holds");
  }
  if (const std::string overflow = overflowingColumn(atom, phase.compact); !overflow.empty())
    return fail(structure, overflow.substr(0, overflow.find(' ')), "atom " + site.label + ": " + overflow.substr(overflow.find(' ') + 1));
  Vec3 point{float(atom.xyz[0]), float(atom.xyz[1]), float(atom.xyz[2])};
  atom.multiplicity = siteSymmetry(point, group).multiplicity;
  if (siteExtras(structure, site, atom)) return 1;
  // A rider's coordinates take its parent's variables (planRidingHydrogens).
  if (!atom.riding) coordinates(site, static_cast<int>(plan_.phases.size()) + 1, n, phase, group, atom);
  phase.disordered += atom.group != 0 ? 1 : 0;
  phase.atoms.push_back(std::move(atom));
  return 0;
}

int Planner::phase(const CifStructure& structure) {
  ImportedPhase phase;
  phase.block = structure.block;
  for (int i = 0; i < 6; ++i) {
    phase.cell[std::size_t(i)] = structure.cell[std::size_t(i)].value;
    phase.cellSu[std::size_t(i)] = structure.cell[std::size_t(i)].su;
  }
  if (!cellCanExist(phase.cell)) {
    std::string cell;
    for (int i = 0; i < 6; ++i)
      cell += (i == 0 ? "" : i == 3 ? "; " : ", ") + trimmed(fmtF(phase.cell[std::size_t(i)], 14, i < 3 ? 4 : 3));
    return fail(structure, "_cell_length_a", "the cell (" + cell + ") cannot exist: its metric is not positive definite");
  }
  for (int i = 0; i < 6; ++i) {
    const int decimals = i < 3 ? kCellLengthDecimals : kCellAngleDecimals;
    for (const double value : {phase.cell[std::size_t(i)], phase.cellSu[std::size_t(i)]})
      if (!fitsColumn(value, kCellWidth, decimals))
        return fail(structure, kCellItems[i], valueWontFit(value, kCellWidth, decimals));
  }
  std::string why;
  if (cifSpaceGroupSymbol(structure, phase.symbol, why) != 0) {
    fault_ = "file " + cifName_ + ", " + why;
    return 1;
  }
  if (const std::string warning = cifNameDisagreement(structure, phase.symbol); !warning.empty())
    plan_.notes.push_back(warning);
  SpaceGroupInfo group;
  interpretSpaceGroup(phase.symbol, group);
  const int count = static_cast<int>(structure.atoms.size());
  if (count > kMaxCompactAtoms)
    return fail(structure, "_atom_site_label",
                std::to_string(count) + " atoms; a phase holds at most " + std::to_string(kMaxCompactAtoms));
  phase.compact = count > kMaxTwoRecordAtoms;
  freeCoordinates_ = 0;
  for (int n = 1; n <= count; ++n)
    if (atom(structure, structure.atoms[std::size_t(n - 1)], n, phase, group)) return 1;
  if (phase.withoutU > 0)
    plan_.notes.push_back(" *** WARNING - block " + structure.block + ": " + std::to_string(phase.withoutU) +
                          (phase.withoutU == 1 ? " atom has" : " atoms have") +
                          " neither U_iso nor anisotropic U (first " + phase.firstWithoutU + "): U = 0 is stored");
  bool anyRider = false;
  for (const ImportedAtom& atom : phase.atoms) anyRider = anyRider || atom.riding;
  phase.allFixedBySite = freeCoordinates_ == 0 && !anyRider && group.operatorCount > 0;
  if (phase.allFixedBySite) fixedPhaseNames(static_cast<int>(plan_.phases.size()) + 1, phase);
  plan_.phases.push_back(std::move(phase));
  return 0;
}

}  // namespace

int suiteTypeName(const std::string& symbol, const std::string& label, std::string& typeName, std::string& fault) {
  typeName.clear();
  const std::string& text = symbol.empty() ? label : symbol;
  if (text.empty() || !isLetter(text[0])) {
    fault = "no element symbol at the start of \"" + text + "\"";
    return 1;
  }
  std::string one(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
  std::string element;
  if (text.size() > 1 && isLetter(text[1])) {
    const std::string two = one + static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
    // A lower-case second letter belongs to the symbol; an upper-case one
    // does when the two letters name an element ("FE+3", "CL1").
    if (findElement(tableSymbol(two)) != 0) element = two;
    else if (isLower(text[1]) && findElement(tableSymbol(one)) == 0) element.clear();
  }
  if (element.empty() && findElement(tableSymbol(one)) != 0) element = one;
  if (element.empty()) {
    fault = "\"" + text + "\" names no element";
    return 1;
  }
  typeName = element;
  if (symbol.empty()) return 0;
  // The charge: "2+", "+2", "+" or "-" after the element.
  const std::string rest = text.substr(element.size());
  std::string digits, sign;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    sign = rest.substr(0, 1);
    digits = rest.substr(1);
  } else if (!rest.empty() && (rest.back() == '+' || rest.back() == '-')) {
    sign = rest.substr(rest.size() - 1);
    digits = rest.substr(0, rest.size() - 1);
  }
  bool numeric = !sign.empty() && digits.size() <= 1;
  for (char c : digits) numeric = numeric && std::isdigit(static_cast<unsigned char>(c));
  if (numeric && digits != "0") typeName += sign + (digits.empty() ? "1" : digits);
  return 0;
}

int planImport(const CifReading& reading, const std::string& cifName, ImportPlan& plan, std::string& fault) {
  plan = ImportPlan{};
  for (const std::string& block : reading.skippedBlocks)
    plan.notes.push_back(" Block " + block + " has no atom sites: skipped");
  const int count = static_cast<int>(reading.structures.size());
  if (count == 0) {
    fault = "file " + cifName + ": no data block has atom sites, so there is no phase to import";
    return 1;
  }
  if (count > kMaxImportedPhases) {
    fault = "file " + cifName + ": " + std::to_string(count) + " data blocks have atom sites; an experiment holds at most " +
            std::to_string(kMaxImportedPhases) + " phases";
    return 1;
  }
  Planner planner(cifName, plan, fault);
  for (int p = 1; p <= count; ++p)
    if (planner.phase(reading.structures[std::size_t(p - 1)])) return 1;
  return 0;
}

namespace {

// ---------------------------------------------------------------------------
// Riding hydrogens

// The image of a parent that a rider is bonded to.
struct ParentImage {
  int atom = -1;  // 0-based in the phase; -1: none
  int code = 1;   // the image's operator code
  double distance = 0.0;
};

// The nearest image of atom `candidate` to point h, with its distance.
ParentImage nearestImage(const Vec3& h, const Vec3& site, int candidate, const SpaceGroupInfo& group,
                         const Mat3& toCartesian, double least = 0.0) {
  ParentImage best;
  const EquivalentPositionList images = equivalentPositions(site, group, false);
  for (int g = 0; g < images.count(); ++g) {
    const Vec3& image = images.positions[std::size_t(g)];
    std::array<int, 3> base{};
    for (int k = 0; k < 3; ++k) base[std::size_t(k)] = static_cast<int>(std::lround(h[k] - image[k]));
    for (int t0 = -1; t0 <= 1; ++t0)
      for (int t1 = -1; t1 <= 1; ++t1)
        for (int t2 = -1; t2 <= 1; ++t2) {
          const int t[3] = {base[0] + t0, base[1] + t1, base[2] + t2};
          double cartesian[3] = {0.0, 0.0, 0.0};
          for (int k = 0; k < 3; ++k) {
            const double d = double(h[k]) - (double(image[k]) + t[k]);
            for (int m = 0; m < 3; ++m) cartesian[m] += d * toCartesian[k][m];
          }
          const double distance = std::sqrt(cartesian[0] * cartesian[0] + cartesian[1] * cartesian[1] +
                                            cartesian[2] * cartesian[2]);
          if (distance < least) continue;
          if (best.atom < 0 || distance < best.distance) best = {candidate, images.codes[std::size_t(g)], distance};
        }
  }
  return best;
}

// The parent of rider r: the named atom, else the nearest non-hydrogen atom
// within bonding distance.
ParentImage findParent(const ImportedPhase& phase, const CifStructure& structure, int r, const SpaceGroupInfo& group,
                       const Mat3& toCartesian, const std::function<double(const std::string&)>& covalentRadius) {
  const ImportedAtom& rider = phase.atoms[std::size_t(r)];
  const Vec3 h{float(rider.xyz[0]), float(rider.xyz[1]), float(rider.xyz[2])};
  const std::string& named = structure.atoms[std::size_t(r)].attachedAtom;
  ParentImage best;
  for (int j = 0; j < static_cast<int>(phase.atoms.size()); ++j) {
    const ImportedAtom& candidate = phase.atoms[std::size_t(j)];
    if (j == r || isHydrogen(candidate.typeName)) continue;
    if (!named.empty() && candidate.label != named) continue;
    const Vec3 site{float(candidate.xyz[0]), float(candidate.xyz[1]), float(candidate.xyz[2])};
    const ParentImage image = nearestImage(h, site, j, group, toCartesian);
    const double bond = covalentRadius(candidate.typeName) + covalentRadius(rider.typeName) + 2.0 * kRadiusTolerance;
    if (image.distance <= bond && (best.atom < 0 || image.distance < best.distance)) best = image;
  }
  return best;
}

// The rider's coordinate terms: its shift along axis i is that of the parent
// image, sigma * sum over m of R[i][m] times the parent's shift along m.
void tieRider(int phaseNumber, int n, ImportedPhase& phase, ImportedAtom& rider, const ImportedAtom& parent, int code,
              const SpaceGroupInfo& group, CovariancePlan& covariance) {
  const int sigma = code < 0 ? -1 : 1;
  const int k = std::abs(code) % 100 - 1;
  const auto& rotation = group.operators[std::size_t(k)].rotation;
  bool tied = false;
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<CovariancePlan::Term> terms;
    for (int m = 0; m < 3; ++m) {
      const int factor = sigma * rotation[axis][m];
      if (factor == 0 || parent.parameter[std::size_t(m)] == 0) continue;
      for (const CovariancePlan::Term& term : termsOf(covariance, parent.parameter[std::size_t(m)])) {
        auto same = std::find_if(terms.begin(), terms.end(),
                                 [&term](const CovariancePlan::Term& t) { return t.variable == term.variable; });
        if (same == terms.end()) terms.push_back({0, term.variable, float(factor) * term.coefficient});
        else same->coefficient += float(factor) * term.coefficient;
      }
    }
    if (terms.empty()) continue;
    rider.parameter[std::size_t(axis)] =
        addParameter(covariance, parameterName(phaseNumber, n, phase.compact, axis), terms);
    ++phase.coordinatesWithSu;
    tied = true;
  }
  phase.riders += tied ? 1 : 0;
}

// Elements that are not metals: their atoms are joined by the covalent rule.
bool isMetal(const std::string& typeName) {
  static const char* const kNonMetals[] = {"H", "D", "HE", "B", "C", "N", "O", "F", "NE", "SI", "P", "S", "CL", "AR",
                                           "GE", "AS", "SE", "BR", "KR", "SB", "TE", "I", "XE", "AT", "RN"};
  const std::string element = typeName.substr(0, typeName.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  return std::none_of(std::begin(kNonMetals), std::end(kNonMetals),
                      [&element](const char* symbol) { return element == symbol; });
}

// A phase's group and Cartesian frame, as the nearest-image searches of the
// import need them. false: the group is not interpreted.
bool phaseFrame(const ImportedPhase& phase, SpaceGroupInfo& group, Mat3& toCartesian) {
  interpretSpaceGroup(phase.symbol, group);
  if (group.operatorCount < 1) return false;
  const Vec3 lengths{float(phase.cell[0]), float(phase.cell[1]), float(phase.cell[2])};
  const Vec3 angles{float(phase.cell[3]), float(phase.cell[4]), float(phase.cell[5])};
  Mat3 toFractional{};
  cellToCartesian(lengths, angles, toCartesian, toFractional);
  return true;
}

}  // namespace

void raiseToFirstShells(const ImportPlan& plan, std::vector<double>& angleRadii) {
  for (const ImportedPhase& phase : plan.phases) {
    SpaceGroupInfo group;
    Mat3 toCartesian{};
    if (!phaseFrame(phase, group, toCartesian)) continue;
    auto typeOf = [&plan](const ImportedAtom& atom) {
      return std::size_t(std::find(plan.typeNames.begin(), plan.typeNames.end(), atom.typeName) - plan.typeNames.begin());
    };
    for (const ImportedAtom& atom : phase.atoms) {
      if (!isMetal(atom.typeName)) continue;
      const std::size_t type = typeOf(atom);
      const Vec3 point{float(atom.xyz[0]), float(atom.xyz[1]), float(atom.xyz[2])};
      ParentImage nearest;
      for (int j = 0; j < static_cast<int>(phase.atoms.size()); ++j) {
        const ImportedAtom& other = phase.atoms[std::size_t(j)];
        if (isHydrogen(other.typeName)) continue;
        const Vec3 site{float(other.xyz[0]), float(other.xyz[1]), float(other.xyz[2])};
        const ParentImage image = nearestImage(point, site, j, group, toCartesian, kOverlappingSites);
        if (image.atom >= 0 && (nearest.atom < 0 || image.distance < nearest.distance)) nearest = image;
      }
      if (nearest.atom < 0) continue;
      const std::size_t other = typeOf(phase.atoms[std::size_t(nearest.atom)]);
      if (nearest.distance <= angleRadii[type] + angleRadii[other]) continue;
      // Raised, the radius brings the whole shell in; a neighbour of the same type takes half.
      const double shell = kFirstShellWidth * nearest.distance;
      angleRadii[type] = std::max(angleRadii[type], other == type ? shell / 2.0 : shell - angleRadii[other]);
    }
  }
}

void planRidingHydrogens(const CifReading& reading, ImportPlan& plan,
                         const std::function<double(const std::string&)>& covalentRadius) {
  for (std::size_t p = 0; p < plan.phases.size(); ++p) {
    ImportedPhase& phase = plan.phases[p];
    const CifStructure& structure = reading.structures[p];
    SpaceGroupInfo group;
    Mat3 toCartesian{};
    if (!phaseFrame(phase, group, toCartesian)) continue;
    for (int r = 0; r < static_cast<int>(phase.atoms.size()); ++r) {
      ImportedAtom& rider = phase.atoms[std::size_t(r)];
      if (!rider.riding) continue;
      const ParentImage parent = findParent(phase, structure, r, group, toCartesian, covalentRadius);
      if (parent.atom < 0) continue;
      const ImportedAtom& parentAtom = phase.atoms[std::size_t(parent.atom)];
      rider.parent = parentAtom.label;
      tieRider(static_cast<int>(p) + 1, r + 1, phase, rider, parentAtom, parent.code, group, plan.covariance);
    }
  }
}

namespace {

// ---------------------------------------------------------------------------
// Writing

// The bond and angle radius of a type: its element's covalent radius from
// the "SIZ" line of the atomic data file plus the tolerance. 0: from the
// file; 1: the default (the file has none for the element).
int typeRadius(const std::string& dataFile, const std::string& typeName, double& radius, double* contact = nullptr) {
  radius = kDefaultRadius + kRadiusTolerance;
  std::string element;
  for (char c : typeName)
    if (isLetter(c) && element.size() < 2) element += c;
    else break;
  int entry = findElement(tableSymbol(element));
  if (entry == 0 && element.size() == 2) entry = findElement(tableSymbol(element.substr(0, 1)));
  if (entry == 0) return 1;
  const int z = atomicNumberOf(entry);
  const std::string symbol = z == 1 ? std::string(" H") : std::string(elementSymbol(entry));
  std::vector<std::string> block;
  std::string fault, data;
  if (readElementBlock(dataFile, z, block, fault) != 0) return 1;
  if (findDataLine(block, fmtI(z, 2) + " " + symbol + "_SIZ", data) != 0) return 1;
  // Covalent radius: data columns 11-18.
  const std::string field = trimmed(data.substr(10, 8));
  char* end = nullptr;
  const double covalent = std::strtod(field.c_str(), &end);
  if (field.empty() || end == nullptr || *end != '\0' || !(covalent > 0.0)) return 1;
  radius = covalent + kRadiusTolerance;
  if (contact != nullptr) {
    // Van der Waals radius: data columns 19-26.
    const std::string vdw = data.size() >= 26 ? trimmed(data.substr(18, 8)) : std::string();
    *contact = std::strtod(vdw.c_str(), &end);
    if (vdw.empty() || *end != '\0' || !(*contact > 0.0)) *contact = 0.0;
  }
  return 0;
}

// Van der Waals radii (Bondi, 1964) of the elements of organic structures;
// the others come from the atomic data file.
double bondiRadius(const std::string& element) {
  static const std::pair<const char*, double> kBondi[] = {{"H", 1.20}, {"C", 1.70}, {"N", 1.55},  {"O", 1.52}, {"F", 1.47},
                                                          {"S", 1.80}, {"CL", 1.75}, {"BR", 1.85}, {"I", 1.98}};
  for (const auto& [symbol, radius] : kBondi)
    if (element == symbol) return radius;
  return 0.0;
}

// The radii of the experiment's types: angle radius (DAGL) the covalent
// radius plus 0.2, raised where a metal's first coordination shell lies
// beyond it; bond radius (DMAX) the van der Waals radius where that is
// larger, so that the listing reaches the contacts; and the van der Waals
// radius itself (the angle radius for an element that has none).
struct TypeRadii {
  std::vector<double> bond, angle, contact;
};

TypeRadii importRadii(const ImportPlan& plan, const std::string& dataFile) {
  TypeRadii radii;
  for (const std::string& typeName : plan.typeNames) {
    double radius = 0.0, contact = 0.0;
    if (typeRadius(dataFile, typeName, radius, &contact) != 0)
      say(" Atom type " + typeName + ": no covalent radius in " + dataFile + "; radius" + fmtF(radius, 6, 2) +
          " taken");
    const std::string element = typeName.substr(0, typeName.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    if (bondiRadius(element) > 0.0) contact = bondiRadius(element);
    radii.angle.push_back(radius);
    radii.contact.push_back(contact);
  }
  raiseToFirstShells(plan, radii.angle);
  for (std::size_t t = 0; t < radii.angle.size(); ++t) {
    if (!(radii.contact[t] > 0.0)) radii.contact[t] = radii.angle[t];
    radii.bond.push_back(std::max(radii.angle[t], radii.contact[t]));
  }
  return radii;
}

std::string controlRecord(const ImportCutoffs& cutoffs) {
  std::string words;
  words += cutoffs.hasDmax ? "DMAX " + trimmed(fmtF(cutoffs.dmax, 10, 2)) : std::string("NONE");
  if (cutoffs.hasDagl) words += " DAGL " + trimmed(fmtF(cutoffs.dagl, 10, 2));
  return cutoffs.hasDmax || cutoffs.hasDagl ? "  " + words : std::string();
}

std::string triple(const std::array<double, 6>& values, int first, int decimals) {
  return fmtF(values[std::size_t(first)], 10, decimals) + fmtF(values[std::size_t(first + 1)], 10, decimals) +
         fmtF(values[std::size_t(first + 2)], 10, decimals);
}

// The site record of an atom in a disorder group or riding on a parent:
// group I5, assembly and parent label in 8 columns each.
void writeSiteRecord(int unit, int p, int n, const ImportedAtom& atom) {
  if (!atom.hasSiteRecord()) return;
  WRITEXP(unit, siteRecordKey(p, n), fmtI(atom.group, 5) + " " + padRight(atom.assembly, 8) + " " + padRight(atom.parent, 8));
}

void writePhase(int unit, int p, const ImportedPhase& phase) {
  const std::string prefix = phaseKeyPrefix(p);
  WRITEXP(unit, prefix + "  PNAM", "  " + padRight("CIF block " + phase.block, 66).substr(0, 66));
  WRITEXP(unit, prefix + " NATOM", fmtI(static_cast<long long>(phase.atoms.size()), 5));
  WRITEXP(unit, prefix + std::string(kCellLengthsItem), triple(phase.cell, 0, 5));
  WRITEXP(unit, prefix + std::string(kCellLengthSigmasItem), triple(phase.cellSu, 0, 5));
  WRITEXP(unit, prefix + std::string(kCellAnglesItem), triple(phase.cell, 3, 4));
  WRITEXP(unit, prefix + std::string(kCellAngleSigmasItem), triple(phase.cellSu, 3, 4));
  WRITEXP(unit, prefix + std::string(kSpaceGroupItem), "  " + phase.symbol);
  int n = 0;
  for (const ImportedAtom& atom : phase.atoms) {
    ++n;
    const bool refined = atom.parameter[0] || atom.parameter[1] || atom.parameter[2];
    if (phase.compact) {
      // Type, fraction F6.4, x y z F8.5, Uiso F6.4, label, residue, flags.
      WRITEXP(unit, prefix + "AT" + hex4(n),
              "  " + padRight(atom.typeName, 8) + fmtF(atom.occupancy, 6, 4) + fmtF(atom.xyz[0], 8, 5) +
                  fmtF(atom.xyz[1], 8, 5) + fmtF(atom.xyz[2], 8, 5) + fmtF(atom.u[0], 6, 4) +
                  padRight(atom.label, 8) + "  " + fmtI(0, 4) + (refined ? "IX " : "I  "));
      writeSiteRecord(unit, p, n, atom);
      continue;
    }
    const std::string key = prefix + "AT" + fmtI(n, 3);
    WRITEXP(unit, key + "A",
            "  " + padRight(atom.typeName, 8) + fmtF(atom.xyz[0], 10, 6) + fmtF(atom.xyz[1], 10, 6) +
                fmtF(atom.xyz[2], 10, 6) + fmtF(atom.occupancy, 10, 6) + padRight(atom.label, 8) +
                fmtI(atom.multiplicity, 4) + " " + (refined ? "X" : " ") + "  ");
    writeSiteRecord(unit, p, n, atom);
    if (atom.anisotropic) {
      std::string value;
      for (double u : atom.u) value += fmtF(u, 10, 5);
      WRITEXP(unit, key + "B", value + "  A   ");
    } else {
      WRITEXP(unit, key + "B", fmtF(atom.u[0], 10, 5) + std::string(50, ' ') + "  I   ");
    }
  }
}

// ---------------------------------------------------------------------------
// The covariance file: three unformatted sequential records in this
// machine's byte order (the reader takes either).

void appendWord(std::string& bytes, std::int32_t value) { bytes.append(reinterpret_cast<const char*>(&value), 4); }
void appendReal(std::string& bytes, float value) { bytes.append(reinterpret_cast<const char*>(&value), 4); }
void appendRecord(std::string& file, const std::string& record) {
  appendWord(file, static_cast<std::int32_t>(record.size()));
  file += record;
  appendWord(file, static_cast<std::int32_t>(record.size()));
}

// A diagonal matrix stored banded with half-width 1 (two elements a row,
// the one left of the diagonal zero): 2N reals instead of N(N+1)/2. The terms
// are keyed while every key fits 32 bits (about 15,400 atoms with refined
// coordinates); beyond, they are written as indexed triples.
std::string covarianceFileBytes(const CovariancePlan& plan) {
  std::string first, second, third, file;
  appendWord(first, kCycle);
  appendWord(first, static_cast<std::int32_t>(plan.names.size()));
  for (const std::string& name : plan.names) first += name;
  appendWord(first, static_cast<std::int32_t>(plan.variances.size()));
  for (const std::string& label : plan.variableLabels) first += label;
  appendReal(first, kRunValue);
  appendWord(second, static_cast<std::int32_t>(2 * plan.variances.size()));
  appendWord(second, 1);
  for (float variance : plan.variances) {
    appendReal(second, 0.0f);
    appendReal(second, variance);
  }
  const bool keyed = termKeysFit(static_cast<long long>(plan.names.size()), static_cast<long long>(plan.variances.size()));
  appendWord(third, static_cast<std::int32_t>(plan.terms.size()));
  for (const CovariancePlan::Term& term : plan.terms) {
    if (keyed) {
      appendWord(third, term.parameter * kTermKeyBase + term.variable);
    } else {
      appendWord(third, term.parameter);
      appendWord(third, term.variable);
    }
    appendReal(third, term.coefficient);
  }
  appendRecord(file, first);
  appendRecord(file, second);
  appendRecord(file, third);
  return file;
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The experiment's records on the new file open on unit.
void writeExperiment(int unit, const ImportPlan& plan, const ImportCutoffs& cutoffs, const std::string& cifPath,
                     const std::string& dataFile) {
  const std::string title = "Imported from " + baseName(cifPath);
  WRITEXP(unit, "      DESCR ", "  " + title.substr(0, 66));
  WRITEXP(unit, "    HSTRY  1", (" EXPMAINT " + CurrentDateTime() + " import-cif " + baseName(cifPath)).substr(0, 68));
  std::string phaseList;
  for (int p = 1; p <= kMaxImportedPhases; ++p) {
    const bool present = p <= static_cast<int>(plan.phases.size());
    phaseList += fmtI(present ? (plan.phases[std::size_t(p - 1)].compact ? kCompactPhaseType : 1) : 0, 5);
  }
  WRITEXP(unit, " EXPR NPHAS ", phaseList);
  WRITEXP(unit, " EXPR  NHST ", fmtI(0, 5));
  WRITEXP(unit, " EXPR  NATYP", fmtI(static_cast<long long>(plan.typeNames.size()), 5));
  const TypeRadii radii = importRadii(plan, dataFile);
  for (std::size_t t = 0; t < plan.typeNames.size(); ++t) {
    const std::string number = fmtI(static_cast<long long>(t + 1), 2);
    WRITEXP(unit, " EXPR ATYP" + number,
            "  " + padRight(plan.typeNames[t], 8) + "     " + fmtF(radii.bond[t], 10, 5) + fmtF(radii.angle[t], 10, 5));
    WRITEXP(unit, std::string(kContactRadiusKeyPrefix) + number, fmtF(radii.contact[t], 10, 5));
    int typeStatus = 0;
    std::string sizeData;
    importAtomTypeData(unit, plan.typeNames[t], typeStatus, sizeData);
    if (typeStatus != 0)
      say(" Atom type " + plan.typeNames[t] + " has no scattering data in " + dataFile +
          ": imported without its scattering records");
  }
  if (!plan.covariance.names.empty()) {
    // The run record carries the covariance file's cycle, so that the file
    // is current; the control record holds no item (nothing was refined).
    WRITEXP(unit, "  LSQR  RUN ",
            padRight("0 times: s.u.s imported from a CIF", 43) + fmtI(kCycle, 4) + "  " + fmtE(kRunValue, 15, 6));
    WRITEXP(unit, "  LSQR CDAT1", "");
  }
  for (std::size_t p = 0; p < plan.phases.size(); ++p) {
    const int number = static_cast<int>(p + 1);
    WRITEXP(unit, "  BDAG CDAT" + std::to_string(number), controlRecord(cutoffs));
    writePhase(unit, number, plan.phases[p]);
  }
  WRITEXP(unit, kEndKey, "  Last EXP file record");
}

void writeListing(const ImportPlan& plan, const std::string& cmtName) {
  for (std::size_t p = 0; p < plan.phases.size(); ++p) {
    const ImportedPhase& phase = plan.phases[p];
    say(" Phase " + std::to_string(p + 1) + " from block " + phase.block + ": " + phase.symbol + ", " +
        std::to_string(phase.atoms.size()) + " atoms, " + std::to_string(phase.coordinatesWithSu) +
        " coordinates with s.u.s");
    if (phase.tiedBySite > 0)
      say("   " + std::to_string(phase.tiedBySite) + " coordinates tied by the site symmetry share a variable");
    if (phase.fixedBySite > 0)
      say("   " + std::to_string(phase.fixedBySite) +
          " coordinates fixed by the site symmetry carry no variable, whatever s.u. the CIF prints");
    if (phase.riders > 0)
      say("   " + std::to_string(phase.riders) + " riding hydrogen atoms share their parent atom's coordinate variables");
    if (phase.disordered > 0)
      say("   " + std::to_string(phase.disordered) +
          " atoms in disorder groups: no distance or angle joins parts that cannot coexist");
    if (phase.allFixedBySite)
      say("   every coordinate is fixed by the site symmetry: the s.u.s of the geometry are the cell's");
    if (phase.compact)
      say("   more than " + std::to_string(kMaxTwoRecordAtoms) +
          " atoms: one record each, isotropic U (U_equiv of anisotropic atoms), coordinates to 5 decimals");
  }
  if (!plan.covariance.names.empty()) {
    say(" " + cmtName + " holds " + std::to_string(plan.covariance.names.size()) + " coordinates on " +
        std::to_string(plan.covariance.variances.size()) +
        (plan.covariance.variances.size() == 1 ? " variable." : " variables."));
    say(" A CIF holds no correlations: the matrix is diagonal, so BONDAG's uncertainties");
    say(" from this import are those of a diagonal matrix (no covariance between parameters).");
  } else {
    say(" No coordinate has an s.u.: no covariance file is written.");
  }
}

}  // namespace

int importCif(const std::string& experimentName, const std::string& cifPath, const ImportCutoffs& cutoffs) {
  const std::string expName = experimentName + ".EXP", cmtName = experimentName + ".CMT";
  // Held to the end, as every job that writes an experiment holds it: a
  // second import of the same name waits, then finds the experiment made.
  const DirectoryLock lock(expName);
  for (const std::string& path : {expName, cmtName}) {
    if (!exists(path)) continue;
    say(" Experiment - " + expName + (path == expName ? " - exists already" : " - would take the existing " + path) +
        ": nothing is imported");
    return 1;
  }
  CifReading reading;
  std::string fault;
  if (readCifFile(cifPath, reading, fault) != 0) {
    say(" *** " + fault);
    return 1;
  }
  ImportPlan plan;
  if (planImport(reading, cifPath, plan, fault) != 0) {
    say(" *** " + fault);
    return 1;
  }
  std::string dataFile, notFound;
  if (findAtomicDataFile(dataFile, notFound) != 0) {
    say(" " + notFound + "; nothing is imported");
    return 1;
  }
  planRidingHydrogens(reading, plan, [&dataFile](const std::string& typeName) {
    double radius = 0.0;
    typeRadius(dataFile, typeName, radius);
    return radius - kRadiusTolerance;
  });
  say(" Import of " + cifPath);
  for (const std::string& note : plan.notes) say(note);

  const std::string expScratch = runScratchName(expName), cmtScratch = runScratchName(cmtName);
  const std::string notMade = " *** The import was not completed: no " + expName + " is made";
  const bool withCovariance = !plan.covariance.names.empty();
  auto fail = [&](const std::string& why) {
    say(" *** " + why);
    for (const std::string& path : {expScratch, cmtScratch, cmtName}) discardScratchFile(path);
    return 1;
  };
  if (withCovariance)
    if (const int error = createScratchFile(cmtScratch, covarianceFileBytes(plan.covariance), 0666, notMade);
        error != 0)
      return fail(cmtScratch + " cannot be written: " + std::strerror(error));
  int unit = 0;
  FindFreeUnit(unit);
  holdScratchFile(expScratch, notMade);
  if (const int error = CreateNewExperimentFile(expScratch, unit); error != 0) {
    if (error == EEXIST) releaseScratchFile(expScratch);  // not made by this run
    return fail(expScratch + " cannot be created: " + std::strerror(error));
  }
  writeExperiment(unit, plan, cutoffs, cifPath, dataFile);
  expStore().close(unit, "KEEP");
  if (const int error = syncFile(expScratch); error != 0)
    return fail(expScratch + " cannot be written: " + std::strerror(error));

  // The covariance file takes its name first, and is on the disk before the
  // experiment that relies on it appears; should the run end before the
  // experiment is in place, it is removed again.
  if (withCovariance) {
    int error = 0;
    {
      const EndingSignalsBlocked blocked;
      if ((error = linkIntoPlace(cmtScratch, cmtName)) == 0) {
        holdScratchFile(cmtName, notMade);
        releaseScratchFile(cmtScratch);
      }
    }
    if (error == 0) error = syncDirectoryOf(cmtName);
    if (error != 0) return fail(cmtName + " cannot be put in place: " + std::strerror(error));
  }
  int error = 0;
  {
    const EndingSignalsBlocked blocked;
    if ((error = linkIntoPlace(expScratch, expName)) == 0) {
      releaseScratchFile(expScratch);
      releaseScratchFile(cmtName);
    }
  }
  if (error != 0) return fail(expName + " cannot be put in place: " + std::strerror(error));
  if (const int flushError = syncDirectoryOf(expName); flushError != 0)
    stopUnflushed(expName, "", flushError, " Run terminated in EXPMAINT");
  writeListing(plan, cmtName);
  return 0;
}
