// Reflection data from a CIF: the first data block whose _refln_ loop holds
// the indices and measured F squared (_refln_F_squared_meas, _sigma) or F
// (_refln_F_meas, _sigma), read with gemmi's CIF parser.
#pragma once

#include <string>
#include <string_view>

#include "expwrite/measured_reflections.hpp"

// True when the first line of text that is neither blank nor a comment begins
// with "data_" or "global_" (in any case): the file is a CIF, whatever its
// name. A reflection list in fixed columns begins with digits or blanks.
bool looksLikeCif(std::string_view text);

// Reads text (the whole file). F squared is taken where a block's loop holds
// both. Values may carry an s.u. in parentheses, which is not used.
// 0: read, at least one reflection. 1: bad input, nothing kept; message names
// the file and: the CIF syntax error with its line, that no block holds such a
// loop, or the block, row and item of a value that is not a number ('?' and
// '.' included), an index that is not an integer or lies beyond +-9999, a
// reflection 0 0 0, a value beyond single precision, or an s.u. <= 0 or
// below single precision's smallest normal number.
int readReflnCif(std::string_view text, std::string_view fileName, MeasuredReflections& data, std::string& message);
