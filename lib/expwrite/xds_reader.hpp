// Reflection data from the integration program's text files: XDS_ASCII.HKL
// (merged or unmerged) and INTEGRATE.HKL, with the cell and wavelength of
// their headers.
#pragma once

#include <string>
#include <string_view>

#include "expwrite/measured_reflections.hpp"

// True when the first line begins "!FORMAT=XDS_ASCII" or
// "!OUTPUT_FILE=INTEGRATE.HKL".
bool looksLikeXds(std::string_view text);

// Reads text (the whole file): header lines begin with "!"; the data lines,
// items separated by blanks, run to "!END_OF_DATA". XDS_ASCII.HKL says where
// h, k, l, IOBS and SIGMA(IOBS) are ("!ITEM_H=1", ...); INTEGRATE.HKL has them
// as its first five items. The values are intensities (F squared). A negative
// SIGMA marks a reflection the program rejected: left out and counted.
// 0: read, at least one reflection. 1: nothing kept; message names the file
// and: a header item that cannot be read, an item column missing, the line of
// a data line with too few items, an item that is not a number (an index not
// an integer or beyond +-9999, a value beyond single precision), a reflection
// 0 0 0, a SIGMA of 0,
// or a file without its "!END_OF_DATA" line (cut short).
int readXds(std::string_view text, std::string_view fileName, MeasuredReflections& data, std::string& message);
