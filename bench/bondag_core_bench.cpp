// Times the distance and angle core of BONDAG on made-up phases: zig-zag
// chains in P 21/c and randomly placed atoms in F d -3 m (192 images per atom),
// DMAX 2.0 and DAGL 1.6, every coordinate refined (a banded covariance file in
// memory, one variable per coordinate). Prints, per phase size, the images,
// distances and angles found and the time of building the images and index
// and of the search with its uncertainties.
//
// Usage: bondag_core_bench [atoms ...]   (default 500 1000 2000 5000)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "geometry/bond_angles.hpp"
#include "geometry/distance_search.hpp"
#include "phase/covariance_file.hpp"
#include "phase/covariance_work.hpp"
#include "phase/phase_model.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

PhaseModel emptyPhase(const char* symbol, Vec3 lengths, Vec3 angles) {
  PhaseModel phase;
  if (interpretSpaceGroup(symbol, phase.spaceGroup) != 0) {
    std::fprintf(stderr, "cannot interpret %s\n", symbol);
    std::exit(1);
  }
  phase.types.push_back(AtomTypeData{"C       ", 0.8f, 0.8f});
  phase.cell.lengths = lengths;
  cellToCartesian(lengths, angles, phase.cell.toCartesian, phase.cell.toFractional);
  for (int k = 0; k < 3; ++k) phase.cell.angleCosines[k] = cosDeg(angles[k]);
  phase.cell.lengthSigmas = {0.001f, 0.001f, 0.001f};
  return phase;
}

void addAtom(PhaseModel& phase, Vec3 xyz) {
  AtomEntry atom;
  atom.typeIndex = 1;
  atom.xyz = xyz;
  atom.fraction = 1.0f;
  const int first = 3 * static_cast<int>(phase.atoms.size()) + 1;
  atom.xyzIndex = {first, first + 1, first + 2};
  phase.atoms.push_back(atom);
}

// Chains of 20 atoms along a (1.25 A apart along a, 0.8 A zig-zag along b:
// bonds of 1.48 A, next neighbours 2.5 A), 4 A apart in a grid that fills
// y, z in [0.03, 0.22], clear of the other three images of the cell.
PhaseModel zigZagChains(int atoms) {
  constexpr int kChainLength = 20;
  const int chains = (atoms + kChainLength - 1) / kChainLength;
  const int across = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(chains))));
  const float edge = across * 4.0f / 0.19f;
  PhaseModel phase = emptyPhase("P 21/c", {kChainLength * 1.25f, edge, edge}, {90.0f, 90.0f, 90.0f});
  for (int chain = 0; chain < chains; ++chain) {
    const float y0 = 0.03f + (chain % across) * 4.0f / edge;
    const float z0 = 0.03f + (chain / across) * 4.0f / edge;
    for (int k = 0; k < kChainLength && static_cast<int>(phase.atoms.size()) < atoms; ++k)
      addAtom(phase, {(k + 0.5f) / kChainLength, y0 + (k % 2) * 0.8f / edge, z0});
  }
  return phase;
}

// Atoms placed at random; the cell grows with the atom count so that the
// density of the images (192 per atom) stays 0.05 per cubic angstrom.
PhaseModel randomCubic(int atoms) {
  const float edge = static_cast<float>(std::cbrt(192.0 * atoms / 0.05));
  PhaseModel phase = emptyPhase("F d -3 m", {edge, edge, edge}, {90.0f, 90.0f, 90.0f});
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int n = 0; n < atoms; ++n) addAtom(phase, {unit(random), unit(random), unit(random)});
  return phase;
}

// One variable per coordinate, banded matrix of half-width 30.
CovarianceFile bandedCovariance(int parameters) {
  constexpr int kBand = 30;
  CovarianceFile file;
  file.variableCount = parameters;
  file.bandwidth = kBand;
  file.matrix.assign(static_cast<std::size_t>(kBand + 1) * parameters, 0.0f);
  for (int m = 1; m <= parameters; ++m)
    for (int s = 0; s <= kBand && s < m; ++s)
      file.matrix[static_cast<std::size_t>(kBand + 1) * m - s - 1] = s == 0 ? 1.0e-7f : 1.0e-9f;
  for (int p = 1; p <= parameters; ++p) file.terms.push_back({p, p, 1.0f});
  std::string fault;
  if (indexCovarianceFile(file, fault) != 0) {
    std::fprintf(stderr, "covariance: %s\n", fault.c_str());
    std::exit(1);
  }
  return file;
}

void run(const char* name, PhaseModel phase) {
  DistAngleControl control;
  control.dmax = 2.0f;
  control.dmaxAbsent = false;
  control.dagl = 1.6f;
  control.daglAbsent = false;
  const CovarianceFile file = bandedCovariance(3 * phase.atomCount());
  CovarianceWork work;
  cellBlock(phase.spaceGroup.laueClass, phase.cell, work);
  const GradientVariance variance = workMatrixVariance(work, file);

  const Clock::time_point start = Clock::now();
  const PhaseImages images = buildPhaseImages(phase, control);
  const double buildTime = secondsSince(start);
  long distances = 0, angles = 0;
  double checksum = 0.0;
  for (int i = 1; i <= phase.atomCount(); ++i) {
    const CentralAtomDistances found = findDistances(phase, images, control, i, variance);
    distances += static_cast<long>(found.distances.size());
    for (const FoundDistance& d : found.distances) checksum += d.sigma;
    const std::vector<BondAngle> bondAngles = computeAngles(phase, images, found.neighbours, variance);
    angles += static_cast<long>(bondAngles.size());
    for (const BondAngle& a : bondAngles) checksum += a.sigma;
  }
  const double total = secondsSince(start);
  std::printf(" %-9s %6d atoms %8zu images %8ld distances %8ld angles   build %6.3f s  search %6.3f s  total %6.3f s"
              "  (%.2f us per distance)  [%g]\n",
              name, phase.atomCount(), images.positions.size(), distances, angles, buildTime, total - buildTime,
              total, distances ? 1e6 * total / distances : 0.0, checksum);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
  if (sizes.empty()) sizes = {500, 1000, 2000, 5000};
  for (int atoms : sizes) run("P 21/c", zigZagChains(atoms));
  for (int atoms : sizes) run("F d -3 m", randomCubic(atoms));
  return 0;
}
