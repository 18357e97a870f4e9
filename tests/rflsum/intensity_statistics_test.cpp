// The intensity statistics behind rflsum --plot, on intensities drawn from
// the distributions they test: acentric (exponential) and centric (chi-square
// with one degree of freedom) intensities falling off as scale*exp(-2B s^2)
// give back N(z) on their ideal curve and the B and scale they were made with.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "rflsum/intensity_statistics.hpp"

namespace {

std::vector<KeptReflection> wilsonSample(bool centric, double b, double scale, int count) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::exponential_distribution<double> exponential(1.0);
  std::vector<KeptReflection> kept;
  for (int n = 0; n < count; ++n) {
    // Points uniform in reciprocal space out to sin(theta)/lambda = 0.6.
    const double s = 0.6 * std::cbrt(uniform(random));
    const double g = normal(random);
    const double e2 = centric ? g * g : exponential(random);
    kept.push_back({static_cast<float>(s), static_cast<float>(scale * std::exp(-2.0 * b * s * s) * e2)});
  }
  return kept;
}

TEST(IntensityStatistics, AcentricAndCentricSamplesFollowTheirCurvesAndGiveBackBAndScale) {
  for (const bool centric : {false, true}) {
    const IntensityStatistics statistics = intensityStatistics(wilsonSample(centric, 3.5, 2500.0, 40000));
    EXPECT_EQ(statistics.reflections, 40000);
    ASSERT_EQ(statistics.cumulative.size(), 21u);
    for (std::size_t k = 1; k < statistics.cumulative.size(); ++k) {
      const double z = k * IntensityStatistics::kZStep;
      EXPECT_NEAR(statistics.cumulative[k], centric ? centricN(z) : acentricN(z), 0.015) << centric << " z " << z;
    }
    ASSERT_TRUE(statistics.fitted);
    // Shell means of a steep fall-off lean on the shell's spread in s^2: a
    // few tenths of a square angstrom.
    EXPECT_NEAR(statistics.b, 3.5, 0.25) << centric;
    EXPECT_NEAR(statistics.scale / 2500.0, 1.0, 0.08) << centric;
  }
}

TEST(IntensityStatistics, IdealCurvesAndTooFewReflections) {
  EXPECT_DOUBLE_EQ(acentricN(0.0), 0.0);
  EXPECT_NEAR(acentricN(1.0), 0.632121, 1e-6);
  EXPECT_NEAR(centricN(1.0), 0.682689, 1e-6);
  EXPECT_NEAR(twinnedAcentricN(1.0), 0.593994, 1e-6);
  EXPECT_FALSE(intensityStatistics({{0.1f, 5.0f}}).fitted);
  EXPECT_EQ(intensityStatistics({}).reflections, 0);
  EXPECT_FALSE(intensityStatistics({{0.1f, 0.0f}, {0.2f, 0.0f}}).fitted);  // no intensity at all
}

}  // namespace
