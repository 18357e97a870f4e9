// What the intensities of the reflections a space group keeps say about the
// structure: the cumulative distribution N(z) of the normalised intensities
// z = E^2 (against the ideal acentric, centric and perfectly twinned acentric
// curves) and the Wilson-type plot of ln<I> against (sin(theta)/lambda)^2
// with its straight-line fit. Computation only; intensity_plot.hpp draws it.
#pragma once

#include <vector>

#include "space_group_absences.hpp"  // KeptReflection, kNormalisationShells

struct WilsonShell {
  double sSquared = 0.0;  // mean (sin(theta)/lambda)^2 of the shell
  double meanIntensity = 0.0;
};

struct IntensityStatistics {
  int reflections = 0;
  // N(z) at z = 0, 0.05, ... 1.0 (zStep apart): the fraction with E^2 <= z.
  static constexpr double kZStep = 0.05;
  std::vector<double> cumulative;
  std::vector<WilsonShell> shells;  // with a positive mean intensity
  // ln<I> = ln(scale) - 2 B s^2 fitted over the shells; fitted false with fewer than two.
  bool fitted = false;
  double b = 0.0;
  double scale = 0.0;
};

// Shells of equal count in sin(theta)/lambda (as many as <|E^2-1|> uses);
// E^2 = I/<I> of its shell. Reflections with a non-positive mean in their
// shell take no part.
IntensityStatistics intensityStatistics(std::vector<KeptReflection> kept);

// The ideal N(z) curves.
double acentricN(double z);         // 1 - exp(-z)
double centricN(double z);          // erf(sqrt(z/2))
double twinnedAcentricN(double z);  // 1 - (1 + 2z) exp(-2z)
