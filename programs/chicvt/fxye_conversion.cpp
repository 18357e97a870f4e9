// CHI files and two-column profiles in, FXYE powder-data files out.
#include "fxye_conversion.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chi_line_layout.hpp"
#include "fast_fields.hpp"
#include "line_cursor.hpp"
#include "two_column_profile.hpp"
#include "terminal/atomic_file.hpp"
#include "terminal/degree_functions.hpp"  // tanDeg
#include "terminal/fixed_field.hpp"     // Field, fieldText, readIntField
#include "terminal/fortran_format.hpp"  // fmtI, fmtPE, padRight

namespace {

// The CHI file: title on line 1, lines 2 and 3 ignored, the count on line 4,
// then one point per line. Reals without a point take 7 implied decimals in
// their fields; a number read whole as a word takes none.
constexpr int kTitleLine = 1, kCountLine = 4;
constexpr Field kPointCount{7, 5};
constexpr Field kTwoTheta{1, 14}, kIntensity{15, 15};
constexpr Field kPointFields[] = {kTwoTheta, kIntensity};
constexpr int kChiImpliedDecimals = 7;
constexpr int kWordImpliedDecimals = 0;

// The uncertainty of a point at 2-theta = 0 (where the tangent is 0), and of
// any point whose estimate overflows: the largest single-precision value, so
// that the point carries no weight, as the estimate tends to there.
constexpr float kNoWeightUncertainty = FLT_MAX;

// The FXYE file: fixed records of 80 columns and CR LF.
constexpr std::size_t kRecordColumns = 80;
constexpr std::string_view kRecordEnd = "\r\n";

// BANK line: "BANK 1", N (I5), N (I5), " CONS", start and step in
// centidegrees (1PE13.6 each), " 0 0  FXYE".
std::string bankLine(int pointCount, float start, float step) {
  return "BANK 1" + fmtI(pointCount, 5) + fmtI(pointCount, 5) + " CONS" + fmtPE(start, 13, 6) + fmtPE(step, 13, 6) +
         " 0 0  FXYE";
}

// Data record: position in centidegrees, intensity, uncertainty (E15.6 each),
// blanks to column 80. Appended in place: this is the bulk of the file.
constexpr int kDataFieldWidth = 15;
void appendDataRecord(std::string& out, float position, float intensity, float uncertainty) {
  appendE6(out, position, kDataFieldWidth);
  appendE6(out, intensity, kDataFieldWidth);
  appendE6(out, uncertainty, kDataFieldWidth);
  out.append(kRecordColumns - 3 * kDataFieldWidth, ' ');
  out.append(kRecordEnd);
}

void appendRecord(std::string& out, std::string_view text) {
  const std::size_t used = std::min(text.size(), kRecordColumns);
  out.append(text.substr(0, used));
  out.append(kRecordColumns - used, ' ');
  out.append(kRecordEnd);
}

std::string lineText(int number) { return "line " + std::to_string(number); }

std::string columnsText(int first, int last) { return std::to_string(first) + "-" + std::to_string(last); }

// The point count of line 4: its field, or the word standing elsewhere.
// 0: read; 1: not a count (error says why).
int readPointCount(std::string_view line, int& pointCount, std::string& error) {
  const LineWords words = firstWords(line);
  if (words.count == 0) {
    error = "no point count in " + lineText(kCountLine);
    return 1;
  }
  const bool inField = fitsFields(words, &kPointCount, 1);
  const LineWord& word = words.words[0];
  const int status = inField ? readIntField(line, kPointCount, pointCount) : readIntField(word.text, pointCount);
  if (status != 0 || pointCount < 0) {
    error = "bad point count in " + lineText(kCountLine) + ", columns " +
            (inField ? columnsText(kPointCount.start, kPointCount.start + kPointCount.width - 1)
                     : columnsText(word.first, word.last));
    return 1;
  }
  return 0;
}

// 2-theta and intensity of a data line: their fields, or the first two words
// when the numbers stand elsewhere. 0: read; 1: not two finite numbers.
int readPoint(std::string_view line, float& twoTheta, float& intensity) {
  const LineWords words = firstWords(line);
  bool read = false;
  if (fitsFields(words, kPointFields, 2)) {
    read = readRealFieldFast(fieldText(line, kTwoTheta), kChiImpliedDecimals, twoTheta) == 0 &&
           readRealFieldFast(fieldText(line, kIntensity), kChiImpliedDecimals, intensity) == 0;
  } else if (words.count >= 2) {
    read = readRealFieldFast(words.words[0].text, kWordImpliedDecimals, twoTheta) == 0 &&
           readRealFieldFast(words.words[1].text, kWordImpliedDecimals, intensity) == 0;
  }
  // A number beyond single precision (1e39) would write Infinity into the file.
  return read && std::isfinite(twoTheta) && std::isfinite(intensity) ? 0 : 1;
}

// The first line that holds more than blanks and TABs, and its number (the
// line after the last when there is none).
std::string_view firstNonBlankLine(std::string_view content, int& lineNumber) {
  LineCursor lines(content);
  std::string_view line;
  while (lines.next(line)) {
    if (line.find_first_not_of(" \t") != std::string_view::npos) {
      lineNumber = lines.lineNumber();
      return line;
    }
  }
  lineNumber = lines.lineNumber() + 1;
  return {};
}

// The classic CHI layout: the header's four lines, then the points its count
// gives. 0: read; 1: bad input, described in error, and inHeader tells
// whether it was in the header (the title and count lines).
int readClassicProfile(std::string_view content, ChiProfile& profile, std::string& error, bool& inHeader) {
  profile.uncertainty.clear();
  LineCursor lines(content);
  std::string_view line;
  inHeader = true;
  for (int header = 1; header <= kCountLine; ++header) {
    if (!lines.next(line)) {
      error = "end of file in the header, " + lineText(header);
      return 1;
    }
    if (header == kTitleLine) profile.title = padRight(line, kRecordColumns);
  }
  int pointCount = 0;
  if (readPointCount(line, pointCount, error) != 0) return 1;
  inHeader = false;
  profile.twoTheta.clear();
  profile.intensity.clear();
  for (int i = 0; i < pointCount; ++i) {
    if (!lines.next(line)) {
      error = "end of file in " + lineText(lines.lineNumber() + 1) + ": " + std::to_string(pointCount) +
              " points expected, " + std::to_string(i) + " found";
      return 1;
    }
    float twoTheta = 0.0f, intensity = 0.0f;
    if (readPoint(line, twoTheta, intensity) != 0) {
      error = "bad real number in " + lineText(lines.lineNumber());
      return 1;
    }
    profile.twoTheta.push_back(twoTheta);
    profile.intensity.push_back(intensity);
  }
  return 0;
}

}  // namespace

int readChiProfile(std::string_view content, ChiProfile& profile, std::string& error, std::string_view fileName) {
  int firstLineNumber = 0;
  const std::string_view firstLine = firstNonBlankLine(content, firstLineNumber);
  if (isCommentLine(firstLine) || isPointLine(firstLine) || isColumnNameLine(firstLine))
    return readTwoColumnProfile(content, fileName, profile, error);
  bool inHeader = false;
  if (readClassicProfile(content, profile, error, inHeader) == 0) return 0;
  // A header that fails is no classic header, and the first line already
  // told that it is no two-column profile: the message says what each needs.
  if (inHeader)
    error += "; neither layout fits: expected a CHI header's point count on line 4, or a comment or two numbers "
             "on " + lineText(firstLineNumber);
  return 1;
}

float fxyeUncertainty(float twoTheta, float intensity) {
  // Counting-statistics estimate over tan(2-theta); |I| so that negative
  // (background-subtracted) intensities get a real uncertainty, and the
  // magnitude, as the tangent is negative above 90 degrees.
  const float tangent = tanDeg(twoTheta);
  if (tangent == 0.0f) return kNoWeightUncertainty;
  const float squareRoot = static_cast<float>(std::sqrt(static_cast<double>(std::fabs(intensity))));
  const float uncertainty = std::fabs(0.1f * squareRoot / tangent);
  return std::isfinite(uncertainty) ? uncertainty : kNoWeightUncertainty;
}

namespace {

// The title and the BANK line: start and step from the first and the last
// point (fewer than two points have no step: 0 rather than a division by zero).
void appendFxyeHeader(const ChiProfile& profile, std::string& out) {
  const int pointCount = static_cast<int>(profile.twoTheta.size());
  const float start = pointCount > 0 ? 100.0f * profile.twoTheta.front() : 0.0f;  // centidegrees
  const float last = pointCount > 0 ? 100.0f * profile.twoTheta.back() : 0.0f;
  const float step = pointCount > 1 ? (last - start) / static_cast<float>(pointCount - 1) : 0.0f;
  appendRecord(out, profile.title);
  appendRecord(out, bankLine(pointCount, start, step));
}

// The data records of points first to end - 1.
void appendFxyeDataRecords(const ChiProfile& profile, std::size_t first, std::size_t end, std::string& out) {
  for (std::size_t i = first; i < end; ++i) {
    const float twoTheta = profile.twoTheta[i];
    const float intensity = profile.intensity[i];
    const float uncertainty =
        profile.uncertainty.empty() ? fxyeUncertainty(twoTheta, intensity) : profile.uncertainty[i];
    appendDataRecord(out, 100.0f * twoTheta, intensity, uncertainty);
  }
}

// Records made and written a block at a time: the file never stands whole in memory.
constexpr std::size_t kRecordsPerBlock = 4096;

int writeAll(std::FILE* stream, std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size()) return 0;
  return errno ? errno : EIO;
}

}  // namespace

void fxyeRecords(const ChiProfile& profile, std::string& out) {
  const std::size_t recordBytes = kRecordColumns + kRecordEnd.size();
  out.clear();
  out.reserve(recordBytes * (profile.twoTheta.size() + 2));
  appendFxyeHeader(profile, out);
  appendFxyeDataRecords(profile, 0, profile.twoTheta.size(), out);
}

namespace {

// Commits the finished temporary over path; on failure error names the step
// that failed (write, rename, or the directory's flush).
int commitNamingTheStep(AtomicFile& file, const std::string& temporary, const std::string& path, std::string& error) {
  AtomicFile::Step failedStep = AtomicFile::Step::Write;
  const int status = file.commit(&failedStep);
  if (status != 0) {
    error = failedStep == AtomicFile::Step::Rename          ? "cannot rename " + temporary + " to " + path
            : failedStep == AtomicFile::Step::SyncDirectory ? path + " written, but not known to be on disk"
                                                            : "cannot write " + temporary;
    error += std::string(": ") + std::strerror(status);
  }
  return status;
}

}  // namespace

int writeFxyeFile(const std::string& path, const ChiProfile& profile, std::string& error) {
  removeStaleTemporaries(path);
  const std::string temporary = runTemporaryPath(path);
  AtomicFile file;
  int status = file.open(path, temporary, AtomicFile::Mode::Binary);
  if (status != 0) {
    error = "cannot create " + temporary + ": " + std::strerror(status);
    return status;
  }
  std::string block;
  block.reserve((kRecordColumns + kRecordEnd.size()) * kRecordsPerBlock);
  appendFxyeHeader(profile, block);
  errno = 0;
  status = writeAll(file.stream(), block);
  const std::size_t pointCount = profile.twoTheta.size();
  for (std::size_t first = 0; first < pointCount && status == 0; first += kRecordsPerBlock) {
    block.clear();
    appendFxyeDataRecords(profile, first, std::min(pointCount, first + kRecordsPerBlock), block);
    status = writeAll(file.stream(), block);
  }
  if (status != 0) {
    file.discard();
    error = "cannot write " + temporary + ": " + std::strerror(status);
    return status;
  }
  return commitNamingTheStep(file, temporary, path, error);
}

int writeFileWhole(const std::string& path, std::string_view content, std::string& error) {
  removeStaleTemporaries(path);
  const std::string temporary = runTemporaryPath(path);
  AtomicFile file;
  int status = file.open(path, temporary, AtomicFile::Mode::Binary);
  if (status != 0) {
    error = "cannot create " + temporary + ": " + std::strerror(status);
    return status;
  }
  if (std::fwrite(content.data(), 1, content.size(), file.stream()) != content.size()) {
    status = errno ? errno : EIO;
    file.discard();
    error = "cannot write " + temporary + ": " + std::strerror(status);
    return status;
  }
  return commitNamingTheStep(file, temporary, path, error);
}
