// Small phases for the distance and angle tests: a PhaseModel made from a
// space-group symbol, a cell, atom types and atoms, as the phase reader would
// leave it; and a covariance of cell and coordinates held as a dense matrix.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "cryst/cell_metric.hpp"
#include "cryst/space_group.hpp"
#include "geometry/distance_search.hpp"
#include "phase/phase_model.hpp"

namespace bondag_test {

struct TypeSpec {
  float bondRadius;
  float angleRadius;
};

struct AtomSpec {
  Vec3 xyz;
  int type = 1;                      // 1-based
  std::array<int, 3> codes{0, 0, 0};  // parameter codes of x, y, z
};

// Lengths in angstrom, angles in degrees.
inline PhaseModel makePhase(const char* symbol, Vec3 lengths, Vec3 angles, const std::vector<TypeSpec>& types,
                            const std::vector<AtomSpec>& atoms) {
  PhaseModel phase;
  EXPECT_EQ(interpretSpaceGroup(symbol, phase.spaceGroup), 0) << symbol;
  for (std::size_t t = 0; t < types.size(); ++t) {
    AtomTypeData type;
    type.name = "T" + std::to_string(t + 1) + std::string(8 - 1 - std::to_string(t + 1).size(), ' ');
    type.bondRadius = types[t].bondRadius;
    type.angleRadius = types[t].angleRadius;
    phase.types.push_back(type);
  }
  CellMetric& cell = phase.cell;
  cell.lengths = lengths;
  cellToCartesian(lengths, angles, cell.toCartesian, cell.toFractional);
  for (int k = 0; k < 3; ++k) cell.angleCosines[k] = cosDeg(angles[k]);
  for (std::size_t n = 0; n < atoms.size(); ++n) {
    AtomEntry atom;
    atom.label = "A" + std::to_string(n + 1);
    atom.label.resize(8, ' ');
    atom.typeIndex = atoms[n].type;
    atom.xyz = atoms[n].xyz;
    atom.fraction = 1.0f;
    atom.xyzIndex = atoms[n].codes;
    atom.recordNumber = static_cast<int>(n + 1);
    phase.atoms.push_back(atom);
  }
  return phase;
}

inline DistAngleControl cutoffs(float dmax, float dagl) {
  DistAngleControl control;
  control.dmax = dmax;
  control.dmaxAbsent = false;
  control.dagl = dagl;
  control.daglAbsent = false;
  return control;
}

inline DistAngleControl radiiCutoffs() { return DistAngleControl{}; }

// A covariance of the cell (6 entries: a, b, c and the three cosines) and of
// `parameters` atom coordinates (codes 1 .. parameters), dense and positive
// definite; cell and atom parameters uncorrelated, as in the work matrix.
struct DenseCovariance {
  std::vector<std::vector<double>> cell;   // 6 x 6
  std::vector<std::vector<double>> atoms;  // parameters x parameters

  double atomCovariance(int p1, int p2) const {
    if (p1 <= 0 || p2 <= 0) return 0.0;
    return atoms[p1 - 1][p2 - 1];
  }

  // The variance the program would form: sum over i, j of g(i) g(j) V(i, j).
  float variance(std::span<const float> g, std::span<const int> codes) const {
    double sum = 0.0;
    for (std::size_t i = 0; i < g.size(); ++i)
      for (std::size_t j = 0; j < g.size(); ++j) {
        double v = 0.0;
        if (i < 6 && j < 6) v = cell[i][j];
        else if (i >= 6 && j >= 6) v = atomCovariance(codes[i], codes[j]);
        sum += static_cast<double>(g[i]) * g[j] * v;
      }
    return static_cast<float>(sum);
  }
  GradientVariance function() const {
    return [this](std::span<const float> g, std::span<const int> codes) { return variance(g, codes); };
  }
};

// M = L L^T with L lower triangular, diagonal `scale` times (1 .. 2), off-diagonal
// up to half of it: strongly correlated but positive definite.
inline std::vector<std::vector<double>> randomCovariance(int order, const std::vector<double>& scales,
                                                         std::mt19937& random) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<std::vector<double>> lower(order, std::vector<double>(order, 0.0));
  for (int r = 0; r < order; ++r)
    for (int c = 0; c <= r; ++c)
      lower[r][c] = (r == c ? 1.5 + 0.5 * unit(random) : 0.5 * unit(random)) * scales[r];
  std::vector<std::vector<double>> m(order, std::vector<double>(order, 0.0));
  for (int r = 0; r < order; ++r)
    for (int c = 0; c < order; ++c)
      for (int k = 0; k < order; ++k) m[r][c] += lower[r][k] * lower[c][k];
  return m;
}

}  // namespace bondag_test
