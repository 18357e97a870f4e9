// Hydrogen bonds: the rule (donor, acceptor, the van der Waals limits, the
// angle) on hand-built D-H...A, the donor kept when a long DAGL bonds H...A,
// and the four s.u.s against numerical propagation; a riding hydrogen's D-H
// has none.
#include "geometry/hydrogen_bonds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/reference_geometry.hpp"
#include "geometry/search_fixture.hpp"

namespace {

using namespace bondag_test;

constexpr double kDegrees = 57.29577951308232;

struct Built {
  PhaseModel phase;
  std::vector<HydrogenBond> bonds;
};

// Types by element name, radii for the bond rule (1.1 A apart is bonded for
// the first pair of atoms only with DAGL 1.2).
PhaseModel bondPhase(const char* symbol, const Vec3& lengths, const Vec3& angles, const std::vector<const char*>& types,
                     const std::vector<AtomSpec>& atoms) {
  std::vector<TypeSpec> radii(types.size(), TypeSpec{0.6f, 0.6f});
  PhaseModel phase = makePhase(symbol, lengths, angles, radii, atoms);
  for (std::size_t k = 0; k < types.size(); ++k) {
    phase.types[k].name = types[k];
    phase.types[k].name.resize(8, ' ');
  }
  return phase;
}

Built findBonds(PhaseModel phase, float dagl, const GradientVariance& variance = {}) {
  const DistAngleControl control = cutoffs(dagl, dagl);
  const PhaseImages images = buildPhaseImages(phase, control);
  std::vector<NeighbourTable> tables;
  for (int atom = 1; atom <= phase.atomCount(); ++atom)
    tables.push_back(findDistances(phase, images, control, atom, {}).neighbours);
  const float reach = acceptorReach(phase);
  const DistAngleControl search = cutoffs(reach, 0.0f);
  const PhaseImages searchImages = buildPhaseImages(phase, search);
  Built built{phase, computeHydrogenBonds(phase, tables, searchImages, search, variance)};
  return built;
}

// D at the cell's middle, H 0.97 A along x, A `ha` A from H with the angle
// D-H...A `angle` degrees, in a 10 A cube of P 1; types D, H, A.
PhaseModel straightBond(const char* donor, const char* acceptor, double ha, double angle) {
  const double t = (180.0 - angle) / kDegrees;
  const double h[3] = {5.97, 5.0, 5.0};
  const double a[3] = {h[0] + ha * std::cos(t), h[1] + ha * std::sin(t), 5.0};
  return bondPhase("P 1", {10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, {donor, "H", acceptor},
                   {{{0.5f, 0.5f, 0.5f}, 1}, {{float(h[0] / 10), float(h[1] / 10), 0.5f}, 2},
                    {{float(a[0] / 10), float(a[1] / 10), float(a[2] / 10)}, 3}});
}

}  // namespace

TEST(HydrogenBonds, TheRule) {
  struct Case {
    const char* donor;
    const char* acceptor;
    double ha, angle;
    float dagl;
    bool found;
  };
  const Case cases[] = {
      {"O", "O", 1.85, 165.0, 1.2f, true},   {"N", "O", 2.05, 150.0, 1.2f, true},
      {"C", "O", 1.85, 165.0, 1.2f, false},  // no donor
      {"O", "C", 1.85, 165.0, 1.2f, false},  // no acceptor
      {"O", "O", 2.55, 150.0, 1.2f, true},   {"O", "O", 2.61, 150.0, 1.2f, false},  // H...A < 1.20 + 1.52 - 0.12
      {"O", "N", 2.62, 150.0, 1.2f, true},   {"O", "CL", 2.82, 150.0, 1.2f, true},
      {"O", "O", 1.85, 101.0, 1.2f, true},   {"O", "O", 1.85, 99.0, 1.2f, false},   // the angle
      {"O", "O", 2.55, 179.0, 1.2f, true},   {"O", "O", 2.59, 179.0, 1.2f, false},  // D...A < 1.52 + 1.52 + 0.50
      {"O", "O", 1.85, 165.0, 2.0f, true},   // H...A itself a bond: O stays the donor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.donor) + "-H..." + c.acceptor + " " + std::to_string(c.ha) + " " +
                 std::to_string(c.angle) + " DAGL " + std::to_string(c.dagl));
    const Built built = findBonds(straightBond(c.donor, c.acceptor, c.ha, c.angle), c.dagl);
    ASSERT_EQ(built.bonds.size(), c.found ? 1u : 0u);
    if (!c.found) continue;
    const HydrogenBond& bond = built.bonds[0];
    EXPECT_EQ(bond.donor, (AtomSite{1, 1, {0, 0, 0}}));
    EXPECT_EQ(bond.hydrogen, (AtomSite{2, 1, {0, 0, 0}}));
    EXPECT_EQ(bond.acceptor.atom, 3);
    EXPECT_NEAR(bond.donorHydrogen, 0.97, 1e-5);
    EXPECT_NEAR(bond.hydrogenAcceptor, c.ha, 1e-5);
    EXPECT_NEAR(bond.angle, c.angle, 1e-3);
    const double t = (180.0 - c.angle) / kDegrees;
    EXPECT_NEAR(bond.donorAcceptor, std::hypot(0.97 + c.ha * std::cos(t), c.ha * std::sin(t)), 1e-5);
  }
}

// An acceptor at the donor's own place is none (the donor seen from its
// hydrogen), and a hydrogen without a bonded donor has none.
TEST(HydrogenBonds, DonorNotItsOwnAcceptor) {
  const PhaseModel alone = bondPhase("P 1", {10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, {"O", "H"},
                                     {{{0.5f, 0.5f, 0.5f}, 1}, {{0.597f, 0.5f, 0.5f}, 2}});
  EXPECT_TRUE(findBonds(alone, 1.2f).bonds.empty());
  const PhaseModel far = bondPhase("P 1", {10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, {"O", "H"},
                                   {{{0.5f, 0.5f, 0.5f}, 1}, {{0.65f, 0.5f, 0.5f}, 2}});
  EXPECT_TRUE(findBonds(far, 1.2f).bonds.empty());
}

// In P -1 (oblique) the acceptor is the inversion image of the donor's
// neighbour: D-H, H...A, D...A and the angle with s.u.s from a full
// covariance, against numerical propagation. The same bond with the
// hydrogen riding (its coordinates the donor's parameters): D-H without an
// s.u., the rest with theirs.
TEST(HydrogenBonds, UncertaintiesAgreeWithNumericalPropagation) {
  std::mt19937 random(31);
  for (const bool riding : {false, true}) {
    SCOPED_TRACE(riding ? "riding" : "refined");
    const std::array<int, 3> hydrogenCodes = riding ? std::array<int, 3>{1, 2, 3} : std::array<int, 3>{4, 5, 6};
    PhaseModel phase = bondPhase("P -1", {7.1f, 8.3f, 9.2f}, {82.0f, 97.0f, 104.0f}, {"O", "H", "N"},
                                 {{{0.10f, 0.12f, 0.15f}, 1, {1, 2, 3}},
                                  {{0.0f, 0.0f, 0.0f}, 2, hydrogenCodes},
                                  {{-0.25f, -0.40f, -0.30f}, 3, {7, 8, 9}}});
    // H 0.97 A from O towards the inversion image of N.
    const Vec3 o = phase.atoms[0].xyz, n{0.25f, 0.40f, 0.30f};
    Vec3 towards, cartesian;
    vecSub(n, o, towards);
    rowTimesMatrix(towards, phase.cell.toCartesian, cartesian);
    const float scale = 0.97f / std::sqrt(cartesian[0] * cartesian[0] + cartesian[1] * cartesian[1] +
                                          cartesian[2] * cartesian[2]);
    for (int k = 0; k < 3; ++k) phase.atoms[1].xyz[k] = o[k] + scale * towards[k] + (k == 2 ? 0.01f : 0.0f);
    DenseCovariance covariance;
    covariance.cell = randomCovariance(6, {2e-3, 3e-3, 2.5e-3, 4e-4, 3e-4, 5e-4}, random);
    covariance.atoms = randomCovariance(9, std::vector<double>(9, 6e-4), random);
    const Built built = findBonds(phase, 1.2f, covariance.function());
    ASSERT_EQ(built.bonds.size(), 1u);
    const HydrogenBond& bond = built.bonds[0];
    ASSERT_EQ(bond.acceptor.atom, 3);
    EXPECT_EQ(bond.acceptor.operatorCode, -1);
    const ImageRef donor{0, 1, {0, 0, 0}}, hydrogen{1, 1, {0, 0, 0}};
    const ImageRef acceptor{2, bond.acceptor.operatorCode, bond.acceptor.translation};
    auto dh = [&](const std::vector<double>& p) { return referenceDistance(phase, p, 0, hydrogen); };
    auto ha = [&](const std::vector<double>& p) { return referenceDistance(phase, p, 1, acceptor); };
    auto da = [&](const std::vector<double>& p) { return referenceDistance(phase, p, 0, acceptor); };
    auto dha = [&](const std::vector<double>& p) { return referenceAngle(phase, p, 1, donor, acceptor) * kDegrees; };
    const std::vector<double> p = phaseParameters(phase);
    EXPECT_NEAR(bond.donorHydrogen, dh(p), 1e-6);
    EXPECT_NEAR(bond.hydrogenAcceptor, ha(p), 1e-6);
    EXPECT_NEAR(bond.donorAcceptor, da(p), 1e-6);
    EXPECT_NEAR(bond.angle, dha(p), 1e-5);
    // A riding hydrogen's bond is a constraint: no s.u., though the cell's
    // uncertainty alone would give it one.
    if (riding)
      EXPECT_EQ(bond.donorHydrogenSigma, 0.0f);
    else
      EXPECT_NEAR(bond.donorHydrogenSigma, propagatedSigma(phase, covariance, dh),
                  2e-3 * propagatedSigma(phase, covariance, dh));
    EXPECT_NEAR(bond.hydrogenAcceptorSigma, propagatedSigma(phase, covariance, ha),
                2e-3 * propagatedSigma(phase, covariance, ha));
    EXPECT_NEAR(bond.donorAcceptorSigma, propagatedSigma(phase, covariance, da),
                2e-3 * propagatedSigma(phase, covariance, da));
    EXPECT_NEAR(bond.angleSigma, propagatedSigma(phase, covariance, dha), 2e-3 * propagatedSigma(phase, covariance, dha));
    EXPECT_GT(bond.hydrogenAcceptorSigma, 0.0f);
  }
}

// A hydrogen riding on its donor through parameters of its own that are the
// donor's variables (the covariance file's constraint terms): the rows of the
// covariance alike, D-H without an s.u. (the coordinates' part vanishes only
// to rounding); H...A and the angle keep theirs.
TEST(HydrogenBonds, RidingHydrogenBondHasNoUncertainty) {
  PhaseModel phase = straightBond("O", "O", 1.85, 165.0);
  phase.atoms[0].xyzIndex = {1, 2, 3};
  phase.atoms[1].xyzIndex = {7, 8, 9};
  phase.atoms[2].xyzIndex = {4, 5, 6};
  std::mt19937 random(5);
  DenseCovariance covariance;
  covariance.cell = randomCovariance(6, {2e-3, 3e-3, 2.5e-3, 4e-4, 3e-4, 5e-4}, random);
  covariance.atoms = randomCovariance(9, std::vector<double>(9, 6e-4), random);
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j)
      covariance.atoms[i][j] = covariance.atoms[i < 6 ? i : i - 6][j < 6 ? j : j - 6];
  const Built built = findBonds(phase, 1.2f, covariance.function());
  ASSERT_EQ(built.bonds.size(), 1u);
  EXPECT_EQ(built.bonds[0].donorHydrogenSigma, 0.0f);
  EXPECT_GT(built.bonds[0].hydrogenAcceptorSigma, 1e-4f);
  EXPECT_GT(built.bonds[0].angleSigma, 0.01f);
}
