// Choosing the reader of a reflection file by its first bytes.
#include "expwrite/reflection_formats.hpp"

#include "expwrite/hklf_reader.hpp"
#include "expwrite/mtz_reader.hpp"
#include "expwrite/refln_cif_reader.hpp"
#include "expwrite/xds_reader.hpp"
#include "terminal/fixed_field.hpp"  // fieldText, readIntField

// Ends with nullptr, the stop mark unknownFormat walks to. The entries follow the order of the
// tests in readReflectionFile.
const char* const kReflectionFormatLines[] = {
    "MTZ (merged or unmerged): the file begins with \"MTZ \"",
    "XDS_ASCII.HKL or INTEGRATE.HKL: the first line begins \"!FORMAT=XDS_ASCII\" or \"!OUTPUT_FILE=INTEGRATE.HKL\"",
    "CIF with a _refln_ loop: the first line that is neither blank nor a comment begins \"data_\" or \"global_\"",
    "SHELX HKLF 4 or 3: h, k, l as integers in columns 1-12 (3I4) of the first line",
    nullptr,
};

namespace {

// A SHELX file's first line begins with three I4 indices (an empty file and a
// first line that is blank are left to its reader to report).
bool looksLikeHklf(std::string_view text) {
  // Only the first line is looked at, or the whole text when it has no newline.
  const std::string_view line = text.substr(0, text.find('\n'));
  // An empty or blank first line is accepted, so that readHklf reports it with its own message.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return true;
  int index = 0;
  // Columns 1, 5 and 9, four wide (3I4); each field must read as an integer.
  for (int start : {1, 5, 9})
    if (readIntField(fieldText(line, Field{start, 4}), index) != 0) return false;
  return true;
}

std::string unknownFormat(std::string_view fileName) {
  std::string message = std::string(fileName) + " is none of the reflection formats read:";
  for (const char* const* line = kReflectionFormatLines; *line != nullptr; ++line) message += "\n   " + std::string(*line);
  return message;
}

}  // namespace

// The tests run in a fixed order: the MTZ mark, then XDS, then CIF, then the HKLF first line.
// --columns is taken only for MTZ and --hklf3 only for SHELX, where it makes the values F instead
// of F squared.
int readReflectionFile(std::string_view bytes, std::string_view fileName, const ReflectionFileOptions& options,
                       MeasuredReflections& data, std::string& message) {
  // data is cleared first, so every early return leaves it empty.
  data = MeasuredReflections{};
  const std::string name(fileName);
  const bool mtz = looksLikeMtz(bytes);
  if (!mtz && !options.valueColumn.empty()) {
    message = "--columns names the columns of an MTZ file: " + name + " is not one";
    return 1;
  }
  if (mtz) {
    if (options.hklf3) {
      message = name + " is an MTZ file, whose column types say what it holds: --hklf3 is for SHELX files";
      return 1;
    }
    return readMtz(bytes, fileName, options.valueColumn, options.sigmaColumn, data, message);
  }
  if (looksLikeXds(bytes)) {
    if (options.hklf3) {
      message = name + " is an XDS file of intensities: --hklf3 is for SHELX files";
      return 1;
    }
    return readXds(bytes, fileName, data, message);
  }
  if (looksLikeCif(bytes)) {
    if (options.hklf3) {
      message = name + " is a CIF, whose item names say what it holds: --hklf3 is for SHELX files";
      return 1;
    }
    return readReflnCif(bytes, fileName, data, message);
  }
  if (!looksLikeHklf(bytes)) {
    message = unknownFormat(fileName);
    return 1;
  }
  return readHklf(bytes, fileName, options.hklf3 ? Measured::F : Measured::FSquared, data, message);
}
