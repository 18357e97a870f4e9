// Extinction classes of the candidate space groups, their evidence in a
// reflection list, the ranking and the centrosymmetry statistic.
#include "space_group_absences.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Indices come from binary files: anything a 32-bit integer cannot hold with
// room for the sums is a damaged record (as the statistics table has it).
constexpr float kIndexLimit = 1073741824.0f;

bool usableIndex(float value) { return std::isfinite(value) && std::fabs(value) < kIndexLimit; }

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Reciprocal metric G* = G^-1 from the direct metric G of the cell.
// 0: inverted; 1: the cell is degenerate.
int reciprocalMetric(const CellConstants& cell, std::array<double, 6>& out) {
  const double ca = std::cos(cell[3] * kDegree), cb = std::cos(cell[4] * kDegree), cg = std::cos(cell[5] * kDegree);
  const double g[3][3] = {{cell[0] * cell[0], cell[0] * cell[1] * cg, cell[0] * cell[2] * cb},
                          {cell[0] * cell[1] * cg, cell[1] * cell[1], cell[1] * cell[2] * ca},
                          {cell[0] * cell[2] * cb, cell[1] * cell[2] * ca, cell[2] * cell[2]}};
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return 1;
  out[0] = (g[1][1] * g[2][2] - g[1][2] * g[2][1]) / det;
  out[1] = (g[0][0] * g[2][2] - g[0][2] * g[2][0]) / det;
  out[2] = (g[0][0] * g[1][1] - g[0][1] * g[1][0]) / det;
  out[3] = 2.0 * (g[0][2] * g[2][1] - g[0][1] * g[2][2]) / det;
  out[4] = 2.0 * (g[0][1] * g[1][2] - g[0][2] * g[1][1]) / det;
  out[5] = 2.0 * (g[0][2] * g[1][0] - g[0][0] * g[1][2]) / det;
  return 0;
}

bool violates(const AbsenceEvidence& e) { return e.over3 > kViolatedMinimum + kViolatedFraction * e.count; }

using ShellEntry = std::pair<float, float>;  // sin(theta)/lambda, F^2

// Orders the entries so that shells first to last (of `shells` equal counts)
// hold rising sin(theta)/lambda; within a shell the order is arbitrary. Only
// the boundaries are placed, which costs less than sorting a million entries.
void partitionIntoShells(std::vector<ShellEntry>& entries, std::size_t first, std::size_t last, std::size_t shells) {
  if (last - first < 2) return;
  const std::size_t n = entries.size();
  const std::size_t middle = (first + last) / 2;
  auto at = [&](std::size_t shell) { return entries.begin() + static_cast<std::ptrdiff_t>(n * shell / shells); };
  std::nth_element(at(first), at(middle), at(last));
  partitionIntoShells(entries, first, middle, shells);
  partitionIntoShells(entries, middle, last, shells);
}

}  // namespace

void AbsenceEvidence::add(float ratio) {
  ++count;
  if (ratio > kStrongRatio) ++over3;
  sum += ratio;
  if (ratio > max) max = ratio;
  const double z = std::min(std::fabs(static_cast<double>(ratio)), kRatioCap);
  score += kAbsentGain - 0.5 * z * z;
}

void AbsenceEvidence::add(const AbsenceEvidence& other) {
  count += other.count;
  over3 += other.over3;
  sum += other.sum;
  if (other.max > max) max = other.max;
  score += other.score;
}

AbsenceAnalysis::AbsenceAnalysis(const std::vector<SpaceGroupCandidate>& candidates,
                                 const SpaceGroupInfo& laueGroup, const CellConstants& cell)
    : laue_(laueRotations(laueGroup)) {
  haveMetric_ = reciprocalMetric(cell, reciprocal_) == 0;
  std::map<std::pair<int, std::vector<std::pair<int, Twelfths>>>, int> ruleIds;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    symbols_.push_back(candidates[c].symbol);
    const ReflectionConditions conditions = reflectionConditions(candidates[c].group);
    std::vector<Twelfths> centring = conditions.centring;
    std::sort(centring.begin(), centring.end());
    auto lattice = std::find(lattices_.begin(), lattices_.end(), centring);
    if (lattice == lattices_.end()) lattice = lattices_.insert(lattices_.end(), centring);
    Rule rule;
    rule.lattice = static_cast<int>(lattice - lattices_.begin());
    for (const IntrinsicOperation& op : conditions.operations) {
      if (op.intrinsic == Twelfths{0, 0, 0}) continue;  // such an operation extinguishes nothing
      const auto position = std::find(laue_.begin(), laue_.end(), op.rotation);
      if (position == laue_.end()) continue;  // not of this Laue class: not a candidate
      rule.operations.emplace_back(static_cast<int>(position - laue_.begin()), op.intrinsic);
    }
    std::sort(rule.operations.begin(), rule.operations.end());
    rule.operations.erase(std::unique(rule.operations.begin(), rule.operations.end()), rule.operations.end());
    auto [entry, added] = ruleIds.try_emplace({rule.lattice, rule.operations}, static_cast<int>(rules_.size()));
    if (added) rules_.push_back(rule);
    rules_[entry->second].candidates.push_back(static_cast<int>(c));
  }
  generalPatterns_.assign(std::size_t{1} << lattices_.size(), -1);
}

void AbsenceAnalysis::clear() {
  patterns_.clear();
  patternIds_.clear();
  std::fill(generalPatterns_.begin(), generalPatterns_.end(), -1);
  reflections_.clear();
  reflectionCount_ = 0;
}

int AbsenceAnalysis::patternId(std::vector<std::uint64_t> bits) {
  auto [entry, added] = patternIds_.try_emplace(bits, static_cast<int>(patterns_.size()));
  if (added) patterns_.push_back({std::move(bits), {}});
  return entry->second;
}

// A reflection that no rotation but the identity leaves in place is absent
// only by centring, so it is classed by which lattices extinguish it; the
// others are tested against every rule.
int AbsenceAnalysis::patternOf(const Miller& h, bool& general) {
  std::uint64_t fixedBy = 0;
  for (std::size_t i = 1; i < laue_.size(); ++i)
    if (fixesReflection(laue_[i], h)) fixedBy |= std::uint64_t{1} << i;
  general = fixedBy == 0;
  std::size_t latticeMask = 0;
  for (std::size_t i = 0; i < lattices_.size(); ++i)
    for (const Twelfths& c : lattices_[i])
      if (phaseShifted(h, c)) {
        latticeMask |= std::size_t{1} << i;
        break;
      }
  if (fixedBy == 0 && generalPatterns_[latticeMask] >= 0) return generalPatterns_[latticeMask];
  std::vector<std::uint64_t> bits((rules_.size() + 63) / 64, 0);
  for (std::size_t r = 0; r < rules_.size(); ++r) {
    const Rule& rule = rules_[r];
    bool absent = (latticeMask >> rule.lattice) & 1u;
    for (std::size_t k = 0; !absent && k < rule.operations.size(); ++k) {
      const auto& [position, intrinsic] = rule.operations[k];
      absent = ((fixedBy >> position) & 1u) && phaseShifted(h, intrinsic);
    }
    if (absent) bits[r / 64] |= std::uint64_t{1} << (r % 64);
  }
  const int id = patternId(std::move(bits));
  if (fixedBy == 0) generalPatterns_[latticeMask] = id;
  return id;
}

void AbsenceAnalysis::add(float h, float k, float l, float f, float sigma) {
  if (!(sigma > 0.0f)) return;
  if (!usableIndex(h) || !usableIndex(k) || !usableIndex(l)) return;
  const float ratio = f / sigma;
  if (!std::isfinite(ratio)) return;
  const Miller index = {static_cast<long long>(h), static_cast<long long>(k), static_cast<long long>(l)};
  bool general = false;
  const int pattern = patternOf(index, general);
  patterns_[pattern].evidence.add(ratio);
  ++reflectionCount_;
  float s = 0.0f;
  if (haveMetric_) {
    const double x = static_cast<double>(index[0]), y = static_cast<double>(index[1]), z = static_cast<double>(index[2]);
    const double inverseDSquared = reciprocal_[0] * x * x + reciprocal_[1] * y * y + reciprocal_[2] * z * z +
                                   reciprocal_[3] * x * y + reciprocal_[4] * x * z + reciprocal_[5] * y * z;
    s = static_cast<float>(0.5 * std::sqrt(std::max(inverseDSquared, 0.0)));
  }
  if (general) reflections_.push_back({s, f * f, pattern});
}

// E^2 = F^2/<F^2> in shells of equal count in sin(theta)/lambda, over the
// general reflections the rule does not declare absent; a shell whose <F^2>
// is zero contributes nothing. A reflection that a rotation of the Laue class
// leaves in place is left out: in some groups of the class it is centric in
// an acentric group, or its intensity is enhanced, and either would move the
// mean toward the wrong reference.
Centrosymmetry AbsenceAnalysis::centrosymmetry(int rule) const {
  std::vector<std::pair<float, float>> kept;
  for (const Reflection& r : reflections_)
    if (!absentIn(patterns_[r.pattern], rule)) kept.emplace_back(r.sinThetaOverLambda, r.fSquared);
  const std::size_t n = kept.size();
  const std::size_t shells = std::min<std::size_t>(kNormalisationShells, std::max<std::size_t>(n / 2, 1));
  partitionIntoShells(kept, 0, shells, shells);
  Centrosymmetry result;
  double sum = 0.0;
  for (std::size_t shell = 0; shell < shells; ++shell) {
    const std::size_t begin = n * shell / shells, end = n * (shell + 1) / shells;
    double mean = 0.0;
    for (std::size_t i = begin; i < end; ++i) mean += kept[i].second;
    if (end == begin || !(mean > 0.0)) continue;
    mean /= static_cast<double>(end - begin);
    for (std::size_t i = begin; i < end; ++i) sum += std::fabs(kept[i].second / mean - 1.0);
    result.reflections += static_cast<int>(end - begin);
  }
  if (result.reflections < 2) return {};
  result.meanAbsE2Minus1 = sum / result.reflections;
  return result;
}

std::vector<KeptReflection> AbsenceAnalysis::keptReflections(int rule) const {
  std::vector<KeptReflection> kept;
  if (rule < 0 || rule >= static_cast<int>(rules_.size())) return kept;
  for (const Reflection& r : reflections_)
    if (!absentIn(patterns_[r.pattern], rule)) kept.push_back({r.sinThetaOverLambda, r.fSquared});
  return kept;
}

SpaceGroupRanking AbsenceAnalysis::rank() const {
  // Rules declaring the same seen reflections absent share a line.
  std::vector<int> seen;
  for (std::size_t p = 0; p < patterns_.size(); ++p)
    if (patterns_[p].evidence.count > 0) seen.push_back(static_cast<int>(p));
  std::map<std::vector<bool>, int> lineOf;
  std::vector<RankedClass> lines;
  std::vector<int> lineRule;                     // a rule of each line
  std::vector<std::vector<int>> lineCandidates;  // its candidates
  for (std::size_t r = 0; r < rules_.size(); ++r) {
    std::vector<bool> column;
    for (int p : seen) column.push_back(absentIn(patterns_[p], static_cast<int>(r)));
    auto [entry, added] = lineOf.try_emplace(column, static_cast<int>(lines.size()));
    if (added) {
      RankedClass line;
      for (std::size_t i = 0; i < seen.size(); ++i)
        if (column[i]) line.evidence.add(patterns_[seen[i]].evidence);
      line.violated = violates(line.evidence);
      lines.push_back(line);
      lineRule.push_back(static_cast<int>(r));
      lineCandidates.emplace_back();
    }
    auto& ids = lineCandidates[entry->second];
    ids.insert(ids.end(), rules_[r].candidates.begin(), rules_[r].candidates.end());
  }
  // Symbols in candidate order; in a tie the line of the earlier candidate first.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::sort(lineCandidates[i].begin(), lineCandidates[i].end());
    for (int id : lineCandidates[i]) lines[i].symbols.push_back(symbols_[id]);
  }
  std::vector<int> order(lines.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const RankedClass &x = lines[a], &y = lines[b];
    if (x.violated != y.violated) return !x.violated;
    if (x.evidence.score != y.evidence.score) return x.evidence.score > y.evidence.score;
    if (x.evidence.count != y.evidence.count) return x.evidence.count > y.evidence.count;
    return lineCandidates[a].front() < lineCandidates[b].front();
  });
  SpaceGroupRanking ranking;
  for (int i : order) ranking.classes.push_back(std::move(lines[i]));
  if (!order.empty()) {
    ranking.firstLineRule = lineRule[order.front()];
    ranking.centrosymmetry = centrosymmetry(ranking.firstLineRule);
  }
  return ranking;
}
