// expmaint import-cif: a new experiment made from the structures of a CIF,
// one phase per data block with atom sites, and the covariance file that
// carries the coordinates' standard uncertainties to the distance program.
#pragma once

#include <array>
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
  int withoutU = 0;           // atoms given no U at all (stored as 0)
  std::string firstWithoutU;  // the label of the first of them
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

// The suite's atom-type name for a CIF type symbol ("Fe2+" -> "FE+2",
// "O2-" -> "O-2", "C" -> "C"), or for a label when symbol is empty ("Ca1" ->
// "CA", "C12a" -> "C"). 0: named; 1: no element found (fault says why).
int suiteTypeName(const std::string& symbol, const std::string& label, std::string& typeName, std::string& fault);

// The whole import: reads the CIF, plans, and writes NAME.EXP (and NAME.CMT
// when a coordinate has an s.u.) under scratch names unique to the run, made
// exclusively, under the directory's lock (a second import of the name waits,
// then is refused). NAME.CMT takes its name before NAME.EXP, so that an
// experiment never stands without the covariance file it relies on; a signal
// that ends the run before NAME.EXP is in place removes both. Refuses, naming
// it, when NAME.EXP or NAME.CMT exists. Messages and the import's listing go
// to standard output. 0: done; 1: refused or failed, and no file is left.
int importCif(const std::string& experimentName, const std::string& cifPath, const ImportCutoffs& cutoffs);
