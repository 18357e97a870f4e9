// Ranking of extinction classes, shared lines, the violation rule, the
// centrosymmetry statistic and the table's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rflsum/space_group_absences.hpp"
#include "rflsum/space_group_table.hpp"

namespace {

SpaceGroupInfo interpreted(const std::string& symbol) {
  SpaceGroupInfo info;
  EXPECT_EQ(interpretSpaceGroup(symbol, info), 0) << symbol;
  return info;
}

const CellConstants kMonoclinicCell = {6.0, 7.0, 8.0, 90.0, 100.0, 90.0};

// Every reflection of 2/m (b unique) up to |index| 4, absent ones (by
// `truth`) weak, the others strong.
AbsenceAnalysis monoclinicData(const std::string& truth, float absentRatio = 0.5f) {
  const SpaceGroupInfo phase = interpreted("P 1 2/m 1");
  AbsenceAnalysis analysis(laueClassCandidates(phase), phase, kMonoclinicCell);
  const ReflectionConditions conditions = reflectionConditions(interpreted(truth));
  for (int h = 0; h <= 4; ++h)
    for (int k = 0; k <= 4; ++k)
      for (int l = -4; l <= 4; ++l) {
        if ((h == 0 && l < 0) || (h == 0 && k == 0 && l == 0)) continue;
        const bool absent = systematicallyAbsent(conditions, {h, k, l});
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
    EXPECT_FALSE(first.violated) << truth;
    EXPECT_EQ(first.evidence.over3, 0) << truth;
    // The line names the truth or the same group under the table's spelling.
    EXPECT_TRUE(holds(first, truth) || (truth == "I 1 2/a 1" && holds(first, "I 1 2/c 1"))) << truth;
  }
}

TEST(AbsenceAnalysis, GroupsWithTheSameAbsencesShareALineAndViolatedOnesComeLast) {
  const SpaceGroupRanking ranking = monoclinicData("P 1 21/c 1").rank();
  // P 1 c 1 and P 1 2/c 1 declare the same reflections absent.
  int shared = 0;
  for (const RankedClass& line : ranking.classes) shared += holds(line, "P 1 c 1") && holds(line, "P 1 2/c 1");
  EXPECT_EQ(shared, 1);
  bool violatedSeen = false;
  for (const RankedClass& line : ranking.classes) {
    if (violatedSeen) {
      EXPECT_TRUE(line.violated);
    }
    violatedSeen = violatedSeen || line.violated;
    if (holds(line, "P 1 21/n 1") || holds(line, "C 1 2/m 1")) {
      EXPECT_TRUE(line.violated);
    }
  }
}

TEST(AbsenceAnalysis, ANoiseReflectionAbove3SigmaNeitherViolatesNorOutweighsAnAbsence) {
  // P 41 3 2 against P 42 3 2: the class of l = 4n on 00l keeps first place
  // though one of its absences reads 3.2 sigma.
  const SpaceGroupInfo phase = interpreted("P m -3 m");
  AbsenceAnalysis analysis(laueClassCandidates(phase), phase, {10, 10, 10, 90, 90, 90});
  for (int l = 1; l <= 16; ++l) analysis.add(0, 0, l, l % 4 == 0 ? 30.0f : (l == 6 ? 3.2f : 0.6f), 1.0f);
  for (int h = 1; h <= 5; ++h) analysis.add(h, 2 * h + 1, 3 * h + 2, 25.0f, 1.0f);
  const SpaceGroupRanking ranking = analysis.rank();
  EXPECT_TRUE(holds(ranking.classes.front(), "P 41 3 2"));
  EXPECT_FALSE(ranking.classes.front().violated);
  EXPECT_EQ(ranking.classes.front().evidence.over3, 1);
}

TEST(AbsenceAnalysis, CentrosymmetryFromGeneralKeptReflectionsInShells) {
  const SpaceGroupInfo phase = interpreted("P 1 2/m 1");
  AbsenceAnalysis analysis(laueClassCandidates(phase), phase, kMonoclinicCell);
  // General reflections alternate F^2 = 0 and 2 within every shell: |E^2-1| = 1.
  int general = 0;
  for (int h = 1; h <= 6; ++h)
    for (int k = 1; k <= 6; ++k)
      for (int l = 1; l <= 6; ++l) {
        analysis.add(h, k, l, (h + k + l) % 2 ? std::sqrt(2.0f) : 0.0f, 0.1f);
        ++general;
      }
  // Reflections on the mirror (k = 0) or the axis are left out, however strong.
  for (int h = 1; h <= 6; ++h) analysis.add(h, 0, h, 500.0f, 1.0f);
  const Centrosymmetry c = analysis.rank().centrosymmetry;
  EXPECT_EQ(c.reflections, general);
  EXPECT_NEAR(c.meanAbsE2Minus1, 1.0, 0.1);
  EXPECT_EQ(analysis.reflectionCount(), general + 6);
}

TEST(AbsenceAnalysis, UnusableReflectionsAreNotCounted) {
  const SpaceGroupInfo phase = interpreted("P 1 2/m 1");
  AbsenceAnalysis analysis(laueClassCandidates(phase), phase, kMonoclinicCell);
  analysis.add(0, 1, 0, 5.0f, 0.0f);
  analysis.add(0, 1, 0, NAN, 1.0f);
  analysis.add(3e9f, 1, 0, 5.0f, 1.0f);
  EXPECT_EQ(analysis.reflectionCount(), 0);
  EXPECT_EQ(analysis.rank().centrosymmetry.reflections, 0);
}

TEST(SpaceGroupTable, LinesOfARanking) {
  SpaceGroupRanking ranking;
  RankedClass first{{"P 1 21/c 1"}, {}, false};
  first.evidence.add(0.5f);
  first.evidence.add(1.25f);
  RankedClass second{{"P 1 c 1", "P 1 2/c 1"}, {}, true};
  second.evidence.add(12.0f);
  ranking.classes = {first, second};
  ranking.centrosymmetry = {2431, 0.9624};
  const std::vector<std::string> expected = {
      " Space groups allowed by the absences of histogram  1 (Laue class 2/m (b unique) of phase 1, all centrings)",
      " Rank Absent  >3sig  <F/sF>     Max   Space groups",
      "    1      2      0    0.88    1.25   P 1 21/c 1",
      " Violated: these declare absent reflections above 3 sigma",
      "    2      1      1   12.00   12.00   P 1 c 1, P 1 2/c 1",
      " Centrosymmetry: <|E^2-1|> = 0.962 from 2,431 reflections (0.968 centric, 0.736 acentric)",
  };
  EXPECT_EQ(spaceGroupTableLines("histogram  1", laueClassName(interpreted("P 1 2/m 1")), ranking), expected);
  EXPECT_EQ(groupedDigits(1234567), "1,234,567");
  EXPECT_EQ(groupedDigits(999), "999");
}

}  // namespace
