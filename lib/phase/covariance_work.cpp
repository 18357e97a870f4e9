// The covariance work matrix: the cell block with the ties of the lattice's
// symmetry, and the variance of a gradient through it.
#include "phase/covariance_work.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "terminal/run_stop.hpp"  // internalErrorStop

namespace {

bool equalEdgesAndAngles(int laueClass) { return laueClass == 6 || laueClass == 7; }  // rhombohedral axes
bool allEdgesEqual(int laueClass) { return equalEdgesAndAngles(laueClass) || laueClass == 13 || laueClass == 14; }
bool anglesFixedHexagonal(int laueClass) { return laueClass >= 8 && laueClass <= 12; }

}  // namespace

// Works on a local copy of the six s.u.s in V order (a, b, c, then the three cosines), so that a
// tie can overwrite a copy; the tied values are written back to cell at the end.
void cellBlock(int laueClass, CellMetric& cell, CovarianceWork& work) {
  float s[6] = {cell.lengthSigmas[0],  cell.lengthSigmas[1],  cell.lengthSigmas[2],
                cell.cosineSigmas[0], cell.cosineSigmas[1], cell.cosineSigmas[2]};
  auto& v = work.v;
  // The whole 6 by 6 block is cleared first, so no covariance left from an earlier call outlives a
  // change of class.
  for (int i = 0; i < CovarianceWork::kCellEntries; ++i)
    for (int j = 0; j < CovarianceWork::kCellEntries; ++j) v[i][j] = 0.0f;
  if (laueClass > 3) {
    // a = b by symmetry: one length, fully correlated.
    s[1] = s[0];
    // A covariance equal to the variance makes a and b fully correlated: with S(a) = 0.002 all
    // four entries of the (a, b) block become 4.0E-6.
    v[0][1] = s[0] * s[0];
    // a = b = c for the rhombohedral and the cubic classes: c is tied too, or
    // the uncertainties of these cells would come out too small.
    if (allEdgesEqual(laueClass)) {
      s[2] = s[0];
      v[0][2] = v[1][2] = s[0] * s[0];
    }
    if (equalEdgesAndAngles(laueClass)) {
      s[4] = s[5] = s[3];
      v[3][4] = v[3][5] = v[4][5] = s[3] * s[3];
    } else if (anglesFixedHexagonal(laueClass)) {
      // With these s.u.s at zero, the cosine rows and columns of the block stay entirely 0.
      s[3] = s[4] = s[5] = 0.0f;
    }
  }
  // The diagonal is set after the ties, so a tied entry gets the copied s.u. squared, not its own.
  for (int k = 0; k < CovarianceWork::kCellEntries; ++k) v[k][k] = s[k] * s[k];
  // Only the upper triangle was written above; this mirrors it into the lower.
  for (int i = 0; i < CovarianceWork::kCellEntries; ++i)
    for (int j = i + 1; j < CovarianceWork::kCellEntries; ++j) v[j][i] = v[i][j];
  for (int k = 0; k < 3; ++k) {
    cell.lengthSigmas[k] = s[k];
    cell.cosineSigmas[k] = s[k + 3];
  }
}

// The matrix is 18 by 18 so a torsion fits, although the work matrix holds only 15 entries; only
// its 6 by 6 cell block is read.
float gradientVariance(const CovarianceWork& work, const CovarianceFile& file, std::span<const float> gradient,
                       std::span<const int> parameterCodes) {
  const int order = static_cast<int>(gradient.size());
  if (parameterCodes.size() != gradient.size() || order < CovarianceWork::kCellEntries ||
      order > CovarianceWork::kMostGradientEntries)
    internalErrorStop("gradientVariance: " + std::to_string(gradient.size()) + " gradient entries and " +
                      std::to_string(parameterCodes.size()) + " parameter codes");
  constexpr int cell = CovarianceWork::kCellEntries;
  constexpr int most = CovarianceWork::kMostGradientEntries;
  std::array<std::array<float, most>, most> v{};  // the cell-atom blocks stay 0
  for (int i = 0; i < cell; ++i)
    for (int j = 0; j < cell; ++j) v[i][j] = work.v[i][j];
  // Filling from the diagonal up and mirroring halves the parameterCovariance calls; a code of 0
  // gives 0 there, so an unrefined coordinate adds nothing.
  for (int i = cell; i < order; ++i)
    for (int j = i; j < order; ++j) v[i][j] = v[j][i] = parameterCovariance(file, parameterCodes[i], parameterCodes[j]);
  float variance = 0.0f;
  for (int i = 0; i < order; ++i)
    for (int j = 0; j < order; ++j) variance += gradient[i] * gradient[j] * v[i][j];
  return variance;
}

// For example, a riding atom and its parent both tied to variable 5 with coefficient 1, with
// gradient entries 0.8 and -0.8: the sum is 0 and the largest part 0.8, so this returns true.
bool coordinatesMoveTogether(const CovarianceFile& file, std::span<const float> gradient,
                             std::span<const int> parameterCodes) {
  constexpr int cell = CovarianceWork::kCellEntries;
  constexpr double kRounding = 1.0e-5;
  // The highest parameter that has a term range; codes above it or not positive are skipped.
  const std::int64_t lastIndexed = static_cast<std::int64_t>(file.termStart.size()) - 2;
  std::vector<std::pair<int, double>> byVariable;  // variable, summed gradient
  double largest = 0.0;
  for (std::size_t i = cell; i < gradient.size() && i < parameterCodes.size(); ++i) {
    const int code = parameterCodes[i];
    if (code <= 0 || code > lastIndexed) continue;
    for (int k = file.termStart[std::size_t(code)]; k < file.termStart[std::size_t(code) + 1]; ++k) {
      const CovarianceTerm& term = file.terms[std::size_t(k)];
      if (term.variable == 0) continue;
      const double part = double(gradient[i]) * term.coefficient;
      largest = std::max(largest, std::fabs(part));
      auto same = std::find_if(byVariable.begin(), byVariable.end(),
                               [&term](const auto& entry) { return entry.first == term.variable; });
      if (same == byVariable.end()) byVariable.emplace_back(term.variable, part);
      else same->second += part;
    }
  }
  // No contribution at all, for instance no refined coordinate, is not a case of moving together.
  if (largest == 0.0) return false;
  for (const auto& [variable, sum] : byVariable)
    if (std::fabs(sum) > kRounding * largest) return false;
  return true;
}
