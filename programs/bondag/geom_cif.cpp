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

// The CIF label of the atom a riding atom's parent label names; "." when none.
std::string parentLabel(const PhaseModel& phase, const std::vector<std::string>& labels, const std::string& parent) {
  for (std::size_t k = 0; k < phase.atoms.size(); ++k)
    if (!labels[k].empty() && trimmed(phase.atoms[k].label) == parent) return cifValue(labels[k]);
  return ".";
}

void writeAtomSites(CifBlockWriter& block, const PhaseModel& phase, const std::vector<std::string>& labels,
                    bool compactAtomRecords) {
  std::vector<std::string_view> names = {"_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                                         "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_U_iso_or_equiv",
                                         "_atom_site_adp_type", "_atom_site_occupancy"};
  const bool extras = phase.hasSiteRecords;
  if (extras)
    names.insert(names.end(), {"_atom_site_calc_flag", "_atom_site_calc_attached_atom",
                               "_atom_site_disorder_assembly", "_atom_site_disorder_group"});
  block.loop(names);
  for (std::size_t k = 0; k < phase.atoms.size(); ++k) {
    if (labels[k].empty()) continue;
    const AtomEntry& atom = phase.atoms[k];
    const bool iso = compactAtomRecords || flaggedIsotropic(atom);
    const std::string u = iso ? cifNumber(atom.u[0], atom.uSigma[0], kDisplacementEsd)
                              : cifNumber(equivalentU(phase.cell, atom.u), 0.0f, kDisplacementEsd);
    // A riding atom's coordinates are its parent's plus a fixed offset: no s.u.s of their own.
    const bool rides = extras && !atom.ridesOn.empty();
    std::vector<std::string> row = {cifValue(labels[k]), cifValue(cifSanitised(trimmed(atom.typeName))),
                                    cifNumber(atom.xyz[0], rides ? 0.0f : atom.xyzSigma[0], kCoordinateEsd),
                                    cifNumber(atom.xyz[1], rides ? 0.0f : atom.xyzSigma[1], kCoordinateEsd),
                                    cifNumber(atom.xyz[2], rides ? 0.0f : atom.xyzSigma[2], kCoordinateEsd), u,
                                    iso ? "Uiso" : "Uani", cifNumber(atom.fraction, atom.fractionSigma, kFractionEsd)};
    if (extras)
      row.insert(row.end(), {rides ? "calc" : "d", rides ? parentLabel(phase, labels, atom.ridesOn) : ".",
                             atom.part.assembly.empty() ? "." : cifValue(atom.part.assembly),
                             atom.part.group == 0 ? "." : std::to_string(atom.part.group)});
    block.row(row);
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

// The bonds of the run (its kept neighbours) as a graph over atom images, to
// tell which atoms are joined through a few bonds.
class BondGraph {
 public:
  BondGraph(const PhaseModel& phase, const PhaseGeometry& geometry) : phase_(phase), bonds_(phase.atoms.size()) {
    for (const GeomBond& bond : geometry.bonds)
      if (bond.kept) bonds_[static_cast<std::size_t>(bond.central - 1)].push_back(bond.neighbour);
  }

  // Whether the image of atom `atom` at `target` lies within `depth` bonds of
  // atom `central` itself. The images reached from an atom are kept for its
  // next contact (the rows of one central atom follow each other).
  bool joined(int central, int atom, const Position& target, int depth) {
    if (central != cachedCentral_ || depth != cachedDepth_) {
      reached_ = reachedFrom(central, depth);
      cachedCentral_ = central;
      cachedDepth_ = depth;
    }
    return std::any_of(reached_.begin(), reached_.end(), [&](const auto& entry) {
      return entry.first == atom && samePosition(entry.second, target);
    });
  }

 private:
  using Site = std::pair<int, Position>;

  // The atom images within `depth` bonds of atom `central`, itself included.
  std::vector<Site> reachedFrom(int central, int depth) const {
    std::vector<Site> reached{{central, siteOf(central)}}, frontier = reached;
    for (int step = 0; step < depth && !frontier.empty(); ++step) {
      std::vector<Site> next;
      for (const auto& [from, position] : frontier) {
        const std::pair<int, std::array<int, 3>> onto = operationOnto(from, position);
        if (onto.first == 0) continue;
        for (const GeomSite& site : bonds_[static_cast<std::size_t>(from - 1)]) {
          const Position bonded = imagePosition(phase_.spaceGroup, imagePosition(phase_.spaceGroup, siteOf(site.atom),
                                                                                  site.operatorCode, site.translation),
                                                onto.first, onto.second);
          const bool seen = std::any_of(reached.begin(), reached.end(), [&](const auto& entry) {
            return entry.first == site.atom && samePosition(entry.second, bonded);
          });
          if (seen) continue;
          reached.emplace_back(site.atom, bonded);
          next.emplace_back(site.atom, bonded);
        }
      }
      frontier = std::move(next);
    }
    return reached;
  }

  Position siteOf(int atom) const { return positionOf(phase_.atoms[static_cast<std::size_t>(atom - 1)].xyz); }

  // An operation (code, lattice translation) that takes atom `atom` onto
  // `position`; code 0 when none does.
  std::pair<int, std::array<int, 3>> operationOnto(int atom, const Position& position) const {
    const SpaceGroupInfo& group = phase_.spaceGroup;
    constexpr std::array<int, 3> kNone{0, 0, 0};
    for (int c = 0; c < group.centringCount; ++c)
      for (int sign = 1; sign >= (group.centric ? -1 : 1); sign -= 2)
        for (int k = 1; k <= group.operatorCount; ++k) {
          const int code = sign * (100 * c + k);
          Position moved = imagePosition(group, siteOf(atom), code, kNone);
          std::array<int, 3> lattice{};
          for (int i = 0; i < 3; ++i) lattice[i] = static_cast<int>(std::lround(position[i] - moved[i]));
          for (int i = 0; i < 3; ++i) moved[i] += lattice[i];
          if (samePosition(moved, position)) return {code, lattice};
        }
    return {0, kNone};
  }

  const PhaseModel& phase_;
  std::vector<std::vector<GeomSite>> bonds_;  // per atom (0-based): its kept neighbours
  int cachedCentral_ = 0, cachedDepth_ = -1;
  std::vector<Site> reached_;  // from cachedCentral_
};

// Atoms joined through this many bonds or fewer are no contact: the bond
// itself and the 1,3 and 1,4 pairs within a molecule.
constexpr int kContactBondSeparation = 3;

float contactRadius(const PhaseModel& phase, int atom) {
  const int type = phase.atoms[static_cast<std::size_t>(atom - 1)].typeIndex;
  return type >= 1 && type <= phase.typeCount() ? phase.types[static_cast<std::size_t>(type - 1)].contactRadius : 0.0f;
}

// With van der Waals radii, a contact row is written when its distance is
// below the sum of the two radii and its atoms are not joined through three
// bonds or fewer.
bool writtenContact(const PhaseModel& phase, BondGraph& graph, const GeomBond& line) {
  if (!phase.hasContactRadii) return true;
  if (!(line.distance < contactRadius(phase, line.central) + contactRadius(phase, line.neighbour.atom))) return false;
  const Position image = imagePosition(phase.spaceGroup,
                                       positionOf(phase.atoms[static_cast<std::size_t>(line.neighbour.atom - 1)].xyz),
                                       line.neighbour.operatorCode, line.neighbour.translation);
  return !graph.joined(line.central, line.neighbour.atom, image, kContactBondSeparation);
}

// _geom_bond for the rows with a kept neighbour, _geom_contact_ for the rest.
void writeDistances(CifBlockWriter& block, const PhaseModel& phase, const std::vector<std::string>& labels,
                    const PhaseGeometry& geometry, GeomCifBlock& result) {
  const std::vector<DistanceRow> rows = distanceRows(phase, labels, geometry, result);
  BondGraph graph(phase, geometry);
  for (const bool bonds : {true, false}) {
    bool any = false;
    for (const DistanceRow& row : rows) {
      if (row.kept != bonds) continue;
      if (!bonds && !writtenContact(phase, graph, *row.line)) continue;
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
          cifNumber(line.distance, geometry.cellOnlyUncertainties || line.withoutSu ? 0.0f : line.sigma, kDistanceEsd);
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
    const float sigma = geometry.cellOnlyUncertainties || angle.withoutSu ? 0.0f : angle.sigma;
    block.row({cifValue(label1), cifValue(label2), cifValue(label3), cifNumber(angle.degrees, sigma, kAngleEsd),
               code1, code3, flag(angle.publish)});
  }
}

std::string siteCode(const PhaseModel& phase, const AtomSite& site) {
  return siteSymmetryCode(phase.spaceGroup, site.operatorCode, site.translation);
}

void writeTorsions(CifBlockWriter& block, const PhaseModel& phase, const std::vector<std::string>& labels,
                   const PhaseGeometry& geometry, GeomCifBlock& result) {
  bool any = false;
  for (const TorsionAngle& torsion : geometry.torsions) {
    std::array<std::string, 4> label, code;
    bool named = true, coded = true;
    for (int k = 0; k < 4; ++k) {
      label[k] = labelOf(labels, torsion.sites[k].atom);
      code[k] = siteCode(phase, torsion.sites[k]);
      named = named && !label[k].empty();
      coded = coded && !code[k].empty();
    }
    if (!named) continue;
    if (!coded) {
      ++result.torsionsLeftOut;
      continue;
    }
    if (!any)
      block.loop({"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2",
                  "_geom_torsion_atom_site_label_3", "_geom_torsion_atom_site_label_4", "_geom_torsion",
                  "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2", "_geom_torsion_site_symmetry_3",
                  "_geom_torsion_site_symmetry_4", "_geom_torsion_publ_flag"});
    any = true;
    const float sigma = geometry.cellOnlyUncertainties ? 0.0f : torsion.sigma;
    block.row({cifValue(label[0]), cifValue(label[1]), cifValue(label[2]), cifValue(label[3]),
               cifNumber(static_cast<float>(torsion.degrees), sigma, kAngleEsd), code[0], code[1], code[2], code[3],
               "?"});
  }
}

void writeHydrogenBonds(CifBlockWriter& block, const PhaseModel& phase, const std::vector<std::string>& labels,
                        const PhaseGeometry& geometry, GeomCifBlock& result) {
  bool any = false;
  const bool withSigmas = !geometry.cellOnlyUncertainties;
  for (const HydrogenBond& bond : geometry.hydrogenBonds) {
    const std::string& donor = labelOf(labels, bond.donor.atom);
    const std::string& hydrogen = labelOf(labels, bond.hydrogen.atom);
    const std::string& acceptor = labelOf(labels, bond.acceptor.atom);
    if (donor.empty() || hydrogen.empty() || acceptor.empty()) continue;
    const std::string acceptorCode = siteCode(phase, bond.acceptor), donorCode = siteCode(phase, bond.donor);
    if (acceptorCode.empty() || donorCode.empty()) {
      ++result.hydrogenBondsLeftOut;
      continue;
    }
    if (!any)
      block.loop({"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H", "_geom_hbond_atom_site_label_A",
                  "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA",
                  "_geom_hbond_angle_DHA", "_geom_hbond_site_symmetry_A", "_geom_hbond_site_symmetry_D",
                  "_geom_hbond_publ_flag"});
    any = true;
    auto distance = [withSigmas](double value, float sigma) {
      return cifNumber(static_cast<float>(value), withSigmas ? sigma : 0.0f, kDistanceEsd);
    };
    block.row({cifValue(donor), cifValue(hydrogen), cifValue(acceptor),
               distance(bond.donorHydrogen, bond.donorHydrogenSigma),
               distance(bond.hydrogenAcceptor, bond.hydrogenAcceptorSigma),
               distance(bond.donorAcceptor, bond.donorAcceptorSigma),
               cifNumber(static_cast<float>(bond.angle), withSigmas ? bond.angleSigma : 0.0f, kAngleEsd), acceptorCode,
               donorCode, "?"});
  }
}

}  // namespace

// --- Geometry of a phase -------------------------------------------------------

void PhaseGeometry::addDistance(int central, const FoundDistance& found, bool publish, bool withoutSu) {
  bonds.push_back({central, {found.neighbourAtom, found.operatorCode, found.translation}, found.distance, found.sigma,
                   publish, found.kept, withoutSu});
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

void PhaseGeometry::addAngle(int central, const NeighbourTable& neighbours, const BondAngle& angle, bool publish,
                             bool withoutSu) {
  const NeighbourEntry& p = neighbours.entries[static_cast<std::size_t>(angle.first)];
  const NeighbourEntry& q = neighbours.entries[static_cast<std::size_t>(angle.second)];
  angles.push_back({{p.neighbourAtom, p.operatorCode, p.translation},
                    central,
                    {q.neighbourAtom, q.operatorCode, q.translation},
                    angle.degrees,
                    angle.sigma,
                    publish,
                    withoutSu});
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
  writeTorsions(block, phase, labels, geometry, result);
  writeHydrogenBonds(block, phase, labels, geometry, result);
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

std::string geomCifLeftOutTorsionsLine(const GeomCifBlock& block) {
  if (block.torsionsLeftOut == 0 && block.hydrogenBondsLeftOut == 0) return "";
  return " Not in the CIF (a cell translation outside -4..4):" + fmtI(block.torsionsLeftOut, 6) + " torsions," +
         fmtI(block.hydrogenBondsLeftOut, 7) + " hydrogen bonds";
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
