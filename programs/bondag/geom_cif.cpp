// BONDAG's geometry CIF: the data block of a phase built as text, and the
// file it goes to.
#include "bondag/geom_cif.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>

#include "geometry/image_position.hpp"

#include "cryst/cif_tokens.hpp"            // cifValue, cifSanitised, CifBlockWriter
#include "cryst/space_group_cif_name.hpp"  // hermannMauguinAlt, symopText, siteSymmetryCode
#include "terminal/atomic_file.hpp"         // runTemporaryPath, removeStaleTemporaries
#include "terminal/fortran_format.hpp"      // fmtI, trimRight
#include "terminal/unit_table.hpp"

namespace {

// --- Values ----------------------------------------------------------------

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Digits of an uncertainty the listing shows as "**" (three or more), formed
// as the notation forms them: s.u. * 10^decimals + 0.5, 10^decimals by
// repeated multiplication in single precision. -1 when there are none.
long overflowDigits(float sigma, int decimals) {
  float scale = 1.0f;
  for (int k = 0; k < decimals; ++k) scale *= 10.0f;
  const float scaled = sigma * scale + 0.5f;
  if (!std::isfinite(scaled) || scaled >= 2.0e9f) return -1;
  return static_cast<long>(scaled);
}

// --- Cell ------------------------------------------------------------------

// The cell values and s.u.s of the CIF: lengths as held; angles from their
// cosines (the phase keeps no angles), s.u.(angle) = s.u.(cos)/sin(angle).
// Decimals when there is no s.u.: 5 for lengths (as the cell record holds
// them), 4 for angles.
constexpr EsdStyle kCellLengthEsd{1.0e-4f, 1, 5, -1};
constexpr EsdStyle kCellAngleEsd{1.0e-3f, 1, 5, -1};
// Displacement parameters: 5 decimals without an s.u.
constexpr EsdStyle kDisplacementEsd{1.0e-4f, 1, 3, -1};

struct CellAngle {
  float degrees, sigma;
};

CellAngle cellAngle(float cosine, float cosineSigma) {
  // acos and sin in double on the single-precision cosine, rounded back.
  const double radians = std::acos(std::clamp(static_cast<double>(cosine), -1.0, 1.0));
  const double sine = std::sin(radians);
  const double sigma = sine > 0.0 ? cosineSigma / sine : 0.0;
  return {static_cast<float>(radians * kRadiansToDegrees), static_cast<float>(sigma * kRadiansToDegrees)};
}

// --- Atoms -----------------------------------------------------------------

// The type the phase reader adds for Fourier peaks; its atoms have no record.
constexpr std::string_view kPeakTypeName = "FrPk";

bool isFourierPeak(const PhaseModel& phase, const AtomEntry& atom) {
  if (atom.recordNumber != 0 || atom.typeIndex < 1 || atom.typeIndex > phase.typeCount()) return false;
  return trimmed(phase.types[static_cast<std::size_t>(atom.typeIndex - 1)].name) == kPeakTypeName;
}

bool flaggedIsotropic(const AtomEntry& atom) { return !atom.uFlags.empty() && atom.uFlags.front() == 'I'; }

// CIF labels for the atoms (empty for Fourier peaks): the label without its
// outer blanks, inner blanks as "_"; a blank label becomes "atom<seq>", and a
// label already taken gets "_<seq>" until it is unique, as the geometry loops
// need.
std::vector<std::string> cifLabels(const PhaseModel& phase) {
  std::vector<std::string> labels(phase.atoms.size());
  std::set<std::string> taken;
  for (std::size_t k = 0; k < phase.atoms.size(); ++k) {
    if (isFourierPeak(phase, phase.atoms[k])) continue;
    const std::string sequence = std::to_string(k + 1);
    std::string label = cifSanitised(trimmed(phase.atoms[k].label));
    if (label.empty()) label = "atom" + sequence;
    while (taken.count(label)) label += "_" + sequence;
    taken.insert(label);
    labels[k] = label;
  }
  return labels;
}

// --- Block -----------------------------------------------------------------

// The experiment's name without its directory, as a CIF token can hold it.
std::string experimentTitle(std::string_view experimentName) {
  const std::size_t slash = experimentName.find_last_of('/');
  if (slash != std::string_view::npos) experimentName.remove_prefix(slash + 1);
  std::string name = cifSanitised(trimmed(experimentName));
  return name.empty() ? "bondag" : name;
}

// data_<experiment>_phase<p>: printable, no blank, at most 75 characters
// after "data_" (the CIF 1.1 limit).
std::string blockName(std::string_view experimentName, int phaseNumber) {
  const std::string suffix = "_phase" + std::to_string(phaseNumber);
  constexpr std::size_t kMaxBlockCode = 75;
  std::string name = experimentTitle(experimentName);
  name.resize(std::min(name.size(), kMaxBlockCode - suffix.size()));
  return "data_" + name + suffix;
}

void writeCell(CifBlockWriter& block, const PhaseModel& phase) {
  const CellMetric& cell = phase.cell;
  static constexpr std::string_view kLengths[3] = {"_cell_length_a", "_cell_length_b", "_cell_length_c"};
  static constexpr std::string_view kAngles[3] = {"_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (int i = 0; i < 3; ++i) block.item(kLengths[i], cifNumber(cell.lengths[i], cell.lengthSigmas[i], kCellLengthEsd));
  for (int i = 0; i < 3; ++i) {
    const CellAngle angle = cellAngle(cell.angleCosines[i], cell.cosineSigmas[i]);
    block.item(kAngles[i], cifNumber(angle.degrees, angle.sigma, kCellAngleEsd));
  }
}

void writeSymmetry(CifBlockWriter& block, const SpaceGroupInfo& group) {
  block.item("_space_group_crystal_system", crystalSystem(group.laueClass));
  block.item("_space_group_name_H-M_alt", cifValue(hermannMauguinAlt(group)));
  if (group.operatorCount < 1) return;  // a symbol that could not be interpreted
  block.loop({"_space_group_symop_id", "_space_group_symop_operation_xyz"});
  int id = 0;
  for (int c = 0; c < group.centringCount; ++c)
    for (int sign = 1; sign >= (group.centric ? -1 : 1); sign -= 2)
      for (int k = 1; k <= group.operatorCount; ++k)
        block.row({std::to_string(++id), symopText(group, sign * (100 * c + k))});
}

void writeAtomSites(CifBlockWriter& block, const PhaseModel& phase, const std::vector<std::string>& labels,
                    bool compactAtomRecords) {
  block.loop({"_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
              "_atom_site_fract_z", "_atom_site_U_iso_or_equiv", "_atom_site_adp_type", "_atom_site_occupancy"});
  for (std::size_t k = 0; k < phase.atoms.size(); ++k) {
    if (labels[k].empty()) continue;
    const AtomEntry& atom = phase.atoms[k];
    const bool iso = compactAtomRecords || flaggedIsotropic(atom);
    const std::string u = iso ? cifNumber(atom.u[0], atom.uSigma[0], kDisplacementEsd)
                              : cifNumber(equivalentU(phase.cell, atom.u), 0.0f, kDisplacementEsd);
    block.row({cifValue(labels[k]), cifValue(cifSanitised(trimmed(atom.typeName))),
               cifNumber(atom.xyz[0], atom.xyzSigma[0], kCoordinateEsd),
               cifNumber(atom.xyz[1], atom.xyzSigma[1], kCoordinateEsd),
               cifNumber(atom.xyz[2], atom.xyzSigma[2], kCoordinateEsd), u, iso ? "Uiso" : "Uani",
               cifNumber(atom.fraction, atom.fractionSigma, kFractionEsd)});
  }
}

void writeAnisotropic(CifBlockWriter& block, const PhaseModel& phase, const std::vector<std::string>& labels) {
  bool any = false;
  for (std::size_t k = 0; k < phase.atoms.size(); ++k) {
    if (labels[k].empty() || flaggedIsotropic(phase.atoms[k])) continue;
    if (!any)
      block.loop({"_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22", "_atom_site_aniso_U_33",
                  "_atom_site_aniso_U_12", "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"});
    any = true;
    const AtomEntry& atom = phase.atoms[k];
    std::string values[6];
    for (int i = 0; i < 6; ++i) values[i] = cifNumber(atom.u[i], atom.uSigma[i], kDisplacementEsd);
    block.row({cifValue(labels[k]), values[0], values[1], values[2], values[3], values[4], values[5]});
  }
}

// The CIF label of an atom; empty for a peak or a number out of range.
const std::string& labelOf(const std::vector<std::string>& labels, int atom) {
  static const std::string none;
  if (atom < 1 || atom > static_cast<int>(labels.size())) return none;
  return labels[static_cast<std::size_t>(atom - 1)];
}

const char* flag(bool publish) { return publish ? "yes" : "no"; }

// Distances of one bond seen from its two ends differ by rounding only; a
// quick test before the operations are tried.
constexpr float kSameDistance = 1.0e-3f;

// The reason, at the top of a block, that its distances and angles have no s.u.s.
constexpr std::string_view kCellOnlyComment =
    "# No covariance file was used: the atom coordinates carried no uncertainties\n"
    "# into the geometry, so distances and angles are given without s.u.s (those\n"
    "# of the cell constants alone would understate them).\n";

// One row of the distance loops: the first line of a bond or contact, with
// what the lines that are the same one seen from the other end add.
struct DistanceRow {
  const GeomBond* line;
  std::string code;
  bool kept;
  bool publish;
};

// The rows of the distance lines in listing order, each bond once; lines
// without a symmetry code are counted and left out.
std::vector<DistanceRow> distanceRows(const PhaseModel& phase, const std::vector<std::string>& labels,
                                      const PhaseGeometry& geometry, GeomCifBlock& result) {
  std::vector<DistanceRow> rows;
  // Rows by (central atom, neighbour atom), for the look-up from the other end.
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> byAtoms;
  auto atomsKey = [](int central, int neighbour) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(central)) << 32) |
           static_cast<std::uint32_t>(neighbour);
  };
  for (const GeomBond& bond : geometry.bonds) {
    if (labelOf(labels, bond.central).empty() || labelOf(labels, bond.neighbour.atom).empty()) continue;  // a peak
    std::string code = siteSymmetryCode(phase.spaceGroup, bond.neighbour.operatorCode, bond.neighbour.translation);
    if (code.empty()) {
      ++result.bondsLeftOut;
      continue;
    }
    bool merged = false;
    if (const auto other = byAtoms.find(atomsKey(bond.neighbour.atom, bond.central)); other != byAtoms.end())
      for (std::size_t index : other->second) {
        DistanceRow& row = rows[index];
        if (!sameBondFromOtherEnd(phase, *row.line, bond)) continue;
        row.kept = row.kept || bond.kept;
        row.publish = row.publish || bond.publish;
        merged = true;
        break;
      }
    if (merged) continue;
    byAtoms[atomsKey(bond.central, bond.neighbour.atom)].push_back(rows.size());
    rows.push_back({&bond, std::move(code), bond.kept, bond.publish});
  }
  return rows;
}

// _geom_bond for the rows with a kept neighbour, _geom_contact_ for the rest.
void writeDistances(CifBlockWriter& block, const PhaseModel& phase, const std::vector<std::string>& labels,
                    const PhaseGeometry& geometry, GeomCifBlock& result) {
  const std::vector<DistanceRow> rows = distanceRows(phase, labels, geometry, result);
  for (const bool bonds : {true, false}) {
    bool any = false;
    for (const DistanceRow& row : rows) {
      if (row.kept != bonds) continue;
      if (!any && bonds)
        block.loop({"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_distance",
                    "_geom_bond_site_symmetry_2", "_geom_bond_publ_flag"});
      if (!any && !bonds)
        block.loop({"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2", "_geom_contact_distance",
                    "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2", "_geom_contact_publ_flag"});
      any = true;
      const GeomBond& line = *row.line;
      const std::string label1 = cifValue(labelOf(labels, line.central));
      const std::string label2 = cifValue(labelOf(labels, line.neighbour.atom));
      const std::string distance =
          cifNumber(line.distance, geometry.cellOnlyUncertainties ? 0.0f : line.sigma, kDistanceEsd);
      if (bonds)
        block.row({label1, label2, distance, row.code, flag(row.publish)});
      else
        block.row({label1, label2, distance, ".", row.code, flag(row.publish)});
    }
  }
}

void writeAngles(CifBlockWriter& block, const PhaseModel& phase, const std::vector<std::string>& labels,
                 const PhaseGeometry& geometry, GeomCifBlock& result) {
  bool any = false;
  for (const GeomAngle& angle : geometry.angles) {
    const std::string& label1 = labelOf(labels, angle.atom1.atom);
    const std::string& label2 = labelOf(labels, angle.central);
    const std::string& label3 = labelOf(labels, angle.atom3.atom);
    if (label1.empty() || label2.empty() || label3.empty()) continue;
    const std::string code1 = siteSymmetryCode(phase.spaceGroup, angle.atom1.operatorCode, angle.atom1.translation);
    const std::string code3 = siteSymmetryCode(phase.spaceGroup, angle.atom3.operatorCode, angle.atom3.translation);
    if (code1.empty() || code3.empty()) {
      ++result.anglesLeftOut;
      continue;
    }
    if (!any)
      block.loop({"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2", "_geom_angle_atom_site_label_3",
                  "_geom_angle", "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_3",
                  "_geom_angle_publ_flag"});
    any = true;
    const float sigma = geometry.cellOnlyUncertainties ? 0.0f : angle.sigma;
    block.row({cifValue(label1), cifValue(label2), cifValue(label3), cifNumber(angle.degrees, sigma, kAngleEsd),
               code1, code3, flag(angle.publish)});
  }
}

}  // namespace

// --- Geometry of a phase -------------------------------------------------------

void PhaseGeometry::addDistance(int central, const FoundDistance& found, bool publish) {
  bonds.push_back({central, {found.neighbourAtom, found.operatorCode, found.translation}, found.distance, found.sigma,
                   publish, found.kept});
}

bool sameBondFromOtherEnd(const PhaseModel& phase, const GeomBond& earlier, const GeomBond& later) {
  if (earlier.central != later.neighbour.atom || later.central != earlier.neighbour.atom) return false;
  if (!(std::fabs(earlier.distance - later.distance) <= kSameDistance)) return false;
  const SpaceGroupInfo& group = phase.spaceGroup;
  auto siteOf = [&phase](int atom) { return positionOf(phase.atoms[static_cast<std::size_t>(atom - 1)].xyz); };
  const Position earlierCentral = siteOf(earlier.central), laterCentral = siteOf(later.central);
  const Position earlierNeighbour =
      imagePosition(group, siteOf(earlier.neighbour.atom), earlier.neighbour.operatorCode, earlier.neighbour.translation);
  const Position laterNeighbour =
      imagePosition(group, siteOf(later.neighbour.atom), later.neighbour.operatorCode, later.neighbour.translation);
  constexpr std::array<int, 3> kNoTranslation{0, 0, 0};
  for (int c = 0; c < group.centringCount; ++c)
    for (int sign = 1; sign >= (group.centric ? -1 : 1); sign -= 2)
      for (int k = 1; k <= group.operatorCount; ++k) {
        const int code = sign * (100 * c + k);
        // The lattice translation that takes the earlier central atom onto the later neighbour.
        Position moved = imagePosition(group, earlierCentral, code, kNoTranslation);
        std::array<int, 3> lattice{};
        for (int i = 0; i < 3; ++i) lattice[i] = static_cast<int>(std::lround(laterNeighbour[i] - moved[i]));
        for (int i = 0; i < 3; ++i) moved[i] += lattice[i];
        if (!samePosition(moved, laterNeighbour)) continue;
        if (samePosition(imagePosition(group, earlierNeighbour, code, lattice), laterCentral)) return true;
      }
  return false;
}

void PhaseGeometry::addAngle(int central, const NeighbourTable& neighbours, const BondAngle& angle, bool publish) {
  const NeighbourEntry& p = neighbours.entries[static_cast<std::size_t>(angle.first)];
  const NeighbourEntry& q = neighbours.entries[static_cast<std::size_t>(angle.second)];
  angles.push_back({{p.neighbourAtom, p.operatorCode, p.translation},
                    central,
                    {q.neighbourAtom, q.operatorCode, q.translation},
                    angle.degrees,
                    angle.sigma,
                    publish});
}

// --- Parts of a block ----------------------------------------------------------

std::string cifNumber(float value, float sigma, const EsdStyle& style) {
  if (!std::isfinite(value)) return "?";
  // The listing's notation without its field: wide enough for any value,
  // no trailing blanks.
  const EsdStyle unbounded{style.floor, style.minDecimals, 24, -1};
  const std::string field = esdNotation(value, sigma, unbounded);
  const std::size_t open = field.find('(');
  // Without decimals the listing's value ends in a bare point ("109."): a CIF
  // number needs none.
  std::string number(trimmed(std::string_view(field).substr(0, open)));
  if (!number.empty() && number.back() == '.') number.pop_back();
  const std::string digits = field.substr(open + 1, field.size() - open - 2);
  const bool numeric = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits == "0" || (!numeric && digits != "**")) return number;  // none, or a negative s.u.
  if (numeric) return number + "(" + digits + ")";
  const std::size_t point = number.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(number.size() - point - 1);
  const long wide = overflowDigits(sigma, decimals);
  return wide > 0 ? number + "(" + std::to_string(wide) + ")" : number;
}

// --- Block and file ------------------------------------------------------------

GeomCifBlock geomCifBlock(std::string_view experimentName, int phaseNumber, const PhaseModel& phase,
                          const PhaseGeometry& geometry, bool compactAtomRecords) {
  GeomCifBlock result;
  CifBlockWriter block;
  block.text = "\n" + blockName(experimentName, phaseNumber) + "\n";
  if (geometry.cellOnlyUncertainties) block.text += kCellOnlyComment;
  const std::string_view phaseName = trimmed(trimRight(phase.name));
  if (!phaseName.empty()) block.item("_pd_phase_name", cifValue(phaseName));
  writeCell(block, phase);
  writeSymmetry(block, phase.spaceGroup);
  const std::vector<std::string> labels = cifLabels(phase);
  if (std::any_of(labels.begin(), labels.end(), [](const std::string& label) { return !label.empty(); })) {
    writeAtomSites(block, phase, labels, compactAtomRecords);
    if (!compactAtomRecords) writeAnisotropic(block, phase, labels);
  }
  writeDistances(block, phase, labels, geometry, result);
  writeAngles(block, phase, labels, geometry, result);
  result.text = std::move(block.text);
  return result;
}

std::string geomCifHeader(std::string_view experimentName) {
  return "#\\#CIF_1.1\n"
         "# Distances and angles of the experiment " +
         experimentTitle(experimentName) +
         " as BONDAG listed them, one data block per phase.\n"
         "# Site symmetry n_klm: symmetry operation n applied to the atom site, then the\n"
         "# lattice translation (k-5, l-5, m-5); \".\" for the atom site itself.\n";
}

std::string geomCifLeftOutLine(const GeomCifBlock& block) {
  if (block.bondsLeftOut == 0 && block.anglesLeftOut == 0) return "";
  return " Not in the CIF (a cell translation outside -4..4):" + fmtI(block.bondsLeftOut, 6) + " distances," +
         fmtI(block.anglesLeftOut, 7) + " angles";
}

std::string geomCifPath(std::string_view baseName) { return std::string(baseName) + "_geom.cif"; }

int openGeomCif(std::string_view baseName, int& unit) {
  const std::string path = geomCifPath(baseName);
  FindFreeUnit(unit);
  removeStaleTemporaries(path);
  if (const int status = unitTable().openAtomic(unit, path, runTemporaryPath(path)); status != 0) return status;
  unitTable().write(unit, geomCifHeader(baseName));
  return 0;
}

void writeGeomCifBlock(int unit, const GeomCifBlock& block) { unitTable().write(unit, block.text); }
