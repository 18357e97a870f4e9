// The SHELX reflection file layout HKLF 4 (F squared and its s.u.) and HKLF 3
// (F and its s.u.): one reflection a line, 3I4,2F8.2 and an optional batch
// number I4, read as formatted Fortran input reads those fields; the data end
// at a line with h = k = l = 0 or at the end of the file.
#pragma once

#include <string>
#include <string_view>

#include "expwrite/measured_reflections.hpp"

// Reads text (the whole file) into data, its values being `measured`.
// 0: read, at least one reflection. 1: bad input, nothing kept, and message
// says "<fileName>, line <n>: <what>" (or names the file when it holds no
// reflection): a line shorter than the five fields, a field that is not a
// number, a value beyond single precision, sigma <= 0 or below single
// precision's smallest normal number, an index beyond +-9999, an index field
// holding two numbers (blank-separated indices that do not keep to the
// columns, which blanks-ignored reading would run together). Blank lines
// at the end of the file are no data; a blank line followed by more data is
// a short line. Columns after the batch number (the direction cosines some
// files carry) are not read.
int readHklf(std::string_view text, std::string_view fileName, Measured measured, MeasuredReflections& data,
             std::string& message);
