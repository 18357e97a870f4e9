// Reading HKLF 3 and 4 files line by line in their fixed columns.
#include "expwrite/hklf_reader.hpp"

#include <cfloat>
#include <cmath>

#include "terminal/fixed_field.hpp"  // Field, readIntField, readDoubleField

namespace {

// 3I4,2F8.2 and the batch number (I4).
constexpr Field kIndexFields[3] = {{1, 4}, {5, 4}, {9, 4}};
constexpr Field kValueField{13, 8}, kSigmaField{21, 8}, kBatchField{29, 4};
constexpr int kImpliedDecimals = 2;
constexpr std::size_t kShortestLine = 28;  // the five fields

// The common forms of the fields, read without the general Fortran reader
// (which handles the rest: blanks inside a number, exponents, implied
// decimals). false: not of the common form.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Leading blanks, an optional sign, digits, trailing blanks.
bool quickInteger(std::string_view text, int& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t first = i;
  int magnitude = 0;
  for (; i < text.size() && isDigit(text[i]) && i - first < 9; ++i) magnitude = 10 * magnitude + (text[i] - '0');
  if (i == first) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

// Leading blanks, an optional sign, digits with a decimal point, trailing
// blanks: the digits as an integer divided by a power of ten, one correctly
// rounded division, as strtod would give it.
bool quickReal(std::string_view text, double& value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long long digits = 0;
  int count = 0, decimals = -1;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      digits = 10 * digits + (text[i] - '0');
      ++count;
      if (decimals >= 0) ++decimals;
    } else if (text[i] == '.' && decimals < 0) {
      decimals = 0;
    } else {
      break;
    }
  }
  if (count == 0 || decimals < 0 || decimals > 8) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return false;
  value = static_cast<double>(digits) / kPowers[decimals];
  if (negative) value = -value;
  return true;
}

// A field with a digit, blanks, then more: two numbers, which Fortran's
// reading with blanks ignored would run together ("10 1" as 101).
bool holdsTwoNumbers(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  for (std::size_t i = 1; last != std::string_view::npos && i < last; ++i)
    if (text[i] == ' ' && isDigit(text[i - 1])) return true;
  return false;
}

int readInteger(std::string_view text, int& value) { return quickInteger(text, value) ? 0 : readIntField(text, value); }

bool isBlankLine(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// The next line of text from position at (which moves past its line end),
// without its CR.
std::string_view nextLine(std::string_view text, std::size_t& at) {
  const std::size_t end = text.find('\n', at);
  std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  at = end == std::string_view::npos ? text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool onlyBlankLinesFrom(std::string_view text, std::size_t at) {
  while (at < text.size())
    if (!isBlankLine(nextLine(text, at))) return false;
  return true;
}

std::string columns(Field field) {
  return "columns " + std::to_string(field.start) + "-" + std::to_string(field.start + field.width - 1);
}

// A real of the line that single precision holds. Empty: read; otherwise what is wrong.
std::string readValue(std::string_view line, Field field, const char* name, double& value) {
  const std::string_view text = fieldText(line, field);
  if (!quickReal(text, value) && readDoubleField(text, kImpliedDecimals, value) != 0)
    return std::string(name) + " (" + columns(field) + ") is not a number: \"" + std::string(fieldText(line, field)) +
           "\"";
  if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
    return std::string(name) + " (" + columns(field) + ") is beyond single precision";
  return {};
}

// One data line. Empty: read; otherwise what is wrong.
std::string readLine(std::string_view line, Measured measured, MeasuredReflection& reflection) {
  if (line.size() < kShortestLine)
    return "a short line: h, k, l, " + std::string(measured == Measured::F ? "F, sigma(F)" : "F**2, sigma(F**2)") +
           " take columns 1-28 (3I4,2F8.2)";
  static const char* const kIndexNames[3] = {"h", "k", "l"};
  int* const indices[3] = {&reflection.h, &reflection.k, &reflection.l};
  for (int i = 0; i < 3; ++i) {
    if (holdsTwoNumbers(fieldText(line, kIndexFields[i])))
      return std::string(kIndexNames[i]) + " (" + columns(kIndexFields[i]) + ") holds two numbers, \"" +
             std::string(fieldText(line, kIndexFields[i])) +
             "\": HKLF is fixed-column, h, k and l take four columns each (3I4), not numbers separated by blanks";
    if (readInteger(fieldText(line, kIndexFields[i]), *indices[i]) != 0)
      return std::string(kIndexNames[i]) + " (" + columns(kIndexFields[i]) + ") is not an integer: \"" +
             std::string(fieldText(line, kIndexFields[i])) + "\"";
  }
  const char* valueName = measured == Measured::F ? "F" : "F**2";
  if (std::string fault = readValue(line, kValueField, valueName, reflection.value); !fault.empty()) return fault;
  const char* sigmaName = measured == Measured::F ? "sigma(F)" : "sigma(F**2)";
  if (std::string fault = readValue(line, kSigmaField, sigmaName, reflection.sigma); !fault.empty()) return fault;
  int batch = 0;
  if (readInteger(fieldText(line, kBatchField), batch) != 0)
    return "the batch number (" + columns(kBatchField) + ") is not an integer: \"" +
           std::string(fieldText(line, kBatchField)) + "\"";
  if (!(reflection.sigma > 0.0)) return std::string(sigmaName) + " is not above 0";
  if (reflection.sigma < FLT_MIN) return std::string(sigmaName) + " is below single precision";
  return {};
}

}  // namespace

int readHklf(std::string_view text, std::string_view fileName, Measured measured, MeasuredReflections& data,
             std::string& message) {
  data = MeasuredReflections{};
  data.measured = measured;
  data.format = measured == Measured::F ? "SHELX HKLF 3 (F)" : "SHELX HKLF 4 (F**2)";
  auto fail = [&](std::string what) {
    message = std::move(what);
    data.reflections.clear();
    return 1;
  };
  std::size_t at = 0;
  for (long lineNumber = 1; at < text.size(); ++lineNumber) {
    const std::string_view line = nextLine(text, at);
    if (isBlankLine(line) && onlyBlankLinesFrom(text, at)) break;
    MeasuredReflection reflection;
    if (std::string fault = readLine(line, measured, reflection); !fault.empty()) {
      // A line whose indices are all zero ends the data, whatever follows on it.
      int h = 1, k = 1, l = 1;
      if (line.size() >= 12 && readIntField(fieldText(line, kIndexFields[0]), h) == 0 &&
          readIntField(fieldText(line, kIndexFields[1]), k) == 0 &&
          readIntField(fieldText(line, kIndexFields[2]), l) == 0 && h == 0 && k == 0 && l == 0)
        break;
      return fail(std::string(fileName) + ", line " + std::to_string(lineNumber) + ": " + fault);
    }
    if (reflection.h == 0 && reflection.k == 0 && reflection.l == 0) break;
    if (std::abs(reflection.h) > kLargestIndex || std::abs(reflection.k) > kLargestIndex ||
        std::abs(reflection.l) > kLargestIndex)
      return fail(std::string(fileName) + ", line " + std::to_string(lineNumber) + ": an index beyond +-" +
                  std::to_string(kLargestIndex));
    data.reflections.push_back(reflection);
  }
  if (data.reflections.empty())
    return fail(std::string(fileName) + " holds no reflection" + (text.empty() ? " (the file is empty)" : ""));
  return 0;
}
