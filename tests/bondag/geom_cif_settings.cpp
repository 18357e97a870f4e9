// Writes one geometry-CIF data block for every space-group setting of the
// reference table (tests/data/sgroup/reference_groups.txt): a small phase of
// the setting's crystal system with two atoms on general positions and one on
// the table's most special position, its distances and angles found by the
// distance search. check_geom_cif.py then recomputes every bond and angle from
// the CIF and checks the H-M name with its qualifier against gemmi.
//
// Usage: geom_cif_settings REFERENCE_TABLE OUTPUT.cif
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <span>
#include <string>
#include <vector>

#include "geometry/bond_angles.hpp"
#include "geometry/distance_search.hpp"
#include "bondag/geom_cif.hpp"
#include "cryst/space_group.hpp"
#include "phase/phase_model.hpp"

namespace {

struct Setting {
  std::string symbol;
  Vec3 specialPoint{};
};

// Cell edges and angles of the group's crystal system, the volume growing
// with the multiplicity so that every cell holds a few neighbours per atom.
void cellOf(const SpaceGroupInfo& group, Vec3& lengths, Vec3& angles) {
  const float edge = std::cbrt(60.0f * static_cast<float>(group.generalMultiplicity()));
  lengths = {edge, 1.07f * edge, 1.13f * edge};
  angles = {90.0f, 90.0f, 90.0f};
  const int laue = group.laueClass;
  if (laue == 1) angles = {84.0f, 97.0f, 103.0f};
  if (laue == 2) angles[static_cast<std::size_t>(group.uniqueAxis - 1)] = 104.0f;
  if (laue >= 4) lengths[1] = lengths[0];
  if (laue == 6 || laue == 7) angles = {80.0f, 80.0f, 80.0f};
  if (laue == 6 || laue == 7 || laue >= 13) lengths[2] = lengths[0];
  if (laue >= 8 && laue <= 12) angles[2] = 120.0f;
}

PhaseModel phaseOf(const Setting& setting, const SpaceGroupInfo& group) {
  PhaseModel phase;
  phase.spaceGroup = group;
  AtomTypeData type;
  type.name = "C       ";
  type.bondRadius = type.angleRadius = 1.45f;
  phase.types.push_back(type);
  Vec3 angles;
  cellOf(group, phase.cell.lengths, angles);
  cellToCartesian(phase.cell.lengths, angles, phase.cell.toCartesian, phase.cell.toFractional);
  for (int k = 0; k < 3; ++k) phase.cell.angleCosines[k] = cosDeg(angles[k]);
  const Vec3 sites[3] = {{0.1173f, 0.2391f, 0.3627f}, {0.3021f, 0.0712f, 0.6954f}, setting.specialPoint};
  for (int k = 0; k < 3; ++k) {
    AtomEntry atom;
    atom.label = "C" + std::to_string(k + 1) + "      ";
    atom.typeName = "C       ";
    atom.typeIndex = 1;
    atom.xyz = sites[k];
    atom.fraction = 1.0f;
    atom.u = {0.02f, 0.02f, 0.02f, 0.0f, 0.0f, 0.0f};
    atom.uFlags = "I   ";
    atom.recordNumber = k + 1;
    phase.atoms.push_back(atom);
  }
  return phase;
}

PhaseGeometry geometryOf(const PhaseModel& phase) {
  DistAngleControl control;  // cut-offs from the radii: 2.9 for every pair
  const PhaseImages images = buildPhaseImages(phase, control);
  const GradientVariance noVariance = [](std::span<const float>, std::span<const int>) { return 0.0f; };
  PhaseGeometry geometry;
  for (int central = 1; central <= phase.atomCount(); ++central) {
    const CentralAtomDistances found = findDistances(phase, images, control, central, noVariance);
    for (const FoundDistance& d : found.distances) geometry.addDistance(central, d, geometry.bonds.size() % 5 == 0);
    if (found.neighbours.count() < 2) continue;
    for (const BondAngle& angle : computeAngles(phase, images, found.neighbours, noVariance))
      geometry.addAngle(central, found.neighbours, angle, geometry.angles.size() % 7 == 0);
  }
  return geometry;
}

// "group <kind> <symbol>" starts a setting; its last "wyckoff" line (letter a,
// the most special position) gives the special point.
std::vector<Setting> readSettings(std::istream& table) {
  std::vector<Setting> settings;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "group") {
      std::string kind;
      words >> kind;
      std::getline(words, settings.emplace_back().symbol);
      settings.back().symbol.erase(0, settings.back().symbol.find_first_not_of(' '));
    } else if (word == "wyckoff" && !settings.empty()) {
      std::string letter;
      int multiplicity = 0;
      Vec3& point = settings.back().specialPoint;
      words >> letter >> multiplicity >> point[0] >> point[1] >> point[2];
    }
  }
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: geom_cif_settings REFERENCE_TABLE OUTPUT.cif\n";
    return 2;
  }
  std::ifstream table(argv[1]);
  if (!table) {
    std::cerr << "geom_cif_settings: cannot read " << argv[1] << "\n";
    return 2;
  }
  std::ofstream out(argv[2]);
  out << geomCifHeader("settings");
  int phaseNumber = 0, failed = 0;
  for (const Setting& setting : readSettings(table)) {
    SpaceGroupInfo group;
    if (interpretSpaceGroup(setting.symbol, group) != 0) {
      std::cerr << "geom_cif_settings: cannot interpret \"" << setting.symbol << "\"\n";
      ++failed;
      continue;
    }
    const PhaseModel phase = phaseOf(setting, group);
    out << geomCifBlock("settings", ++phaseNumber, phase, geometryOf(phase)).text;
  }
  out.close();
  if (!out) {
    std::cerr << "geom_cif_settings: cannot write " << argv[2] << "\n";
    return 1;
  }
  std::cout << phaseNumber << " settings written\n";
  return failed == 0 ? 0 : 1;
}
