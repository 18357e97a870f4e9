// Systematic absences of a space group: the reflections its lattice centring,
// screw axes and glide planes make extinct, from the group's own operators.
#pragma once

#include <array>
#include <vector>

#include "cryst/space_group.hpp"

// Miller indices h, k, l.
using Miller = std::array<long long, 3>;

// A rotation as nine integers, row i giving the new coordinate i (as SymOp).
using Rotation = std::array<int, 9>;

// A translation in twelfths of the cell edges, each 0 to 11.
using Twelfths = std::array<int, 3>;

// One rotation of a group with the part of its translations that decides
// absences: the intrinsic (screw or glide) translation, the mean of t over the
// powers of the operation, which is the same from every origin.
struct IntrinsicOperation {
  Rotation rotation{};
  Twelfths intrinsic{};
};

// hR = h: the rotation leaves the reflection h (a row vector) in place.
// Inline: it runs for every rotation of the Laue class on every reflection.
inline bool fixesReflection(const Rotation& r, const Miller& h) {
  for (int j = 0; j < 3; ++j)
    if (h[0] * r[j] + h[1] * r[3 + j] + h[2] * r[6 + j] != h[j]) return false;
  return true;
}

// A code telling rotations apart (the nine elements in base 3).
int rotationKey(const Rotation& rotation);

// The rotations of the group's Laue group: every R and -R of its operators,
// the identity first, no repeats.
std::vector<Rotation> laueRotations(const SpaceGroupInfo& group);

// Every operation of the group modulo its lattice: (R, t) and, for a centric
// group, (-R, -t); translations in twelfths. The identity first.
struct GroupOperation {
  Rotation rotation{};
  Twelfths translation{};
};
std::vector<GroupOperation> groupOperations(const SpaceGroupInfo& group);

// The centring translations besides (0, 0, 0), in twelfths.
std::vector<Twelfths> centringTwelfths(const SpaceGroupInfo& group);

// What makes reflections of a group absent: the centring translations, and
// every rotation but the identity with its intrinsic translation.
struct ReflectionConditions {
  std::vector<Twelfths> centring;
  std::vector<IntrinsicOperation> operations;
};
ReflectionConditions reflectionConditions(const SpaceGroupInfo& group);

// h.t is not an integer (t in twelfths).
inline bool phaseShifted(const Miller& h, const Twelfths& t) {
  return (h[0] * t[0] + h[1] * t[1] + h[2] * t[2]) % 12 != 0;
}

// The centring alone makes h absent.
bool centringAbsent(const ReflectionConditions& conditions, const Miller& h);

// h is systematically absent: some operation (R, t) has hR = h and h.t not
// an integer.
bool systematicallyAbsent(const ReflectionConditions& conditions, const Miller& h);
