// Bond angles between pairs of kept neighbours: the cosine from the three
// distances, its gradient through the neighbours' distance gradients and the
// neighbour-neighbour distance, and the uncertainty in degrees.
#include "bond_angles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "phase/phase_model.hpp"

namespace {

constexpr float kSmallestSquare = 1.0E-10f;  // two neighbours at one place: d = 1.0E-5
constexpr float kNearLinear = 0.9999f;       // |cos| from here on: no 1/sin factor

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

BondAngle angleBetween(const CellMetric& cell, const PhaseImages& images, const NeighbourTable& table, int p,
                       int q, const GradientVariance& variance) {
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
  angle.degrees = acosSingle(cosine) * kRadiansToDegrees;
  float varianceOfAngle = varianceOfCosine;
  if (std::fabs(cosine) < kNearLinear) varianceOfAngle = varianceOfAngle / (1.0f - cosine * cosine);
  angle.sigma = sqrtSingle(varianceOfAngle) * kRadiansToDegrees;
  return angle;
}

}  // namespace

std::vector<BondAngle> computeAngles(const PhaseModel& phase, const PhaseImages& images,
                                     const NeighbourTable& neighbours, const GradientVariance& variance) {
  std::vector<BondAngle> angles;
  const int n = neighbours.count();
  if (n < 2) return angles;
  angles.reserve(static_cast<std::size_t>(n * (n - 1) / 2));
  for (int p = 0; p + 1 < n; ++p)
    for (int q = p + 1; q < n; ++q) angles.push_back(angleBetween(phase.cell, images, neighbours, p, q, variance));
  return angles;
}
