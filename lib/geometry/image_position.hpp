// Where an atom's image lies, in double precision, as the operator code and
// the cell translation of a distance or angle line name it. Images that
// symmetry makes coincide, or makes opposite about an atom, come out so to
// the last bit of a double, which the single-precision positions of the
// search do not guarantee.
#pragma once

#include <array>

#include "cryst/cell_metric.hpp"  // Vec3
#include "cryst/space_group.hpp"  // SpaceGroupInfo

using Position = std::array<double, 3>;

inline Position positionOf(const Vec3& xyz) { return {xyz[0], xyz[1], xyz[2]}; }

// +-(R*x + t) + c + translation for operator code (100*(centring - 1) +
// operator)*sign, t and c exact (whole twelfths). The code must name an
// operation of the group.
Position imagePosition(const SpaceGroupInfo& group, const Position& x, int operatorCode,
                       const std::array<int, 3>& translation);

// Whether two positions agree within the search's coincidence limit (0.0002
// in every fractional coordinate).
bool samePosition(const Position& first, const Position& second);
