// How likely a measured intensity is if its reflection is absent or present:
// the densities the space-group ranking weighs each required-absent
// reflection with. Pure numerics; everything in double.
#pragma once

// A strong measurement of a truly absent reflection (multiple diffraction,
// lambda/2, a bad spot) happens in real data: the "absent" model takes this
// fraction of its measurements from the "present" distribution instead of
// the noise. Each such outlier then costs a line at most ln(1/0.01) = 4.6.
inline constexpr double kOutlierFraction = 0.01;

// ln p(I | present): the intensity J of an acentric (exponential, mean
// meanIntensity) or centric (chi-square of one degree of freedom, mean
// meanIntensity) Wilson distribution, measured with Gaussian noise of
// standard deviation sigma. The acentric convolution is closed-form; the
// centric one is integrated numerically over sqrt(J).
double logPresentDensity(double intensity, double sigma, double meanIntensity, bool centric);
// The same at the means meanIntensity / 2^k, k = 0 ... scales - 1 (at most 8).
void logPresentDensities(double intensity, double sigma, double meanIntensity, bool centric, int scales,
                         double* out);

// ln p(I | absent): the noise alone, N(0, sigma).
double logNoiseDensity(double intensity, double sigma);

// ln [p(I | absent) / p(I | present)] with p(I | absent) = (1 - f) N(0,
// sigma) + f p(I | present), f = kOutlierFraction. Never below ln f.
double absenceLogOdds(double intensity, double sigma, double meanIntensity, bool centric);

// ln p(I | absent) = ln[(1 - f) N(0, sigma) + f p(I | present)], given
// ln p(I | present) (logPresentDensity).
double logAbsentDensity(double intensity, double sigma, double logPresent);
