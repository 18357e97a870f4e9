// One phase as the distance program works with it: the atom types with their
// radii, the cell, the space group and the atoms with their refined
// parameters' positions in the covariance file and their standard
// uncertainties. The phase reader (phase_reader.hpp) fills it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "cryst/cell_metric.hpp"  // CellMetric, Vec3, Mat3
#include "cryst/space_group.hpp"  // SpaceGroupInfo

// Atom-type records " EXPR ATYP 1" to " EXPR ATYP36".
inline constexpr int kMaxAtomTypes = 36;

struct AtomTypeData {
  std::string name = std::string(8, ' ');  // 8 characters, as stored in the experiment
  float bondRadius = 0.0f;   // decides whether two atoms are bonded (angstrom)
  float angleRadius = 0.0f;  // decides whether a bond takes part in angles (angstrom)
  float contactRadius = 0.0f;  // van der Waals radius; 0 without its record
};

// The disorder part of an atom as the structure's CIF gave it: its assembly
// (blank: the phase's one unnamed assembly) and group (0: the ordered part,
// bonded to every group; negative: a group whose symmetry images overlap it).
struct DisorderPart {
  std::string assembly;  // without blanks; at most 8 characters
  int group = 0;
};

// One atom of the phase (or a Fourier peak added as an atom).
struct AtomEntry {
  std::string label = std::string(8, ' ');     // the atom's name, 8 characters
  std::string typeName = std::string(8, ' ');  // atom type as written in the atom record
  // Position of typeName in PhaseModel::types, counted from 1 (types[typeIndex - 1]
  // is the atom's type), as in the type numbers the listings print.
  int typeIndex = 0;
  Vec3 xyz{};  // fractional coordinates
  float fraction = 0.0f;
  // U11, U22, U33, U12, U13, U23 (angstrom^2); isotropic: U11 = U22 = U33 = Uiso.
  std::array<float, 6> u{};
  std::string uFlags = std::string(4, ' ');  // "I" first for an isotropic atom
  // Standard uncertainties and covariance-list positions (1-based indices into
  // the covariance file's names, the parameter codes of parameterCovariance);
  // 0 for a parameter that is not refined.
  float fractionSigma = 0.0f;
  Vec3 xyzSigma{};
  std::array<int, 3> xyzIndex{};
  std::array<float, 6> uSigma{};  // slot 1 holds Uiso's for an isotropic atom
  std::array<int, 6> uIndex{};
  std::string residueCode = std::string(2, ' ');  // compact atom records only
  int residueNumber = 0;                          // compact atom records only
  int recordNumber = 0;  // n of the atom's record keys; 0 for a Fourier peak
  // From the atom's site record (imported structures only; see PhaseModel).
  DisorderPart part;
  std::string ridesOn;  // a riding atom: its parent's label, without blanks; else empty
};

struct PhaseModel {
  std::vector<AtomTypeData> types;  // in the order of their records (a peak type last)
  int typeCount() const { return static_cast<int>(types.size()); }
  // Per atom type (index typeIndex - 1), the least distance of a Fourier peak
  // from an atom of that type. Set by the caller before reading and kept by the
  // reader, which overwrites it from the peak record when peaks are added.
  std::array<float, kMaxAtomTypes> peakDistance{};
  std::string name = std::string(66, ' ');  // the phase name
  // Lengths, angle cosines (the angles themselves are not kept), standard
  // uncertainties, A and A^-1.
  CellMetric cell;
  SpaceGroupInfo spaceGroup;
  std::vector<AtomEntry> atoms;  // in the order of their record numbers, Fourier peaks last
  // Some atom has a site record (disorder part or riding parent): the phase
  // came from a published structure, and its geometry follows that
  // structure's disorder and riding conventions. Without it, none of this
  // applies and the phase runs as every refined phase does.
  bool hasSiteRecords = false;
  // Every atom type has a van der Waals radius record: the geometry CIF's
  // contacts are those shorter than the sum of the two radii between atoms
  // not joined through three bonds or fewer.
  bool hasContactRadii = false;
  int atomCount() const { return static_cast<int>(atoms.size()); }
};
