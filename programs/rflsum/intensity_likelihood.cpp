// Densities of a measured intensity under "absent" and "present" (Wilson
// statistics with Gaussian measurement noise).
#include "intensity_likelihood.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLogSqrtTwoPi = 0.91893853320467274178;
constexpr double kNoiseFreeRatio = 30.0;

// ln Phi(x), the standard normal distribution function, without underflow
// for large negative x (asymptotic form below -30).
double logNormalCdf(double x) {
  if (x > 9.0) return 0.0;  // Phi(-9) = 1e-19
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
// The noise confines J to I +- 10 sigma; Simpson's rule over that range of
// v. The scales S/2^k share the noise factor, and their prior factors are
// successive squares of the first: one pass serves every scale.
void logCentric(double intensity, double sigma, double mean, int scales, double* out) {
  constexpr int kIntervals = 48;  // even
  constexpr double kReach = 10.0;
  const double low = std::sqrt(std::max(0.0, intensity - kReach * sigma));
  const double high = std::sqrt(std::max(0.0, intensity + kReach * sigma));
  if (!(high > low)) {
    std::fill(out, out + scales, -1e300);
    return;
  }
  const double step = (high - low) / kIntervals;
  double sums[8] = {};
  for (int i = 0; i <= kIntervals; ++i) {
    const double v = low + i * step;
    const double z = (intensity - v * v) / sigma;
    const double weight = (i == 0 || i == kIntervals ? 1.0 : (i % 2 ? 4.0 : 2.0)) * std::exp(-0.5 * z * z);
    double prior = std::exp(-v * v / (2.0 * mean));
    for (int k = 0; k < scales; ++k) {
      sums[k] += weight * prior;
      prior *= prior;
    }
  }
  for (int k = 0; k < scales; ++k) {
    const double scaled = mean / static_cast<double>(1 << k);
    if (sums[k] * step > 0.0)
      // 2 / sqrt(2 pi S) from the prior, 1 / (sigma sqrt(2 pi)) from the noise.
      out[k] = std::log(sums[k] * step / 3.0) + std::log(2.0) - 0.5 * std::log(scaled) - std::log(sigma) -
               2.0 * kLogSqrtTwoPi;
    else  // underflow: the reflection is far above every scale
      out[k] = -intensity / (2.0 * scaled) - 0.5 * std::log(std::max(intensity, sigma) * scaled) - kLogSqrtTwoPi;
  }
}

double logCentricNoiseFree(double intensity, double mean) {
  return -intensity / (2.0 * mean) - 0.5 * std::log(intensity * mean) - kLogSqrtTwoPi;
}

}  // namespace

double logNoiseDensity(double intensity, double sigma) {
  const double z = intensity / sigma;
  return -0.5 * z * z - std::log(sigma) - kLogSqrtTwoPi;
}

double logPresentDensity(double intensity, double sigma, double meanIntensity, bool centric) {
  double value = 0.0;
  logPresentDensities(intensity, sigma, meanIntensity, centric, 1, &value);
  return value;
}

void logPresentDensities(double intensity, double sigma, double meanIntensity, bool centric, int scales,
                         double* out) {
  // A shell without positive mean still lets a present reflection be of the
  // order of the noise.
  const double mean = std::max(meanIntensity, sigma);
  // Far above the noise the centric convolution is the density itself
  // (relative error of order (sigma/I)^2).
  const bool noiseFree = intensity > kNoiseFreeRatio * sigma;
  if (centric && !noiseFree) return logCentric(intensity, sigma, mean, scales, out);
  for (int k = 0; k < scales; ++k) {
    const double scaled = std::max(mean / static_cast<double>(1 << k), sigma);
    out[k] = centric ? logCentricNoiseFree(intensity, scaled) : logAcentric(intensity, sigma, scaled);
  }
}

double absenceLogOdds(double intensity, double sigma, double meanIntensity, bool centric) {
  const double ratio = logNoiseDensity(intensity, sigma) - logPresentDensity(intensity, sigma, meanIntensity, centric);
  return logAddExp(std::log1p(-kOutlierFraction) + ratio, std::log(kOutlierFraction));
}

double logAbsentDensity(double intensity, double sigma, double logPresent) {
  return logAddExp(std::log1p(-kOutlierFraction) + logNoiseDensity(intensity, sigma),
                   std::log(kOutlierFraction) + logPresent);
}
