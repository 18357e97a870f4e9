// The covariance work matrix: cell block and gradient variances.
#include "cryst/covariance_work.hpp"

void cellBlock(int, CellMetric&, CovarianceWork&) {}
float gradientVariance(const CovarianceWork&, const CovarianceFile&, std::span<const float>, std::span<const int>) {
  return 0.0f;
}
