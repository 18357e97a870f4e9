// Reading an MTZ file's reflections through gemmi, checking every value taken.
#include "expwrite/mtz_reader.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>

#include <gemmi/mtz.hpp>  // gemmi::Mtz, MemoryStream

namespace {

constexpr std::string_view kMtzMark = "MTZ ";
constexpr std::size_t kMtzDataStart = 80;  // bytes before the first reflection row

struct ColumnPair {
  const char* value;
  const char* sigma;
};
// The columns taken when the user names none, in this order.
constexpr ColumnPair kUsualPairs[] = {{"I", "SIGI"}, {"IMEAN", "SIGIMEAN"}, {"F", "SIGF"}};

bool isIntensityType(char type) { return type == 'J' || type == 'K'; }
bool isAmplitudeType(char type) { return type == 'F' || type == 'G'; }
bool isSigmaType(char type) { return type == 'Q' || type == 'L' || type == 'M'; }

std::string typeText(char type) { return std::string("type ") + type; }

// The columns to read. Empty: found; otherwise why none is taken.
std::string chooseColumns(const gemmi::Mtz& mtz, const std::string& valueLabel, const std::string& sigmaLabel,
                          const gemmi::Mtz::Column*& value, const gemmi::Mtz::Column*& sigma) {
  if (!valueLabel.empty()) {
    value = mtz.column_with_label(valueLabel);
    sigma = mtz.column_with_label(sigmaLabel);
    for (const auto& [label, column] : {std::pair{valueLabel, value}, std::pair{sigmaLabel, sigma}})
      if (column == nullptr) return "no column is labelled " + label;
    if (!isIntensityType(value->type) && !isAmplitudeType(value->type))
      return "the column " + valueLabel + " is of " + typeText(value->type) +
             ", neither intensities (J, K) nor amplitudes (F, G)";
    if (!isSigmaType(sigma->type))
      return "the column " + sigmaLabel + " is of " + typeText(sigma->type) + ", not a standard deviation (Q, L, M)";
    return {};
  }
  for (const ColumnPair& pair : kUsualPairs) {
    value = mtz.column_with_label(pair.value);
    sigma = mtz.column_with_label(pair.sigma);
    if (value != nullptr && sigma != nullptr && (isIntensityType(value->type) || isAmplitudeType(value->type)) &&
        isSigmaType(sigma->type))
      return {};
  }
  for (bool (*kind)(char) : {isIntensityType, isAmplitudeType})
    for (std::size_t c = 0; c + 1 < mtz.columns.size(); ++c)
      if ((kind == isIntensityType ? mtz.columns[c].type == 'J' : mtz.columns[c].type == 'F') &&
          mtz.columns[c + 1].type == 'Q') {
        value = &mtz.columns[c];
        sigma = &mtz.columns[c + 1];
        return {};
      }
  return "no intensities (I and SIGI, IMEAN and SIGIMEAN, or a column of type J followed by one of type Q) and no "
         "amplitudes (F and SIGF, or type F followed by type Q): name the columns with --columns VALUE,SIGMA";
}

// An unmerged file's M/ISYM values, checked before gemmi turns them into
// operators (a value that is not a small integer would be no operator).
bool symmetryCodesValid(const gemmi::Mtz& mtz) {
  const gemmi::Mtz::Column* codes = mtz.column_with_label("M/ISYM");
  if (codes == nullptr || codes->type != 'Y') return true;
  const float largest = 256.0f * 2.0f;  // gemmi takes the code from the low byte
  for (std::size_t n = codes->idx; n < mtz.data.size(); n += mtz.columns.size()) {
    const float code = mtz.data[n];
    if (!(code >= 0 && code < largest) || code != std::nearbyint(code)) return false;
    const int isym = static_cast<int>(code) & 0xFF;
    if (isym < 1 || static_cast<std::size_t>((isym - 1) / 2) >= mtz.symops.size()) return false;
  }
  return true;
}

bool hasCell(const gemmi::UnitCell& cell) { return cell.a > 0 && cell.b > 0 && cell.c > 0; }

// The cell and wavelength of the column's data set, else of the file.
void takeCrystal(const gemmi::Mtz& mtz, const gemmi::Mtz::Column& column, MeasuredReflections& data) {
  const gemmi::Mtz::Dataset* own = nullptr;
  for (const gemmi::Mtz::Dataset& set : mtz.datasets)
    if (set.id == column.dataset_id) own = &set;
  const gemmi::UnitCell& cell = own != nullptr && hasCell(own->cell) ? own->cell : mtz.cell;
  if (hasCell(cell)) data.cell = std::array<double, 6>{cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
  if (own != nullptr && own->wavelength > 0) {
    data.wavelength = own->wavelength;
    return;
  }
  // Columns of the base data set (an unmerged file's): the one wavelength the
  // other data sets agree on.
  for (const gemmi::Mtz::Dataset& set : mtz.datasets) {
    if (!(set.wavelength > 0)) continue;
    if (data.wavelength && *data.wavelength != set.wavelength) {
      data.wavelength.reset();
      return;
    }
    data.wavelength = set.wavelength;
  }
}

std::string rowText(std::size_t row) { return "row " + std::to_string(row + 1) + ": "; }

// Every row's indices, checked before gemmi turns them into integers. Empty:
// integers within +-9999; otherwise the first that is not, with its row.
std::string checkIndices(const gemmi::Mtz& mtz) {
  static const char* const kIndexNames[3] = {"H", "K", "L"};
  const std::size_t width = mtz.columns.size();
  for (std::size_t row = 0; row < static_cast<std::size_t>(mtz.nreflections); ++row)
    for (std::size_t i = 0; i < 3; ++i) {
      const float index = mtz.data[row * width + i];
      if (std::isfinite(index) && std::fabs(index) <= static_cast<float>(kLargestIndex) &&
          index == std::nearbyint(index))
        continue;
      const std::string where = rowText(row);
      if (std::isnan(index)) return where + kIndexNames[i] + " is missing";
      if (!(std::fabs(index) <= static_cast<float>(kLargestIndex)))
        return where + kIndexNames[i] + " lies beyond +-" + std::to_string(kLargestIndex);
      if (index != std::nearbyint(index)) return where + kIndexNames[i] + " is not an integer";
    }
  return {};
}

// The rows' reflections. Empty: read; otherwise what is wrong, with its row.
std::string readRows(const gemmi::Mtz& mtz, const gemmi::Mtz::Column& value, const gemmi::Mtz::Column& sigma,
                     MeasuredReflections& data) {
  const std::size_t width = mtz.columns.size();
  data.reflections.reserve(static_cast<std::size_t>(mtz.nreflections));
  for (std::size_t row = 0; row < static_cast<std::size_t>(mtz.nreflections); ++row) {
    const float* const columns = &mtz.data[row * width];
    MeasuredReflection reflection;
    reflection.h = static_cast<int>(columns[0]);  // checked by checkIndices
    reflection.k = static_cast<int>(columns[1]);
    reflection.l = static_cast<int>(columns[2]);
    const float measured = columns[value.idx], deviation = columns[sigma.idx];
    if (std::isnan(measured) || std::isnan(deviation)) {
      ++data.leftOut;
      continue;
    }
    if (reflection.h == 0 && reflection.k == 0 && reflection.l == 0) return rowText(row) + "the reflection 0 0 0";
    if (std::isinf(measured)) return rowText(row) + value.label + " is not finite";
    if (!(deviation > 0) || std::isinf(deviation)) return rowText(row) + sigma.label + " is not above 0 and finite";
    reflection.value = measured;
    reflection.sigma = deviation;
    data.reflections.push_back(reflection);
  }
  return {};
}

// The first four characters of a header record as gemmi compares them.
std::uint32_t recordWord(const char* record) {
  std::uint32_t word = 0;
  for (int k = 0; k < 4; ++k) word = (word << 8) | static_cast<unsigned char>(record[k]);
  return word & ~0x20202020u;
}

bool isBlankByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// gemmi trims a history record from its first non-blank character for 80
// characters, past the end of its 81-byte buffer when the record starts with
// blanks. The copy it is given has a history record's leading blank marked
// '_' (history is not used here), so that a damaged or unusual file cannot
// make it read beyond the record; and no text record of the main headers or
// the history starting with a byte above 127. (The batch headers, binary
// words between text records, are left as they are.) The header offset is taken as gemmi takes
// it; a file where it points nowhere is left to gemmi's own checks.
// Where the headers begin, in 4-byte words from 1, read as gemmi reads it
// (bytes 5-8, or 13-20 when those hold -1; the machine stamp's byte order).
// 0 when the file is too short to hold it.
std::int64_t headerOffset(std::string_view bytes) {
  if (bytes.size() < 20) return 0;
  const bool otherOrder = (static_cast<unsigned char>(bytes[9]) & 0xf0) == 0x10;  // big-endian file
  std::int32_t offset32 = 0;
  std::memcpy(&offset32, bytes.data() + 4, 4);
  if (otherOrder) offset32 = static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(offset32)));
  std::int64_t offset = offset32;
  if (offset32 == -1) {
    std::memcpy(&offset, bytes.data() + 12, 8);
    if (otherOrder) offset = static_cast<std::int64_t>(__builtin_bswap64(static_cast<std::uint64_t>(offset)));
  }
  return offset;
}

// gemmi seeks to the headers without a check of its own: they must begin
// after the first 80 bytes and within the file.
bool headersWithinFile(std::string_view bytes) {
  const std::int64_t offset = headerOffset(bytes);
  return offset > 20 && offset <= static_cast<std::int64_t>(bytes.size() / 4);
}

std::string withGuardedHistory(std::string_view bytes) {
  std::string copy(bytes);
  if (!headersWithinFile(copy)) return copy;
  const std::int64_t offset = headerOffset(copy);
  constexpr std::size_t kRecord = 80;
  std::size_t at = static_cast<std::size_t>(offset - 1) * 4;
  bool afterEnd = false;
  for (; at + kRecord <= copy.size(); at += kRecord) {
    char* record = copy.data() + at;
    const std::uint32_t word = recordWord(record);
    if (afterEnd && (word == recordWord("MTZB") || word == recordWord("MTZE"))) break;  // batch headers are binary
    // gemmi shifts the first characters of a text record as signed chars:
    // one above 127 (which no keyword holds) becomes '?', still no keyword.
    for (int k = 0; k < 4; ++k)
      if (static_cast<unsigned char>(record[k]) > 127) record[k] = '?';
    if (!afterEnd) {
      afterEnd = (word >> 8) == (recordWord("END ") >> 8);
      continue;
    }
    if (isBlankByte(record[0])) record[0] = '_';
  }
  return copy;
}

}  // namespace


bool looksLikeMtz(std::string_view bytes) { return bytes.substr(0, kMtzMark.size()) == kMtzMark; }

int readMtz(std::string_view bytes, std::string_view fileName, const std::string& valueLabel,
            const std::string& sigmaLabel, MeasuredReflections& data, std::string& message) {
  data = MeasuredReflections{};
  const std::string name(fileName);
  auto fail = [&](const std::string& why) {
    data = MeasuredReflections{};
    message = name + ": " + why;
    return 1;
  };
  if (bytes.size() >= 20 && !headersWithinFile(bytes))  // a shorter file gemmi refuses itself
    return fail("cannot be read as an MTZ file: the header position (bytes 5-8) lies outside the file");
  gemmi::Mtz mtz;
  const std::string guarded = withGuardedHistory(bytes);
  try {
    mtz.read_stream(gemmi::MemoryStream(guarded.data(), guarded.size()), false);
    // The rows the headers announce must be in the file before room is made for them.
    const double rowBytes = 4.0 * static_cast<double>(mtz.columns.size()) * static_cast<double>(mtz.nreflections);
    if (mtz.nreflections < 0 || mtz.columns.size() < 3 || kMtzDataStart + rowBytes > static_cast<double>(bytes.size()))
      return fail("the headers announce " + std::to_string(mtz.nreflections) + " rows of " +
                  std::to_string(mtz.columns.size()) + " columns, which the file does not hold");
    gemmi::MemoryStream rows(bytes.data(), bytes.size());
    mtz.read_raw_data(rows);
    if (std::string why = checkIndices(mtz); !why.empty()) return fail(why);
    if (!symmetryCodesValid(mtz)) return fail("an M/ISYM value names no symmetry operator of the file");
    if (!mtz.is_merged()) mtz.switch_to_original_hkl();
  } catch (const std::exception& error) {
    return fail(std::string("cannot be read as an MTZ file: ") + error.what());
  }
  const gemmi::Mtz::Column* value = nullptr;
  const gemmi::Mtz::Column* sigma = nullptr;
  if (std::string why = chooseColumns(mtz, valueLabel, sigmaLabel, value, sigma); !why.empty()) return fail(why);
  data.measured = isIntensityType(value->type) ? Measured::FSquared : Measured::F;
  data.format = std::string(mtz.is_merged() ? "merged" : "unmerged") + " MTZ, columns " + value->label + " and " +
                sigma->label + (data.measured == Measured::FSquared ? " (intensities)" : " (amplitudes)");
  if (std::string why = readRows(mtz, *value, *sigma, data); !why.empty()) return fail(why);
  if (data.leftOut > 0) data.leftOutReason = "missing in column " + value->label + " or " + sigma->label;
  if (data.reflections.empty()) return fail("the columns " + value->label + " and " + sigma->label + " hold no value");
  takeCrystal(mtz, *value, data);
  return 0;
}
