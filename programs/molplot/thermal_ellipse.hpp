// The outline of an atom's probability ellipsoid as the view shows it: the
// ellipse of the projected displacement tensor at the chosen probability, and
// the principal ellipses of the ellipsoid. Pure arithmetic in double precision.
#pragma once

#include <array>
#include <vector>

#include "cryst/cell_metric.hpp"  // CellMetric

using Vec3d = std::array<double, 3>;
using Mat3d = std::array<Vec3d, 3>;

// The radius c (in units of the standard deviations) of the ellipsoid that
// holds the given probability (0 < percent < 100) of a three-dimensional
// normal distribution: P(chi_3 <= c) = percent/100.
double probabilityScale(double percent);

// The Cartesian displacement tensor (angstrom^2, in the cell's Cartesian frame)
// of U11, U22, U33, U12, U13, U23 given on the reciprocal axes; an isotropic
// atom is Uiso times the unit matrix.
Mat3d cartesianU(const CellMetric& cell, const std::array<float, 6>& u, bool isotropic);

// Eigenvalues (ascending) and unit eigenvectors (rows) of a symmetric matrix.
struct SymmetricEigen {
  Vec3d values{};
  Mat3d vectors{};
};
SymmetricEigen symmetricEigen(const Mat3d& m);

// Rows: the screen's x (right), y (up) and z (toward the viewer), Cartesian.
using ViewFrame = Mat3d;

// An ellipse on the screen: semi-axes and the major axis's angle from x.
struct ScreenEllipse {
  double major = 0.0, minor = 0.0;
  double angle = 0.0;  // radians
  // Distance from the centre to the outline along the unit direction (dx, dy).
  double radiusAlong(double dx, double dy) const;
  std::vector<std::array<double, 2>> outline(int points) const;
};

// The outline of the ellipsoid x^T U^-1 x = c^2 seen along the view: the
// ellipse of the upper 2x2 block of V U V^T scaled by c.
ScreenEllipse projectedEllipse(const Mat3d& uCartesian, const ViewFrame& view, double scale);

// The three principal ellipses of the ellipsoid (each in the plane of two of
// its axes), as screen points (x, y) of their halves toward the viewer: for
// each ellipse, the runs of consecutive points with z >= 0.
std::vector<std::vector<std::array<double, 2>>> principalFrontHalves(const Mat3d& uCartesian, const ViewFrame& view,
                                                                     double scale, int pointsPerEllipse);
