// Reading XDS_ASCII.HKL and INTEGRATE.HKL line by line, checking every item taken.
#include "expwrite/xds_reader.hpp"

#include "expwrite/plain_number.hpp"  // parsePlainReal, parsePlainIndex

#include <array>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Either mark must begin the file itself; looksLikeXds and readXds compare only the text's prefix.
constexpr std::string_view kAsciiMark = "!FORMAT=XDS_ASCII", kIntegrateMark = "!OUTPUT_FILE=INTEGRATE.HKL";
// Reading stops at this line, and any text after it is never looked at.
constexpr std::string_view kEndOfData = "!END_OF_DATA";
// The items taken, as XDS_ASCII.HKL names them after "!ITEM_".
constexpr std::string_view kItemNames[5] = {"H", "K", "L", "IOBS", "SIGMA(IOBS)"};
// How the five items are named in messages about data lines, in the same order as kItemNames.
constexpr std::string_view kShownNames[5] = {"h", "k", "l", "IOBS", "SIGMA"};

// Advances at past the newline, or to the text's end for a final line without one. A trailing '\r'
// is dropped so that CRLF files split the same way.
std::string_view nextLine(std::string_view text, std::size_t& at) {
  const std::size_t end = text.find('\n', at);
  std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  at = end == std::string_view::npos ? text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The blank-separated items of a line.
std::vector<std::string_view> items(std::string_view line) {
  // Splits on blanks and tabs only; a line with no items gives an empty vector.
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) return out;
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    out.push_back(line.substr(at, end - at));
    at = end;
  }
}

// The text after "!NAME=" when the header line holds that item, else nothing.
bool headerValue(std::string_view line, std::string_view name, std::string_view& value) {
  // The name must follow the '!' exactly and be followed at once by '='. With name "ITEM_H",
  // "!ITEM_H=4" gives "4", while "!ITEM_HX=4" gives false.
  if (line.size() < name.size() + 2 || line[0] != '!' || line.substr(1, name.size()) != name ||
      line[name.size() + 1] != '=')
    return false;
  value = line.substr(name.size() + 2);
  return true;
}

// What the header says. Empty: read; otherwise what is wrong.
std::string readHeaderLine(std::string_view line, std::array<int, 5>& columns, MeasuredReflections& data) {
  std::string_view value;
  if (headerValue(line, "UNIT_CELL_CONSTANTS", value)) {
    const std::vector<std::string_view> numbers = items(value);
    std::array<double, 6> cell{};
    // The count is checked inside the loop, so five or seven numbers fail at once, before any
    // element is read.
    for (std::size_t i = 0; i < 6; ++i)
      if (numbers.size() != 6 || !parsePlainReal(numbers[i], cell[i]))
        return "UNIT_CELL_CONSTANTS= is not six numbers";
    data.cell = cell;
  } else if (headerValue(line, "X-RAY_WAVELENGTH", value)) {
    const std::vector<std::string_view> numbers = items(value);
    double wavelength = 0.0;
    if (numbers.empty() || !parsePlainReal(numbers[0], wavelength)) return "X-RAY_WAVELENGTH= is not a number";
    // A wavelength of 0 or below is read but not kept, so data.wavelength stays unset.
    if (wavelength > 0.0) data.wavelength = wavelength;  // XDS writes -1 for data of several wavelengths
  } else {
    // Each header line is compared with all five item names, and a repeated ITEM line overrides
    // the earlier column. Header lines of any other name fall through and are accepted unread.
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (headerValue(line, "ITEM_" + std::string(kItemNames[i]), value)) {
        const std::vector<std::string_view> numbers = items(value);
        if (numbers.size() != 1 || !parsePlainIndex(numbers[0], columns[i]) || columns[i] < 1 || columns[i] > 1000)
          return "ITEM_" + std::string(kItemNames[i]) + "= is not a column number";
      }
  }
  return {};
}

// One data line. Empty: read (sigma < 0 kept for the caller to leave out);
// otherwise what is wrong.
std::string readDataLine(std::string_view line, const std::array<int, 5>& columns, MeasuredReflection& reflection) {
  const std::vector<std::string_view> fields = items(line);
  int* const indices[3] = {&reflection.h, &reflection.k, &reflection.l};
  double* const values[2] = {&reflection.value, &reflection.sigma};
  for (std::size_t i = 0; i < 5; ++i) {
    // Columns count from 1. For column 5 on a line of 4 items the line is reported as short.
    const std::size_t column = static_cast<std::size_t>(columns[i]);
    if (column > fields.size())
      return "a short line: " + std::string(kShownNames[i]) + " is item " + std::to_string(column) + " of " +
             std::to_string(fields.size());
    const std::string_view text = fields[column - 1];
    if (i < 3) {
      if (!parsePlainIndex(text, *indices[i])) return std::string(kShownNames[i]) + " is not an integer: \"" + std::string(text) + "\"";
      if (std::abs(*indices[i]) > kLargestIndex)
        return std::string(kShownNames[i]) + " lies beyond +-" + std::to_string(kLargestIndex);
    } else {
      if (!parsePlainReal(text, *values[i - 3]))
        return std::string(kShownNames[i]) + " is not a number: \"" + std::string(text) + "\"";
      if (std::fabs(*values[i - 3]) > FLT_MAX) return std::string(kShownNames[i]) + " is beyond single precision";
    }
  }
  if (reflection.h == 0 && reflection.k == 0 && reflection.l == 0) return "the reflection 0 0 0";
  // Only a zero sigma is refused here. A negative sigma is passed on, and readXds counts it in
  // leftOut.
  if (reflection.sigma == 0.0) return "SIGMA is 0";
  // fabs is used because negative sigmas also reach this check; -1e-40 is refused like 1e-40.
  if (std::fabs(reflection.sigma) < FLT_MIN) return "SIGMA is below single precision";
  return {};
}

}  // namespace

bool looksLikeXds(std::string_view text) {
  return text.substr(0, kAsciiMark.size()) == kAsciiMark || text.substr(0, kIntegrateMark.size()) == kIntegrateMark;
}

int readXds(std::string_view text, std::string_view fileName, MeasuredReflections& data, std::string& message) {
  data = MeasuredReflections{};
  data.measured = Measured::FSquared;
  // The mark at the file's start decides how columns are found. INTEGRATE.HKL has them fixed at 1
  // to 5, while XDS_ASCII starts at 0 and waits for its ITEM lines.
  const bool integrate = text.substr(0, kIntegrateMark.size()) == kIntegrateMark;
  data.format = integrate ? "XDS INTEGRATE.HKL (intensities)" : "XDS_ASCII (intensities)";
  // INTEGRATE.HKL: H,K,L,IOBS,SIGMA first; XDS_ASCII.HKL names its columns.
  std::array<int, 5> columns = integrate ? std::array<int, 5>{1, 2, 3, 4, 5} : std::array<int, 5>{0, 0, 0, 0, 0};
  // A lineNumber of 0 leaves the line out of the message, for faults of the whole file. Every
  // failure also empties data.
  auto fail = [&](long lineNumber, const std::string& why) {
    data = MeasuredReflections{};
    message = std::string(fileName) + (lineNumber > 0 ? ", line " + std::to_string(lineNumber) : "") + ": " + why;
    return 1;
  };
  std::size_t at = 0;
  for (long lineNumber = 1; at < text.size(); ++lineNumber) {
    const std::string_view line = nextLine(text, at);
    // A successful read needs this mark and at least one kept reflection; rows left out as
    // rejected do not count.
    if (line.substr(0, kEndOfData.size()) == kEndOfData) {
      if (data.reflections.empty()) return fail(0, "holds no reflection");
      if (data.leftOut > 0) data.leftOutReason = "marked rejected (SIGMA below 0)";
      return 0;
    }
    // Any line that starts with '!' is read as a header line wherever it stands, even between data
    // lines.
    if (!line.empty() && line[0] == '!') {
      if (std::string why = readHeaderLine(line, columns, data); !why.empty()) return fail(lineNumber, why);
      continue;
    }
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    // Checked on every data line, so a header without all five ITEM columns fails at the first
    // data line, with no line number given.
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i] == 0) return fail(0, "the header gives no !ITEM_" + std::string(kItemNames[i]) + "= column");
    MeasuredReflection reflection;
    if (std::string why = readDataLine(line, columns, reflection); !why.empty()) return fail(lineNumber, why);
    // A negative sigma marks the reflection as rejected. It is counted in leftOut rather than
    // refused, and its reason is set at the end mark.
    if (reflection.sigma < 0.0) {
      ++data.leftOut;
      continue;
    }
    data.reflections.push_back(reflection);
  }
  // Text that runs out without the end mark fails even when reflections were read.
  return fail(0, "no \"!END_OF_DATA\" line: the file is cut short");
}
