// The space-group symbol of an imported structure: the symbol the suite's
// interpreter reads whose operators are the CIF's own operator list (as sets,
// modulo lattice translations). The list decides; the names are only hints.
#pragma once

#include <string>

#include "expwrite/cif_structure.hpp"  // CifStructure

// 0: symbol holds the interpreter's symbol (fields separated by blanks);
// 1: the operator list cannot be read or is no space group; 2: no symbol the
// interpreter reads has these operators (at this origin); 3: the block has no
// operator list. fault names the item and, for 2, the CIF's setting. A block
// with two operator lists (both tags) that are not the same operators
// (modulo lattice translations) is refused (1), naming both.
int cifSpaceGroupSymbol(const CifStructure& structure, std::string& symbol, std::string& fault);

// When the block's H-M name is one the space-group table knows and its
// operators are not the block's (at any origin): a warning naming both, the
// name and the operators' symbol. Empty otherwise.
std::string cifNameDisagreement(const CifStructure& structure, const std::string& symbol);
