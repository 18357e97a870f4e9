// Candidate groups of a Laue class and the absences their operators give.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cryst/reflection_conditions.hpp"
#include "cryst/space_group_candidates.hpp"
#include "cryst/space_group_settings.hpp"

namespace {

SpaceGroupInfo interpreted(const std::string& symbol) {
  SpaceGroupInfo info;
  EXPECT_EQ(interpretSpaceGroup(symbol, info), 0) << symbol;
  return info;
}

std::vector<std::string> candidateSymbols(const std::string& phase) {
  std::vector<std::string> symbols;
  for (const SpaceGroupCandidate& c : laueClassCandidates(interpreted(phase))) symbols.push_back(c.symbol);
  return symbols;
}

bool contains(const std::vector<std::string>& symbols, const std::string& symbol) {
  return std::find(symbols.begin(), symbols.end(), symbol) != symbols.end();
}

TEST(SpaceGroupSettings, EveryTableSymbolIsReadAndIsAGroup) {
  for (std::string_view symbol : spaceGroupSettings()) {
    SpaceGroupInfo info;
    ASSERT_EQ(interpretSpaceGroup(symbol, info), 0) << symbol;
    EXPECT_TRUE(isSpaceGroup(info)) << symbol;
  }
}

TEST(LaueClassCandidates, KeepTheClassAxesAndOfferEveryCentring) {
  struct Case {
    std::string phase;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      // b unique: every cell choice and centring, nothing with another unique axis.
      {"P 1 2/m 1", {"P 1 21/c 1", "C 1 2/c 1", "I 1 2/a 1", "A 1 2/m 1", "B 1 21/c 1", "F 1 2/m 1"},
       {"P 1 1 21/a", "P 21/c 1 1", "P 21/c"}},
      {"P 1 1 2/m", {"P 1 1 21/b", "B 1 1 2/n"}, {"P 1 21/c 1"}},
      {"P m m m", {"P b c a", "P c a b", "F d d d", "A b a 2", "C m c a"}, {"P 4/m m m"}},
      // -3 m 1 and -3 1 m are different Laue groups on the same axes; R on hexagonal axes joins -3 m 1.
      {"P -3 m 1", {"P 3 2 1", "P -3 c 1", "R -3 c", "R 3 m"}, {"P 3 1 2", "P -3 1 c", "R -3 c R"}},
      {"P -3 1 m", {"P 3 1 2", "P -3 1 c"}, {"P 3 2 1", "R -3 c"}},
      {"R -3 R", {"R 3 R", "R -3 R"}, {"R -3", "P -3"}},
      // Tetragonal: C and F besides P and I; cubic: P, I and F only.
      {"P 4/m m m", {"I 41/a m d", "P 42/n c m", "C 4 2 2", "F 4/m m m"}, {"P 4/m"}},
      {"P m -3 m", {"F d -3 m", "I a -3 d", "P n -3 n", "F 41 3 2"}, {"P a -3", "F d -3"}},
      {"P 6/m", {"P 63", "P -6", "P 63/m"}, {"P 63/m m c", "P -3"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> symbols = candidateSymbols(c.phase);
    for (const std::string& s : c.present) EXPECT_TRUE(contains(symbols, s)) << c.phase << " lacks " << s;
    for (const std::string& s : c.absent) EXPECT_FALSE(contains(symbols, s)) << c.phase << " offers " << s;
  }
}

TEST(LaueClassCandidates, OneEntryPerGroupWhateverItsOrigin) {
  const std::vector<std::string> symbols = candidateSymbols("P 1 2/m 1");
  // C 1 21/c 1 is C 1 2/c 1 from another origin; I 1 2/c 1 is I 1 2/a 1.
  EXPECT_TRUE(contains(symbols, "C 1 2/c 1"));
  EXPECT_FALSE(contains(symbols, "C 1 21/c 1"));
  EXPECT_EQ(contains(symbols, "I 1 2/a 1") + contains(symbols, "I 1 2/c 1"), 1);
  // Different groups with the same absences stay apart.
  const std::vector<std::string> cubic = candidateSymbols("P m -3");
  EXPECT_TRUE(contains(cubic, "I 2 3"));
  EXPECT_TRUE(contains(cubic, "I 21 3"));
}

TEST(ReflectionConditions, AbsencesOfScrewsGlidesAndCentrings) {
  struct Case {
    std::string symbol;
    Miller h;
    bool absent;
  } cases[] = {
      {"P 1 21/c 1", {0, 3, 0}, true},  {"P 1 21/c 1", {0, 4, 0}, false}, {"P 1 21/c 1", {2, 0, 1}, true},
      {"P 1 21/c 1", {1, 0, 2}, false}, {"P 1 21/c 1", {1, 1, 1}, false},
      {"I 41/a m d", {0, 0, 2}, true},  {"I 41/a m d", {0, 0, 4}, false},  {"I 41/a m d", {2, 1, 1}, false},
      {"I 41/a m d", {1, 1, 1}, true},  // 2h+l = 4n on hhl: 3 is not
      {"F d -3 m", {2, 0, 0}, true},    {"F d -3 m", {4, 0, 0}, false},    {"F d -3 m", {1, 1, 0}, true},
      {"P 61 2 2", {0, 0, 3}, true},    {"P 61 2 2", {0, 0, 6}, false},    {"P 61 2 2", {1, 0, 3}, false},
      // R on hexagonal axes: -h+k+l = 3n; h -h 0 l (and h 0 l) with l odd by the c glide.
      {"R -3 c", {1, 0, 0}, true},      {"R -3 c", {1, 0, 4}, false},      {"R -3 c", {1, -1, 5}, true},
      {"R -3 c", {1, -1, 2}, false},
      {"P 1", {1, 2, 3}, false},
  };
  for (const Case& c : cases) {
    const ReflectionConditions conditions = reflectionConditions(interpreted(c.symbol));
    EXPECT_EQ(systematicallyAbsent(conditions, c.h), c.absent) << c.symbol << " " << c.h[0] << c.h[1] << c.h[2];
  }
}

}  // namespace
