// The bond rule of disordered structures.
#include "geometry/disorder_parts.hpp"

bool partsMayBond(const DisorderPart& a, const SiteCopy& copyA, const DisorderPart& b, const SiteCopy& copyB) {
  // A group of 0 on either side, or two assemblies, puts no bar on bonding.
  if (a.group == 0 || b.group == 0 || a.assembly != b.assembly) return true;
  if (a.group != b.group) return false;
  // For example, two atoms of group -1 with copies {1, {0,0,0}} and {2, {0,0,0}} differ in
  // operator, so they may not bond.
  return a.group > 0 || copyA == copyB;
}

bool atomsMayBond(const PhaseModel& phase, int atomA, const SiteCopy& copyA, int atomB, const SiteCopy& copyB) {
  if (!phase.hasSiteRecords) return true;
  // Atom numbers are 1-based, so atom 1 reads atoms[0].
  const auto& a = phase.atoms[static_cast<std::size_t>(atomA - 1)];
  const auto& b = phase.atoms[static_cast<std::size_t>(atomB - 1)];
  return partsMayBond(a.part, copyA, b.part, copyB);
}
