// Sites of a phase as the geometry reaches them (an atom, an operation of the
// group, a lattice translation): their exact composition, whether two sets of
// sites are one under the group, and the gradient of any geometric quantity
// of several sites with respect to the cell and the atoms' own coordinates.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/image_position.hpp"  // Position

struct PhaseModel;

// Atom (1-based) moved by operator code (100*(centring - 1) + operator)*sign
// and then by a lattice translation: +-(R*x + t) + c + translation.
struct AtomSite {
  int atom = 0;
  int operatorCode = 1;
  std::array<int, 3> translation{};
  bool operator==(const AtomSite&) const = default;
};

// The position of a site in double precision.
Position sitePosition(const PhaseModel& phase, const AtomSite& site);

// The site that `inner` becomes when the operation of `outer` (its operator
// code and translation; its atom is not used) is applied to it, named by an
// operator code of the group and a translation. False when no operation of
// the group matches (codes that do not name operations of this group).
bool composeSites(const PhaseModel& phase, const AtomSite& outer, const AtomSite& inner, AtomSite& result);

// Whether an operation of the group with a lattice translation takes the
// sites of `first` onto those of `second`, in order (atom for atom, positions
// within 0.0002 in every fractional coordinate). Both lists of one length.
bool equivalentSites(const PhaseModel& phase, std::span<const Position> first, std::span<const int> firstAtoms,
                     std::span<const Position> second, std::span<const int> secondAtoms);

// Element of an atom type's name: its leading letters (at most two) upper-
// cased after leading blanks, "" when it starts with none ("CL" for "Cl-1").
std::string elementOfType(std::string_view typeName);
// The element of a phase's atom (1-based) by its type; "" for an atom without
// a valid type.
std::string elementOfAtom(const PhaseModel& phase, int atom);
// Hydrogen or deuterium.
bool isHydrogen(const PhaseModel& phase, int atom);
// An atom of the model, not a Fourier peak the reader added (those have no
// atom record): only such atoms make torsions and hydrogen bonds.
bool isModelAtom(const PhaseModel& phase, int atom);

// Gradient, with respect to the cell (a, b, c, cos alpha, cos beta,
// cos gamma) and each site's atom's own x, y, z, of a quantity whose
// gradient with respect to the sites' Cartesian positions is known (it
// depends on differences of the positions alone, so these sum to zero).
// The Cartesian frame is the one cartesianFrame gives: a along x, b in the
// x-y plane. Entries: 6 cell, then 3 per site in order. The variance's
// parameter codes: 0 for the cell, then each site's atom's coordinate codes.
struct SiteGradient {
  std::vector<float> gradient;
  std::vector<int> parameterCodes;
};

using Cartesian = std::array<double, 3>;

// The cell edges as columns of an upper-triangular matrix (a along x, b in
// the x-y plane); false for a cell without volume.
bool cartesianFrame(const PhaseModel& phase, std::array<Cartesian, 3>& frame);
Cartesian toCartesian(const std::array<Cartesian, 3>& frame, const Position& fractional);

SiteGradient siteGradient(const PhaseModel& phase, const std::array<Cartesian, 3>& frame,
                          std::span<const AtomSite> sites, std::span<const Position> positions,
                          std::span<const Cartesian> byCartesian);
