// The bond rule of disorder parts: the predicate on its own, and the distances,
// neighbour tables and angles of small disordered phases built on it.
#include "geometry/disorder_parts.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "geometry/bond_angles.hpp"
#include "search_fixture.hpp"

namespace {

using bondag_test::makePhase;

TEST(DisorderParts, WhichPartsMayBond) {
  const SiteCopy self{}, inverted{-1, {0, 0, 0}}, translated{1, {1, 0, 0}};
  struct Case {
    DisorderPart a;
    SiteCopy copyA;
    DisorderPart b;
    SiteCopy copyB;
    bool bond;
  };
  const Case cases[] = {
      {{"", 0}, self, {"", 2}, self, true},           // group 0 bonds to every group
      {{"A", 1}, self, {"A", 1}, inverted, true},     // one positive group, any copy
      {{"A", 1}, self, {"A", 2}, self, false},        // two groups of one assembly
      {{"A", 1}, self, {"A", 2}, inverted, false},
      {{"", 1}, self, {"", 2}, self, false},          // the unnamed assembly is one too
      {{"A", 1}, self, {"B", 2}, self, true},         // groups of two assemblies coexist
      {{"A", -1}, self, {"A", -1}, self, true},       // a negative group within one copy
      {{"A", -1}, self, {"A", -1}, inverted, false},  // ... not with its images
      {{"A", -1}, self, {"A", -1}, translated, false},
      {{"A", -1}, inverted, {"A", -1}, inverted, true},
      {{"A", -1}, self, {"A", 0}, inverted, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(partsMayBond(c.a, c.copyA, c.b, c.copyB), c.bond)
        << c.a.assembly << c.a.group << " " << c.b.assembly << c.b.group;
    EXPECT_EQ(partsMayBond(c.b, c.copyB, c.a, c.copyA), c.bond) << "symmetric";
  }
}

// Labels of the atoms each distance and angle joins, with the operator code.
struct Found {
  std::set<std::pair<int, int>> pairs;    // (central, neighbour)
  std::set<std::pair<int, int>> images;   // (central, neighbour) with a non-identity operator
  std::set<std::set<int>> angleEnds;      // the two outer atoms of each angle
};

Found searchAll(const PhaseModel& phase, float dmax) {
  Found found;
  const DistAngleControl control = bondag_test::cutoffs(dmax, dmax);
  const PhaseImages images = buildPhaseImages(phase, control);
  for (int central = 1; central <= phase.atomCount(); ++central) {
    const CentralAtomDistances result = findDistances(phase, images, control, central, {});
    for (const FoundDistance& d : result.distances) {
      found.pairs.insert({central, d.neighbourAtom});
      if (d.operatorCode != 1) found.images.insert({central, d.neighbourAtom});
    }
    for (const NeighbourEntry& entry : result.neighbours.entries)
      EXPECT_TRUE(atomsMayBond(phase, central, SiteCopy{}, entry.neighbourAtom,
                               SiteCopy{entry.operatorCode, entry.translation}));
    for (const BondAngle& angle : computeAngles(phase, images, result.neighbours, {}))
      found.angleEnds.insert({result.neighbours.entries[angle.first].neighbourAtom,
                              result.neighbours.entries[angle.second].neighbourAtom});
  }
  return found;
}

void setParts(PhaseModel& phase, const std::vector<DisorderPart>& parts) {
  for (std::size_t k = 0; k < parts.size(); ++k) phase.atoms[k].part = parts[k];
  phase.hasSiteRecords = true;
}

TEST(DisorderParts, SolventInTwoPartsNeverBondsAcross) {
  // Atom 1 ordered; atoms 2, 3 part 1 and atoms 4, 5 part 2 of one solvent
  // molecule, each part 1.4 A long and the parts 0.5 A apart.
  PhaseModel phase = makePhase("P 1", {10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                               {{{0.30f, 0.30f, 0.30f}}, {{0.44f, 0.30f, 0.30f}}, {{0.58f, 0.30f, 0.30f}},
                                {{0.44f, 0.35f, 0.30f}}, {{0.58f, 0.35f, 0.30f}}});
  const Found ordered = searchAll(phase, 2.0f);
  EXPECT_TRUE(ordered.pairs.count({2, 4}));  // without site records every pair is found
  setParts(phase, {{"", 0}, {"S", 1}, {"S", 1}, {"S", 2}, {"S", 2}});
  const Found found = searchAll(phase, 2.0f);
  for (int a : {2, 3})
    for (int b : {4, 5}) {
      EXPECT_FALSE(found.pairs.count({a, b})) << a << "-" << b;
      EXPECT_FALSE(found.pairs.count({b, a})) << b << "-" << a;
      EXPECT_FALSE(found.angleEnds.count({a, b})) << a << "-" << b << " angle";
    }
  EXPECT_TRUE(found.pairs.count({2, 3}));
  EXPECT_TRUE(found.pairs.count({4, 5}));
  EXPECT_TRUE(found.pairs.count({1, 2}));  // the ordered atom bonds to both parts
  EXPECT_TRUE(found.pairs.count({1, 4}));
  EXPECT_TRUE(found.angleEnds.count({1, 3}));  // the angle 1-2-3 within part 1
}

TEST(DisorderParts, NegativeGroupOnAnInversionCentreBondsWithinOneCopy) {
  // Three atoms of group -1 near the inversion centre at 1/2 1/2 1/2: each
  // overlaps the inverted copy of the group.
  PhaseModel phase = makePhase("P -1", {8.0f, 8.0f, 8.0f}, {90.0f, 90.0f, 90.0f}, {{0.9f, 0.9f}},
                               {{{0.45f, 0.52f, 0.50f}}, {{0.60f, 0.52f, 0.50f}}, {{0.66f, 0.62f, 0.52f}}});
  EXPECT_FALSE(searchAll(phase, 1.7f).images.empty());  // the inverted copy is near without the rule
  setParts(phase, {{"", -1}, {"", -1}, {"", -1}});
  const Found found = searchAll(phase, 1.7f);
  EXPECT_TRUE(found.images.empty());
  EXPECT_TRUE(found.pairs.count({1, 2}));
  EXPECT_TRUE(found.pairs.count({2, 3}));
  EXPECT_TRUE(found.angleEnds.count({1, 3}));
}

}  // namespace
