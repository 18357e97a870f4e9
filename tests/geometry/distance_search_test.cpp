// The distance search against a literal search over every image and every
// lattice translation near it, its uncertainties against numerical
// differentiation, its cut-off and neighbour-table rules, and its completeness
// on cells smaller than the cut-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cryst/site_symmetry.hpp"  // equivalentPositions
#include "geometry/distance_search.hpp"
#include "phase/covariance_file.hpp"
#include "phase/covariance_work.hpp"
#include "geometry/reference_geometry.hpp"
#include "geometry/search_fixture.hpp"

namespace {

using namespace bondag_test;

// ---------------------------------------------------------------------------
// The literal search: for every atom j, every equivalent position X in list
// order and every translation t1, t2, t3 (outer to inner) within n_k of
// trunc(x_i - X), n_k = max(1, ceil(r |a*_k|)), the distance in single
// precision and the test 0.0001 <= D <= max(DMAX, DAGL).

struct LiteralDistance {
  int atom;  // 1-based
  int operatorCode;
  std::array<int, 3> t;
  Vec3 position;
  float distance;
  bool kept;
  bool beyondNearest;
};

// Of the distances within DAGL the 25 nearest are kept, equal ones (to
// 1.0E-5 A) in search order; with 25 kept, every other line is starred.
void keepNearest25(std::vector<LiteralDistance>& found, const std::vector<float>& dagl) {
  std::vector<std::size_t> order;
  for (std::size_t n = 0; n < found.size(); ++n)
    if (found[n].distance <= dagl[n]) order.push_back(n);
  auto steps = [&](std::size_t n) { return std::llround(found[n].distance * 1.0e5); };  // 1.0E-5 A
  std::stable_sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) { return steps(p) < steps(q); });
  if (order.size() > 25) order.resize(25);
  for (std::size_t n : order) found[n].kept = true;
  for (LiteralDistance& hit : found) hit.beyondNearest = order.size() == 25 && !hit.kept;
}

std::vector<LiteralDistance> literalSearch(const PhaseModel& phase, const DistAngleControl& control, int central) {
  std::vector<LiteralDistance> found;
  const AtomEntry& ci = phase.atoms[central - 1];
  const AtomTypeData& ti = phase.types[ci.typeIndex - 1];
  if (ti.bondRadius < 0.0f) return found;
  const CellMetric& cell = phase.cell;
  const float a = cell.lengths[0], b = cell.lengths[1], c = cell.lengths[2];
  const float ca = cell.angleCosines[0], cb = cell.angleCosines[1], cg = cell.angleCosines[2];
  std::vector<float> daglOf;
  for (int j = 0; j < phase.atomCount(); ++j) {
    const AtomEntry& cj = phase.atoms[j];
    const AtomTypeData& tj = phase.types[cj.typeIndex - 1];
    const EquivalentPositionList list = equivalentPositions(cj.xyz, phase.spaceGroup, false);
    const float dmax = control.dmaxAbsent ? std::fabs(ti.bondRadius) + tj.bondRadius : control.dmax;
    const float dagl = control.daglAbsent ? std::fabs(ti.angleRadius) + tj.angleRadius : control.dagl;
    const float cutoff = std::max(dmax, dagl);
    int reach[3];
    for (int k = 0; k < 3; ++k) {
      double column = 0.0;
      for (int r = 0; r < 3; ++r) column += double(cell.toFractional[r][k]) * cell.toFractional[r][k];
      reach[k] = std::max(1, int(std::ceil(cutoff * std::sqrt(column))));
    }
    for (int s = 0; s < list.count(); ++s) {
      const Vec3& x = list.positions[s];
      int nearest[3];
      for (int k = 0; k < 3; ++k) nearest[k] = int(std::trunc(ci.xyz[k] - x[k]));
      for (int t1 = nearest[0] - reach[0]; t1 <= nearest[0] + reach[0]; ++t1)
        for (int t2 = nearest[1] - reach[1]; t2 <= nearest[1] + reach[1]; ++t2)
          for (int t3 = nearest[2] - reach[2]; t3 <= nearest[2] + reach[2]; ++t3) {
            const Vec3 shifted{x[0] + float(t1), x[1] + float(t2), x[2] + float(t3)};
            const float d1 = a * (ci.xyz[0] - shifted[0]);
            const float d2 = b * (ci.xyz[1] - shifted[1]);
            const float d3 = c * (ci.xyz[2] - shifted[2]);
            const float d = float(std::sqrt(double(d1 * d1 + d2 * d2 + d3 * d3 +
                                                   2.0f * (d2 * d3 * ca + d1 * d3 * cb + d1 * d2 * cg))));
            if (!(d >= 0.0001f && d <= cutoff)) continue;
            found.push_back({j + 1, list.codes[s], {t1, t2, t3}, shifted, d, false, false});
            daglOf.push_back(dagl);
          }
    }
  }
  keepNearest25(found, daglOf);
  return found;
}

void expectSameAsLiteral(const PhaseModel& phase, const DistAngleControl& control, int* total = nullptr) {
  const PhaseImages images = buildPhaseImages(phase, control);
  for (int i = 1; i <= phase.atomCount(); ++i) {
    SCOPED_TRACE("central atom " + std::to_string(i));
    const std::vector<LiteralDistance> expected = literalSearch(phase, control, i);
    const CentralAtomDistances got = findDistances(phase, images, control, i, {});
    ASSERT_EQ(got.distances.size(), expected.size());
    if (total) *total += int(expected.size());
    int keptSeen = 0;
    for (std::size_t n = 0; n < expected.size(); ++n) {
      const LiteralDistance& e = expected[n];
      const FoundDistance& f = got.distances[n];
      ASSERT_EQ(f.neighbourAtom, e.atom) << n;
      ASSERT_EQ(f.operatorCode, e.operatorCode) << n;
      ASSERT_EQ(f.translation, e.t) << n;
      EXPECT_EQ(f.translationCode, 100 * e.t[0] + 10 * e.t[1] + e.t[2] + 555);
      EXPECT_EQ(f.position, e.position);
      EXPECT_EQ(f.distance, e.distance);  // bit for bit
      EXPECT_EQ(f.kept, e.kept);
      EXPECT_EQ(f.beyondNearest, e.beyondNearest);
      if (e.kept) {
        ASSERT_LT(keptSeen, got.neighbours.count());
        const NeighbourEntry& entry = got.neighbours.entries[keptSeen++];
        EXPECT_EQ(entry.neighbourAtom, e.atom);
        EXPECT_EQ(entry.operatorCode, e.operatorCode);
        EXPECT_EQ(entry.translation, e.t);
        EXPECT_EQ(entry.distance, e.distance);
        EXPECT_EQ(entry.gradient, f.gradient);
      }
    }
    EXPECT_EQ(keptSeen, got.neighbours.count());
  }
}

// ---------------------------------------------------------------------------
// Random structures: cells of each crystal system, atoms on general positions
// and on special ones (coordinates 0, 1/8, 1/4, 1/2, x = y), some outside the
// cell, cut-offs from the control or from the radii (one type negative).

enum class System { Triclinic, MonoclinicB, Orthorhombic, Tetragonal, Hexagonal, Rhombohedral, Cubic };

struct RandomCase {
  const char* symbol;
  System system;
  float edge;  // typical cell edge, angstrom
  int atoms;
  bool fromRadii;
};

Vec3 randomLengths(System system, float edge, std::mt19937& random) {
  std::uniform_real_distribution<float> spread(0.8f, 1.3f);
  const float a = edge * spread(random), b = edge * spread(random), c = edge * spread(random);
  switch (system) {
    case System::Triclinic:
    case System::MonoclinicB:
    case System::Orthorhombic: return {a, b, c};
    case System::Tetragonal:
    case System::Hexagonal: return {a, a, c};
    case System::Rhombohedral:
    case System::Cubic: return {a, a, a};
  }
  return {a, b, c};
}

Vec3 randomAngles(System system, std::mt19937& random) {
  std::uniform_real_distribution<float> oblique(75.0f, 110.0f);
  switch (system) {
    case System::Triclinic: return {oblique(random), oblique(random), oblique(random)};
    case System::MonoclinicB: return {90.0f, oblique(random) + 8.0f, 90.0f};
    case System::Hexagonal: return {90.0f, 90.0f, 120.0f};
    case System::Rhombohedral: {
      const float alpha = oblique(random);
      return {alpha, alpha, alpha};
    }
    default: return {90.0f, 90.0f, 90.0f};
  }
}

Vec3 randomPosition(std::mt19937& random) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  static const float kSpecial[] = {0.0f, 0.125f, 0.25f, 0.5f, 0.75f, 1.0f / 3.0f};
  Vec3 x;
  for (float& v : x) v = unit(random) < 0.3f ? kSpecial[random() % 6] : unit(random);
  if (unit(random) < 0.2f) x[1] = x[0];
  if (unit(random) < 0.1f) x[2] = x[0];
  if (unit(random) < 0.2f) x[random() % 3] += unit(random) < 0.5f ? -1.0f : 1.0f;  // outside the cell
  return x;
}

PhaseModel randomPhase(const RandomCase& c, std::mt19937& random) {
  const std::vector<TypeSpec> types = {{0.9f, 0.7f}, {1.3f, 1.4f}, {-0.3f, 0.2f}, {0.6f, 0.6f}};
  std::vector<AtomSpec> atoms;
  for (int n = 0; n < c.atoms; ++n) atoms.push_back({randomPosition(random), int(random() % types.size()) + 1});
  return makePhase(c.symbol, randomLengths(c.system, c.edge, random), randomAngles(c.system, random), types, atoms);
}

TEST(DistanceSearch, SameDistancesInSameOrderAsTheLiteralSearch) {
  const RandomCase cases[] = {
      {"P 1", System::Triclinic, 6.0f, 8, false},
      {"P -1", System::Triclinic, 5.0f, 8, true},
      {"P 21/c", System::MonoclinicB, 6.0f, 8, false},
      {"C 2/c", System::MonoclinicB, 7.0f, 6, true},
      {"P n m a", System::Orthorhombic, 7.0f, 6, false},
      {"P 4/n", System::Tetragonal, 7.0f, 6, false},
      {"I 41/a", System::Tetragonal, 9.0f, 5, true},
      {"P 63/m m c", System::Hexagonal, 7.0f, 5, false},
      {"R -3 m", System::Hexagonal, 7.0f, 5, true},  // hexagonal axes, centring vectors
      {"R -3 c R", System::Rhombohedral, 7.0f, 4, false},
      {"F d -3 m", System::Cubic, 11.0f, 4, false},  // 192 images, centred and centrosymmetric
      {"I a -3 d", System::Cubic, 12.0f, 3, true},
      {"P 2 3", System::Cubic, 3.0f, 3, false},  // small cell: translations beyond +-1
  };
  std::mt19937 random(20240611);
  int total = 0;
  for (const RandomCase& c : cases) {
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(std::string(c.symbol) + " round " + std::to_string(round));
      const PhaseModel phase = randomPhase(c, random);
      std::uniform_real_distribution<float> cut(1.5f, 4.5f);
      const float dmax = cut(random);
      const float dagl = round % 3 == 2 ? dmax + 0.5f : dmax * 0.8f;  // DAGL beyond DMAX widens the listing
      const DistAngleControl control = c.fromRadii ? radiiCutoffs() : cutoffs(dmax, dagl);
      expectSameAsLiteral(phase, control, &total);
    }
  }
  EXPECT_GT(total, 6000);  // the comparison is not vacuous
}

// A cut-off much larger than the cell: many translations per axis, every
// neighbour in the order of the literal search, and the count equal to a
// brute-force count over all translations up to +-8.
TEST(DistanceSearch, FindsEveryNeighbourOnCellsSmallerThanTheCutoff) {
  struct Case {
    const char* symbol;
    Vec3 lengths;
    Vec3 angles;
    std::vector<AtomSpec> atoms;
    float cutoff;
    int expectedAroundAtom1;  // -1: only compared with the brute-force count
  };
  const Case cases[] = {
      // One atom at the origin of a cubic cell of 2.5 A, DMAX 5.2: 6 at a, 12 at
      // a*sqrt2, 8 at a*sqrt3 and 6 at 2a (translations of +-2).
      {"P 1", {2.5f, 2.5f, 2.5f}, {90.0f, 90.0f, 90.0f}, {{{0.0f, 0.0f, 0.0f}}}, 5.2f, 32},
      {"P 1", {2.1f, 2.6f, 3.3f}, {72.0f, 101.0f, 83.0f}, {{{0.13f, 0.71f, 0.42f}}, {{0.55f, 0.12f, 0.93f}}}, 6.0f, -1},
      {"P -1", {2.4f, 3.1f, 2.2f}, {95.0f, 81.0f, 110.0f}, {{{0.31f, -0.2f, 0.77f}}}, 5.5f, -1},
      {"P 21/c", {2.7f, 3.4f, 2.9f}, {90.0f, 104.0f, 90.0f}, {{{0.11f, 0.23f, 0.37f}}, {{0.5f, 0.0f, 0.5f}}}, 4.8f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const PhaseModel phase = makePhase(c.symbol, c.lengths, c.angles, {{1.0f, 1.0f}}, c.atoms);
    const DistAngleControl control = cutoffs(c.cutoff, 1.0f);
    expectSameAsLiteral(phase, control);
    const PhaseImages images = buildPhaseImages(phase, control);
    for (int i = 1; i <= phase.atomCount(); ++i) {
      const std::vector<double> p = phaseParameters(phase);
      int bruteForce = 0;
      for (int j = 0; j < phase.atomCount(); ++j) {
        const EquivalentPositionList list = equivalentPositions(phase.atoms[j].xyz, phase.spaceGroup, false);
        for (int code : list.codes)
          for (int t1 = -8; t1 <= 8; ++t1)
            for (int t2 = -8; t2 <= 8; ++t2)
              for (int t3 = -8; t3 <= 8; ++t3) {
                const double d = referenceDistance(phase, p, i - 1, {j, code, {t1, t2, t3}});
                if (d >= 0.0001 && d <= c.cutoff) ++bruteForce;
              }
      }
      const int found = int(findDistances(phase, images, control, i, {}).distances.size());
      EXPECT_EQ(found, bruteForce) << "atom " << i;
      if (i == 1 && c.expectedAroundAtom1 >= 0) {
        EXPECT_EQ(found, c.expectedAroundAtom1);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Uncertainties: sigma(D) against first-order propagation of numerical
// derivatives of the double-precision geometry through a full covariance of
// cell and coordinates. 4-fold cases (R != R^T) and a triclinic one; atoms
// close to symmetry elements pair with their own images.

TEST(DistanceSearch, UncertaintiesAgreeWithNumericalPropagation) {
  std::mt19937 random(7);
  for (const UncertaintyCase& c : uncertaintyCases()) {
    SCOPED_TRACE(c.symbol);
    const PhaseModel phase = makePhase(c.symbol, c.lengths, c.angles, {{1.0f, 1.0f}}, c.atoms);
    const DenseCovariance covariance = randomCovarianceFor(phase, random);
    const DistAngleControl control = cutoffs(c.cutoff, 2.5f);
    const PhaseImages images = buildPhaseImages(phase, control);
    int checked = 0, selfImages = 0, rotated = 0;
    for (int i = 1; i <= phase.atomCount(); ++i) {
      const CentralAtomDistances result = findDistances(phase, images, control, i, covariance.function());
      for (const FoundDistance& f : result.distances) {
        const ImageRef neighbour{f.neighbourAtom - 1, f.operatorCode, f.translation};
        SCOPED_TRACE("atom " + std::to_string(i) + " to " + std::to_string(f.neighbourAtom) + " code " +
                     std::to_string(f.operatorCode) + " cell " + std::to_string(f.translationCode));
        const double expected = propagatedSigma(
            phase, covariance, [&](const std::vector<double>& p) { return referenceDistance(phase, p, i - 1, neighbour); });
        EXPECT_NEAR(f.sigma, expected, 2e-3 * expected + 2e-6);
        EXPECT_NEAR(f.distance, referenceDistance(phase, phaseParameters(phase), i - 1, neighbour), 2e-5);
        ++checked;
        if (f.neighbourAtom == i && f.operatorCode != 1) ++selfImages;
        if (std::abs(f.operatorCode) % 100 != 1) ++rotated;
      }
    }
    EXPECT_GT(checked, 30);
    EXPECT_GT(selfImages, 2);
    if (phase.spaceGroup.operatorCount > 1) {
      EXPECT_GT(rotated, 10);
    }
  }
}

// The same through the program's own covariance path: a covariance file held
// in memory (one variable per coordinate, full matrix, and one coordinate tied
// to another with coefficient -1), the cell block with the tetragonal ties.
TEST(DistanceSearch, UncertaintiesThroughTheCovarianceFileAndWorkMatrix) {
  std::mt19937 random(3);
  const UncertaintyCase c = uncertaintyCases()[0];  // P 4/n
  PhaseModel phase = makePhase(c.symbol, c.lengths, c.angles, {{1.0f, 1.0f}}, c.atoms);
  phase.cell.lengthSigmas = {0.002f, 0.004f, 0.003f};
  DenseCovariance dense = randomCovarianceFor(phase, random);
  const int variables = int(dense.atoms.size());

  CovarianceFile file;
  for (int p = 1; p <= variables + 1; ++p) file.names.push_back("PARAM" + std::to_string(100 + p).substr(1));
  file.nameCount = variables + 1;
  file.variableCount = variables;
  const std::int64_t length = std::int64_t(variables) * (variables + 1) / 2;
  file.matrix.assign(length, 0.0f);
  for (int v = 1; v <= variables; ++v)
    for (int w = v; w <= variables; ++w)
      file.matrix[matrixElementNumber(variables, 0, length, v, w) - 1] = float(dense.atoms[v - 1][w - 1]);
  for (int p = 1; p <= variables; ++p) file.terms.push_back({p, p, 1.0f});
  file.terms.push_back({variables + 1, 2, -1.0f});  // parameter P+1 = -variable 2
  std::string fault;
  ASSERT_EQ(indexCovarianceFile(file, fault), 0) << fault;
  // Atom 4 takes the tied parameter for its x; the dense covariance gets the same.
  phase.atoms[3].xyzIndex[0] = variables + 1;
  dense.atoms.push_back(std::vector<double>(variables + 1, 0.0));
  for (int v = 0; v < variables; ++v) dense.atoms[v].push_back(-dense.atoms[v][1]);
  for (int v = 0; v < variables; ++v) dense.atoms[variables][v] = -dense.atoms[1][v];
  dense.atoms[variables][variables] = dense.atoms[1][1];

  CovarianceWork work;
  cellBlock(phase.spaceGroup.laueClass, phase.cell, work);
  EXPECT_EQ(phase.cell.lengthSigmas[1], 0.002f);  // b tied to a
  for (int r = 0; r < 6; ++r)
    for (int k = 0; k < 6; ++k) dense.cell[r][k] = work.v[r][k];

  const DistAngleControl control = cutoffs(c.cutoff, 2.5f);
  const PhaseImages images = buildPhaseImages(phase, control);
  int checked = 0;
  for (int i = 1; i <= phase.atomCount(); ++i) {
    const CentralAtomDistances result = findDistances(phase, images, control, i, workMatrixVariance(work, file));
    for (const FoundDistance& f : result.distances) {
      const ImageRef neighbour{f.neighbourAtom - 1, f.operatorCode, f.translation};
      const double expected = propagatedSigma(
          phase, dense, [&](const std::vector<double>& p) { return referenceDistance(phase, p, i - 1, neighbour); });
      EXPECT_NEAR(f.sigma, expected, 2e-3 * expected + 2e-6) << i << " " << f.neighbourAtom << " " << f.operatorCode;
      ++checked;
    }
  }
  EXPECT_GT(checked, 30);
}

// ---------------------------------------------------------------------------
// Cut-off and neighbour-table rules.

// Two atoms 1.5 A apart along a of an orthorhombic P 1 cell (large enough that
// no other image comes near), cut-offs from the radii.
TEST(DistanceSearch, CutoffsFromTheRadiiOfEachPair) {
  struct Case {
    std::vector<TypeSpec> types;  // type 1 central, type 2 neighbour
    bool listed;
    bool kept;
    const char* why;
  };
  const Case cases[] = {
      {{{0.8f, 0.8f}, {0.8f, 0.8f}}, true, true, "1.5 within 0.8 + 0.8"},
      {{{0.8f, 0.8f}, {-0.2f, -0.2f}}, false, false, "0.8 - 0.2 = 0.6"},
      {{{-0.8f, 0.8f}, {0.8f, 0.8f}}, false, false, "negative central radius: no distances at all"},
      {{{0.8f, 0.6f}, {0.8f, 0.6f}}, true, false, "listed within DMAX 1.6, beyond DAGL 1.2"},
      {{{0.5f, 0.8f}, {0.5f, 0.8f}}, true, true, "DAGL 1.6 beyond DMAX 1.0 sets the listing cut-off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const PhaseModel phase = makePhase("P 1", {15.0f, 15.0f, 15.0f}, {90.0f, 90.0f, 90.0f}, c.types,
                                       {{{0.2f, 0.3f, 0.4f}, 1}, {{0.3f, 0.3f, 0.4f}, 2}});
    const DistAngleControl control = radiiCutoffs();
    const PhaseImages images = buildPhaseImages(phase, control);
    const CentralAtomDistances result = findDistances(phase, images, control, 1, {});
    EXPECT_EQ(result.negativeRadius, c.types[0].bondRadius < 0.0f);
    ASSERT_EQ(result.distances.size(), c.listed ? 1u : 0u);
    if (c.listed) {
      EXPECT_NEAR(result.distances[0].distance, 1.5f, 1e-5f);
      EXPECT_EQ(result.distances[0].kept, c.kept);
      EXPECT_EQ(result.neighbours.count(), c.kept ? 1 : 0);
    }
  }
}

// The central atom surrounded by 30 atoms within DAGL, found in search order
// (atom order) but nearer the later they come, two of them at the same
// distance on the 25th place, and one atom beyond DAGL: the 25 nearest are
// kept (of the pair, the one found first), in search order in the table, and
// every other line is starred, the one beyond DAGL too.
TEST(DistanceSearch, KeepsThe25NearestNeighboursAndStarsTheRest) {
  std::vector<AtomSpec> atoms = {{{0.5f, 0.5f, 0.5f}}};
  for (int n = 0; n < 30; ++n) {
    const float angle = 0.2094395f * n;  // 30 directions round a circle
    const float radius = 0.12f - 0.001f * n;  // 2.4 A down to 1.82 A
    atoms.push_back({{0.5f + radius * std::cos(angle), 0.5f + radius * std::sin(angle), 0.5f}});
  }
  // Atoms 6 and 7 (n = 4, 5) 2.31 A away along a and b, the same distance to
  // the last bit: the 25th and 26th nearest.
  atoms[5].xyz = {0.5f + 0.1155f, 0.5f, 0.5f};
  atoms[6].xyz = {0.5f, 0.5f + 0.1155f, 0.5f};
  atoms.push_back({{0.5f, 0.5f, 0.5f + 0.13f}});  // 2.6 A: listed, beyond DAGL
  const PhaseModel phase = makePhase("P 1", {20.0f, 20.0f, 20.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}}, atoms);
  const DistAngleControl control = cutoffs(3.0f, 2.5f);
  const PhaseImages images = buildPhaseImages(phase, control);
  const CentralAtomDistances result = findDistances(phase, images, control, 1, {});
  ASSERT_EQ(result.distances.size(), 31u);
  ASSERT_EQ(result.distances[4].distance, result.distances[5].distance);
  EXPECT_EQ(result.neighbours.count(), 25);
  EXPECT_TRUE(result.neighbours.full());
  std::vector<int> keptAtoms;
  for (int n = 0; n < 31; ++n) {
    const FoundDistance& found = result.distances[n];
    EXPECT_EQ(found.neighbourAtom, n + 2);
    const bool nearest = n == 4 || (n >= 6 && n < 30);
    EXPECT_EQ(found.kept, nearest) << n;
    EXPECT_EQ(found.beyondNearest, !nearest) << n;
    if (nearest) keptAtoms.push_back(n + 2);
  }
  ASSERT_EQ(keptAtoms.size(), 25u);
  for (int k = 0; k < 25; ++k) EXPECT_EQ(result.neighbours.entries[k].neighbourAtom, keptAtoms[k]) << k;
}

// Fewer than 25 within DAGL: all kept, no star even on the lines beyond DAGL.
TEST(DistanceSearch, NoStarWithoutAFullTable) {
  const PhaseModel phase = makePhase("P 1", {20.0f, 20.0f, 20.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                                     {{{0.5f, 0.5f, 0.5f}}, {{0.6f, 0.5f, 0.5f}}, {{0.5f, 0.5f, 0.63f}}});
  const DistAngleControl control = cutoffs(3.0f, 2.5f);
  const PhaseImages images = buildPhaseImages(phase, control);
  const CentralAtomDistances result = findDistances(phase, images, control, 1, {});
  ASSERT_EQ(result.distances.size(), 2u);
  EXPECT_TRUE(result.distances[0].kept);
  EXPECT_FALSE(result.distances[1].kept);
  for (const FoundDistance& found : result.distances) EXPECT_FALSE(found.beyondNearest);
}

// An atom on a special position finds its own images but not itself; the
// operator and translation codes are those of the unreduced image.
TEST(DistanceSearch, OwnImagesOnSpecialPositionsWithTheirCodes) {
  // P -1, atom at (0.45, 0, 0): its inverted image (-0.45, 0, 0) shifted by (1, 0, 0) lies 0.5 A away.
  const PhaseModel phase =
      makePhase("P -1", {5.0f, 6.0f, 7.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}}, {{{0.45f, 0.0f, 0.0f}}});
  const DistAngleControl control = cutoffs(1.0f, 1.0f);
  const PhaseImages images = buildPhaseImages(phase, control);
  const CentralAtomDistances result = findDistances(phase, images, control, 1, {});
  ASSERT_EQ(result.distances.size(), 1u);
  const FoundDistance& f = result.distances[0];
  EXPECT_EQ(f.neighbourAtom, 1);
  EXPECT_EQ(f.operatorCode, -1);
  EXPECT_EQ(f.translation, (std::array<int, 3>{1, 0, 0}));
  EXPECT_EQ(f.translationCode, 655);
  EXPECT_NEAR(f.distance, 0.5f, 1e-5f);
  EXPECT_NEAR(f.position[0], 0.55f, 1e-6f);
  // The distance depends on x only through both ends: the gradient entries of
  // the central atom and of the neighbour atom (the same atom) add up.
  EXPECT_NEAR(f.gradient[6] + f.gradient[9], -2.0f * 5.0f, 1e-4f);

  // Centring: in I 41/a codes above 100 appear.
  const PhaseModel centred = makePhase("I 41/a", {6.0f, 6.0f, 9.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                                       {{{0.1f, 0.2f, 0.3f}}});
  const DistAngleControl wide = cutoffs(6.0f, 3.0f);
  const CentralAtomDistances around = findDistances(centred, buildPhaseImages(centred, wide), wide, 1, {});
  EXPECT_TRUE(std::any_of(around.distances.begin(), around.distances.end(),
                          [](const FoundDistance& d) { return d.operatorCode > 100; }));
  EXPECT_TRUE(std::any_of(around.distances.begin(), around.distances.end(),
                          [](const FoundDistance& d) { return d.operatorCode < -100; }));
}

TEST(DistanceSearch, NegativeVarianceIsFlaggedAndItsMagnitudeUsed) {
  const PhaseModel phase = makePhase("P 1", {15.0f, 15.0f, 15.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                                     {{{0.2f, 0.3f, 0.4f}}, {{0.3f, 0.3f, 0.4f}}});
  const DistAngleControl control = cutoffs(2.0f, 2.0f);
  const PhaseImages images = buildPhaseImages(phase, control);
  struct Case {
    float variance;
    bool flagged;
  };
  for (const Case& c : {Case{-4.0e-6f, true}, Case{-0.5e-6f, false}, Case{4.0e-6f, false}}) {
    const GradientVariance fixed = [&](std::span<const float>, std::span<const int>) { return c.variance; };
    const CentralAtomDistances result = findDistances(phase, images, control, 1, fixed);
    ASSERT_EQ(result.distances.size(), 1u);
    EXPECT_EQ(result.distances[0].negativeVariance, c.flagged) << c.variance;
    EXPECT_FLOAT_EQ(result.distances[0].sigma, std::sqrt(std::fabs(c.variance)));
  }
}

// Parameter codes: 0 for the cell, the central atom's, then the neighbour's.
TEST(DistanceSearch, ParameterCodesOfTheGradient) {
  const PhaseModel phase = makePhase("P 1", {15.0f, 15.0f, 15.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                                     {{{0.2f, 0.3f, 0.4f}, 1, {4, 0, 6}}, {{0.3f, 0.3f, 0.4f}, 1, {7, 8, 9}}});
  const DistAngleControl control = cutoffs(2.0f, 2.0f);
  const CentralAtomDistances result = findDistances(phase, buildPhaseImages(phase, control), control, 1, {});
  ASSERT_EQ(result.distances.size(), 1u);
  EXPECT_EQ(result.distances[0].parameterCodes, (std::array<int, 12>{0, 0, 0, 0, 0, 0, 4, 0, 6, 7, 8, 9}));
  EXPECT_EQ(result.neighbours.centralCodes, (std::array<int, 3>{4, 0, 6}));
  EXPECT_EQ(result.neighbours.entries[0].neighbourCodes, (std::array<int, 3>{7, 8, 9}));
}

}  // namespace

namespace {

// A cut-off across many cells is searched to its end, not cut at some number
// of cells: a chain of atoms 0.95 A apart along a with DMAX 90 lists every
// neighbour out to 89.30 A (94 cells either side), at 0.95 A steps.
TEST(DistanceSearch, CutOffAcrossManyCellsSearchedWhole) {
  const PhaseModel phase = makePhase("P 1", {0.95f, 100.0f, 100.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                                     {{{0.0f, 0.0f, 0.0f}}});
  const DistAngleControl control = cutoffs(90.0f, 2.0f);
  const PhaseImages images = buildPhaseImages(phase, control);
  ASSERT_TRUE(images.extent.withinBound());
  EXPECT_EQ(images.extent.cellsAcross[0], 2 * 95 + 1);
  const CentralAtomDistances result = findDistances(phase, images, control, 1, {});
  ASSERT_EQ(result.distances.size(), 2u * 94);
  for (const FoundDistance& d : result.distances) {
    const int cells = std::abs(d.translation[0]);
    EXPECT_NEAR(d.distance, 0.95f * static_cast<float>(cells), 1.0e-3f) << cells;
  }
  EXPECT_EQ(result.distances.front().translation[0], -94);
  EXPECT_EQ(result.distances.back().translation[0], 94);
}

// A search beyond the bound is known before it starts, with the cells it
// would span: a cell without a metric (the phase reader refuses those), and
// a cut-off far beyond a small cell.
TEST(DistanceSearch, SearchBeyondTheBoundKnownBeforehand) {
  const struct {
    Vec3 lengths;
    Vec3 angles;
    float dmax;
    const char* why;
  } cases[] = {
      {{5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 1.0f}, 3.0f, "gamma given as cosine 1 (singular matrices)"},
      {{5.0f, 0.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, 3.0f, "b = 0"},
      {{1.0f, 1.0f, 1.0f}, {90.0f, 90.0f, 90.0f}, 1000.0f, "2001 cells along each axis"},
      // Fewer than 10**9 steps in all, but some 10**7 distances around the one
      // atom, all held at once.
      {{1.0f, 1.0f, 1.0f}, {90.0f, 90.0f, 90.0f}, 150.0f, "too many distances around one atom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const PhaseModel phase = makePhase("P 1", c.lengths, c.angles, {{1.0f, 1.0f}}, {{{0.1f, 0.1f, 0.1f}}});
    const PhaseImages images = buildPhaseImages(phase, cutoffs(c.dmax, 2.0f));
    EXPECT_FALSE(images.extent.withinBound());
  }
  const PhaseModel phase = makePhase("P 1", {1.0f, 1.0f, 1.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                                     {{{0.1f, 0.1f, 0.1f}}});
  EXPECT_EQ(buildPhaseImages(phase, cutoffs(1000.0f, 2.0f)).extent.cellsAcross,
            (std::array<long long, 3>{2001, 2001, 2001}));
}

// Damaged coordinates end neither in a crash nor in an endless search:
// atoms with coordinates that are absurd or not numbers take no part.
TEST(DistanceSearch, DamagedPhasesFinish) {
  struct Case {
    Vec3 lengths;
    Vec3 angles;
    Vec3 second;
    const char* why;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {{5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, {3.0e9f, 0.2f, 0.1f}, "x beyond any cell"},
      {{5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, {nan, 0.2f, 0.1f}, "x not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const PhaseModel phase =
        makePhase("P 21/c", c.lengths, c.angles, {{1.0f, 1.0f}}, {{{0.1f, 0.1f, 0.1f}}, {c.second}});
    const DistAngleControl control = cutoffs(3.0f, 2.0f);
    const PhaseImages images = buildPhaseImages(phase, control);
    for (int i = 1; i <= phase.atomCount(); ++i) {
      const CentralAtomDistances result = findDistances(phase, images, control, i, {});
      for (const FoundDistance& d : result.distances) {
        EXPECT_GE(d.distance, 0.0001f);
        EXPECT_LE(d.distance, 3.0f);
      }
    }
  }
}

// The search's rotation transposes used the way a distance gradient needs
// them: for an image X = R*x + t, dD/dx = R^T * dD/dX as a column product with
// T = R^T, checked against numerical differences on the 4-fold axis of P 4/m.
TEST(DistanceSearch, GradientRotationsGiveTheNeighbourGradientOnAFourFoldAxis) {
  const PhaseModel model_ = makePhase("P 4/m", {5.0f, 5.0f, 7.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                                      {{{0.1f, 0.2f, 0.3f}}});
  const PhaseImages images = buildPhaseImages(model_, cutoffs(3.0f, 1.0f));
  const SpaceGroupInfo& group = model_.spaceGroup;
  int fourFold = -1;
  for (int k = 0; k < group.operatorCount; ++k)
    if (group.operators[k].rotation[0][1] != group.operators[k].rotation[1][0]) fourFold = k;
  ASSERT_GE(fourFold, 0);
  const auto& r = group.operators[fourFold].rotation;
  const Mat3& t = images.gradientRotations[std::size_t(fourFold)];
  const Vec3 centre{0.1f, 0.2f, 0.3f};
  auto distance = [&](const std::array<double, 3>& x) {
    double d2 = 0;
    for (int i = 0; i < 3; ++i) {
      double image = 0;
      for (int j = 0; j < 3; ++j) image += r[i][j] * x[j];
      const double delta = model_.cell.lengths[i] * (centre[i] - image);
      d2 += delta * delta;
    }
    return std::sqrt(d2);
  };
  const std::array<double, 3> neighbour{0.35, 0.05, 0.2};
  // dD/dX at the image (orthogonal cell): -L^2 * (centre - X) / D.
  Vec3 dX;
  const double d = distance(neighbour);
  for (int i = 0; i < 3; ++i) {
    double image = 0;
    for (int j = 0; j < 3; ++j) image += r[i][j] * neighbour[j];
    dX[i] = static_cast<float>(-model_.cell.lengths[i] * model_.cell.lengths[i] * (centre[i] - image) / d);
  }
  Vec3 columnProduct{}, rowProduct;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) columnProduct[i] += t[i][j] * dX[j];
  rowTimesMatrix(dX, t, rowProduct);
  bool rowDiffers = false;
  for (int m = 0; m < 3; ++m) {
    std::array<double, 3> plus = neighbour, minus = neighbour;
    plus[m] += 1e-6;
    minus[m] -= 1e-6;
    const double numerical = (distance(plus) - distance(minus)) / 2e-6;
    EXPECT_NEAR(columnProduct[m], numerical, 1e-4) << "coordinate " << m;
    rowDiffers = rowDiffers || std::fabs(rowProduct[m] - numerical) > 1e-2;
  }
  EXPECT_TRUE(rowDiffers) << "the row product must not pass for the gradient";
}

}  // namespace
