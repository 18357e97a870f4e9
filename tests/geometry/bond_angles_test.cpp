// Bond angles: values and uncertainties against the double-precision geometry
// and numerical differentiation, the order of the pairs, and the linear,
// near-linear and coinciding cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/bond_angles.hpp"
#include "geometry/distance_search.hpp"
#include "geometry/reference_geometry.hpp"
#include "geometry/search_fixture.hpp"

namespace {

using namespace bondag_test;

ImageRef refOf(const NeighbourEntry& entry) {
  return {entry.neighbourAtom - 1, entry.operatorCode, entry.translation};
}

constexpr double kDegrees = 57.29577951308232;

// sigma(theta) against first-order propagation through a full covariance, on
// 4-fold and triclinic cases; pairs of images of one atom, and of the central
// atom's own images, included.
TEST(BondAngles, ValuesAndUncertaintiesAgreeWithNumericalPropagation) {
  std::mt19937 random(11);
  for (const UncertaintyCase& c : uncertaintyCases()) {
    SCOPED_TRACE(c.symbol);
    const PhaseModel phase = makePhase(c.symbol, c.lengths, c.angles, {{1.0f, 1.0f}}, c.atoms);
    const DenseCovariance covariance = randomCovarianceFor(phase, random);
    const DistAngleControl control = cutoffs(c.cutoff, c.cutoff);
    const PhaseImages images = buildPhaseImages(phase, control);
    int checked = 0, sameAtomPairs = 0, withCentralImage = 0;
    for (int i = 1; i <= phase.atomCount(); ++i) {
      const CentralAtomDistances found = findDistances(phase, images, control, i, covariance.function());
      const NeighbourTable& table = found.neighbours;
      const std::vector<BondAngle> angles = computeAngles(phase, images, table, covariance.function());
      for (const BondAngle& angle : angles) {
        const ImageRef first = refOf(table.entries[angle.first]);
        const ImageRef second = refOf(table.entries[angle.second]);
        SCOPED_TRACE("atom " + std::to_string(i) + " pair " + std::to_string(angle.first) + "," +
                     std::to_string(angle.second));
        auto theta = [&](const std::vector<double>& p) { return referenceAngle(phase, p, i - 1, first, second); };
        const double expected = theta(phaseParameters(phase)) * kDegrees;
        EXPECT_NEAR(angle.degrees, expected, 2e-3);
        if (std::fabs(angle.cosine) > 0.999f) continue;  // the near-linear rule differs on purpose
        const double sigma = propagatedSigma(phase, covariance, theta) * kDegrees;
        EXPECT_NEAR(angle.sigma, sigma, 5e-3 * sigma + 1e-4);
        ++checked;
        if (first.atom == second.atom) ++sameAtomPairs;
        if (first.atom == i - 1 || second.atom == i - 1) ++withCentralImage;
      }
    }
    EXPECT_GT(checked, 30);
    EXPECT_GT(sameAtomPairs, 2);
    EXPECT_GT(withCentralImage, 2);
  }
}

// A central atom with n kept neighbours gives n(n-1)/2 angles, p < q in table
// order; fewer than two give none.
TEST(BondAngles, PairsInTableOrder) {
  for (int n : {0, 1, 2, 3, 25}) {
    SCOPED_TRACE(n);
    std::vector<AtomSpec> atoms = {{{0.5f, 0.5f, 0.5f}}};
    for (int k = 0; k < n; ++k) {
      const float angle = 0.2513274f * k;
      atoms.push_back({{0.5f + 0.08f * std::cos(angle), 0.5f + 0.08f * std::sin(angle), 0.5f + 0.003f * k}});
    }
    const PhaseModel phase = makePhase("P 1", {20.0f, 20.0f, 20.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}}, atoms);
    const DistAngleControl control = cutoffs(2.5f, 2.5f);
    const PhaseImages images = buildPhaseImages(phase, control);
    const CentralAtomDistances found = findDistances(phase, images, control, 1, {});
    ASSERT_EQ(found.neighbours.count(), n);
    const std::vector<BondAngle> angles = computeAngles(phase, images, found.neighbours, {});
    ASSERT_EQ(int(angles.size()), n * (n - 1) / 2);
    std::size_t k = 0;
    for (int p = 0; p + 1 < n; ++p)
      for (int q = p + 1; q < n; ++q, ++k) {
        EXPECT_EQ(angles[k].first, p);
        EXPECT_EQ(angles[k].second, q);
      }
  }
}

// Fractional coordinates of the point `length` angstrom from `from` along
// the Cartesian direction (cos t, sin t cos w, sin t sin w), in the phase's
// Cartesian frame (x = X A^-1).
Vec3 pointAt(const PhaseModel& phase, const Vec3& from, float length, double t, double w) {
  const double direction[3] = {std::cos(t), std::sin(t) * std::cos(w), std::sin(t) * std::sin(w)};
  Vec3 x = from;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      x[j] += static_cast<float>(length * direction[i] * phase.cell.toFractional[i][j]);
  return x;
}

constexpr double kRadians = 0.017453292519943295;

// Angles within about 0.8 degrees of 0 or 180: the value in double
// precision from the bond vectors, and the uncertainty against numerical
// differentiation of the angle through a full covariance of cell and
// coordinates (every coordinate refined). Exactly linear by symmetry: 180 and
// no uncertainty, as the numerical derivatives say (the angle is at its
// maximum whatever moves). The single-precision arccosine printed 179.97 for
// the inversion case and the cosine's uncertainty without 1/sin theta made
// the others a hundredfold too small.
TEST(BondAngles, NearLinearAnglesFromTheBondVectors) {
  struct Case {
    const char* what;
    const char* symbol;
    Vec3 lengths, angles;
    double bend;             // degrees from linear (180 - theta), or theta itself when `narrow`
    bool narrow;             // theta near 0
    bool linearBySymmetry;  // atom 2 and its image by operator -1 or 2 (P 1 2 1)
  };
  const Case cases[] = {
      {"inversion centre", "P -1", {5.3f, 6.2f, 4.9f}, {78.0f, 97.0f, 104.0f}, 0.0, false, true},
      {"inversion centre, larger cell", "P -1", {9.83f, 10.31f, 11.72f}, {81.3f, 77.9f, 66.4f}, 0.0, false, true},
      {"2-fold axis", "P 1 2 1", {5.1f, 6.3f, 7.2f}, {90.0f, 104.0f, 90.0f}, 0.0, false, true},
      {"179.6 degrees", "P 1", {8.3f, 9.2f, 7.9f}, {78.0f, 97.0f, 104.0f}, 0.4, false, false},
      {"179.99 degrees", "P 1", {8.3f, 9.2f, 7.9f}, {78.0f, 97.0f, 104.0f}, 0.01, false, false},
      {"0.3 degrees", "P 1", {8.3f, 9.2f, 7.9f}, {78.0f, 97.0f, 104.0f}, 0.3, true, false},
  };
  std::mt19937 random(23);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<AtomSpec> atoms;
    if (std::string(c.symbol) == "P 1 2 1") {
      // On the 2-fold axis along b; atom 2 at the same y: its image lies opposite.
      atoms = {{{0.0f, 0.27f, 0.0f}, 1, {1, 2, 3}}, {{0.21f, 0.27f, 0.13f}, 1, {4, 5, 6}}};
    } else if (c.lengths[0] > 9.0f) {
      // An iron atom on the inversion centre with a nitrogen 2.0 A away.
      atoms = {{{0.5f, 0.5f, 0.5f}, 1, {1, 2, 3}}, {{0.3442f, 0.6599f, 0.418f}, 1, {4, 5, 6}}};
    } else if (c.linearBySymmetry) {
      atoms = {{{0.5f, 0.5f, 0.5f}, 1, {1, 2, 3}}, {{0.63f, 0.41f, 0.57f}, 1, {4, 5, 6}}};
    } else {
      atoms = {{{0.31f, 0.27f, 0.42f}, 1, {1, 2, 3}}, {{}, 1, {4, 5, 6}}, {{}, 1, {7, 8, 9}}};
    }
    PhaseModel phase = makePhase(c.symbol, c.lengths, c.angles, {{1.0f, 1.0f}}, atoms);
    if (!c.linearBySymmetry) {
      const double first = 0.7, turn = (c.narrow ? c.bend : 180.0 - c.bend) * kRadians;
      phase.atoms[1].xyz = pointAt(phase, phase.atoms[0].xyz, 1.5f, first, 0.4);
      phase.atoms[2].xyz = pointAt(phase, phase.atoms[0].xyz, c.narrow ? 2.3f : 1.7f, first + turn, 0.4);
    }
    const DenseCovariance covariance = randomCovarianceFor(phase, random);
    const DistAngleControl control = cutoffs(2.5f, 2.5f);
    const PhaseImages images = buildPhaseImages(phase, control);
    const CentralAtomDistances found = findDistances(phase, images, control, 1, covariance.function());
    const std::vector<BondAngle> angles = computeAngles(phase, images, found.neighbours, covariance.function());
    const double target = c.narrow ? c.bend : 180.0 - c.bend;
    const BondAngle* chosen = nullptr;
    double chosenReference = 0.0;
    for (const BondAngle& angle : angles) {
      const ImageRef first = refOf(found.neighbours.entries[angle.first]);
      const ImageRef second = refOf(found.neighbours.entries[angle.second]);
      const double reference = referenceAngleByVectors(phase, phaseParameters(phase), 0, first, second) * kDegrees;
      if (std::fabs(reference - target) < 0.05 && (!chosen || std::fabs(reference - target) < std::fabs(chosenReference - target))) {
        chosen = &angle;
        chosenReference = reference;
      }
    }
    ASSERT_NE(chosen, nullptr);
    ASSERT_GE(std::fabs(chosen->cosine), 0.9999f);
    const ImageRef first = refOf(found.neighbours.entries[chosen->first]);
    const ImageRef second = refOf(found.neighbours.entries[chosen->second]);
    auto theta = [&](const std::vector<double>& p) { return referenceAngleByVectors(phase, p, 0, first, second); };
    const double sigma = propagatedSigma(phase, covariance, theta) * kDegrees;
    if (c.linearBySymmetry) {
      EXPECT_EQ(chosen->degrees, 180.0f);
      EXPECT_EQ(chosen->sigma, 0.0f);
      EXPECT_LT(sigma, 1e-6);
    } else {
      EXPECT_NEAR(chosen->degrees, chosenReference, 2e-5);
      EXPECT_GT(sigma, 0.01);
      EXPECT_NEAR(chosen->sigma, sigma, 1e-3 * sigma);
    }
  }
}

// Outside the band the arithmetic is the single-precision one: the cosine's
// uncertainty divided by sin theta, 1 degree from linear.
TEST(BondAngles, OneDegreeFromLinearKeepsTheCosineRule) {
  constexpr float kVariance = 4.0e-6f;
  const GradientVariance fixed = [](std::span<const float>, std::span<const int>) { return kVariance; };
  const float turn = 1.0f * 0.017453292f;
  const PhaseModel phase =
      makePhase("P 1", {10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                {{{0.0f, 0.0f, 0.0f}}, {{0.15f, 0.0f, 0.0f}}, {{-0.15f * std::cos(turn), 0.15f * std::sin(turn), 0.0f}}});
  const DistAngleControl control = cutoffs(2.0f, 2.0f);
  const PhaseImages images = buildPhaseImages(phase, control);
  const CentralAtomDistances found = findDistances(phase, images, control, 1, {});
  ASSERT_EQ(found.neighbours.count(), 2);
  const std::vector<BondAngle> angles = computeAngles(phase, images, found.neighbours, fixed);
  ASSERT_EQ(angles.size(), 1u);
  const BondAngle& bent = angles[0];
  ASSERT_LT(std::fabs(bent.cosine), 0.9999f);
  EXPECT_EQ(bent.degrees, static_cast<float>(std::acos(static_cast<double>(bent.cosine))) * 57.295776f);
  EXPECT_FLOAT_EQ(bent.sigma, std::sqrt(kVariance / (1.0f - bent.cosine * bent.cosine)) * 57.295776f);
}

// Two neighbours at the same place: 0 degrees, no failure; a negative
// variance becomes 0.
TEST(BondAngles, CoincidingNeighboursAndNegativeVariance) {
  const PhaseModel phase = makePhase("P 1", {10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                                     {{{0.5f, 0.5f, 0.5f}}, {{0.62f, 0.5f, 0.5f}}, {{0.62f, 0.5f, 0.5f}}});
  const DistAngleControl control = cutoffs(2.0f, 2.0f);
  const PhaseImages images = buildPhaseImages(phase, control);
  const CentralAtomDistances found = findDistances(phase, images, control, 1, {});
  ASSERT_EQ(found.neighbours.count(), 2);
  const GradientVariance negative = [](std::span<const float>, std::span<const int>) { return -1.0e-5f; };
  const std::vector<BondAngle> angles = computeAngles(phase, images, found.neighbours, negative);
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_EQ(angles[0].degrees, 0.0f);
  EXPECT_EQ(angles[0].varianceOfCosine, 0.0f);
  EXPECT_EQ(angles[0].sigma, 0.0f);
  for (float g : angles[0].gradient) EXPECT_TRUE(std::isfinite(g));
}

// Parameter codes: 0 for the cell, central atom, neighbour p, neighbour q; the
// same atom's codes repeat when both neighbours are its images.
TEST(BondAngles, ParameterCodesOfTheGradient) {
  const PhaseModel phase =
      makePhase("P -1", {10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                {{{0.01f, 0.02f, 0.0f}, 1, {1, 2, 3}}, {{0.15f, 0.01f, 0.0f}, 1, {4, 0, 6}}});
  const DistAngleControl control = cutoffs(2.0f, 2.0f);
  const PhaseImages images = buildPhaseImages(phase, control);
  const CentralAtomDistances found = findDistances(phase, images, control, 1, {});
  const std::vector<BondAngle> angles = computeAngles(phase, images, found.neighbours, {});
  ASSERT_FALSE(angles.empty());
  bool sawSameAtom = false;
  for (const BondAngle& angle : angles) {
    const NeighbourEntry& p = found.neighbours.entries[angle.first];
    const NeighbourEntry& q = found.neighbours.entries[angle.second];
    std::array<int, 15> expected{};
    for (int k = 0; k < 3; ++k) {
      expected[6 + k] = phase.atoms[0].xyzIndex[k];
      expected[9 + k] = phase.atoms[p.neighbourAtom - 1].xyzIndex[k];
      expected[12 + k] = phase.atoms[q.neighbourAtom - 1].xyzIndex[k];
    }
    EXPECT_EQ(angle.parameterCodes, expected);
    sawSameAtom = sawSameAtom || p.neighbourAtom == q.neighbourAtom;
  }
  EXPECT_TRUE(sawSameAtom);
}

}  // namespace
