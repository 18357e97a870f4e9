// The space groups a reflection list of a given Laue class may belong to:
// every group, in every setting and with every lattice centring, whose Laue
// group in the same cell axes is that of a given group.
#pragma once

#include <string>
#include <vector>

#include "cryst/space_group.hpp"

struct SpaceGroupCandidate {
  std::string symbol;  // as the interpreter reads it, without trailing blanks
  SpaceGroupInfo group;
};

// The candidates of the Laue group of `group` (interpreted without error): the
// settings of spaceGroupSettings() whose Laue group has the same rotations,
// each also with every other lattice letter (P, A, B, C, I, F, R) where the
// interpreter accepts it and the result is a space group (its centring
// vectors carried into themselves by every rotation, its operations closed).
// A group met twice (the same operations from another origin, such as
// "C 1 21/c 1" and "C 1 2/c 1") is kept once, under its first symbol.
// Order: the table's settings, then the other centrings in the same order.
std::vector<SpaceGroupCandidate> laueClassCandidates(const SpaceGroupInfo& group);

// The two groups have the same Laue group in the same axes.
bool sameLaueGroup(const SpaceGroupInfo& first, const SpaceGroupInfo& second);

// The operations are a space group: closed under products modulo the lattice,
// the centring vectors carried into lattice translations by every rotation.
bool isSpaceGroup(const SpaceGroupInfo& group);
