// Densities of a measured intensity under "absent" and "present" (Wilson
// statistics with Gaussian measurement noise).
#include "intensity_likelihood.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLogSqrtTwoPi = 0.91893853320467274178;

// ln Phi(x), the standard normal distribution function, without underflow
// for large negative x (asymptotic form below -30).
double logNormalCdf(double x) {
  if (x > -30.0) return std::log(0.5 * std::erfc(-x / std::sqrt(2.0)));
  return -0.5 * x * x - std::log(-x) - kLogSqrtTwoPi;
}

double logAddExp(double a, double b) {
  const double top = std::max(a, b);
  return top + std::log1p(std::exp(std::min(a, b) - top));
}

// Acentric: p(J) = exp(-J/S)/S convolved with N(0, sigma):
// p(I) = exp(-I/S + sigma^2/(2 S^2)) Phi((I - sigma^2/S)/sigma) / S.
double logAcentric(double intensity, double sigma, double mean) {
  const double ratio = sigma / mean;
  return -std::log(mean) - intensity / mean + 0.5 * ratio * ratio + logNormalCdf(intensity / sigma - ratio);
}

// Centric: p(J) = exp(-J/(2S)) / sqrt(2 pi S J). With J = v^2 the singularity
// at 0 goes: p(I) = int_0^inf 2 exp(-v^2/(2S)) / sqrt(2 pi S) N(I - v^2; sigma) dv.
// The noise confines J to I +- 10 sigma; Simpson's rule over that range of v,
// with exp(-I/(2S)) taken out to keep strong reflections from underflowing.
double logCentric(double intensity, double sigma, double mean) {
  constexpr int kIntervals = 64;  // even
  constexpr double kReach = 10.0;
  const double low = std::sqrt(std::max(0.0, intensity - kReach * sigma));
  const double high = std::sqrt(std::max(0.0, intensity + kReach * sigma));
  if (!(high > low)) return -1e300;
  const double step = (high - low) / kIntervals;
  const double shift = std::max(intensity, 0.0) / (2.0 * mean);
  double sum = 0.0;
  for (int i = 0; i <= kIntervals; ++i) {
    const double v = low + i * step;
    const double z = (intensity - v * v) / sigma;
    const double value = std::exp(-v * v / (2.0 * mean) + shift - 0.5 * z * z);
    sum += value * (i == 0 || i == kIntervals ? 1.0 : (i % 2 ? 4.0 : 2.0));
  }
  sum *= step / 3.0;
  if (!(sum > 0.0)) return -1e300;
  // 2 / sqrt(2 pi S) from the prior, 1 / (sigma sqrt(2 pi)) from the noise.
  return std::log(sum) - shift + std::log(2.0) - 0.5 * std::log(mean) - std::log(sigma) - 2.0 * kLogSqrtTwoPi;
}

}  // namespace

double logNoiseDensity(double intensity, double sigma) {
  const double z = intensity / sigma;
  return -0.5 * z * z - std::log(sigma) - kLogSqrtTwoPi;
}

double logPresentDensity(double intensity, double sigma, double meanIntensity, bool centric) {
  // A shell without positive mean still lets a present reflection be of the
  // order of the noise.
  const double mean = std::max(meanIntensity, sigma);
  return centric ? logCentric(intensity, sigma, mean) : logAcentric(intensity, sigma, mean);
}

double absenceLogOdds(double intensity, double sigma, double meanIntensity, bool centric) {
  const double ratio = logNoiseDensity(intensity, sigma) - logPresentDensity(intensity, sigma, meanIntensity, centric);
  return logAddExp(std::log1p(-kOutlierFraction) + ratio, std::log(kOutlierFraction));
}

double logAbsentDensity(double intensity, double sigma, double meanIntensity, bool centric) {
  return logAddExp(std::log1p(-kOutlierFraction) + logNoiseDensity(intensity, sigma),
                   std::log(kOutlierFraction) + logPresentDensity(intensity, sigma, meanIntensity, centric));
}
