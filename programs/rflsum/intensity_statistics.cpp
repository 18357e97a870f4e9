// N(z) and the Wilson-type fit over shells of equal count.
#include "intensity_statistics.hpp"

#include <algorithm>
#include <cmath>

// These are the ideal curves drawn beside the observed N(z). centricN clamps a negative z to 0
// before the square root.
double acentricN(double z) { return 1.0 - std::exp(-z); }
double centricN(double z) { return std::erf(std::sqrt(std::max(0.0, z) / 2.0)); }
double twinnedAcentricN(double z) { return 1.0 - (1.0 + 2.0 * z) * std::exp(-2.0 * z); }

// Takes the list by value because it sorts it. With fewer than two reflections the result is empty
// and fitted is false.
IntensityStatistics intensityStatistics(std::vector<KeptReflection> kept) {
  IntensityStatistics result;
  const std::size_t n = kept.size();
  if (n < 2) return result;
  std::sort(kept.begin(), kept.end(),
            [](const KeptReflection& a, const KeptReflection& b) { return a.sinThetaOverLambda < b.sinThetaOverLambda; });
  // Gives about two reflections per shell at least. For example, n = 5 gives
  // min(kNormalisationShells, 2) shells.
  const std::size_t shells = std::min<std::size_t>(kNormalisationShells, std::max<std::size_t>(n / 2, 1));
  constexpr int kPoints = 21;
  std::vector<long> counts(kPoints, 0);
  for (std::size_t shell = 0; shell < shells; ++shell) {
    // Integer bounds split the sorted list evenly. With n = 5 and two shells the ranges are [0,2)
    // and [2,5).
    const std::size_t begin = n * shell / shells, end = n * (shell + 1) / shells;
    double mean = 0.0, sSquared = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
      mean += kept[i].fSquared;
      sSquared += static_cast<double>(kept[i].sinThetaOverLambda) * kept[i].sinThetaOverLambda;
    }
    // A shell with a non-positive mean adds no Wilson point, no counts and no reflections.
    if (end == begin || !(mean > 0.0)) continue;
    mean /= static_cast<double>(end - begin);
    result.shells.push_back({sSquared / static_cast<double>(end - begin), mean});
    for (std::size_t i = begin; i < end; ++i) {
      // Each reflection is counted at every grid point with z <= k * 0.05, so counts are already
      // cumulative. The 1e-12 lets a z that lands on a grid point count there. A z above 1 is
      // counted nowhere.
      const double z = kept[i].fSquared / mean;
      for (int k = 0; k < kPoints; ++k)
        if (z <= k * IntensityStatistics::kZStep + 1.0e-12) ++counts[static_cast<std::size_t>(k)];
    }
    result.reflections += static_cast<int>(end - begin);
  }
  // When every shell was skipped, cumulative stays empty.
  if (result.reflections == 0) return result;
  for (long count : counts) result.cumulative.push_back(static_cast<double>(count) / result.reflections);
  // Least squares of ln<I> on s^2 over the shells.
  if (result.shells.size() >= 2) {
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    const double m = static_cast<double>(result.shells.size());
    for (const WilsonShell& shell : result.shells) {
      const double y = std::log(shell.meanIntensity);
      sx += shell.sSquared;
      sy += y;
      sxx += shell.sSquared * shell.sSquared;
      sxy += shell.sSquared * y;
    }
    // The denominator is zero when all shells share one s^2, and then fitted stays false.
    const double denominator = m * sxx - sx * sx;
    if (denominator > 0.0) {
      const double slope = (m * sxy - sx * sy) / denominator;
      const double intercept = (sy - slope * sx) / m;
      result.fitted = true;
      // The slope of ln<I> on s^2 is -2B, so B is minus half the slope and scale is e to the
      // intercept.
      result.b = -slope / 2.0;
      result.scale = std::exp(intercept);
    }
  }
  return result;
}
