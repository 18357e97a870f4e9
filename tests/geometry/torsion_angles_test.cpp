// Torsion angles: sign and value on hand-built chains (across symmetry
// elements too), each torsion once, undefined ones left out, hydrogens left
// out, and the s.u. against numerical propagation through a full covariance.
#include "geometry/torsion_angles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "geometry/reference_geometry.hpp"
#include "geometry/search_fixture.hpp"

namespace {

using namespace bondag_test;

constexpr double kDegrees = 57.29577951308232;
constexpr double kRadians = 1.0 / kDegrees;

// The neighbour tables of every atom of the phase, as the program keeps them.
std::vector<NeighbourTable> allTables(const PhaseModel& phase, const DistAngleControl& control) {
  const PhaseImages images = buildPhaseImages(phase, control);
  std::vector<NeighbourTable> tables;
  for (int atom = 1; atom <= phase.atomCount(); ++atom)
    tables.push_back(findDistances(phase, images, control, atom, {}).neighbours);
  return tables;
}

using Point = std::array<double, 3>;

// A chain in Cartesian angstrom: B at the origin, C 1.54 along z, bends of
// `bend` degrees, A in the x-z plane on the +x side and D turned by `torsion`
// degrees about B->C (counter-clockwise seen from C, so that seen from B the
// turn from A to D is clockwise for a positive torsion).
std::array<Point, 4> chain(double torsion, double bend = 110.0, double bendD = 110.0) {
  const double r = 1.54;
  const double outA = r * std::sin(bend * kRadians), alongA = r * std::cos(bend * kRadians);
  const double outD = r * std::sin(bendD * kRadians), alongD = r * std::cos(bendD * kRadians);
  return {Point{outA, 0.0, alongA}, Point{0.0, 0.0, 0.0}, Point{0.0, 0.0, r},
          Point{outD * std::cos(torsion * kRadians), outD * std::sin(torsion * kRadians), r - alongD}};
}

// Fractional position in an orthogonal cell, moved by `origin` (fractional).
Vec3 fractional(const Point& cartesian, const Vec3& lengths, const Vec3& origin) {
  return {static_cast<float>(origin[0] + cartesian[0] / lengths[0]),
          static_cast<float>(origin[1] + cartesian[1] / lengths[1]),
          static_cast<float>(origin[2] + cartesian[2] / lengths[2])};
}

// The torsion of four sites from the unit normals n1, n2 of the two planes:
// 2 atan2(|n1 - n2|, |n1 + n2|), stable at 0 and 180, its sign by the
// triple product; in the Cholesky frame of the metric (shares no code with
// the library).
double referenceTorsion(const PhaseModel& phase, const std::vector<double>& p, const std::array<ImageRef, 4>& sites) {
  const double g[3][3] = {{p[0] * p[0], p[0] * p[1] * p[5], p[0] * p[2] * p[4]},
                          {p[0] * p[1] * p[5], p[1] * p[1], p[1] * p[2] * p[3]},
                          {p[0] * p[2] * p[4], p[1] * p[2] * p[3], p[2] * p[2]}};
  double r[3][3] = {};
  for (int i = 0; i < 3; ++i) {
    double diagonal = g[i][i];
    for (int k = 0; k < i; ++k) diagonal -= r[k][i] * r[k][i];
    r[i][i] = std::sqrt(diagonal);
    for (int j = i + 1; j < 3; ++j) {
      double sum = g[i][j];
      for (int k = 0; k < i; ++k) sum -= r[k][i] * r[k][j];
      r[i][j] = sum / r[i][i];
    }
  }
  std::array<Point, 4> x;
  for (int s = 0; s < 4; ++s) {
    const auto f = imageOf(phase, p, sites[s].atom, sites[s].operatorCode, sites[s].translation);
    x[s] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i)
      for (int j = i; j < 3; ++j) x[s][i] += r[i][j] * f[j];
  }
  auto sub = [](const Point& a, const Point& b) { return Point{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
  auto crossOf = [](const Point& a, const Point& b) {
    return Point{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  auto dotOf = [](const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const Point ab = sub(x[1], x[0]), bc = sub(x[2], x[1]), cd = sub(x[3], x[2]);
  const Point n1 = crossOf(ab, bc), n2 = crossOf(bc, cd);
  const double l1 = std::sqrt(dotOf(n1, n1)), l2 = std::sqrt(dotOf(n2, n2));
  const Point u1{n1[0] / l1, n1[1] / l1, n1[2] / l1}, u2{n2[0] / l2, n2[1] / l2, n2[2] / l2};
  const Point apart = sub(u1, u2), together{u1[0] + u2[0], u1[1] + u2[1], u1[2] + u2[2]};
  const double magnitude = 2.0 * std::atan2(std::sqrt(dotOf(apart, apart)), std::sqrt(dotOf(together, together)));
  return dotOf(crossOf(n1, n2), bc) >= 0.0 ? magnitude : -magnitude;
}

std::array<ImageRef, 4> refsOf(const TorsionAngle& torsion) {
  std::array<ImageRef, 4> refs;
  for (int k = 0; k < 4; ++k)
    refs[k] = {torsion.sites[k].atom - 1, torsion.sites[k].operatorCode, torsion.sites[k].translation};
  return refs;
}

}  // namespace

// One chain A-B-C-D in P 1 (found from B and, reversed, from C: listed once)
// for torsions of either sign, 0 and 180; then the same chain across an
// inversion centre (C and D the centre's images of B and A: 180) and across
// a 2-fold axis (C and D the axis's images: the torsion as built), each once.
TEST(TorsionAngles, SignAndValueOnHandBuiltChains) {
  const Vec3 lengths{10.0f, 11.0f, 12.0f};
  struct Case {
    const char* symbol;
    double torsion;
    bool imagesAcross;  // C and D are images of B and A
    Vec3 origin;        // fractional place of B
  };
  const Case cases[] = {{"P 1", 60.0, false, {0.4f, 0.4f, 0.4f}},   {"P 1", -60.0, false, {0.4f, 0.4f, 0.4f}},
                        {"P 1", 180.0, false, {0.4f, 0.4f, 0.4f}},  {"P 1", 0.0, false, {0.4f, 0.4f, 0.4f}},
                        {"P 1", 123.4, false, {0.4f, 0.4f, 0.4f}},  {"P -1", 180.0, true, {0.0f, 0.0f, 0.0f}},
                        {"P 1 2 1", 73.0, true, {0.0f, 0.3f, 0.0f}}, {"P 1 2 1", -150.0, true, {0.0f, 0.3f, 0.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " " + std::to_string(c.torsion));
    std::array<Point, 4> points = chain(c.torsion);
    if (c.imagesAcross) {
      // The middle of B-C on the symmetry element: the inversion centre at
      // the origin, or the 2-fold axis along y through the origin (the chain's
      // B->C axis along z crosses it at right angles).
      for (Point& point : points) point[2] -= 0.77;
      if (std::string(c.symbol) == "P 1 2 1") {
        // Turn the chain about B->C so that C and D are the 2-fold images of
        // B and A: A at -phi/2, D at +phi/2 about z, seen from the axis.
        const double half = c.torsion / 2.0 * kRadians;
        const double out = std::hypot(points[0][0], points[0][1]);
        points[0][0] = out * std::cos(-half + 1.5707963267948966);
        points[0][1] = out * std::sin(-half + 1.5707963267948966);
      }
    }
    std::vector<AtomSpec> atoms;
    const int stored = c.imagesAcross ? 2 : 4;
    for (int k = 0; k < stored; ++k) atoms.push_back({fractional(points[k], lengths, c.origin)});
    const PhaseModel phase = makePhase(c.symbol, lengths, {90.0f, 90.0f, 90.0f}, {{0.8f, 0.8f}}, atoms);
    const std::vector<TorsionAngle> torsions = computeTorsions(phase, allTables(phase, cutoffs(1.7f, 1.7f)), {});
    ASSERT_EQ(torsions.size(), 1u);
    const TorsionAngle& torsion = torsions[0];
    EXPECT_NEAR(torsion.degrees, c.torsion, 2e-3);
    EXPECT_GT(torsion.degrees, -180.0);
    EXPECT_LE(torsion.degrees, 180.0);
    EXPECT_EQ(torsion.sites[1], (AtomSite{2, 1, {0, 0, 0}}));
    EXPECT_NEAR(torsion.degrees, referenceTorsion(phase, phaseParameters(phase), refsOf(torsion)) * kDegrees, 2e-3);
    EXPECT_EQ(torsion.sigma, 0.0f);  // no variance
  }
}

// A ring of six gives six torsions; the same chain as the asymmetric unit of
// P -1 and of P 21/c (molecule and images) still gives each torsion once, the
// inverted molecule's (opposite sign) being the same torsion.
TEST(TorsionAngles, EachTorsionOnce) {
  struct Case {
    const char* symbol;
    bool ring;
    std::size_t expected;
  };
  for (const Case& c : {Case{"P 1", true, 6}, Case{"P -1", true, 6}, Case{"P 1 21/c 1", true, 6},
                        Case{"P 1", false, 1}, Case{"P -1", false, 1}}) {
    SCOPED_TRACE(std::string(c.symbol) + (c.ring ? " ring" : " chain"));
    std::vector<AtomSpec> atoms;
    if (c.ring) {
      // A chair of six at 1.54 A.
      for (int k = 0; k < 6; ++k) {
        const double t = k * 60.0 * kRadians;
        atoms.push_back({{static_cast<float>(0.23 + 1.45 * std::cos(t) / 10.0),
                          static_cast<float>(0.27 + 1.45 * std::sin(t) / 11.0),
                          static_cast<float>(0.21 + (k % 2 ? 0.25 : -0.25) / 12.0)}});
      }
    } else {
      for (const Point& point : chain(65.0)) atoms.push_back({fractional(point, {10.0f, 11.0f, 12.0f}, {0.2f, 0.3f, 0.25f})});
    }
    const PhaseModel phase = makePhase(c.symbol, {10.0f, 11.0f, 12.0f}, {90.0f, 90.0f, 90.0f}, {{0.8f, 0.8f}}, atoms);
    const std::vector<TorsionAngle> torsions = computeTorsions(phase, allTables(phase, cutoffs(1.7f, 1.7f)), {});
    EXPECT_EQ(torsions.size(), c.expected);
    if (c.ring) {
      // A chair's torsions alternate in sign, each as large as the others.
      for (const TorsionAngle& torsion : torsions) EXPECT_NEAR(std::fabs(torsion.degrees), std::fabs(torsions[0].degrees), 0.05);
    }
  }
}

// Rock salt (F m 3 m): Cl-Na-Cl-Na chains at right angles give 0, 180 and
// 90 degrees, the mirror image of +90 (-90) being the same torsion; the
// single-precision cell (cos 90 not exactly 0) must not split them.
TEST(TorsionAngles, RockSaltTorsionsOnce) {
  const PhaseModel phase = makePhase("F m 3 m", {5.6402f, 5.6402f, 5.6402f}, {90.0f, 90.0f, 90.0f},
                                     {{1.0f, 1.6f}, {1.8f, 1.6f}}, {{{0.0f, 0.0f, 0.0f}, 1}, {{0.5f, 0.5f, 0.5f}, 2}});
  const std::vector<TorsionAngle> torsions = computeTorsions(phase, allTables(phase, cutoffs(3.0f, 3.0f)), {});
  std::vector<long> sizes;
  for (const TorsionAngle& torsion : torsions) sizes.push_back(std::lround(std::fabs(torsion.degrees)));
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<long>{0, 90, 180}));
}

// A bend within 0.8 degrees of 0 or 180 at B or at C leaves the torsion out;
// one just outside keeps it. A hydrogen anywhere in the chain leaves it out.
TEST(TorsionAngles, UndefinedAndHydrogenChainsLeftOut) {
  struct Case {
    double bendB, bendC;
    int hydrogenAt;  // 0: none; else the chain's atom (1 = A .. 4 = D) of type H
    std::size_t expected;
  };
  const Case cases[] = {{179.5, 110.0, 0, 0}, {110.0, 179.3, 0, 0}, {180.0, 110.0, 0, 0},
                        {178.9, 110.0, 0, 1}, {110.0, 179.1, 0, 1}, {110.0, 110.0, 0, 1},
                        {110.0, 110.0, 1, 0}, {110.0, 110.0, 2, 0}, {110.0, 110.0, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bendB) + " " + std::to_string(c.bendC) + " H at " + std::to_string(c.hydrogenAt));
    std::vector<AtomSpec> atoms;
    int k = 0;
    for (const Point& point : chain(50.0, c.bendB, c.bendC))
      atoms.push_back({fractional(point, {10.0f, 10.0f, 10.0f}, {0.4f, 0.4f, 0.4f}), ++k == c.hydrogenAt ? 2 : 1});
    PhaseModel phase = makePhase("P 1", {10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, {{0.8f, 0.8f}, {0.8f, 0.8f}}, atoms);
    phase.types[0].name = "C       ";
    phase.types[1].name = "H       ";
    EXPECT_EQ(computeTorsions(phase, allTables(phase, cutoffs(1.7f, 1.7f)), {}).size(), c.expected);
  }
}

// Value and s.u. against the classic formula and numerical differentiation
// through a full covariance of cell and coordinates, on the 4-fold and
// triclinic phases of the angle checks (chains across images included), and
// on hand-built torsions near 0, +-90 and 180 degrees in an oblique cell.
TEST(TorsionAngles, UncertaintiesAgreeWithNumericalPropagation) {
  std::mt19937 random(29);
  std::vector<UncertaintyCase> cases = uncertaintyCases();
  for (double torsion : {1.5, -2.0, 89.0, -91.0, 178.5, -179.0}) {
    UncertaintyCase c{"P 1", {10.0f, 11.0f, 12.0f}, {85.0f, 95.0f, 100.0f}, {}, 1.7f};
    int code = 0;
    for (const Point& point : chain(torsion)) {
      const Vec3 f = fractional(point, {10.0f, 11.0f, 12.0f}, {0.4f, 0.4f, 0.4f});
      c.atoms.push_back({f, 1, {code + 1, code + 2, code + 3}});
      code += 3;
    }
    cases.push_back(c);
  }
  int checked = 0, acrossImages = 0, nearZero = 0, nearRight = 0, nearStraight = 0;
  for (const UncertaintyCase& c : cases) {
    SCOPED_TRACE(c.symbol);
    const PhaseModel phase = makePhase(c.symbol, c.lengths, c.angles, {{1.0f, 1.0f}}, c.atoms);
    const DenseCovariance covariance = randomCovarianceFor(phase, random);
    const DistAngleControl control = cutoffs(c.cutoff, c.cutoff);
    const std::vector<TorsionAngle> torsions =
        computeTorsions(phase, allTables(phase, control), covariance.function());
    for (const TorsionAngle& torsion : torsions) {
      const std::array<ImageRef, 4> refs = refsOf(torsion);
      auto phi = [&](const std::vector<double>& p) { return referenceTorsion(phase, p, refs); };
      const double expected = phi(phaseParameters(phase)) * kDegrees;
      // The reference may give -180 for +180.
      EXPECT_NEAR(std::remainder(torsion.degrees - expected, 360.0), 0.0, 1e-6);
      if (std::fabs(expected) > 179.9) continue;  // a central difference across the +-180 seam
      const double sigma = propagatedSigma(phase, covariance, phi) * kDegrees;
      EXPECT_NEAR(torsion.sigma, sigma, 2e-3 * sigma + 1e-4);
      ++checked;
      for (const ImageRef& ref : refs) acrossImages += ref.operatorCode != 1;
      const double size = std::fabs(expected);
      nearZero += size < 3.0;
      nearRight += std::fabs(size - 90.0) < 2.0;
      nearStraight += size > 177.0;
    }
  }
  EXPECT_GT(checked, 40);
  EXPECT_GT(acrossImages, 20);
  EXPECT_GE(nearZero, 2);
  EXPECT_GE(nearRight, 2);
  EXPECT_GE(nearStraight, 2);
}

// The gradient of the dihedral sums to zero and matches central differences
// of the dihedral itself.
TEST(TorsionAngles, DihedralGradient) {
  std::array<Cartesian, 4> points{Cartesian{1.3, 0.2, -0.5}, Cartesian{0.1, -0.1, 0.0}, Cartesian{0.0, 0.1, 1.5},
                                  Cartesian{1.1, 0.9, 2.0}};
  double radians = 0.0;
  std::array<Cartesian, 4> gradient{};
  ASSERT_TRUE(dihedral(points, radians, gradient));
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 3; ++i) {
      std::array<Cartesian, 4> moved = points;
      double up = 0.0, down = 0.0;
      std::array<Cartesian, 4> unused{};
      moved[s][i] += 1e-6;
      dihedral(moved, up, unused);
      moved[s][i] -= 2e-6;
      dihedral(moved, down, unused);
      EXPECT_NEAR(gradient[s][i], (up - down) / 2e-6, 1e-6);
    }
  const std::array<Cartesian, 4> straight{Cartesian{0, 0, -1}, Cartesian{0, 0, 0}, Cartesian{0, 0, 1},
                                          Cartesian{1, 0, 2}};
  EXPECT_FALSE(dihedral(straight, radians, gradient));
}
