// The space-group symbol of an imported structure: the symbol the suite's
// interpreter reads whose operators are the CIF's own operator list (as sets,
// modulo lattice translations). The list decides; the names are only hints.
#pragma once

#include <string>

#include "expwrite/cif_structure.hpp"  // CifStructure

// 0: symbol holds the interpreter's symbol (fields separated by blanks);
// 1: the operator list cannot be read or is no space group; 2: no symbol the
// interpreter reads has these operators (at this origin); 3: the block has no
// operator list. fault names the item and, for 2, the CIF's setting.
int cifSpaceGroupSymbol(const CifStructure& structure, std::string& symbol, std::string& fault);
