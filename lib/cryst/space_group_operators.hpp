// The second stage of the space-group interpreter: one generator matrix per
// operator character, multiplied until the set closes, delivered as SymOps.
#pragma once

#include "cryst/space_group.hpp"
#include "cryst/space_group_symbol.hpp"

// Builds the operators of a classified symbol into info (whose lattice and
// centring are already set). 0: generated; otherwise the error code that
// stopped generation. A translation conflict does not stop it: it is added to
// info.conflicts (also those found before a stop) and 0 returned.
int generateOperators(const SymbolClass& symbol, SpaceGroupInfo& info);

// The class of a rotation code in the operator-class table; -1 when absent.
int operatorClassOf(int rotationCode);
