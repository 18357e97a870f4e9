// The notations of a space group a CIF file uses: the Hermann-Mauguin symbol
// with its setting qualifier, the crystal system, and the operation an
// operator code names (as the distance search applies it) with its symop id
// and site-symmetry code.
#pragma once

#include <array>
#include <string>

#include "cryst/space_group.hpp"  // SpaceGroupInfo

// "_space_group_name_H-M_alt" for the stored symbol: trimmed, an axes word
// "R"/"H" of a rhombohedral symbol replaced by the qualifier ":R"/":H", and
// ":2" added to a centrosymmetric group whose symbol alone would put the
// origin elsewhere (origin choice 1, where a site of higher symmetry than the
// inversion centre exists; the interpreter puts the inversion at the origin).
std::string hermannMauguinAlt(const SpaceGroupInfo& group);

// The crystal system of a Laue class ("triclinic" ... "cubic").
const char* crystalSystem(int laueClass);

// The operation that operator code names, as the distance search applies it:
// +-(R*x + t) + c, translations added up but not reduced, e.g. "-x+1/2,y,-z".
// Empty when the code names no operation of the group.
std::string symopText(const SpaceGroupInfo& group, int operatorCode);

// _space_group_symop_id of an operator code: centring vector outer, sign
// (+, then - for a centrosymmetric group), operator inner, from 1. 0 when the
// code names no operation of the group.
int symopId(const SpaceGroupInfo& group, int operatorCode);

// "." for the identity without translation, else "n_klm" (k = 5 + t1, ...);
// empty when a translation lies outside -4..4 or the code names nothing.
std::string siteSymmetryCode(const SpaceGroupInfo& group, int operatorCode, const std::array<int, 3>& translation);
