// Reflection data from an MTZ file, merged or unmerged, read with gemmi's MTZ
// reader: the indices, one measured column and its s.u., the cell and the
// wavelength of the column's data set.
#pragma once

#include <string>
#include <string_view>

#include "expwrite/measured_reflections.hpp"

// True when the file begins with the MTZ mark "MTZ ".
bool looksLikeMtz(std::string_view bytes);

// Reads bytes (the whole file). The columns are valueLabel and sigmaLabel
// when given (both or neither); otherwise the first pair present of I/SIGI,
// IMEAN/SIGIMEAN and F/SIGF, else the first intensity (type J) or amplitude
// (type F) column followed by its s.u. column (type Q). An intensity column
// (J, K) is F squared, an amplitude column (F, G) F. An unmerged file's
// indices are turned back into the ones measured (its M/ISYM column). Rows
// whose value or s.u. is missing (NaN) are left out and counted.
// 0: read, at least one reflection. 1: nothing kept; message names the file
// and: what gemmi's reader reports, a column that is absent or of another
// type, no such pair of columns, or the row and column of an index that is
// not an integer or lies beyond +-9999, a reflection 0 0 0, or an s.u. <= 0.
int readMtz(std::string_view bytes, std::string_view fileName, const std::string& valueLabel,
            const std::string& sigmaLabel, MeasuredReflections& data, std::string& message);
