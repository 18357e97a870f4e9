// Bond angles between pairs of kept neighbours: the cosine from the three
// distances, its gradient through the neighbours' distance gradients and the
// neighbour-neighbour distance, and the uncertainty in degrees; near 0 and
// 180 degrees the angle and its gradient from the bond vectors in double.
#include "geometry/bond_angles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "geometry/disorder_parts.hpp"  // atomsMayBond
#include "geometry/image_position.hpp"
#include "phase/phase_model.hpp"

namespace {

constexpr float kSmallestSquare = 1.0E-10f;  // two neighbours at one place: d = 1.0E-5
constexpr float kNearLinear = 0.9999f;       // |cos| from here on: theta from the vectors, in double
constexpr double kLinearSine = 1.0E-9;       // |u^ x v^| below it: linear (or coinciding) by symmetry
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

using Vector = std::array<double, 3>;
using Matrix = std::array<Vector, 3>;

Vector cross(const Vector& u, const Vector& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
double dot(const Vector& u, const Vector& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }
double norm(const Vector& u) { return std::sqrt(dot(u, u)); }

// M with the cell edges as columns (a along x, b in the x-y plane), so that
// the Cartesian vector of a fractional difference f is M f and M^T M is the
// metric; false for a cell without volume.
bool cellColumns(const CellMetric& cell, Matrix& m) {
  const double a = cell.lengths[0], b = cell.lengths[1], c = cell.lengths[2];
  const double ca = cell.angleCosines[0], cb = cell.angleCosines[1], cg = cell.angleCosines[2];
  const double sg = std::sqrt(std::max(0.0, 1.0 - cg * cg));
  const double volume = std::sqrt(std::max(0.0, 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg));
  if (!(sg > 0.0 && volume > 0.0 && a > 0.0 && b > 0.0 && c > 0.0)) return false;
  m = {{{a, b * cg, c * cb}, {0.0, b * sg, c * (ca - cb * cg) / sg}, {0.0, 0.0, c * volume / sg}}};
  return true;
}

Vector times(const Matrix& m, const Vector& f) {
  return {dot(m[0], f), dot(m[1], f), dot(m[2], f)};
}
Vector transposeTimes(const Matrix& m, const Vector& g) {
  Vector r{};
  for (int j = 0; j < 3; ++j) r[j] = m[0][j] * g[0] + m[1][j] * g[1] + m[2][j] * g[2];
  return r;
}
// M^-1 g by back substitution (M upper triangular).
Vector solveUpper(const Matrix& m, const Vector& g) {
  Vector r{};
  r[2] = g[2] / m[2][2];
  r[1] = (g[1] - m[1][2] * r[2]) / m[1][1];
  r[0] = (g[0] - m[0][1] * r[1] - m[0][2] * r[2]) / m[0][0];
  return r;
}

// An angle within the near-linear band, in double precision: theta =
// atan2(|u x v|, u . v) from the Cartesian bond vectors u (to neighbour p) and
// v (to q), and the gradient of theta itself by the 15 parameters of the
// cosine's gradient. With n^ = (u x v)/|u x v|, d theta/du = -(n^ x u)/|u|^2
// and d theta/dv = (n^ x v)/|v|^2; they reach the fractional coordinates
// through M^T, and the cell through the metric G = M^T M: a change dG moves u
// by M^-T dG f / 2 (the rotation M may take besides leaves theta alone).
struct LinearAngle {
  double radians = 0.0;
  double sine = 0.0;                  // |u^ x v^|
  std::array<double, 15> gradient{};  // zero when sine is below kLinearSine
};

bool linearAngle(const PhaseModel& phase, const NeighbourTable& table, int p, int q, LinearAngle& result) {
  Matrix m;
  if (!cellColumns(phase.cell, m)) return false;
  const SpaceGroupInfo& group = phase.spaceGroup;
  const NeighbourEntry& first = table.entries[p];
  const NeighbourEntry& second = table.entries[q];
  const Position central = positionOf(phase.atoms[static_cast<std::size_t>(table.centralAtom - 1)].xyz);
  const Position atP = imagePosition(group, positionOf(phase.atoms[static_cast<std::size_t>(first.neighbourAtom - 1)].xyz),
                                     first.operatorCode, first.translation);
  const Position atQ = imagePosition(group, positionOf(phase.atoms[static_cast<std::size_t>(second.neighbourAtom - 1)].xyz),
                                     second.operatorCode, second.translation);
  Vector f{}, g{};
  for (int k = 0; k < 3; ++k) {
    f[k] = atP[k] - central[k];
    g[k] = atQ[k] - central[k];
  }
  const Vector u = times(m, f), v = times(m, g);
  const Vector n = cross(u, v);
  const double lengthU = norm(u), lengthV = norm(v), lengthN = norm(n);
  result.radians = std::atan2(lengthN, dot(u, v));
  result.sine = lengthN / (lengthU * lengthV);
  result.gradient.fill(0.0);
  if (!(result.sine >= kLinearSine)) return true;

  const Vector axis{n[0] / lengthN, n[1] / lengthN, n[2] / lengthN};
  Vector byU = cross(axis, u), byV = cross(axis, v);
  for (int k = 0; k < 3; ++k) {
    byU[k] = -byU[k] / (lengthU * lengthU);
    byV[k] = byV[k] / (lengthV * lengthV);
  }
  // Fractional coordinates: the central atom pulls on both vectors; each
  // neighbour moves as +-R applied to its own coordinates.
  const Vector byF = transposeTimes(m, byU), byG = transposeTimes(m, byV);
  std::array<double, 15>& out = result.gradient;
  auto ownCoordinates = [&group](const Vector& byPosition, int operatorCode, double* target) {
    const SymOp& op = group.operators[std::abs(operatorCode) % 100 - 1];
    const double sign = operatorCode > 0 ? 1.0 : -1.0;
    for (int j = 0; j < 3; ++j)
      target[j] = sign * (op.rotation[0][j] * byPosition[0] + op.rotation[1][j] * byPosition[1] +
                          op.rotation[2][j] * byPosition[2]);
  };
  for (int k = 0; k < 3; ++k) out[6 + k] = -(byF[k] + byG[k]);
  ownCoordinates(byF, first.operatorCode, &out[9]);
  ownCoordinates(byG, second.operatorCode, &out[12]);

  // d theta/dG_ij for the symmetric metric (G_ij and G_ji one value).
  const Vector pullU = solveUpper(m, byU), pullV = solveUpper(m, byV);
  double t[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = 0.5 * (pullU[i] * f[j] + pullV[i] * g[j]);
  const double g00 = t[0][0], g11 = t[1][1], g22 = t[2][2];
  const double g01 = t[0][1] + t[1][0], g02 = t[0][2] + t[2][0], g12 = t[1][2] + t[2][1];
  // G = ((a^2, ab cos gamma, ac cos beta), (., b^2, bc cos alpha), (., ., c^2)).
  const double a = phase.cell.lengths[0], b = phase.cell.lengths[1], c = phase.cell.lengths[2];
  const double ca = phase.cell.angleCosines[0], cb = phase.cell.angleCosines[1], cg = phase.cell.angleCosines[2];
  out[0] = 2.0 * a * g00 + b * cg * g01 + c * cb * g02;
  out[1] = 2.0 * b * g11 + a * cg * g01 + c * ca * g12;
  out[2] = 2.0 * c * g22 + a * cb * g02 + b * ca * g12;
  out[3] = b * c * g12;
  out[4] = a * c * g02;
  out[5] = a * b * g01;
  return true;
}

float sqrtSingle(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
float acosSingle(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }

// R^T * (sign * u): the gradient of the neighbour-neighbour distance with
// respect to the own coordinates of a neighbour whose position moves as
// sign * u pulls it (sign from its side of Delta and its operator's inversion).
void rotateInto(const Mat3& rotationTranspose, const Vec3& u, float sign, float* out) {
  for (int n = 0; n < 3; ++n) {
    float sum = 0.0f;
    for (int m = 0; m < 3; ++m) sum += rotationTranspose[n][m] * (sign * u[m]);
    out[n] = sum;
  }
}

BondAngle angleBetween(const PhaseModel& phase, const PhaseImages& images, const NeighbourTable& table, int p,
                       int q, const GradientVariance& variance) {
  const CellMetric& cell = phase.cell;
  const NeighbourEntry& first = table.entries[p];
  const NeighbourEntry& second = table.entries[q];
  const float ca = cell.angleCosines[0], cb = cell.angleCosines[1], cg = cell.angleCosines[2];
  const float dp = first.distance, dq = second.distance;

  Vec3 delta;
  for (int k = 0; k < 3; ++k) delta[k] = cell.lengths[k] * (first.position[k] - second.position[k]);
  const float d1 = delta[0], d2 = delta[1], d3 = delta[2];
  float square = d1 * d1 + d2 * d2 + d3 * d3 + 2.0f * (d2 * d3 * ca + d1 * d3 * cb + d1 * d2 * cg);
  if (square < 0.0f) square = 0.0f;
  const float d = sqrtSingle(std::max(square, kSmallestSquare));

  BondAngle angle;
  angle.first = p;
  angle.second = q;
  float cosine = (dp * dp + dq * dq - square) / (2.0f * dp * dq);

  // Gradient h of the neighbour-neighbour distance d: the cell part as for any
  // distance, u the pull on the first neighbour's position.
  const std::array<float, 9> separation = separationGradient(cell, delta, d);
  std::array<float, 15> h{};
  std::copy(separation.begin(), separation.begin() + 6, h.begin());
  const Vec3 u{separation[6], separation[7], separation[8]};
  const Mat3& rotationP = images.gradientRotations[std::abs(first.operatorCode) % 100 - 1];
  const Mat3& rotationQ = images.gradientRotations[std::abs(second.operatorCode) % 100 - 1];
  rotateInto(rotationP, u, first.operatorCode > 0 ? 1.0f : -1.0f, &h[9]);
  rotateInto(rotationQ, u, second.operatorCode > 0 ? -1.0f : 1.0f, &h[12]);

  // cos theta = (Dp^2 + Dq^2 - d^2) / (2 Dp Dq), differentiated by Dp, Dq and d.
  const float fp = 1.0f / dq - cosine / dp;
  const float fq = 1.0f / dp - cosine / dq;
  const float k = -d / (dp * dq);
  std::array<float, 15>& g = angle.gradient;
  for (int e = 0; e < 9; ++e) g[e] = k * h[e] + fp * first.gradient[e] + fq * second.gradient[e];
  for (int e = 9; e < 12; ++e) g[e] = k * h[e] + fp * first.gradient[e];
  for (int e = 12; e < 15; ++e) g[e] = k * h[e] + fq * second.gradient[e - 3];

  for (int e = 0; e < 3; ++e) {
    angle.parameterCodes[6 + e] = table.centralCodes[e];
    angle.parameterCodes[9 + e] = first.neighbourCodes[e];
    angle.parameterCodes[12 + e] = second.neighbourCodes[e];
  }
  float varianceOfCosine = variance ? variance(angle.gradient, angle.parameterCodes) : 0.0f;
  if (varianceOfCosine < 0.0f) varianceOfCosine = 0.0f;
  angle.varianceOfCosine = varianceOfCosine;

  if (std::fabs(cosine) > 1.0f) cosine = std::copysign(1.0f, cosine);
  angle.cosine = cosine;
  LinearAngle linear;
  if (std::fabs(cosine) >= kNearLinear && linearAngle(phase, table, p, q, linear)) {
    // Near 0 or 180 degrees the arccosine magnifies the cosine's rounding and
    // 1/sin theta its uncertainty: theta and its own gradient in double,
    // rounded back.
    angle.degrees = static_cast<float>(linear.radians * kDegreesPerRadian);
    std::array<float, 15> gradient{};
    for (int e = 0; e < 15; ++e) gradient[e] = static_cast<float>(linear.gradient[e]);
    const float varianceOfAngle =
        linear.sine >= kLinearSine && variance ? std::max(0.0f, variance(gradient, angle.parameterCodes)) : 0.0f;
    angle.sigma = static_cast<float>(std::sqrt(static_cast<double>(varianceOfAngle)) * kDegreesPerRadian);
    return angle;
  }
  angle.degrees = acosSingle(cosine) * kRadiansToDegrees;
  float varianceOfAngle = varianceOfCosine;
  if (std::fabs(cosine) < kNearLinear) varianceOfAngle = varianceOfAngle / (1.0f - cosine * cosine);
  angle.sigma = sqrtSingle(varianceOfAngle) * kRadiansToDegrees;
  return angle;
}

// Two neighbours of two disorder parts that cannot coexist form no angle.
bool neighboursMayBond(const PhaseModel& phase, const NeighbourTable& table, int p, int q) {
  const NeighbourEntry& first = table.entries[static_cast<std::size_t>(p)];
  const NeighbourEntry& second = table.entries[static_cast<std::size_t>(q)];
  return atomsMayBond(phase, first.neighbourAtom, SiteCopy{first.operatorCode, first.translation},
                      second.neighbourAtom, SiteCopy{second.operatorCode, second.translation});
}

}  // namespace

std::vector<BondAngle> computeAngles(const PhaseModel& phase, const PhaseImages& images,
                                     const NeighbourTable& neighbours, const GradientVariance& variance) {
  std::vector<BondAngle> angles;
  const int n = neighbours.count();
  if (n < 2) return angles;
  angles.reserve(static_cast<std::size_t>(n * (n - 1) / 2));
  for (int p = 0; p + 1 < n; ++p)
    for (int q = p + 1; q < n; ++q)
      if (neighboursMayBond(phase, neighbours, p, q))
        angles.push_back(angleBetween(phase, images, neighbours, p, q, variance));
  return angles;
}
