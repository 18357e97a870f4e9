// Molecule completion: a molecule on an inversion centre and one on a 2-fold
// axis are made whole, a chain is drawn as its asymmetric unit with its bonded
// neighbours, and every asymmetric atom lies in exactly one molecule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/molecule_completion.hpp"
#include "search_fixture.hpp"

namespace {

using bondag_test::cutoffs;
using bondag_test::makePhase;

CompletedStructure complete(const PhaseModel& phase, const DistAngleControl& control) {
  return completeMolecules(phase, buildPhaseImages(phase, control), control);
}

int copiesOf(const CompletedStructure& structure, int atom) {
  return static_cast<int>(std::count_if(structure.atoms.begin(), structure.atoms.end(),
                                        [atom](const PlacedAtom& placed) { return placed.atom == atom; }));
}

struct CompletionCase {
  const char* name;
  const char* group;
  Vec3 lengths, angles;
  std::vector<Vec3> atoms;
  int placedAtoms, bonds, molecules;
  bool polymeric;
};

class MoleculeCompletion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(MoleculeCompletion, GrowsTheMoleculeThroughItsBondsAndSymmetry) {
  const CompletionCase& c = GetParam();
  std::vector<bondag_test::AtomSpec> atoms;
  for (const Vec3& xyz : c.atoms) atoms.push_back({xyz});
  const PhaseModel phase = makePhase(c.group, c.lengths, c.angles, {{0.8f, 0.8f}}, atoms);
  const CompletedStructure structure = complete(phase, cutoffs(1.7f, 1.7f));
  EXPECT_EQ(static_cast<int>(structure.atoms.size()), c.placedAtoms);
  EXPECT_EQ(static_cast<int>(structure.bonds.size()), c.bonds);
  ASSERT_EQ(structure.moleculeCount(), c.molecules);
  EXPECT_EQ(structure.polymeric[0], c.polymeric);
  // Each asymmetric atom carries its label on exactly one copy.
  for (int atom = 1; atom <= phase.atomCount(); ++atom)
    EXPECT_EQ(std::count_if(structure.atoms.begin(), structure.atoms.end(),
                            [atom](const PlacedAtom& p) { return p.atom == atom && p.labelled; }),
              1)
        << "atom " << atom;
  // Every bond is a bond: its length within the cut-off.
  for (const auto& bond : structure.bonds) {
    Vec3 delta{}, cartesian{};
    for (int k = 0; k < 3; ++k)
      delta[k] = static_cast<float>(structure.atoms[bond[0]].position[k] - structure.atoms[bond[1]].position[k]);
    rowTimesMatrix(delta, phase.cell.toCartesian, cartesian);
    EXPECT_LE(std::hypot(cartesian[0], cartesian[1], cartesian[2]), 1.7f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoleculeCompletion,
    ::testing::Values(
        // A1-A1' 1.42 A across the centre at the origin, A1-A2 1.27 A: A2-A1-A1'-A2'.
        CompletionCase{"InversionCentre", "P -1", {6, 7, 8}, {90, 90, 90},
                       {{0.1f, 0.05f, 0.02f}, {0.3f, 0.1f, 0.05f}}, 4, 3, 1, false},
        // A1 and its image across the 2-fold axis along b (1.44 A), A2 on A1 (1.16 A).
        CompletionCase{"TwoFoldAxis", "P 1 2 1", {6, 7, 8}, {90, 90, 90},
                       {{0.1f, 0.2f, 0.05f}, {0.15f, 0.35f, 0.1f}}, 4, 3, 1, false},
        // An atom 1.5 A from its own translate along a: an endless chain, drawn
        // as the atom and its two neighbours.
        CompletionCase{"ChainAlongA", "P 1", {1.5, 9, 9}, {90, 90, 90}, {{0.0f, 0.0f, 0.0f}}, 3, 2, 1, true},
        // A zigzag chain along the 2-fold screw axis: polymeric as well.
        CompletionCase{"ScrewChain", "P 1 21 1", {5, 2.6, 8}, {90, 90, 90}, {{0.1f, 0.0f, 0.0f}}, 3, 2, 1, true},
        // Two atoms far apart: two molecules of one atom each.
        CompletionCase{"TwoSeparateAtoms", "P 1", {10, 10, 10}, {90, 90, 90},
                       {{0.1f, 0.1f, 0.1f}, {0.6f, 0.6f, 0.6f}}, 2, 0, 2, false}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

TEST(MoleculeCompletion, AnAtomReachedThroughSymmetryStartsNoSecondMolecule) {
  // A2 is bonded to A1 only through the inversion centre: one molecule holds
  // A1, A2 and their images, and A2 is not grown a second time.
  const PhaseModel phase = makePhase("P -1", {6, 7, 8}, {90, 90, 90}, {{0.8f, 0.8f}},
                                     {{{0.1f, 0.05f, 0.02f}}, {{-0.3f, -0.1f, -0.05f}}});
  const CompletedStructure structure = complete(phase, cutoffs(1.7f, 1.7f));
  EXPECT_EQ(structure.moleculeCount(), 1);
  EXPECT_EQ(copiesOf(structure, 1), 2);
  EXPECT_EQ(copiesOf(structure, 2), 2);
}

TEST(MoleculeCompletion, APolymericFragmentHoldsEveryAtomBondedToIt) {
  // A chain along a (A1-A1 1.5 A) carrying a side atom A2 on A1 and a third
  // A3 on A2: the walk finds the chain endless at A1's first neighbour, before
  // it reaches A2 and A3; all three are drawn at their own positions with
  // their bonds.
  const PhaseModel phase = makePhase("P 1", {1.5, 9, 9}, {90, 90, 90}, {{0.8f, 0.8f}},
                                     {{{0.0f, 0.0f, 0.0f}}, {{0.0f, 0.15f, 0.0f}}, {{0.0f, 0.3f, 0.0f}}});
  const CompletedStructure structure = complete(phase, cutoffs(1.7f, 1.7f));
  ASSERT_EQ(structure.moleculeCount(), 1);
  EXPECT_TRUE(structure.polymeric[0]);
  for (int atom = 1; atom <= 3; ++atom) {
    const Position own = positionOf(phase.atoms[static_cast<std::size_t>(atom - 1)].xyz);
    EXPECT_TRUE(std::any_of(structure.atoms.begin(), structure.atoms.end(), [&](const PlacedAtom& p) {
      return p.atom == atom && samePosition(p.position, own);
    })) << "atom " << atom;
  }
  // Each of the three with its two neighbours along the chain (9 atoms), the
  // six chain bonds and A1-A2, A2-A3.
  EXPECT_EQ(structure.atoms.size(), 9u);
  EXPECT_EQ(structure.bonds.size(), 8u);
}

TEST(MoleculeCompletion, RepeatedOperationsOfFiniteOrderKeepPointsAndTranslationsDoNot) {
  const IntMat3 twoFold{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  const IntMat3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_TRUE(operationHasFiniteOrbit(twoFold, {0.1, 0.2, 0.3}, {-0.1, 0.2, -0.3}));   // the axis itself
  EXPECT_FALSE(operationHasFiniteOrbit(twoFold, {0.1, 0.2, 0.3}, {-0.1, 0.7, -0.3}));  // a screw
  EXPECT_FALSE(operationHasFiniteOrbit(identity, {0.1, 0.2, 0.3}, {1.1, 0.2, 0.3}));   // a translation
}

}  // namespace
