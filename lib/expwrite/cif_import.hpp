// expmaint import-cif: a new experiment made from the structures of a CIF,
// one phase per data block with atom sites, and the covariance file that
// carries the coordinates' standard uncertainties to the distance program.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "expwrite/cif_structure.hpp"  // CifReading

// The BONDAG cut-offs a user gives; absent ones come from the radius rule.
struct ImportCutoffs {
  bool hasDmax = false, hasDagl = false;
  float dmax = 0.0f, dagl = 0.0f;
};

// One atom as the experiment stores it.
struct ImportedAtom {
  std::string label;     // at most 8 characters
  std::string typeName;  // the suite's type name, at most 8 characters
  std::array<double, 3> xyz{};
  double occupancy = 1.0;
  bool anisotropic = false;
  std::array<double, 6> u{};  // U11 ... U23, or Uiso in slot 0
  int multiplicity = 0;
  // Per coordinate, the 1-based index of its parameter in the covariance
  // plan's names; 0 for a coordinate that is fixed.
  std::array<int, 3> parameter{};
  // The atom's site record: disorder assembly (at most 8 characters, no
  // blank) and group; a riding hydrogen's parent (its label; empty for an
  // atom that does not ride).
  std::string assembly;
  int group = 0;
  bool riding = false;  // a hydrogen the CIF marks as placed geometrically, or gives without s.u.s
  std::string parent;
  bool hasSiteRecord() const { return group != 0 || !parent.empty(); }
};

struct ImportedPhase {
  std::string block;
  std::array<double, 6> cell{}, cellSu{};
  std::string symbol;    // as the interpreter reads it
  bool compact = false;  // more atoms than the two-record layout numbers: one record each, Uiso only
  std::vector<ImportedAtom> atoms;
  int coordinatesWithSu = 0;  // parameters of this phase
  int tiedBySite = 0;         // coordinates sharing a variable with another
  int fixedBySite = 0;        // coordinates with a printed s.u. that the site symmetry fixes
  int riders = 0;             // riding hydrogens given their parent's coordinate variables
  int disordered = 0;         // atoms in a non-zero disorder group
  // Every coordinate of every atom is fixed by its site symmetry: the
  // covariance file names them (without terms), so that their geometry's
  // s.u.s, which come from the cell alone, are known to be whole.
  bool allFixedBySite = false;
};

// The covariance file to write: parameter names, one constraint term per
// parameter, variances of the variables (a diagonal matrix).
struct CovariancePlan {
  struct Term {
    int parameter = 0, variable = 0;  // 1-based
    float coefficient = 1.0f;
  };
  std::vector<std::string> names;           // 8 characters each
  std::vector<std::string> variableLabels;  // the name of each variable's first parameter
  std::vector<float> variances;             // per variable
  std::vector<Term> terms;                  // in parameter order
};

struct ImportPlan {
  std::vector<ImportedPhase> phases;
  std::vector<std::string> typeNames;  // every type, in order of first use
  CovariancePlan covariance;
  std::vector<std::string> notes;      // lines for the listing (skipped blocks)
};

inline constexpr int kMaxImportedPhases = 9;
inline constexpr int kMaxImportedTypes = 36;

// Turns what the CIF gave into the experiment's content: labels and types
// checked, the space-group symbol found from the operator list, the site
// symmetry's multiplicity and coordinate ties, the parameters. Pure.
// 0: planned; 1: refused (fault names the file, the block and the item).
int planImport(const CifReading& reading, const std::string& cifName, ImportPlan& plan, std::string& fault);

// Raises the angle radii (per type of plan.typeNames) so that every metal
// atom reaches its first coordination shell: where its type's radius plus
// its nearest non-hydrogen neighbour's falls short of that neighbour's
// distance, its own is raised until the sum reaches 1.1 times it (half of
// that each for two atoms of one type; sites closer than 0.5 angstrom,
// partly occupied alternatives, do not count). Atoms of other elements are left to
// the covalent rule, so that molecules gain no contacts as bonds.
void raiseToFirstShells(const ImportPlan& plan, std::vector<double>& angleRadii);

// The riding hydrogens of a plan tied to their parents: each atom marked
// riding gets the parent's coordinate variables in the covariance plan (as
// the parent image it is bonded to moves: +-R times the parent's shift). The
// parent is the atom _atom_site_calc_attached_atom names, else the nearest
// non-hydrogen atom (any image) within the two covalent radii plus 0.4
// angstrom; covalentRadius(type name) gives a type's radius. A rider whose
// parent has no free coordinate with an s.u. stays fixed; one without a
// parent keeps no variables.
void planRidingHydrogens(const CifReading& reading, ImportPlan& plan,
                         const std::function<double(const std::string&)>& covalentRadius);

// The suite's atom-type name for a CIF type symbol ("Fe2+" -> "FE+2",
// "O2-" -> "O-2", "C" -> "C"), or for a label when symbol is empty ("Ca1" ->
// "CA", "C12a" -> "C"). 0: named; 1: no element found (fault says why).
int suiteTypeName(const std::string& symbol, const std::string& label, std::string& typeName, std::string& fault);

// The whole import: reads the CIF, plans, and writes NAME.EXP (and NAME.CMT
// when a coordinate has an s.u.) under scratch names, renamed when complete.
// Refuses, naming it, when NAME.EXP or NAME.CMT exists. Messages and the
// import's listing go to standard output. 0: done; 1: refused or failed, and
// no file is left.
int importCif(const std::string& experimentName, const std::string& cifPath, const ImportCutoffs& cutoffs);
