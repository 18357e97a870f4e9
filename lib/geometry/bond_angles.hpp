// Bond angles at a central atom between every pair of its kept neighbours,
// with the angle's gradient and standard uncertainty. Pure computation: the
// writers format.
#pragma once

#include <array>
#include <vector>

#include "geometry/distance_search.hpp"  // NeighbourTable, PhaseImages, GradientVariance

// The angle neighbour p - central atom - neighbour q.
struct BondAngle {
  int first = 0;   // p, 0-based place in the neighbour table (atom 1 of the line)
  int second = 0;  // q > p (atom 3 of the line)
  float cosine = 0.0f;   // cos theta, clamped into [-1, 1]
  float degrees = 0.0f;  // theta
  float sigma = 0.0f;    // s.u. of theta in degrees
  float varianceOfCosine = 0.0f;  // from the gradient, a negative value raised to 0
  // d(cos theta) by a, b, c, the three cosines, the central atom's x, y, z,
  // neighbour p's and neighbour q's own x, y, z.
  std::array<float, 15> gradient{};
  std::array<int, 15> parameterCodes{};  // 0 for the cell; central, p, q
};

// The angles for p = 1 .. n-1, q = p+1 .. n in table order (n(n-1)/2 of them;
// none when fewer than two neighbours were kept), less the pairs of two
// disorder parts that cannot coexist (atomsMayBond). Where |cos theta| from the
// three distances is 0.9999 or more (within about 0.8 degrees of 0 or 180),
// theta is computed in double precision as atan2(|u x v|, u . v) from the
// Cartesian bond vectors u and v, and its uncertainty from the gradient of
// theta itself (sin theta taken as |u^ x v^|); an angle with |u^ x v^| below
// 1e-9 (linear, or two neighbours at one place, by symmetry) has none.
// Elsewhere theta is the single-precision arccosine and its uncertainty the
// cosine's divided by sin theta.
std::vector<BondAngle> computeAngles(const PhaseModel& phase, const PhaseImages& images,
                                     const NeighbourTable& neighbours, const GradientVariance& variance);
