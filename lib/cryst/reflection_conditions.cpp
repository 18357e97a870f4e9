// Systematic absences from a group's operators.
#include "cryst/reflection_conditions.hpp"

#include <algorithm>
#include <cmath>

namespace {

Rotation rotationOf(const SymOp& op) {
  Rotation r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[3 * i + j] = op.rotation[i][j];
  return r;
}

Rotation negated(Rotation r) {
  for (int& v : r) v = -v;
  return r;
}

// C++'s % keeps the sign of value, so base is added once and the remainder taken again: modulo(-3,
// 12) = 9 and modulo(15, 12) = 3.
int modulo(int value, int base) { return ((value % base) + base) % base; }

Twelfths reduced(const Twelfths& t) { return {modulo(t[0], 12), modulo(t[1], 12), modulo(t[2], 12)}; }

// R applied to the column vector t.
Twelfths rotated(const Rotation& r, const Twelfths& t) {
  Twelfths out{};
  for (int i = 0; i < 3; ++i) out[i] = r[3 * i] * t[0] + r[3 * i + 1] * t[1] + r[3 * i + 2] * t[2];
  return out;
}

Rotation product(const Rotation& p, const Rotation& q) {
  Rotation r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[3 * i + j] += p[3 * i + k] * q[3 * k + j];
  return r;
}

constexpr Rotation kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// (1/n) * sum over k < n of R^k t, n the order of R: the translation the
// operation adds after n applications, shared out over them. For the
// crystallographic groups it is a whole number of twelfths, reduced mod 1.
Twelfths intrinsicPart(const Rotation& r, const Twelfths& t) {
  // The order is found by multiplying until the identity returns. Crystallographic rotations have
  // order 1, 2, 3, 4 or 6, and the cap ends the loop at 6 for a matrix that never returns.
  int order = 1;
  Rotation power = r;
  while (power != kIdentity && order < 6) {
    power = product(power, r);
    ++order;
  }
  // Sums t + Rt + ... + R^(n-1)t in twelfths. Take a 2-fold along c, R = diag(-1,-1,1). With t =
  // (0,0,6) the sum is (0,0,12), halved to (0,0,6): a 2_1 screw. With t = (6,0,0) the sum is
  // (6,0,0) + (-6,0,0) = 0: a plain 2-fold off the origin.
  Twelfths sum{}, term = t;
  for (int k = 0; k < order; ++k) {
    for (int i = 0; i < 3; ++i) sum[i] += term[i];
    term = rotated(r, term);
  }
  Twelfths out{};
  for (int i = 0; i < 3; ++i) out[i] = static_cast<int>(std::lround(static_cast<double>(sum[i]) / order));
  return reduced(out);
}

}  // namespace

int rotationKey(const Rotation& rotation) {
  int key = 0;
  // Each element -1, 0 or 1 becomes the base-3 digit 0, 1 or 2, with the first element most
  // significant. Such rotations get keys from 0 to 19682, and no two share one.
  for (int v : rotation) key = 3 * key + (v + 1);
  return key;
}

std::vector<Rotation> laueRotations(const SpaceGroupInfo& group) {
  std::vector<Rotation> rotations{kIdentity};
  auto add = [&](const Rotation& r) {
    if (std::find(rotations.begin(), rotations.end(), r) == rotations.end()) rotations.push_back(r);
  };
  for (int k = 0; k < group.operatorCount; ++k) {
    add(rotationOf(group.operators[k]));
    // Adding -R with every R makes the set centrosymmetric whether the group is or not. The linear
    // search keeps only the first appearance of each rotation, so the identity stays in front.
    add(negated(rotationOf(group.operators[k])));
  }
  return rotations;
}

std::vector<GroupOperation> groupOperations(const SpaceGroupInfo& group) {
  std::vector<GroupOperation> operations;
  for (int k = 0; k < group.operatorCount; ++k) {
    const SymOp& op = group.operators[k];
    const Rotation r = rotationOf(op);
    const Twelfths t = reduced({op.translation[0], op.translation[1], op.translation[2]});
    operations.push_back({r, t});
    // The inverted copy is -(Rx + t), the operation followed by the inversion at the origin. Its
    // translation is reduced the same way.
    if (group.centric) operations.push_back({negated(r), reduced({-t[0], -t[1], -t[2]})});
  }
  return operations;
}

std::vector<Twelfths> centringTwelfths(const SpaceGroupInfo& group) {
  std::vector<Twelfths> vectors;
  // Row 0 of the centring table is skipped. Each other fraction is scaled to twelfths and reduced,
  // so 0.5 and -0.5 both give 6.
  for (int c = 1; c < group.centringCount; ++c) {
    Twelfths t{};
    for (int i = 0; i < 3; ++i) t[i] = modulo(static_cast<int>(std::lround(group.centring[c][i] * 12.0f)), 12);
    vectors.push_back(t);
  }
  return vectors;
}

ReflectionConditions reflectionConditions(const SpaceGroupInfo& group) {
  ReflectionConditions conditions;
  conditions.centring = centringTwelfths(group);
  for (const GroupOperation& op : groupOperations(group)) {
    // The identity fixes every h, so only the centring list can make a reflection absent through
    // it.
    if (op.rotation == kIdentity) continue;
    conditions.operations.push_back({op.rotation, intrinsicPart(op.rotation, op.translation)});
  }
  return conditions;
}

bool centringAbsent(const ReflectionConditions& conditions, const Miller& h) {
  for (const Twelfths& c : conditions.centring)
    if (phaseShifted(h, c)) return true;
  return false;
}

bool systematicallyAbsent(const ReflectionConditions& conditions, const Miller& h) {
  if (centringAbsent(conditions, h)) return true;
  for (const IntrinsicOperation& op : conditions.operations)
    if (fixesReflection(op.rotation, h) && phaseShifted(h, op.intrinsic)) return true;
  return false;
}
