// Ranking of extinction classes by likelihood, shared lines, named outliers,
// undecided data, the intensity statistics and the table's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rflsum/intensity_likelihood.hpp"
#include "rflsum/space_group_absences.hpp"
#include "rflsum/space_group_table.hpp"

namespace {

// Fails the calling test, naming the symbol, when interpretSpaceGroup returns nonzero; the info is
// returned either way.
SpaceGroupInfo interpreted(const std::string& symbol) {
  SpaceGroupInfo info;
  EXPECT_EQ(interpretSpaceGroup(symbol, info), 0) << symbol;
  return info;
}

const CellConstants kMonoclinicCell = {6.0, 7.0, 8.0, 90.0, 100.0, 90.0};

// Every reflection of 2/m (b unique) up to |index| 4, absent ones (by
// `truth`) weak, the others strong.
AbsenceAnalysis monoclinicData(const std::string& truth, float absentRatio = 0.5f) {
  // The phase is always P 1 2/m 1, so the candidates span that Laue class. Only the reflection
  // conditions of truth decide which reflections come out weak.
  const SpaceGroupInfo phase = interpreted("P 1 2/m 1");
  AbsenceAnalysis analysis(laueClassCandidates(phase), phase, kMonoclinicCell);
  const ReflectionConditions conditions = reflectionConditions(interpreted(truth));
  for (int h = 0; h <= 4; ++h)
    for (int k = 0; k <= 4; ++k)
      for (int l = -4; l <= 4; ++l) {
        // h >= 0 and k >= 0 already cover the 2/m equivalents. With h = 0, the reflection 0 k -l
        // is the same as 0 k l, so negative l is skipped there; 0 0 0 is no reflection.
        if ((h == 0 && l < 0) || (h == 0 && k == 0 && l == 0)) continue;
        const bool absent = systematicallyAbsent(conditions, {h, k, l});
        // With sigma 1 the value is I/sigma(I). Absences sit at absentRatio, 0.5 by default;
        // present ones sit at 20 + h + k, for example 23 for 2 1 3.
        analysis.add(h, k, l, absent ? absentRatio : 20.0f + h + k, 1.0f);
      }
  return analysis;
}

bool holds(const RankedClass& line, const std::string& symbol) {
  for (const std::string& s : line.symbols)
    if (s == symbol) return true;
  return false;
}

TEST(AbsenceAnalysis, TheTrueGroupRanksFirstForEachKindOfAbsence) {
  for (const std::string truth : {"P 1 21/c 1", "P 1 21 1", "C 1 2/c 1", "I 1 2/a 1", "P 1 2/m 1", "P 1 n 1"}) {
    const SpaceGroupRanking ranking = monoclinicData(truth).rank();
    ASSERT_FALSE(ranking.classes.empty());
    const RankedClass& first = ranking.classes.front();
    // Every absence here is at 0.5 sigma, so the winning class must see none above 3 sigma and
    // take more than half the probability.
    EXPECT_EQ(first.evidence.over3, 0) << truth;
    EXPECT_GT(first.probability, 0.5) << truth;
    EXPECT_TRUE(ranking.undecided.empty()) << truth;
    // The line names the truth or the same group under the table's spelling.
    EXPECT_TRUE(holds(first, truth) || (truth == "I 1 2/a 1" && holds(first, "I 1 2/c 1"))) << truth;
  }
}

TEST(AbsenceAnalysis, GroupsWithTheSameAbsencesShareALineAndProbabilitiesSumToOne) {
  const SpaceGroupRanking ranking = monoclinicData("P 1 21/c 1").rank();
  // P 1 c 1 and P 1 2/c 1 declare the same reflections absent.
  int shared = 0;
  double total = 0.0;
  for (const RankedClass& line : ranking.classes) {
    shared += holds(line, "P 1 c 1") && holds(line, "P 1 2/c 1");
    total += line.probability;
    // Both classes declare 1 0 0 absent, and these data give it at 21 sigma (20 + 1 + 0). P 1 21/n
    // 1 does so through its h0l rule for h + l odd, and C 1 2/m 1 through h + k odd.
    if (holds(line, "P 1 21/n 1") || holds(line, "C 1 2/m 1")) {
      EXPECT_LT(line.probability, 1e-6);
      EXPECT_LT(line.evidence.score, 0.0);
    }
  }
  EXPECT_EQ(shared, 1);
  EXPECT_NEAR(total, 1.0, 1e-9);
}

TEST(AbsenceAnalysis, AStrongOutlierNeitherDethronesTheTrueClassNorGoesUnnamed) {
  // P 1 21/c 1 data whose absence 1 0 1 is measured at 40 sigma (7
  // measurements merged), the other absences clean.
  const SpaceGroupInfo phase = interpreted("P 1 2/m 1");
  AbsenceAnalysis analysis(laueClassCandidates(phase), phase, kMonoclinicCell);
  const ReflectionConditions conditions = reflectionConditions(interpreted("P 1 21/c 1"));
  for (int h = 0; h <= 6; ++h)
    for (int k = 0; k <= 6; ++k)
      for (int l = -6; l <= 6; ++l) {
        if ((h == 0 && l < 0) || (h == 0 && k == 0 && l == 0)) continue;
        const bool absent = systematicallyAbsent(conditions, {h, k, l});
        const bool outlier = h == 1 && k == 0 && l == 1;
        // Absences get 0.3 times ((h + k + l) % 3 - 1). C++ remainders of negative sums go down to
        // -2, so the values run from -0.9 to 0.3 sigma, all under 3. The last argument is the
        // count of merged measurements: 7 for the outlier, 2 for the rest.
        analysis.add(h, k, l, outlier ? 40.0f : (absent ? 0.3f * ((h + k + l) % 3 - 1) : 20.0f + h + k), 1.0f,
                     outlier ? 7 : 2);
      }
  const SpaceGroupRanking ranking = analysis.rank();
  // The one outlier costs P 1 21/c 1 a single absence above 3 sigma but not the first rank.
  EXPECT_TRUE(holds(ranking.classes.front(), "P 1 21/c 1"));
  EXPECT_EQ(ranking.classes.front().evidence.over3, 1);
  ASSERT_EQ(ranking.outliers.size(), 1u);
  EXPECT_EQ(ranking.outliers[0].h, 1);
  EXPECT_EQ(ranking.outliers[0].l, 1);
  EXPECT_FLOAT_EQ(ranking.outliers[0].ratio, 40.0f);
  EXPECT_EQ(ranking.outliers[0].measurements, 7);
}

TEST(AbsenceAnalysis, WithoutAxialReflectionsTheScrewAxesAreNotDecided) {
  // P 21 21 21 data with no h00, 0k0 or 00l: nothing tells the screw axes
  // apart, which the ranking says instead of picking one of a tie.
  const SpaceGroupInfo phase = interpreted("P m m m");
  AbsenceAnalysis analysis(laueClassCandidates(phase), phase, {6, 7, 8, 90, 90, 90});
  for (int h = 0; h <= 5; ++h)
    for (int k = 0; k <= 5; ++k)
      for (int l = 0; l <= 5; ++l)
        if ((h != 0) + (k != 0) + (l != 0) >= 2) analysis.add(h, k, l, 30.0f + h, 1.0f);
  const SpaceGroupRanking ranking = analysis.rank();
  EXPECT_TRUE(holds(ranking.classes.front(), "P 21 21 21"));
  EXPECT_TRUE(holds(ranking.classes.front(), "P 2 2 2"));
  EXPECT_GE(ranking.undecided.size(), 2u);
  // rfind from position 0 tests that the answer line begins with the prefix.
  EXPECT_EQ(answerLine(ranking).rfind(" Not decided by the data", 0), 0u) << answerLine(ranking);
}

TEST(AbsenceAnalysis, IntensityStatisticsFromGeneralKeptReflectionsInShells) {
  const SpaceGroupInfo phase = interpreted("P 1 2/m 1");
  AbsenceAnalysis analysis(laueClassCandidates(phase), phase, kMonoclinicCell);
  // General reflections alternate I = 0 and 2 within every shell: |E^2-1| = 1,
  // E^4 = 2, N(z) = 1/2 for z < 2.
  int general = 0;
  // Gives 6 x 6 x 6 = 216 general reflections, with I = 2 where h + k + l is odd and 0 where it is
  // even, at sigma 0.1.
  for (int h = 1; h <= 6; ++h)
    for (int k = 1; k <= 6; ++k)
      for (int l = 1; l <= 6; ++l) {
        analysis.add(h, k, l, (h + k + l) % 2 ? 2.0f : 0.0f, 0.1f);
        ++general;
      }
  // Reflections on the mirror (k = 0) or the axis are left out, however strong.
  for (int h = 1; h <= 6; ++h) analysis.add(h, 0, h, 500.0f, 1.0f);
  const Centrosymmetry c = analysis.rank().centrosymmetry;
  EXPECT_EQ(c.reflections, general);
  EXPECT_NEAR(c.meanAbsE2Minus1, 1.0, 0.1);
  EXPECT_NEAR(c.meanE4, 2.0, 0.5);
  EXPECT_NEAR(c.cumulative[4], 0.5, 0.05);
  // reflectionCount counts all 222 reflections added (216 + 6), while the statistics keep only the
  // 216 general ones.
  EXPECT_EQ(analysis.reflectionCount(), general + 6);
}

TEST(AbsenceAnalysis, UnusableReflectionsAreNotCounted) {
  const SpaceGroupInfo phase = interpreted("P 1 2/m 1");
  AbsenceAnalysis analysis(laueClassCandidates(phase), phase, kMonoclinicCell);
  // Zero sigma, a NaN intensity and an index of 3e9 are each dropped, from the count and from the
  // statistics.
  analysis.add(0, 1, 0, 5.0f, 0.0f);
  analysis.add(0, 1, 0, NAN, 1.0f);
  analysis.add(3e9f, 1, 0, 5.0f, 1.0f);
  EXPECT_EQ(analysis.reflectionCount(), 0);
  EXPECT_EQ(analysis.rank().centrosymmetry.reflections, 0);
}

TEST(ReflectionIntensity, SquaresAsTheImportWritesThemOtherwiseFromF) {
  EXPECT_TRUE(holdsSquares(1650.0f, 30.3f, std::sqrt(1650.0f)));
  EXPECT_TRUE(holdsSquares(-4.0f, 2.0f, 0.0f));
  EXPECT_FALSE(holdsSquares(0.0f, 0.0f, 3.0f));   // fields 1 and 2 unused
  EXPECT_FALSE(holdsSquares(5.0f, 1.0f, 3.0f));   // field 1 is something else
  // The intensity is F squared, 100, and sigma is 2 F sigma(F): 2 x 10 x 0.5 = 10. At F = 0, sigma
  // is sigma(F) squared, 0.25, not zero.
  const ReflectionIntensity fromF = intensityFromF(10.0f, 0.5f);
  EXPECT_FLOAT_EQ(fromF.intensity, 100.0f);
  EXPECT_FLOAT_EQ(fromF.sigma, 10.0f);
  EXPECT_FLOAT_EQ(intensityFromF(0.0f, 0.5f).sigma, 0.25f);
}

TEST(IntensityLikelihood, DensitiesIntegrateToOneAndMatchABruteForceConvolution) {
  // Trapezoids over I for both Wilson forms with noise; the acentric closed
  // form against a direct convolution over J.
  for (const bool centric : {false, true})
    for (const double sigma : {0.05, 0.5, 2.0}) {
      double total = 0.0;
      const double step = 0.002;
      // Sums in steps of 0.002 from -20 sigma to 60 must reach 1 within 2e-3, for both forms and
      // three noise levels.
      for (double i = -20.0 * sigma; i < 60.0; i += step)
        total += std::exp(logPresentDensity(i, sigma, 1.0, centric)) * step;
      EXPECT_NEAR(total, 1.0, 2e-3) << centric << " " << sigma;
    }
  for (const double intensity : {-1.0, 0.0, 0.7, 3.0}) {
    double direct = 0.0;
    const double sigma = 0.5, step = 1e-4;
    // Midpoint sums over the noise-free intensity J give an exponential of mean 1 convolved with
    // Gaussian noise of sigma 0.5, cut off at J = 40.
    for (double j = step / 2; j < 40.0; j += step) {
      const double z = (intensity - j) / sigma;
      direct += std::exp(-j) * std::exp(-0.5 * z * z) / (sigma * std::sqrt(2.0 * M_PI)) * step;
    }
    EXPECT_NEAR(std::exp(logPresentDensity(intensity, sigma, 1.0, false)), direct, 1e-5) << intensity;
  }
  // An absent reflection at 40 sigma costs at most ln(1/0.01); one at 0 gains.
  EXPECT_GE(absenceLogOdds(40.0, 1.0, 100.0, false), std::log(kOutlierFraction) - 1e-12);
  EXPECT_GT(absenceLogOdds(0.0, 1.0, 100.0, false), 3.0);
}

TEST(SpaceGroupTable, LinesOfARanking) {
  SpaceGroupRanking ranking;
  // The fourth field flags each symbol. P 1 c 1 carries false and P 1 2/c 1 true, and likelyGroups
  // below keeps the false one for an acentric verdict.
  RankedClass first{{"P 1 21/c 1"}, {}, 0.9876, {true}};
  // With absences at 0.5 and 3.25 the row shows Absent 2, >3sig 1 and <I/sI> 1.875, printed as
  // 1.88. The score 12.34 and probability 0.9876 print as 12.3 and 0.988.
  first.evidence.add(0.5f);
  first.evidence.add(3.25f);
  first.evidence.score = 12.34;
  RankedClass second{{"P 1 c 1", "P 1 2/c 1"}, {}, 0.0124, {false, true}};
  second.evidence.add(12.0f);
  second.evidence.score = -4.0;
  ranking.classes = {first, second};
  ranking.outliers = {{1, 0, 0, 3.25f, 7}};
  // 2431 prints as 2,431. meanE4 is set but its spread is not, so it prints +- 0.000.
  ranking.centrosymmetry.reflections = 2431;
  ranking.centrosymmetry.meanAbsE2Minus1 = 0.9624;
  ranking.centrosymmetry.spread = 0.04;
  ranking.centrosymmetry.meanE4 = 2.9;
  const std::vector<std::string> lines =
      spaceGroupTableLines("histogram  1", laueClassName(interpreted("P 1 2/m 1")), ranking);
  const std::vector<std::string> head = {
      " Space groups allowed by the absences of histogram  1 (Laue class 2/m (b unique) of phase 1, all centrings)",
      " Rank Absent  >3sig  <I/sI>       Score    Prob  Space groups",
      "    1      2      1    1.88        12.3   0.988  P 1 21/c 1",
      "      Declared absent by rank 1 but above 3 sigma(I), strongest first (at most 10):",
      "         h    k    l   I/sigma(I)  measurements",
      "         1    0    0       3.25             7",
      "    2      1      1   12.00        -4.0   0.012  P 1 c 1, P 1 2/c 1",
      " Intensity statistics of the 2,431 general reflections rank 1 keeps (E^2 = I/<I> in shells of sin(theta)/lambda)",
      "   <|E^2-1|> =  0.962 +- 0.040   (centric 0.968, acentric 0.736)",
      "   <E^4>     =  2.900 +- 0.000   (centric 3.000, acentric 2.000)",
  };
  // Only the head and the last line are compared, and at least five more lines must follow the
  // head.
  ASSERT_GE(lines.size(), head.size() + 5);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
  EXPECT_EQ(lines.back(), " Most likely: P 1 21/c 1 (probability 0.988), centrosymmetric (<|E^2-1|> = 0.962)");
  // An acentric verdict picks the acentric group of a shared line.
  ranking.classes = {second};
  // At 0.74, next to the acentric 0.736, only the symbol flagged false is kept.
  ranking.centrosymmetry.meanAbsE2Minus1 = 0.74;
  EXPECT_EQ(likelyGroups(ranking.classes.front(), ranking.centrosymmetry), std::vector<std::string>{"P 1 c 1"});
  EXPECT_EQ(groupedDigits(1234567), "1,234,567");
  EXPECT_EQ(groupedDigits(999), "999");
}

}  // namespace
