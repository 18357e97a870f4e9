// Reflection intensities as another program wrote them, read for an import:
// indices, the measured value (F squared or F) and its standard uncertainty,
// in the order of the file.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What a file's values are.
enum class Measured { FSquared, F };

struct MeasuredReflection {
  int h = 0, k = 0, l = 0;
  double value = 0.0;  // F squared or F
  double sigma = 0.0;  // its standard uncertainty, > 0
  int measurements = 1;  // merged into it
};

struct MeasuredReflections {
  std::vector<MeasuredReflection> reflections;
  Measured measured = Measured::FSquared;
  std::string format;  // for the listing: "SHELX HKLF 4", "CIF _refln_F_meas", ...
  // What the file says of the crystal and the beam, when it says it (MTZ, XDS).
  std::optional<std::array<double, 6>> cell;  // a, b, c (angstroms), alpha, beta, gamma (degrees)
  std::optional<double> wavelength;            // angstroms
  // Rows the file marks as no measurement (an MTZ's missing values, XDS's
  // rejected reflections), not taken, and how the file marks them.
  std::size_t leftOut = 0;
  std::string leftOutReason;
};

// Largest index magnitude taken: the suite's readers take real indices up to
// 10000 as plausible (and HKLF's I4 holds -999 to 9999).
inline constexpr int kLargestIndex = 9999;
