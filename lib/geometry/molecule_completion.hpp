// Whole molecules from a phase's asymmetric unit: its atoms joined through the
// bonds of the distance search (the angle neighbours: within DAGL, the 25
// nearest) and completed by symmetry until nothing bonded is missing. A
// fragment that symmetry would repeat without end (a chain, a layer, a
// framework) is drawn as its asymmetric atoms with their bonded neighbours, once.
#pragma once

#include <array>
#include <vector>

#include "geometry/distance_search.hpp"
#include "geometry/image_position.hpp"  // Position
#include "phase/phase_model.hpp"

using IntMat3 = std::array<std::array<int, 3>, 3>;

struct PlacedAtom {
  int atom = 0;         // the phase's atom, 1-based
  Position position{};  // fractional
  IntMat3 rotation{};   // rotation part (signed) of the operation that placed it
  bool labelled = false;  // the first copy of its atom: the one that carries the label
};

struct CompletedStructure {
  std::vector<PlacedAtom> atoms;
  std::vector<std::array<int, 2>> bonds;  // indices into atoms, first < second
  std::vector<int> moleculeOf;            // per placed atom, 0-based
  std::vector<bool> polymeric;            // per molecule
  int moleculeCount() const { return static_cast<int>(polymeric.size()); }
};

// The most atoms a completed molecule may hold before it is taken to be polymeric.
inline constexpr int kMostAtomsPerMolecule = 5000;

// Completes the molecules of the phase. Every atom of the asymmetric unit lies
// in exactly one molecule; a molecule is grown from the first atom not yet in
// one. The images must be the phase's own, within the search bound.
CompletedStructure completeMolecules(const PhaseModel& phase, const PhaseImages& images,
                                     const DistAngleControl& control);

// Whether the operation x -> rotation*(x - from) + to, repeated, returns every
// point to itself after the rotation's order (a finite molecule can hold both
// positions); false for a translation, screw or glide that carries the point
// away. Positions fractional.
bool operationHasFiniteOrbit(const IntMat3& rotation, const Position& from, const Position& to);
