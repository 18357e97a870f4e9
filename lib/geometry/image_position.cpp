// Images of an atom in double precision.
#include "geometry/image_position.hpp"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kCoincidence = 0.0002;  // as the search drops coinciding images

// A centring component in whole twelfths (1/2, 1/3, 2/3 are held as floats).
double centringShift(float component) { return std::lround(component * 12.0f) / 12.0; }

}  // namespace

Position imagePosition(const SpaceGroupInfo& group, const Position& x, int operatorCode,
                       const std::array<int, 3>& translation) {
  const int magnitude = std::abs(operatorCode);
  const SymOp& op = group.operators[magnitude % 100 - 1];
  const float* centring = group.centring[magnitude / 100];
  const double sign = operatorCode > 0 ? 1.0 : -1.0;
  Position image{};
  for (int i = 0; i < 3; ++i) {
    double sum = op.translation[i] / 12.0;
    for (int j = 0; j < 3; ++j) sum += op.rotation[i][j] * x[j];
    image[i] = sign * sum + centringShift(centring[i]) + translation[i];
  }
  return image;
}

bool samePosition(const Position& first, const Position& second) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(first[i] - second[i]) < kCoincidence)) return false;
  return true;
}
