// Two- and three-column profiles: comments, then 2-theta, intensity and
// optionally the uncertainty a line, read into the profile FXYE files are
// written from.
#include "two_column_profile.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "line_cursor.hpp"
#include "terminal/fixed_field.hpp"     // readDoubleField
#include "terminal/fortran_format.hpp"  // padRight

namespace {

constexpr std::size_t kTitleColumns = 80;
constexpr std::size_t kMaxColumns = 3;  // 2-theta, intensity, uncertainty

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  return text.substr(start);
}

// The numbers of a point line, at most kMaxColumns (a fourth makes the line
// not a point). Words are separated by blanks and TABs, or by one comma with
// blanks around it. 0: read; 1: not two or three finite single-precision
// numbers so separated.
int readPointNumbers(std::string_view line, std::vector<double>& numbers) {
  numbers.clear();
  std::string_view rest = skipBlanks(line);
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end]) && rest[end] != ',') ++end;
    double value = 0.0;
    if (end == 0 || numbers.size() == kMaxColumns) return 1;
    if (readDoubleField(rest.substr(0, end), 0, value) != 0 || !std::isfinite(value) || std::fabs(value) > FLT_MAX)
      return 1;
    numbers.push_back(value);
    rest = skipBlanks(rest.substr(end));
    if (!rest.empty() && rest.front() == ',') {
      rest = skipBlanks(rest.substr(1));
      if (rest.empty()) return 1;  // a comma with no number after it
    }
  }
  return numbers.size() >= 2 ? 0 : 1;
}

// A comment that makes no title: empty, a rule of "=" signs (as headers
// frame their sections with), or the names of the columns.
bool isTitleless(std::string_view text) {
  if (text.find_first_not_of("= \t") == std::string_view::npos) return true;
  return isColumnNameLine(text);
}

std::string lineText(int number) { return "line " + std::to_string(number); }

std::string degreesText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Where a point line writes digits on both sides of a comma ("12,5"): a
// decimal comma, which reads as a separator. 0 when no line does.
bool hasDecimalComma(std::string_view line) {
  for (std::size_t i = 1; i + 1 < line.size(); ++i)
    if (line[i] == ',' && line[i - 1] >= '0' && line[i - 1] <= '9' && line[i + 1] >= '0' && line[i + 1] <= '9')
      return true;
  return false;
}

// 0: 2-theta rises and its steps are constant within kStepSpreadLimit; 1:
// not, and error names the fault: a 2-theta that does not rise (a repeat, a
// fall, or the decimal comma that made them), or the range of steps found.
// Fewer than three points have one step at most.
int checkConstantStep(const std::vector<double>& twoTheta, const std::vector<int>& lineNumbers,
                      int decimalCommaLine, std::string& error) {
  for (std::size_t i = 1; i < twoTheta.size(); ++i) {
    if (twoTheta[i] > twoTheta[i - 1]) continue;
    const std::string where = lineText(lineNumbers[i - 1]) + " to " + lineText(lineNumbers[i]);
    if (decimalCommaLine > 0)
      error = "2-theta does not rise from " + where + " (" + degreesText(twoTheta[i - 1]) + ", then " +
              degreesText(twoTheta[i]) + "): " + lineText(decimalCommaLine) +
              " writes a decimal comma, which reads as a separator; write numbers with a decimal point";
    else if (twoTheta[i] == twoTheta[i - 1])
      error = lineText(lineNumbers[i]) + " repeats the 2-theta " + degreesText(twoTheta[i]) + " of " +
              lineText(lineNumbers[i - 1]) + "; the FXYE file needs 2-theta rising by one constant step";
    else
      error = "2-theta falls from " + degreesText(twoTheta[i - 1]) + " to " + degreesText(twoTheta[i]) + " (" +
              where + "); the FXYE file needs 2-theta rising by one constant step";
    return 1;
  }
  if (twoTheta.size() < 3) return 0;
  double smallest = twoTheta[1] - twoTheta[0], largest = smallest;
  for (std::size_t i = 2; i < twoTheta.size(); ++i) {
    const double step = twoTheta[i] - twoTheta[i - 1];
    smallest = std::min(smallest, step);
    largest = std::max(largest, step);
  }
  const double mean = (twoTheta.back() - twoTheta.front()) / static_cast<double>(twoTheta.size() - 1);
  if (mean != 0.0 && (largest - smallest) / std::fabs(mean) <= kStepSpreadLimit) return 0;
  error = "2-theta steps are not constant: from " + degreesText(smallest) + " to " + degreesText(largest) +
          " degrees; the FXYE file needs one constant step";
  return 1;
}

}  // namespace

bool isColumnNameLine(std::string_view line) {
  line = skipBlanks(line);
  if (isCommentLine(line)) line = skipBlanks(line.substr(1));
  std::vector<std::string_view> words;
  while (!line.empty()) {
    std::size_t end = 0;
    while (end < line.size() && !isBlank(line[end]) && line[end] != ',') ++end;
    if (end > 0) words.push_back(line.substr(0, end));
    line = skipBlanks(line.substr(std::min(end + 1, line.size())));
  }
  if (words.size() < 2 || words.size() > kMaxColumns + 1) return false;
  for (std::string_view word : words) {
    double value = 0.0;
    if (readDoubleField(word, 0, value) == 0) return false;
  }
  std::string first(words.front());
  std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::tolower(c); });
  return first.find("theta") != std::string::npos || first.find("2th") != std::string::npos ||
         first.find("tth") != std::string::npos;
}

bool isCommentLine(std::string_view line) {
  line = skipBlanks(line);
  return !line.empty() && (line.front() == '#' || line.front() == '!' || line.front() == ';');
}

bool isPointLine(std::string_view line) {
  std::vector<double> numbers;
  return readPointNumbers(line, numbers) == 0;
}

int readTwoColumnProfile(std::string_view content, std::string_view fileName, ChiProfile& profile,
                         std::string& error) {
  profile.title.clear();
  profile.twoTheta.clear();
  profile.intensity.clear();
  profile.uncertainty.clear();
  // 2-theta as written, for the step check: single precision would blur a
  // step of 0.01 degree at 100 degrees by more than the limit.
  std::vector<double> twoTheta;
  std::vector<int> pointLines;
  int decimalCommaLine = 0;
  std::vector<double> numbers;
  std::size_t columns = 0;
  int firstPointLine = 0;
  LineCursor lines(content);
  std::string_view line;
  while (lines.next(line)) {
    if (isCommentLine(line)) {
      const std::string_view text = trimRight(skipBlanks(skipBlanks(line).substr(1)));
      if (profile.title.empty() && !isTitleless(text) && twoTheta.empty()) profile.title = padRight(text, kTitleColumns);
      continue;
    }
    if (skipBlanks(line).empty()) continue;
    if (twoTheta.empty() && isColumnNameLine(line)) continue;  // a header of column names
    if (readPointNumbers(line, numbers) != 0) {
      error = "bad point in " + lineText(lines.lineNumber()) +
              ": expected 2-theta and intensity (and an uncertainty), separated by blanks, TABs or a comma";
      return 1;
    }
    if (columns == 0) {
      columns = numbers.size();
      firstPointLine = lines.lineNumber();
    } else if (numbers.size() != columns) {
      error = "bad point in " + lineText(lines.lineNumber()) + ": expected " + std::to_string(columns) +
              " numbers, as on " + lineText(firstPointLine);
      return 1;
    }
    if (columns == kMaxColumns && numbers[2] < 0.0) {
      error = "negative uncertainty in " + lineText(lines.lineNumber());
      return 1;
    }
    // The FXYE file carries the uncertainty, and its reader weights a point
    // by 1/uncertainty**2: 0 would be an infinite weight.
    if (columns == kMaxColumns && numbers[2] == 0.0) {
      error = "uncertainty 0 in " + lineText(lines.lineNumber()) +
              ": the point would have an infinite weight; give each point an uncertainty above 0";
      return 1;
    }
    if (decimalCommaLine == 0 && hasDecimalComma(line)) decimalCommaLine = lines.lineNumber();
    twoTheta.push_back(numbers[0]);
    pointLines.push_back(lines.lineNumber());
    profile.twoTheta.push_back(static_cast<float>(numbers[0]));
    profile.intensity.push_back(static_cast<float>(numbers[1]));
    if (columns == kMaxColumns) profile.uncertainty.push_back(static_cast<float>(numbers[2]));
  }
  if (twoTheta.empty()) {
    error = "no point (2-theta and intensity) after the comments, " + lineText(lines.lineNumber());
    return 1;
  }
  if (profile.title.empty()) profile.title = padRight(fileName, kTitleColumns);
  return checkConstantStep(twoTheta, pointLines, decimalCommaLine, error);
}
