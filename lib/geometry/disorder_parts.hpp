// The bond rule of disordered structures: which two atoms of a phase may be
// bonded given their disorder parts. Every distance, neighbour table, angle
// (and what is built on them) of a phase goes through it.
#pragma once

#include <array>

#include "phase/phase_model.hpp"  // DisorderPart, PhaseModel

// Which copy of an atom: the image's operator code and the whole-cell
// translation added to it. The atom itself is {1, {0, 0, 0}}.
struct SiteCopy {
  int operatorCode = 1;
  std::array<int, 3> translation{};
  bool operator==(const SiteCopy&) const = default;
};

// Two atoms may be bonded unless both lie in non-zero groups of one assembly
// and either the groups differ, or the group is negative and the two are
// different copies of it (a group that overlaps its own symmetry images, as
// one placed on a centre of symmetry, is bonded within one copy only). Group
// 0 bonds to every group.
bool partsMayBond(const DisorderPart& a, const SiteCopy& copyA, const DisorderPart& b, const SiteCopy& copyB);

// The same for atoms atomA and atomB of the phase (1-based); always true for
// a phase without site records.
bool atomsMayBond(const PhaseModel& phase, int atomA, const SiteCopy& copyA, int atomB, const SiteCopy& copyB);
