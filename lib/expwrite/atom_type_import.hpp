// Importing an atom type's scattering data from the installation's atomic
// data file into the experiment, as the records whose keys begin " AFAC ".
#pragma once

#include <string>
#include <string_view>

// Parses the type name (8 characters), reads its element's block from
// $telk/data/atmdata.dat and writes the AFAC records (X-ray, neutron, "M" and
// "N" when present, "XAB", "XF1", "XF2", "SIZ") with WRITEXP. sizeData gets the
// first 53 data characters of the "SIZ" line (blanks when it is missing).
// status 0: imported; 1: the name cannot be parsed, or the block lacks the
// X-ray line (nothing written) or the neutron line (the X-ray record is
// written); the message is written to standard output.
// Ends the run when the atomic data file is found nowhere (findAtomicDataFile's
// message, exit status 1) and, with the input/output error report naming the
// file, when the data file is missing or holds no block for the element.
void importAtomTypeData(int expUnit, std::string_view typeName, int& status, std::string& sizeData);
