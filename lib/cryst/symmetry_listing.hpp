// The printed description of a space group (centring, system, Laue class,
// multiplicity, unique and polar axes, equivalent positions as text) and the
// interpreter's report around it. Writers only: interpretSpaceGroup computes.
#pragma once

#include <string>
#include <vector>

#include "cryst/space_group.hpp"

// The symmetry listing of a group whose operators were generated.
std::vector<std::string> symmetryListingLines(const SpaceGroupInfo& info);
// Writes it on unit (0 or less: nothing).
void writeSymmetryListing(int unit, const SpaceGroupInfo& info);

// Everything an interpretation reports, in the order it was found: three
// lines for each translation conflict, a line for each operator missing from
// the operator-class table, the symmetry listing when operators were
// generated, and the two-line error report of a failure.
std::vector<std::string> spaceGroupReportLines(const SpaceGroupInfo& info);
// Writes it on unit (0 or less: nothing).
void writeSpaceGroupReport(int unit, const SpaceGroupInfo& info);

// One operator as the listing writes it, e.g. " ( 2)    -X  1/2+Y  1/2-Z ".
std::string operatorText(const SymOp& op, int number);
