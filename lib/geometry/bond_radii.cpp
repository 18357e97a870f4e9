// Bond radii raised to the angle radii.
#include "geometry/bond_radii.hpp"

#include <algorithm>

void raiseBondRadii(PhaseModel& phase) {
  for (AtomTypeData& type : phase.types) type.bondRadius = std::max(type.bondRadius, type.angleRadius);
}
