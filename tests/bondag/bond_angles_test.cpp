// Bond angles: values and uncertainties against the double-precision geometry
// and numerical differentiation, the order of the pairs, and the linear,
// near-linear and coinciding cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bond_angles.hpp"
#include "distance_search.hpp"
#include "reference_geometry.hpp"
#include "search_fixture.hpp"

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

// The central atom on an inversion centre with one neighbour and its inverted
// image: 180 degrees, the cosine clamped to -1 and the uncertainty the
// cosine's in degrees. Angles of 0.5 and 1 degree from linear: the first
// within the near-linear band (no 1/sin theta), the second outside it.
TEST(BondAngles, LinearAndNearLinearAngles) {
  constexpr float kVariance = 4.0e-6f;
  const GradientVariance fixed = [](std::span<const float>, std::span<const int>) { return kVariance; };
  struct Case {
    float bend;  // degrees away from linear
    bool nearLinear;
  };
  for (const Case& c : {Case{0.0f, true}, Case{0.5f, true}, Case{1.0f, false}}) {
    SCOPED_TRACE(c.bend);
    // Neighbours at 1.5 A along +-a (the second turned by `bend` in the a-b plane).
    const float turn = c.bend * 0.017453292f;
    const PhaseModel phase =
        makePhase("P -1", {10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                  {{{0.0f, 0.0f, 0.0f}}, {{0.15f, 0.0f, 0.0f}}, {{-0.15f * std::cos(turn), 0.15f * std::sin(turn), 0.0f}}});
    const DistAngleControl control = cutoffs(2.0f, 2.0f);
    const PhaseImages images = buildPhaseImages(phase, control);
    const CentralAtomDistances found = findDistances(phase, images, control, 1, {});
    // Neighbours: atom 2 (+), atom 2 inverted (-), atom 3 (+), atom 3 inverted (-).
    ASSERT_EQ(found.neighbours.count(), 4);
    const std::vector<BondAngle> angles = computeAngles(phase, images, found.neighbours, fixed);
    const BondAngle& linear = angles[0];  // atom 2 and its own inverted image
    EXPECT_EQ(linear.cosine, -1.0f);
    EXPECT_NEAR(linear.degrees, 180.0f, 1e-4f);
    EXPECT_FLOAT_EQ(linear.sigma, std::sqrt(kVariance) * 57.295776f);
    const BondAngle& bent = angles[1];  // atom 2 and atom 3
    EXPECT_NEAR(bent.degrees, 180.0f - c.bend, 0.02f);  // arccos near -1 in single precision
    const float expected = c.nearLinear ? std::sqrt(kVariance) * 57.295776f
                                        : std::sqrt(kVariance / (1.0f - bent.cosine * bent.cosine)) * 57.295776f;
    EXPECT_NEAR(bent.sigma, expected, 1e-4f * expected);
  }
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
