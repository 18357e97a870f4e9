// The reflection file formats the import reads, each recognised by how the
// file begins, whatever its name: MTZ, XDS, CIF and SHELX HKLF.
#pragma once

#include <string>
#include <string_view>

#include "expwrite/measured_reflections.hpp"

struct ReflectionFileOptions {
  bool hklf3 = false;  // a SHELX file holds F (HKLF 3), not F squared
  std::string valueColumn, sigmaColumn;  // an MTZ file's columns, when named
};

// The formats and how each is recognised, one line each, for the message
// that refuses a file of none of them.
extern const char* const kReflectionFormatLines[];

// Reads bytes (the whole file) with the reader of its format.
// 0: read. 1: nothing kept, message saying why: the reader's fault, an option
// that does not apply to the format (--hklf3 other than for SHELX, columns
// other than for MTZ), or a file of none of the formats (message then lists
// them: "<fileName> is none of the reflection formats read:" and the lines of
// kReflectionFormatLines, each on a line of its own).
int readReflectionFile(std::string_view bytes, std::string_view fileName, const ReflectionFileOptions& options,
                       MeasuredReflections& data, std::string& message);
