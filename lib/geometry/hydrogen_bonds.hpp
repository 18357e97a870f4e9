// Hydrogen bonds D-H...A of a phase, each once, with the standard
// uncertainties of D-H, H...A, D...A and the angle D-H...A. Pure
// computation: the writers format.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "geometry/distance_search.hpp"  // NeighbourTable, PhaseImages, GradientVariance
#include "geometry/site_geometry.hpp"    // AtomSite

struct HydrogenBond {
  AtomSite donor, hydrogen, acceptor;  // the hydrogen at its own place
  double donorHydrogen = 0.0, hydrogenAcceptor = 0.0, donorAcceptor = 0.0;  // angstrom
  double angle = 0.0;                                                      // D-H...A, degrees
  // s.u.s; 0 where the variance is 0 or none is used. A hydrogen riding on
  // its donor (the coordinates' part of the D-H variance vanishes: they share
  // their variables) has none on D-H, which the model constrains, whatever
  // the cell's uncertainty would add.
  float donorHydrogenSigma = 0.0f, hydrogenAcceptorSigma = 0.0f, donorAcceptorSigma = 0.0f, angleSigma = 0.0f;
};

// Bondi's van der Waals radius of a donor or acceptor element (N, O, F, S,
// CL, BR, I) or of hydrogen (H, D); 0 for any other element.
float vanDerWaalsRadius(std::string_view element);
// The rule's limits beyond the radii.
inline constexpr double kHydrogenAcceptorMargin = 0.12;  // H...A < r(H) + r(A) - this
inline constexpr double kDonorAcceptorMargin = 0.50;     // D...A < r(D) + r(A) + this
inline constexpr double kLeastAngle = 100.0;             // D-H...A above it, degrees

// How far the acceptor search around a hydrogen must reach for the
// acceptors the phase's atom types offer: r(H) + the largest r(A) - 0.12;
// 0 when the phase has no hydrogen or no acceptor.
float acceptorReach(const PhaseModel& phase);

// The hydrogen bonds of the phase. neighbours[k] is the table of atom k+1
// (its neighbours kept for the angles); a hydrogen's donor is the nearest
// atom of its table that is not a hydrogen, and must be N, O, F, S, Cl, Br
// or I. images and control give the acceptor search (findDistances around
// each hydrogen, control reaching acceptorReach); an acceptor is any atom of
// those elements found there that is not at the donor's position, with
// H...A, D...A and the angle within the rule's limits. Order: hydrogen
// ascending, then the search's order. A bond that an operation of the group
// makes of an earlier one is left out.
std::vector<HydrogenBond> computeHydrogenBonds(const PhaseModel& phase, const std::vector<NeighbourTable>& neighbours,
                                               const PhaseImages& images, const DistAngleControl& control,
                                               const GradientVariance& variance);
