// Extinction classes of the candidate space groups, their evidence in a
// reflection list, the likelihood ranking and the intensity statistics.
#include "space_group_absences.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "intensity_likelihood.hpp"  // absenceLogOdds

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

using ShellEntry = std::pair<float, float>;  // sin(theta)/lambda, I

// Orders the entries so that shells first to last (of `shells` equal counts)
// hold rising sin(theta)/lambda; within a shell the order is arbitrary. Only
// the boundaries are placed, which costs less than sorting a million entries.
template <typename Entry>
void partitionIntoShells(std::vector<Entry>& entries, std::size_t first, std::size_t last, std::size_t shells) {
  if (last - first < 2) return;
  const std::size_t n = entries.size();
  const std::size_t middle = (first + last) / 2;
  auto at = [&](std::size_t shell) { return entries.begin() + static_cast<std::ptrdiff_t>(n * shell / shells); };
  std::nth_element(at(first), at(middle), at(last));
  partitionIntoShells(entries, first, middle, shells);
  partitionIntoShells(entries, middle, last, shells);
}

}  // namespace

bool holdsSquares(float fSquared, float sigmaFSquared, float f) {
  if (!(sigmaFSquared > 0.0f) || !std::isfinite(fSquared) || !std::isfinite(f)) return false;
  if (!(fSquared > 0.0f)) return f == 0.0f;
  const double square = static_cast<double>(f) * f;
  return std::fabs(square - fSquared) <= 1e-4 * fSquared;
}

ReflectionIntensity intensityFromF(float f, float sigmaF) {
  const double value = static_cast<double>(f) * f;
  const double sigma = std::max(2.0 * std::fabs(static_cast<double>(f)) * sigmaF, static_cast<double>(sigmaF) * sigmaF);
  return {static_cast<float>(value), sigmaF > 0.0f ? static_cast<float>(sigma) : sigmaF};
}

void AbsenceEvidence::add(float ratio) {
  ++count;
  if (ratio > kStrongRatio) ++over3;
  sum += ratio;
  if (ratio > max) max = ratio;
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
  for (const Rotation& r : laue_) {
    const long long det = static_cast<long long>(r[0]) * (r[4] * r[8] - r[5] * r[7]) -
                          static_cast<long long>(r[1]) * (r[3] * r[8] - r[5] * r[6]) +
                          static_cast<long long>(r[2]) * (r[3] * r[7] - r[4] * r[6]);
    proper_.push_back(det > 0);
  }
  std::map<std::pair<int, std::vector<std::pair<int, Twelfths>>>, int> ruleIds;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    symbols_.push_back(candidates[c].symbol);
    candidateCentric_.push_back(candidates[c].group.centric);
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
  testable_.clear();
  reflectionCount_ = 0;
}

int AbsenceAnalysis::patternId(const std::vector<std::uint64_t>& bits) {
  if (const auto known = patternIds_.find(bits); known != patternIds_.end()) return known->second;
  const int id = static_cast<int>(patterns_.size());
  patternIds_.emplace(bits, id);
  patterns_.push_back({bits, {}});
  return id;
}

// A reflection that no rotation but the identity leaves in place is absent
// only by centring, so it is classed by which lattices extinguish it; the
// others are tested against every rule.
int AbsenceAnalysis::patternOf(const Miller& h, bool& general, std::size_t& latticeMask) {
  std::uint64_t fixedBy = 0;
  for (std::size_t i = 1; i < laue_.size(); ++i)
    if (fixesReflection(laue_[i], h)) fixedBy |= std::uint64_t{1} << i;
  general = fixedBy == 0;
  latticeMask = 0;
  for (std::size_t i = 0; i < lattices_.size(); ++i)
    for (const Twelfths& c : lattices_[i])
      if (phaseShifted(h, c)) {
        latticeMask |= std::size_t{1} << i;
        break;
      }
  if (fixedBy == 0 && generalPatterns_[latticeMask] >= 0) return generalPatterns_[latticeMask];
  std::vector<std::uint64_t>& bits = scratchBits_;
  bits.assign((rules_.size() + 63) / 64, 0);
  for (std::size_t r = 0; r < rules_.size(); ++r) {
    const Rule& rule = rules_[r];
    bool absent = (latticeMask >> rule.lattice) & 1u;
    for (std::size_t k = 0; !absent && k < rule.operations.size(); ++k) {
      const auto& [position, intrinsic] = rule.operations[k];
      absent = ((fixedBy >> position) & 1u) && phaseShifted(h, intrinsic);
    }
    if (absent) bits[r / 64] |= std::uint64_t{1} << (r % 64);
  }
  const int id = patternId(bits);
  if (fixedBy == 0) generalPatterns_[latticeMask] = id;
  return id;
}

// The rule declares h absent (h need not have been seen).
bool AbsenceAnalysis::ruleAbsent(int r, const Miller& h) const {
  const Rule& rule = rules_[static_cast<std::size_t>(r)];
  for (const Twelfths& c : lattices_[static_cast<std::size_t>(rule.lattice)])
    if (phaseShifted(h, c)) return true;
  for (const auto& [position, intrinsic] : rule.operations)
    if (fixesReflection(laue_[static_cast<std::size_t>(position)], h) && phaseShifted(h, intrinsic)) return true;
  return false;
}

void AbsenceAnalysis::add(float h, float k, float l, float intensity, float sigma, int measurements) {
  if (!(sigma > 0.0f)) return;
  if (!usableIndex(h) || !usableIndex(k) || !usableIndex(l)) return;
  const float ratio = intensity / sigma;
  if (!std::isfinite(ratio)) return;
  const Miller index = {static_cast<long long>(h), static_cast<long long>(k), static_cast<long long>(l)};
  bool general = false;
  std::size_t latticeMask = 0;
  const int pattern = patternOf(index, general, latticeMask);
  patterns_[static_cast<std::size_t>(pattern)].evidence.add(ratio);
  ++reflectionCount_;
  float s = 0.0f;
  if (haveMetric_) {
    const double x = static_cast<double>(index[0]), y = static_cast<double>(index[1]), z = static_cast<double>(index[2]);
    const double inverseDSquared = reciprocal_[0] * x * x + reciprocal_[1] * y * y + reciprocal_[2] * z * z +
                                   reciprocal_[3] * x * y + reciprocal_[4] * x * z + reciprocal_[5] * y * z;
    s = static_cast<float>(0.5 * std::sqrt(std::max(inverseDSquared, 0.0)));
  }
  if (general) reflections_.push_back({s, intensity, sigma, pattern, latticeMask == 0});
  const std::vector<std::uint64_t>& bits = patterns_[static_cast<std::size_t>(pattern)].absentIn;
  if (std::none_of(bits.begin(), bits.end(), [](std::uint64_t word) { return word != 0; })) return;
  Testable t{s, intensity, sigma, pattern, measurements, index, 1, false};
  if (!general) {
    const Miller minus = {-index[0], -index[1], -index[2]};
    for (std::size_t i = 1; i < laue_.size(); ++i) {
      if (!proper_[i]) continue;
      if (fixesReflection(laue_[i], index)) ++t.epsilon;
      const Rotation& r = laue_[i];
      bool inverts = true;
      for (int j = 0; j < 3 && inverts; ++j)
        inverts = index[0] * r[j] + index[1] * r[3 + j] + index[2] * r[6 + j] == minus[static_cast<std::size_t>(j)];
      t.centric = t.centric || inverts;
    }
  }
  testable_.push_back(t);
}

namespace {

// Mean intensities in shells of equal count in sin(theta)/lambda.
struct ShellMeans {
  std::vector<float> lower;  // each shell's smallest sin(theta)/lambda
  std::vector<double> mean;
  double at(float s) const {
    if (mean.empty()) return 0.0;
    const auto above = std::upper_bound(lower.begin(), lower.end(), s);
    return mean[above == lower.begin() ? 0 : static_cast<std::size_t>(above - lower.begin() - 1)];
  }
};

ShellMeans shellMeans(std::vector<ShellEntry> entries) {
  ShellMeans means;
  const std::size_t n = entries.size();
  if (n == 0) return means;
  const std::size_t shells = std::min<std::size_t>(kNormalisationShells, std::max<std::size_t>(n / 2, 1));
  partitionIntoShells(entries, 0, shells, shells);
  for (std::size_t shell = 0; shell < shells; ++shell) {
    const std::size_t begin = n * shell / shells, end = n * (shell + 1) / shells;
    if (end == begin) continue;
    double sum = 0.0;
    float lowest = entries[begin].first;
    for (std::size_t i = begin; i < end; ++i) {
      sum += entries[i].second;
      lowest = std::min(lowest, entries[i].first);
    }
    means.lower.push_back(lowest);
    means.mean.push_back(sum / static_cast<double>(end - begin));
  }
  return means;
}

}  // namespace

// E^2 = I/<I> in shells of equal count in sin(theta)/lambda, over the
// general reflections the rule does not declare absent; a shell whose <I>
// is not positive contributes nothing. A reflection that a rotation of the
// Laue class leaves in place is left out: in some groups of the class it is
// centric in an acentric group, or its intensity is enhanced, and either
// would move the statistics toward the wrong reference.
Centrosymmetry AbsenceAnalysis::centrosymmetry(int rule) const {
  struct Kept {
    float sinThetaOverLambda;
    float intensity;
    float sigma;
    bool operator<(const Kept& other) const { return sinThetaOverLambda < other.sinThetaOverLambda; }
  };
  std::vector<Kept> kept;
  for (const Reflection& r : reflections_)
    if (!absentIn(patterns_[static_cast<std::size_t>(r.pattern)], rule))
      kept.push_back({r.sinThetaOverLambda, r.intensity, r.sigma});
  const std::size_t n = kept.size();
  const std::size_t shells = std::min<std::size_t>(kNormalisationShells, std::max<std::size_t>(n / 2, 1));
  partitionIntoShells(kept, 0, shells, shells);
  Centrosymmetry result;
  double sum = 0.0, sumSquares = 0.0, sumE4 = 0.0, sumE8 = 0.0;
  std::array<long long, kCumulativePoints> below{};
  for (std::size_t shell = 0; shell < shells; ++shell) {
    const std::size_t begin = n * shell / shells, end = n * (shell + 1) / shells;
    double mean = 0.0;
    for (std::size_t i = begin; i < end; ++i) mean += kept[i].intensity;
    if (end == begin || !(mean > 0.0)) continue;
    mean /= static_cast<double>(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
      const double e2 = kept[i].intensity / mean;
      const double noise = static_cast<double>(kept[i].sigma) / mean;
      const double e4 = e2 * e2 - noise * noise;
      sum += std::fabs(e2 - 1.0);
      sumSquares += (e2 - 1.0) * (e2 - 1.0);
      sumE4 += e4;
      sumE8 += e4 * e4;
      for (int p = 0; p < kCumulativePoints; ++p) below[static_cast<std::size_t>(p)] += e2 <= 0.1 * (p + 1);
    }
    result.reflections += static_cast<int>(end - begin);
  }
  if (result.reflections < 2) return {};
  const double count = result.reflections;
  result.meanAbsE2Minus1 = sum / count;
  // sd of |E^2-1| from <(E^2-1)^2> - <|E^2-1|>^2
  const double variance = std::max(sumSquares / count - result.meanAbsE2Minus1 * result.meanAbsE2Minus1, 0.0);
  result.spread = 2.0 * std::sqrt(variance / count);
  result.meanE4 = sumE4 / count;
  result.spreadE4 = 2.0 * std::sqrt(std::max(sumE8 / count - result.meanE4 * result.meanE4, 0.0) / count);
  for (int p = 0; p < kCumulativePoints; ++p)
    result.cumulative[static_cast<std::size_t>(p)] = static_cast<double>(below[static_cast<std::size_t>(p)]) / count;
  return result;
}

std::vector<KeptReflection> AbsenceAnalysis::keptReflections(int rule) const {
  std::vector<KeptReflection> kept;
  if (rule < 0) return kept;
  for (const Reflection& r : reflections_)
    if (!absentIn(patterns_[static_cast<std::size_t>(r.pattern)], rule)) kept.push_back({r.sinThetaOverLambda, r.intensity});
  return kept;
}

// Each pattern's log-likelihood sums: [0] of its testable reflections being
// absent (noise with outliers), [1 + k] of their being present with mean
// intensity kPresentScales[k] times epsilon times their shell's mean over
// the general reflections no candidate's centring makes absent (all general
// ones when fewer than 40 are).
std::vector<PatternLikelihood> AbsenceAnalysis::patternLikelihoods() const {
  std::vector<ShellEntry> free, all;
  free.reserve(reflections_.size());
  all.reserve(reflections_.size());
  for (const Reflection& r : reflections_) {
    all.emplace_back(r.sinThetaOverLambda, r.intensity);
    if (r.latticeFree) free.emplace_back(r.sinThetaOverLambda, r.intensity);
  }
  const ShellMeans means = shellMeans(free.size() >= 2 * kNormalisationShells ? std::move(free) : std::move(all));
  std::vector<PatternLikelihood> sums(patterns_.size());
  for (const Testable& t : testable_) {
    const double mean = t.epsilon * means.at(t.sinThetaOverLambda);
    PatternLikelihood& sum = sums[static_cast<std::size_t>(t.pattern)];
    double present[kPresentScales.size()];
    logPresentDensities(t.intensity, t.sigma, mean, t.centric, static_cast<int>(kPresentScales.size()), present);
    for (std::size_t k = 0; k < kPresentScales.size(); ++k) sum[k + 1] += present[k];
    sum[0] += logAbsentDensity(t.intensity, t.sigma, present[0]);  // kPresentScales[0] is 1
  }
  return sums;
}

// The given rules split by the reflections they declare absent among every
// index up to 12 in magnitude: rules in one group cannot be told apart by
// absences at all (I 2 2 2 and I 21 21 21), rules in different groups could
// be by reflections the data do not hold.
std::vector<std::vector<int>> AbsenceAnalysis::distinctRules(const std::vector<int>& rules) const {
  constexpr int kProbe = 12;
  std::map<std::vector<bool>, std::vector<int>> groups;
  std::vector<std::vector<bool>> signatures(rules.size());
  for (int h = -kProbe; h <= kProbe; ++h)
    for (int k = -kProbe; k <= kProbe; ++k)
      for (int l = -kProbe; l <= kProbe; ++l)
        for (std::size_t i = 0; i < rules.size(); ++i) signatures[i].push_back(ruleAbsent(rules[i], {h, k, l}));
  std::vector<std::vector<int>> out;
  std::map<std::vector<bool>, std::size_t> index;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    auto [entry, added] = index.try_emplace(signatures[i], out.size());
    if (added) out.emplace_back();
    out[entry->second].push_back(rules[i]);
  }
  return out;
}

namespace {

// A pattern's ln L(absent) - ln L(present), the present likelihood averaged
// over the scales with equal weights. Each pattern (the reflections that
// the same rules declare absent) has its own scale: a line that joins a
// truly absent class with a weak present one cannot borrow the one's scale
// for the other.
double patternScore(const PatternLikelihood& sum) {
  double top = sum[1];
  for (std::size_t k = 2; k < sum.size(); ++k) top = std::max(top, sum[k]);
  double total = 0.0;
  for (std::size_t k = 1; k < sum.size(); ++k) total += std::exp(sum[k] - top);
  return sum[0] - (top + std::log(total / static_cast<double>(sum.size() - 1)));
}

}  // namespace

SpaceGroupRanking AbsenceAnalysis::rank() const {
  const std::vector<PatternLikelihood> likelihoods = patternLikelihoods();
  // Rules declaring the same seen reflections absent share a line.
  std::vector<int> seen;
  for (std::size_t p = 0; p < patterns_.size(); ++p)
    if (patterns_[p].evidence.count > 0) seen.push_back(static_cast<int>(p));
  std::map<std::vector<bool>, int> lineOf;
  std::vector<RankedClass> lines;
  std::vector<std::vector<int>> lineRules;       // the rules of each line
  std::vector<std::vector<int>> lineCandidates;  // its candidates
  for (std::size_t r = 0; r < rules_.size(); ++r) {
    std::vector<bool> column;
    for (int p : seen) column.push_back(absentIn(patterns_[static_cast<std::size_t>(p)], static_cast<int>(r)));
    auto [entry, added] = lineOf.try_emplace(column, static_cast<int>(lines.size()));
    if (added) {
      RankedClass line;
      for (std::size_t i = 0; i < seen.size(); ++i)
        if (column[i]) {
          line.evidence.add(patterns_[static_cast<std::size_t>(seen[i])].evidence);
          line.evidence.score += patternScore(likelihoods[static_cast<std::size_t>(seen[i])]);
        }
      lines.push_back(line);
      lineRules.emplace_back();
      lineCandidates.emplace_back();
    }
    lineRules[static_cast<std::size_t>(entry->second)].push_back(static_cast<int>(r));
    auto& ids = lineCandidates[static_cast<std::size_t>(entry->second)];
    ids.insert(ids.end(), rules_[r].candidates.begin(), rules_[r].candidates.end());
  }
  // Symbols in candidate order; in a tie the line of the earlier candidate first.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::sort(lineCandidates[i].begin(), lineCandidates[i].end());
    for (int id : lineCandidates[i]) {
      lines[i].symbols.push_back(symbols_[static_cast<std::size_t>(id)]);
      lines[i].centric.push_back(candidateCentric_[static_cast<std::size_t>(id)]);
    }
  }
  std::vector<int> order(lines.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const RankedClass &x = lines[static_cast<std::size_t>(a)], &y = lines[static_cast<std::size_t>(b)];
    if (x.evidence.score != y.evidence.score) return x.evidence.score > y.evidence.score;
    if (x.evidence.count != y.evidence.count) return x.evidence.count > y.evidence.count;
    return lineCandidates[static_cast<std::size_t>(a)].front() < lineCandidates[static_cast<std::size_t>(b)].front();
  });
  SpaceGroupRanking ranking;
  if (order.empty()) return ranking;
  const double best = lines[static_cast<std::size_t>(order.front())].evidence.score;
  double total = 0.0;
  for (const RankedClass& line : lines) total += std::exp(line.evidence.score - best);
  for (int i : order) {
    RankedClass& line = lines[static_cast<std::size_t>(i)];
    line.probability = std::exp(line.evidence.score - best) / total;
    ranking.classes.push_back(std::move(line));
  }
  const std::vector<int>& firstRules = lineRules[static_cast<std::size_t>(order.front())];
  const int firstRule = firstRules.front();
  ranking.firstLineRule = firstRule;
  ranking.centrosymmetry = centrosymmetry(firstRule);
  const std::vector<bool>& centric = ranking.classes.front().centric;
  ranking.acentricStatisticsOfCentricLine = ranking.centrosymmetry.reflections > 0 &&
                                            !ranking.centrosymmetry.centric() &&
                                            std::all_of(centric.begin(), centric.end(), [](bool c) { return c; });
  for (const Testable& t : testable_) {
    const float ratio = t.intensity / t.sigma;
    if (ratio > kStrongRatio && absentIn(patterns_[static_cast<std::size_t>(t.pattern)], firstRule))
      ranking.outliers.push_back({t.index[0], t.index[1], t.index[2], ratio, t.measurements});
  }
  std::sort(ranking.outliers.begin(), ranking.outliers.end(),
            [](const NamedOutlier& a, const NamedOutlier& b) { return a.ratio > b.ratio; });
  if (ranking.outliers.size() > static_cast<std::size_t>(kNamedOutliers)) ranking.outliers.resize(kNamedOutliers);
  if (firstRules.size() > 1) {
    const std::vector<std::vector<int>> kinds = distinctRules(firstRules);
    if (kinds.size() > 1)
      for (const std::vector<int>& kind : kinds) {
        int candidate = rules_[static_cast<std::size_t>(kind.front())].candidates.front();
        for (int r : kind)
          for (int c : rules_[static_cast<std::size_t>(r)].candidates) candidate = std::min(candidate, c);
        ranking.undecided.push_back(symbols_[static_cast<std::size_t>(candidate)]);
      }
  }
  return ranking;
}
