// Prints the projected ellipse of a displacement ellipsoid as molplot computes
// it, for ellipse_check.py to compare with its own computation. Each input
// line: a b c alpha beta gamma iso U11 U22 U33 U12 U13 U23 percent u v w p q r
// (the view down u a + v b + w c, p a + q b + r c across); each output line:
// scale major minor angle (radians).
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "cryst/cell_metric.hpp"
#include "thermal_ellipse.hpp"
#include "view_direction.hpp"

namespace {

Vec3d cartesianOf(const CellMetric& cell, const Vec3d& uvw) {
  Vec3d r{};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) r[j] += uvw[i] * cell.toCartesian[i][j];
  return r;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    Vec3 lengths{}, angles{};
    int isotropic = 0;
    std::array<float, 6> u{};
    double percent = 0.0;
    Vec3d down{}, across{};
    in >> lengths[0] >> lengths[1] >> lengths[2] >> angles[0] >> angles[1] >> angles[2] >> isotropic;
    for (float& value : u) in >> value;
    in >> percent >> down[0] >> down[1] >> down[2] >> across[0] >> across[1] >> across[2];
    if (!in) return 2;
    CellMetric cell;
    cellToCartesian(lengths, angles, cell.toCartesian, cell.toFractional);
    const ViewFrame view = viewFrameOf(cartesianOf(cell, down), cartesianOf(cell, across));
    const double scale = probabilityScale(percent);
    const ScreenEllipse ellipse = projectedEllipse(cartesianU(cell, u, isotropic != 0), view, scale);
    std::printf("%.10f %.10f %.10f %.10f\n", scale, ellipse.major, ellipse.minor, ellipse.angle);
  }
  return 0;
}
