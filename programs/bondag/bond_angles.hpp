// Bond angles at a central atom between every pair of its kept neighbours,
// with the angle's gradient and standard uncertainty. Pure computation: the
// writers format.
#pragma once

#include <array>
#include <vector>

#include "distance_search.hpp"  // NeighbourTable, PhaseImages, GradientVariance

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
// none when fewer than two neighbours were kept). Within 0.0001 of
// |cos theta| = 1 (about 0.8 degrees from 0 or 180) the uncertainty is the
// cosine's, in degrees, without the 1/sin theta factor; two neighbours at the
// same place give 0 degrees.
std::vector<BondAngle> computeAngles(const PhaseModel& phase, const PhaseImages& images,
                                     const NeighbourTable& neighbours, const GradientVariance& variance);
