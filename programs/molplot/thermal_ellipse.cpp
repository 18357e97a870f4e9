// Probability scale, Cartesian U, a Jacobi eigensolver and the projected and
// principal ellipses of the displacement ellipsoid.
#include "thermal_ellipse.hpp"

#include <algorithm>
#include <cmath>

namespace {

// P(chi_3 <= c) = erf(c/sqrt 2) - sqrt(2/pi) c exp(-c^2/2).
double chi3Probability(double c) {
  // The cumulative chi distribution with three degrees of freedom rises monotonically from 0 at c
  // = 0 toward 1, which the bisection in probabilityScale relies on.
  return std::erf(c / std::sqrt(2.0)) - std::sqrt(2.0 / M_PI) * c * std::exp(-0.5 * c * c);
}

Mat3d transposeOf(const Mat3d& m) {
  Mat3d t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
  return t;
}

Mat3d productOf(const Mat3d& a, const Mat3d& b) {
  Mat3d c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

}  // namespace

// The clamp keeps the target strictly between 0 and 1, where a root lies in [0, 12], and 200
// halvings of 12 shrink the bracket below double resolution. Example: 50 percent gives c near
// 1.538.
double probabilityScale(double percent) {
  const double target = std::clamp(percent, 1.0e-6, 99.999999) / 100.0;
  double low = 0.0, high = 12.0;
  for (int step = 0; step < 200; ++step) {
    const double middle = 0.5 * (low + high);
    (chi3Probability(middle) < target ? low : high) = middle;
  }
  return 0.5 * (low + high);
}

Mat3d cartesianU(const CellMetric& cell, const std::array<float, 6>& u, bool isotropic) {
  // An isotropic atom uses only u[0]; the other five values are ignored.
  if (isotropic) return {{{u[0], 0.0, 0.0}, {0.0, u[0], 0.0}, {0.0, 0.0, u[0]}}};
  // Fractional displacements have the covariance N U N (N: the reciprocal
  // lengths); X = x A (A's rows the cell edges), so U_cart = A^T N U N A.
  Vec3d reciprocal{};
  // The norm of column k of toFractional is taken as the reciprocal length; these values form the
  // diagonal N in the formula above.
  for (int k = 0; k < 3; ++k) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) sum += static_cast<double>(cell.toFractional[i][k]) * cell.toFractional[i][k];
    reciprocal[k] = std::sqrt(sum);
  }
  const double uij[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
  Mat3d scaled{}, edges{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      scaled[i][j] = reciprocal[i] * uij[i][j] * reciprocal[j];
      edges[i][j] = cell.toCartesian[i][j];
    }
  return productOf(transposeOf(edges), productOf(scaled, edges));
}

// Cyclic Jacobi: each rotation zeroes one off-diagonal pair. Iteration stops when the off-diagonal
// sum is negligible against the diagonal, or after 50 sweeps.
SymmetricEigen symmetricEigen(const Mat3d& input) {
  Mat3d a = input;
  Mat3d v{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  // columns: eigenvectors
  for (int sweep = 0; sweep < 50; ++sweep) {
    const double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
    const double scale = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]);
    if (off <= 1.0e-15 * scale || off == 0.0) break;
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (a[p][q] == 0.0) continue;
        // t is the smaller-magnitude root of t^2 + 2 theta t - 1 = 0, which keeps the rotation
        // within 45 degrees, the numerically stable choice. c and s are its cosine and sine.
        const double theta = 0.5 * (a[q][q] - a[p][p]) / a[p][q];
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        // Applying J to the columns and then J^T to the rows gives J^T A J. v accumulates the same
        // rotations, so its columns stay the eigenvectors of the input.
        for (int k = 0; k < 3; ++k) {  // A <- A J
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {  // A <- J^T A
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 3; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  // Sorting by the converged diagonal gives ascending values; for example, a diagonal of 0.04,
  // 0.01, 0.02 gives the order 1, 2, 0. The vectors move from the columns of v into the rows of
  // the result.
  std::array<int, 3> order{0, 1, 2};
  std::sort(order.begin(), order.end(), [&a](int i, int j) { return a[i][i] < a[j][j]; });
  SymmetricEigen result;
  for (int n = 0; n < 3; ++n) {
    result.values[n] = a[order[n]][order[n]];
    for (int k = 0; k < 3; ++k) result.vectors[n][k] = v[k][order[n]];
  }
  return result;
}

// With (dx, dy) rotated into the ellipse's axes, the point at distance r lies on the outline when
// r^2 q = 1. Example: major 2, minor 1, angle 0: direction (1, 0) gives q = 0.25 and radius 2,
// while (0, 1) gives radius 1. A zero or NaN axis returns 0.
double ScreenEllipse::radiusAlong(double dx, double dy) const {
  const double c = std::cos(angle), s = std::sin(angle);
  const double along = dx * c + dy * s, across = -dx * s + dy * c;
  if (!(major > 0.0) || !(minor > 0.0)) return 0.0;
  const double q = along * along / (major * major) + across * across / (minor * minor);
  return q > 0.0 ? 1.0 / std::sqrt(q) : 0.0;
}

// Points are evenly spaced in the parameter t, not in arc length, starting at the positive end of
// the major axis. The first point is not repeated at the end, and a point count of zero or less
// gives an empty outline.
std::vector<std::array<double, 2>> ScreenEllipse::outline(int points) const {
  std::vector<std::array<double, 2>> result;
  const double c = std::cos(angle), s = std::sin(angle);
  for (int n = 0; n < points; ++n) {
    const double t = 2.0 * M_PI * n / points;
    const double u = major * std::cos(t), w = minor * std::sin(t);
    result.push_back({u * c - w * s, u * s + w * c});
  }
  return result;
}

// V U V^T is the tensor in screen axes, and its upper 2x2 block has eigenvalues mean ± half.
// Example: p = 0.04, q = 0.01, r = 0 give mean 0.025 and half 0.015, so the semi-axes are 0.2 and
// 0.1 times scale, at angle 0. Negative eigenvalues clamp to zero.
ScreenEllipse projectedEllipse(const Mat3d& uCartesian, const ViewFrame& view, double scale) {
  const Mat3d seen = productOf(view, productOf(uCartesian, transposeOf(view)));
  const double p = seen[0][0], q = seen[1][1], r = 0.5 * (seen[0][1] + seen[1][0]);
  const double mean = 0.5 * (p + q), half = std::sqrt(0.25 * (p - q) * (p - q) + r * r);
  ScreenEllipse ellipse;
  ellipse.major = scale * std::sqrt(std::max(0.0, mean + half));
  ellipse.minor = scale * std::sqrt(std::max(0.0, mean - half));
  ellipse.angle = 0.5 * std::atan2(2.0 * r, p - q);
  return ellipse;
}

// Each eigenvector in turn is the normal, and its ellipse spans the other two axes with semi-axes
// of scale times the root of their eigenvalues. A point with z < 0 closes the current run, and
// runs shorter than two points are dropped. Runs from all three ellipses share one list, so it can
// hold more than three.
std::vector<std::vector<std::array<double, 2>>> principalFrontHalves(const Mat3d& uCartesian, const ViewFrame& view,
                                                                     double scale, int pointsPerEllipse) {
  const SymmetricEigen eigen = symmetricEigen(uCartesian);
  std::vector<std::vector<std::array<double, 2>>> runs;
  for (int normal = 0; normal < 3; ++normal) {
    const int i = (normal + 1) % 3, j = (normal + 2) % 3;
    const double li = scale * std::sqrt(std::max(0.0, eigen.values[i]));
    const double lj = scale * std::sqrt(std::max(0.0, eigen.values[j]));
    std::vector<std::array<double, 2>> run;
    // Start where z changes sign so that one front half is one run.
    for (int n = 0; n <= pointsPerEllipse; ++n) {
      const double t = 2.0 * M_PI * n / pointsPerEllipse;
      Vec3d point{};
      for (int k = 0; k < 3; ++k)
        point[k] = li * std::cos(t) * eigen.vectors[i][k] + lj * std::sin(t) * eigen.vectors[j][k];
      double screen[3] = {};
      for (int r = 0; r < 3; ++r) screen[r] = view[r][0] * point[0] + view[r][1] * point[1] + view[r][2] * point[2];
      if (screen[2] >= 0.0) {
        run.push_back({screen[0], screen[1]});
      } else if (!run.empty()) {
        if (run.size() >= 2) runs.push_back(run);
        run.clear();
      }
    }
    if (run.size() >= 2) runs.push_back(run);
  }
  return runs;
}
