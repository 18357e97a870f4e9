// Equivalents found through gemmi's reciprocal-space asymmetric unit, grouped
// by sorting, averaged with inverse-variance weights.
#include "expwrite/reflection_merge.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <gemmi/symmetry.hpp>  // gemmi::GroupOps, find_spacegroup_by_ops, ReciprocalAsu

namespace {

// The Laue group of the space group as gemmi operators: every rotation and its
// negative, no translations, a primitive lattice.
gemmi::GroupOps laueOperators(const SpaceGroupInfo& group) {
  gemmi::GroupOps ops;
  ops.cen_ops.push_back({0, 0, 0});
  for (int n = 0; n < group.operatorCount; ++n) {
    gemmi::Op op = gemmi::Op::identity();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) op.rot[i][j] = group.operators[n].rotation[i][j] * gemmi::Op::DEN;
    for (const gemmi::Op& candidate : {op, gemmi::Op{op.negated_rot(), {0, 0, 0}}})
      if (!ops.find_by_rotation(candidate.rot)) ops.sym_ops.push_back(candidate);
  }
  return ops;
}

// Indices packed so that ascending keys are ascending (h, k, l).
constexpr std::int64_t kIndexSpan = 2 * kLargestIndex + 1;
std::int64_t sortKey(const gemmi::Op::Miller& hkl) {
  return ((hkl[0] + kLargestIndex) * kIndexSpan + (hkl[1] + kLargestIndex)) * kIndexSpan + (hkl[2] + kLargestIndex);
}

}  // namespace

int mergeEquivalents(const SpaceGroupInfo& group, const std::vector<MeasuredReflection>& measured,
                     MergedReflections& merged, std::string& message) {
  merged = MergedReflections{};
  const gemmi::GroupOps ops = laueOperators(group);
  const gemmi::SpaceGroup* laue = gemmi::find_spacegroup_by_ops(ops);
  if (!laue) {
    message = "the rotations of " + std::string(group.symbol) + " (" + std::to_string(ops.sym_ops.size()) +
              " with the inversion) form no Laue group in gemmi's table";
    return 1;
  }
  merged.laueGroup = laue->hm;
  const gemmi::ReciprocalAsu asu(laue);

  // The measurements sorted by their asymmetric-unit indices, and within one
  // reflection in the order they were read (the order of the sums).
  std::vector<std::pair<std::int64_t, std::uint32_t>> order(measured.size());
  std::vector<gemmi::Op::Miller> asuIndices(measured.size());
  for (std::size_t i = 0; i < measured.size(); ++i) {
    asuIndices[i] = asu.to_asu({{measured[i].h, measured[i].k, measured[i].l}}, ops).first;
    order[i] = {sortKey(asuIndices[i]), static_cast<std::uint32_t>(i)};
  }
  std::sort(order.begin(), order.end());

  double deviations = 0.0, values = 0.0;
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first;
    double weights = 0.0, weightedValues = 0.0;
    for (; last < order.size() && order[last].first == order[first].first; ++last) {
      const MeasuredReflection& m = measured[order[last].second];
      const double weight = 1.0 / (m.sigma * m.sigma);
      weights += weight;
      weightedValues += weight * m.value;
    }
    const gemmi::Op::Miller& hkl = asuIndices[order[first].second];
    const double mean = weightedValues / weights;
    merged.reflections.push_back(
        {hkl[0], hkl[1], hkl[2], mean, 1.0 / std::sqrt(weights), static_cast<int>(last - first)});
    if (last - first > 1) {
      for (std::size_t n = first; n < last; ++n) {
        deviations += std::fabs(measured[order[n].second].value - mean);
        values += std::fabs(measured[order[n].second].value);
      }
    }
    first = last;
  }
  merged.rIntDefined = values > 0.0;
  merged.rInt = merged.rIntDefined ? deviations / values : 0.0;
  return 0;
}
