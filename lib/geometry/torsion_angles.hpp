// Torsion angles of a phase's bonded chains A-B-C-D, each once, with their
// standard uncertainties. Pure computation over the neighbour tables the
// distance search kept for the bond angles: the writers format.
#pragma once

#include <array>
#include <vector>

#include "geometry/distance_search.hpp"  // NeighbourTable, GradientVariance
#include "geometry/site_geometry.hpp"    // AtomSite

struct TorsionAngle {
  std::array<AtomSite, 4> sites;  // A, B, C, D; B is an atom at its own place
  double degrees = 0.0;           // in (-180, 180]; 0 and 180 within 1e-6
  float sigma = 0.0f;             // s.u. in degrees; 0 without a variance
};

// Bends within this many degrees of 0 or 180 leave a torsion undefined.
inline constexpr double kUndefinedBendDegrees = 0.8;

// The torsions of the phase. neighbours[k] is the table of atom k+1 (its
// neighbours kept for the angles: within DAGL, the 25 nearest and no pair the
// search leaves out); a bond is such a neighbour. A chain A-B-C-D of four
// distinct positions, none of them hydrogen (type H or D), with A-B and B-C
// bonds of B's table and C-D one of C's atom's table (moved with C), and
// neither bend A-B-C nor B-C-D within kUndefinedBendDegrees of 0 or 180,
// gives a torsion, unless it, or D-C-B-A, is one that an operation of the
// group (with a lattice translation) makes of an earlier one. Order: B
// ascending, then C, A and D in table order.
//
// The value, in double precision from the Cartesian positions: looking from
// B to C, positive when A turns clockwise to eclipse D. Its s.u. from the
// gradient by the cell and the four atoms' own coordinates (18 entries) and
// the variance (none when variance is empty).
std::vector<TorsionAngle> computeTorsions(const PhaseModel& phase, const std::vector<NeighbourTable>& neighbours,
                                          const GradientVariance& variance);

// The dihedral angle of four Cartesian points in radians, in (-pi, pi], and
// its gradient with respect to each point; false when a bend is linear (the
// angle is undefined).
bool dihedral(const std::array<Cartesian, 4>& points, double& radians, std::array<Cartesian, 4>& gradient);
