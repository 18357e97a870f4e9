// A crystal structure as a CIF data block gives it: cell, symmetry operators
// and names, atom sites with their displacement parameters, each number with
// the s.u. printed beside it. Read from the CIF syntax (gemmi) by
// readCifStructures; nothing here knows the experiment file.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "expwrite/cif_number.hpp"  // CifNumber

struct CifAtomSite {
  std::string label;
  std::string typeSymbol;  // _atom_site_type_symbol as written; empty without it
  std::array<CifNumber, 3> xyz;
  CifNumber occupancy{1.0, 0.0, false};
  bool anisotropic = false;  // six U from the aniso loop
  CifNumber uIso;            // U (B converted); 0 when the CIF gives none
  std::array<CifNumber, 6> u;  // U11 U22 U33 U12 U13 U23 (B converted)
  // Disorder: _atom_site_disorder_assembly (empty for "." or "?") and
  // _atom_site_disorder_group (0 for "." or "?").
  std::string disorderAssembly;
  int disorderGroup = 0;
  // Placed geometrically and refined riding on a parent: _atom_site_calc_flag
  // "calc" or "c", or an "R" in _atom_site_refinement_flags(_posn).
  bool ridingFlag = false;
  std::string attachedAtom;  // _atom_site_calc_attached_atom; empty when absent
};

struct CifStructure {
  std::string block;                // the data block's name
  std::array<CifNumber, 6> cell;    // a b c alpha beta gamma
  std::vector<std::string> operators;  // the operator list as written
  std::string operatorItem;         // the tag it came from
  std::string nameHM, nameHall;     // hints: empty when absent
  std::vector<CifAtomSite> atoms;   // in CIF order
};

struct CifReading {
  std::vector<CifStructure> structures;      // blocks with atom sites, in order
  std::vector<std::string> skippedBlocks;    // blocks without atom sites
};

// Parses a CIF held in memory (name: the file's name for messages) and reads
// every data block. 0: read (structures may be empty); 1: the CIF syntax
// cannot be read; 2: a block's values are unusable. fault names the file, the
// block and the item: a missing cell item, atom sites without fractional
// coordinates, a value that is not a number or is "?"/"." where a number is
// needed, an occupancy outside 0 to 1, an aniso row naming no atom, a
// disorder group that is not a whole number of at most 4 digits.
int readCifText(std::string_view text, const std::string& name, CifReading& reading, std::string& fault);

// The same on a file. 3: the file cannot be read (fault names it).
int readCifFile(const std::string& path, CifReading& reading, std::string& fault);
