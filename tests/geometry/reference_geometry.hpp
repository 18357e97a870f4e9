// Distances and angles in double precision as functions of every parameter of
// a phase (the six cell values and all atom coordinates), and their standard
// uncertainties by first-order propagation of numerical derivatives: a check
// of the search's gradients that shares none of their code.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "phase/phase_model.hpp"
#include "geometry/search_fixture.hpp"

namespace bondag_test {

// p[0..5]: a, b, c, cos alpha, cos beta, cos gamma; p[6 + 3m + k]: coordinate k of atom m.
inline std::vector<double> phaseParameters(const PhaseModel& phase) {
  std::vector<double> p;
  for (int k = 0; k < 3; ++k) p.push_back(phase.cell.lengths[k]);
  for (int k = 0; k < 3; ++k) p.push_back(phase.cell.angleCosines[k]);
  for (const AtomEntry& atom : phase.atoms)
    for (int k = 0; k < 3; ++k) p.push_back(atom.xyz[k]);
  return p;
}

// Fractional position of atom (0-based) under an operator code and a lattice
// translation: sign*(R*x + t/12) + centring + translation.
inline std::array<double, 3> imageOf(const PhaseModel& phase, const std::vector<double>& p, int atom, int operatorCode,
                                     const std::array<int, 3>& translation) {
  const SpaceGroupInfo& group = phase.spaceGroup;
  const int magnitude = std::abs(operatorCode);
  const SymOp& op = group.operators[magnitude % 100 - 1];
  const int centring = magnitude / 100;
  const double sign = operatorCode > 0 ? 1.0 : -1.0;
  std::array<double, 3> x;
  for (int r = 0; r < 3; ++r) {
    double sum = op.translation[r] / 12.0;
    for (int c = 0; c < 3; ++c) sum += op.rotation[r][c] * p[6 + 3 * atom + c];
    x[r] = sign * sum + group.centring[centring][r] + translation[r];
  }
  return x;
}

inline std::array<double, 3> centralOf(const std::vector<double>& p, int atom) {
  return {p[6 + 3 * atom], p[7 + 3 * atom], p[8 + 3 * atom]};
}

// u . G . v for fractional difference vectors, G the metric of the cell in p.
inline double metricProduct(const std::vector<double>& p, const std::array<double, 3>& u,
                            const std::array<double, 3>& v) {
  const double g[3][3] = {{p[0] * p[0], p[0] * p[1] * p[5], p[0] * p[2] * p[4]},
                          {p[0] * p[1] * p[5], p[1] * p[1], p[1] * p[2] * p[3]},
                          {p[0] * p[2] * p[4], p[1] * p[2] * p[3], p[2] * p[2]}};
  double sum = 0.0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) sum += u[r] * g[r][c] * v[c];
  return sum;
}

inline std::array<double, 3> difference(const std::array<double, 3>& x, const std::array<double, 3>& y) {
  return {x[0] - y[0], x[1] - y[1], x[2] - y[2]};
}

// One neighbour: atom (0-based), operator code and translation.
struct ImageRef {
  int atom;
  int operatorCode;
  std::array<int, 3> translation;
};

inline double referenceDistance(const PhaseModel& phase, const std::vector<double>& p, int central,
                                const ImageRef& n) {
  const auto d = difference(centralOf(p, central), imageOf(phase, p, n.atom, n.operatorCode, n.translation));
  return std::sqrt(metricProduct(p, d, d));
}

// Angle at the central atom in radians.
inline double referenceAngle(const PhaseModel& phase, const std::vector<double>& p, int central,
                             const ImageRef& first, const ImageRef& second) {
  const auto x = centralOf(p, central);
  const auto u = difference(imageOf(phase, p, first.atom, first.operatorCode, first.translation), x);
  const auto v = difference(imageOf(phase, p, second.atom, second.operatorCode, second.translation), x);
  return std::acos(metricProduct(p, u, v) / std::sqrt(metricProduct(p, u, u) * metricProduct(p, v, v)));
}

// Angle at the central atom in radians, stable near 0 and 180 degrees:
// atan2(|u x v|, u . v) with u and v in Cartesian coordinates, made from the
// Cholesky factor R of the metric (G = R^T R, u = R f).
inline double referenceAngleByVectors(const PhaseModel& phase, const std::vector<double>& p, int central,
                                      const ImageRef& first, const ImageRef& second) {
  const double g[3][3] = {{p[0] * p[0], p[0] * p[1] * p[5], p[0] * p[2] * p[4]},
                          {p[0] * p[1] * p[5], p[1] * p[1], p[1] * p[2] * p[3]},
                          {p[0] * p[2] * p[4], p[1] * p[2] * p[3], p[2] * p[2]}};
  double r[3][3] = {};
  for (int i = 0; i < 3; ++i) {
    double diagonal = g[i][i];
    for (int k = 0; k < i; ++k) diagonal -= r[k][i] * r[k][i];
    r[i][i] = std::sqrt(diagonal);
    for (int j = i + 1; j < 3; ++j) {
      double sum = g[i][j];
      for (int k = 0; k < i; ++k) sum -= r[k][i] * r[k][j];
      r[i][j] = sum / r[i][i];
    }
  }
  const auto x = centralOf(p, central);
  const auto f = difference(imageOf(phase, p, first.atom, first.operatorCode, first.translation), x);
  const auto h = difference(imageOf(phase, p, second.atom, second.operatorCode, second.translation), x);
  std::array<double, 3> u{}, v{};
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) {
      u[i] += r[i][j] * f[j];
      v[i] += r[i][j] * h[j];
    }
  const std::array<double, 3> n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  return std::atan2(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
}

// First-order standard uncertainty of f(p): numerical central differences and
// the covariance of the parameters (cell block, then the atom coordinates by
// their parameter codes; unrefined coordinates have none).
template <class Function>
double propagatedSigma(const PhaseModel& phase, const DenseCovariance& covariance, Function f) {
  std::vector<double> p = phaseParameters(phase);
  std::vector<double> gradient(p.size());
  for (std::size_t k = 0; k < p.size(); ++k) {
    const double step = k < 3 ? 1.0e-6 * p[k] : 1.0e-7;
    const double keep = p[k];
    p[k] = keep + step;
    const double up = f(p);
    p[k] = keep - step;
    const double down = f(p);
    p[k] = keep;
    gradient[k] = (up - down) / (2.0 * step);
  }
  auto codeOf = [&](std::size_t k) { return phase.atoms[(k - 6) / 3].xyzIndex[(k - 6) % 3]; };
  double variance = 0.0;
  for (std::size_t r = 0; r < p.size(); ++r)
    for (std::size_t c = 0; c < p.size(); ++c) {
      double v = 0.0;
      if (r < 6 && c < 6) v = covariance.cell[r][c];
      else if (r >= 6 && c >= 6) v = covariance.atomCovariance(codeOf(r), codeOf(c));
      variance += gradient[r] * gradient[c] * v;
    }
  return std::sqrt(std::max(variance, 0.0));
}

// Phases for the uncertainty checks: 4-fold cases (R != R^T) and a triclinic
// one; atoms close to symmetry elements pair with their own images.
struct UncertaintyCase {
  const char* symbol;
  Vec3 lengths;
  Vec3 angles;
  std::vector<AtomSpec> atoms;
  float cutoff;
};

inline std::vector<UncertaintyCase> uncertaintyCases() {
  return {
      {"P 4/n",
       {6.1f, 6.1f, 4.3f},
       {90.0f, 90.0f, 90.0f},
       {{{0.21f, 0.13f, 0.31f}, 1, {1, 2, 3}},
        {{0.31f, 0.07f, 0.52f}, 1, {4, 5, 6}},
        {{0.02f, 0.61f, 0.11f}, 1, {7, 0, 8}},  // y not refined
        {{0.25f, 0.25f, 0.18f}, 1, {0, 0, 9}}},  // on the 4-fold axis: z only
       3.6f},
      {"I 41/a",
       {7.3f, 7.3f, 11.2f},
       {90.0f, 90.0f, 90.0f},
       {{{0.11f, 0.23f, 0.07f}, 1, {1, 2, 3}}, {{0.38f, 0.19f, 0.21f}, 1, {4, 5, 6}}, {{0.04f, 0.27f, 0.15f}, 1, {7, 8, 9}}},
       3.4f},
      {"P -1",
       {5.3f, 6.2f, 4.9f},
       {78.0f, 97.0f, 104.0f},
       {{{0.11f, 0.23f, 0.37f}, 1, {1, 2, 3}}, {{0.42f, 0.05f, 0.61f}, 1, {4, 5, 6}}, {{0.04f, 0.47f, 0.07f}, 1, {7, 8, 9}}},
       4.6f},
  };
}

inline DenseCovariance randomCovarianceFor(const PhaseModel& phase, std::mt19937& random) {
  int parameters = 0;
  for (const AtomEntry& atom : phase.atoms)
    for (int code : atom.xyzIndex) parameters = std::max(parameters, code);
  DenseCovariance covariance;
  covariance.cell = randomCovariance(6, {2e-3, 3e-3, 2.5e-3, 4e-4, 3e-4, 5e-4}, random);
  covariance.atoms = randomCovariance(parameters, std::vector<double>(parameters, 6e-4), random);
  return covariance;
}

}  // namespace bondag_test
