// The geometry of a BONDAG run as a CIF (NAME_geom.cif, CIF 1.1): one data
// block per processed phase with the cell, the symmetry operations the
// operator codes name, the atom sites and the distances and angles of the
// run, with their publication flags. Building the text is pure; the writer
// puts it on a unit opened for whole-or-nothing output.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/bond_angles.hpp"      // BondAngle
#include "bondag/bondag_listing.hpp"   // EsdStyle
#include "geometry/distance_search.hpp"  // FoundDistance, NeighbourTable
#include "geometry/hydrogen_bonds.hpp"   // HydrogenBond
#include "geometry/torsion_angles.hpp"   // TorsionAngle
#include "cryst/cif_tokens.hpp"        // cifValue (of the block's values)
#include "cryst/space_group_cif_name.hpp"  // hermannMauguinAlt, symopText, siteSymmetryCode
#include "phase/phase_model.hpp"

// An atom as BONDAG reaches it: sequence number (1-based), the operator code
// of its image and the lattice translation added to that image.
struct GeomSite {
  int atom = 0;
  int operatorCode = 1;
  std::array<int, 3> translation{};
};

// One distance line of the run: central atom to a neighbour image.
struct GeomBond {
  int central = 0;  // 1-based
  GeomSite neighbour;
  float distance = 0.0f, sigma = 0.0f;
  bool publish = false;  // flagged "Y" in this run's publication file
  bool kept = false;     // a neighbour kept for the angles (within DAGL, among the 25 nearest)
  // The coordinates move together (a riding atom and its parent): the CIF
  // gives the distance without an s.u., as publications do.
  bool withoutSu = false;
};

// One angle line: atom 1 - central atom - atom 3.
struct GeomAngle {
  GeomSite atom1;
  int central = 0;
  GeomSite atom3;
  float degrees = 0.0f, sigma = 0.0f;
  bool publish = false;
  bool withoutSu = false;  // as for a distance
};

// The distances and angles of one phase, in listing order.
struct PhaseGeometry {
  std::vector<GeomBond> bonds;  // every distance line, bond or not
  std::vector<GeomAngle> angles;
  std::vector<TorsionAngle> torsions;
  std::vector<HydrogenBond> hydrogenBonds;
  // No covariance file was used: the s.u.s come from the cell alone and the
  // block gives the distances and angles without them.
  bool cellOnlyUncertainties = false;

  void addDistance(int central, const FoundDistance& found, bool publish, bool withoutSu = false);
  // The angle between the kept neighbours angle.first and angle.second.
  void addAngle(int central, const NeighbourTable& neighbours, const BondAngle& angle, bool publish,
                bool withoutSu = false);
  void clear() {
    bonds.clear();
    angles.clear();
    torsions.clear();
    hydrogenBonds.clear();
  }
};

// One data block and what could not go into it.
struct GeomCifBlock {
  std::string text;
  // Left out because a cell translation lies outside -4..4 (a symmetry code
  // n_klm has one digit per axis): distance lines, and angles with such a
  // neighbour.
  int bondsLeftOut = 0;
  int anglesLeftOut = 0;
  int torsionsLeftOut = 0;
  int hydrogenBondsLeftOut = 0;
};

// The data block of one phase, named data_<experiment>_phase<p> (the file
// name part of experimentName, characters a block name cannot hold replaced
// by "_"). The cell's uncertainties are taken as the phase holds them, which
// after cellBlock is how the lattice block shows them. Fourier peaks and every
// distance or angle that involves one are left out: they are not atoms of the
// model. An atom is isotropic when its flags begin with "I", and every atom
// of a phase in compact atom records (which hold only Uiso) is. A phase with
// site records (an imported structure) adds to the atom sites the calc flag
// (riding atoms "calc", their coordinates without s.u.s, and their parent),
// the disorder assembly and the disorder group.
//
// Each bond and contact is written once: a distance line that is an earlier
// line's bond seen from its other end (the neighbour's list holding the
// central atom at a position that some operation of the group maps, with the
// earlier pair, onto this pair, ends exchanged) adds its publication flag and
// its being kept to that earlier line's row (the first such) and is not
// written. A row goes to _geom_bond when one of its lines is a kept
// neighbour, else to _geom_contact_; in a phase whose types have van der
// Waals radii (an imported structure), only when its distance is below the
// sum of the two radii and its atoms are not joined through three or fewer
// of the run's bonds (kept neighbours).
//
// Then the torsion angles (_geom_torsion) and hydrogen bonds (_geom_hbond,
// with the donor's site symmetry besides the acceptor's: the hydrogen is
// always the atom itself, its parent may be an image) of the phase, publ_flag
// "?" until the author chooses. A loop without rows is not written.
GeomCifBlock geomCifBlock(std::string_view experimentName, int phaseNumber, const PhaseModel& phase,
                          const PhaseGeometry& geometry, bool compactAtomRecords = false);

// The lines that open the file: the CIF 1.1 magic comment and what the file is.
std::string geomCifHeader(std::string_view experimentName);

// The listing line that counts what a block left out; empty when nothing was.
std::string geomCifLeftOutLine(const GeomCifBlock& block);
// The same for torsions and hydrogen bonds, on a line of its own.
std::string geomCifLeftOutTorsionsLine(const GeomCifBlock& block);

// <base name>_geom.cif beside the publication file.
std::string geomCifPath(std::string_view baseName);

// --- Parts of a block, also used by the tests ------------------------------

// Whether distance line `later` is distance line `earlier` seen from its other
// end: the later line's central atom is the earlier one's neighbour and the
// other way round, and an operation of the group (with a lattice translation)
// takes the earlier central atom onto the later neighbour position and the
// earlier neighbour position onto the later central atom (positions equal
// within 0.0002 in each fractional coordinate). Both operator codes must name
// operations of the group.
bool sameBondFromOtherEnd(const PhaseModel& phase, const GeomBond& earlier, const GeomBond& later);

// A number with its s.u. in CIF notation, the digits chosen as the listing's
// uncertainty notation of that kind chooses them ("1.5234(12)"); no brackets
// when the s.u. rounds to 0 or is not a number; "?" for a value that is not a
// number.
std::string cifNumber(float value, float sigma, const EsdStyle& style);

// --- The file ----------------------------------------------------------------

// Opens <base name>_geom.cif for whole-or-nothing output on a free unit (the
// text goes to "<path>.tmp" until the commit) and writes the header.
// 0: opened; otherwise the errno of the failure.
int openGeomCif(std::string_view baseName, int& unit);
void writeGeomCifBlock(int unit, const GeomCifBlock& block);
