// Reflection file access: naming, opening, byte-order and index-type detection,
// block reads and the masked hand-out of fields.
#include "expfile/reflection_file.hpp"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "expfile/byte_order.hpp"  // byteSwap32
#include "expfile/experiment_name.hpp"  // experimentBaseName
#include "expfile/histogram_records.hpp"
#include "terminal/fortran_format.hpp"  // fmtI
#include "terminal/run_stop.hpp"        // StopOnIoError, stopRun
#include "terminal/term_input.hpp"      // termInput, UpperCase
#include "terminal/unit_table.hpp"

namespace {

// Used by OpenSingleCrystalReflections when the histogram has no readable "REFLEN" record.
constexpr int kSingleCrystalDefaultLength = 32;  // a histogram without "REFLEN"
// Used by OpenSingleCrystalFile before "REFLEN" is read, and always for a new unmerged file it
// creates.
constexpr int kGeneralDefaultLength = 36;        // the general opener's default
// Fewer records are sampled when the file is shorter; an empty file gives no sample and the
// fallback encoding.
constexpr int kEncodingSample = 32;  // records that decide the byte order
// One bound serves both readings: the sum of integer indices and the magnitude of each real index.
constexpr double kIndexLimit = 10000.0;

// Words are read as signed integers. Indices (1, -2, 3) sum to 6 and pass; the real 1.0 read as an
// integer is 1065353216 and fails, which tells real-valued records from integer ones.
bool plausibleIntegers(const std::array<std::uint32_t, 3>& words) {
  long long sum = 0;
  for (std::uint32_t w : words) sum += std::llabs(static_cast<long long>(static_cast<std::int32_t>(w)));
  return sum < static_cast<long long>(kIndexLimit);
}

// Each index must be finite and either exactly 0 or at least 0.5 and below 10000 in magnitude. The
// integer 1 read as a real is a tiny denormal below 0.5, so integer records fail here.
bool plausibleReals(const std::array<std::uint32_t, 3>& words) {
  for (std::uint32_t w : words) {
    const float v = std::bit_cast<float>(w);
    if (!std::isfinite(v)) return false;
    const double magnitude = std::fabs(static_cast<double>(v));
    if (magnitude != 0.0 && (magnitude < 0.5 || magnitude >= kIndexLimit)) return false;
  }
  return true;
}

std::array<std::uint32_t, 3> swappedWords(const std::array<std::uint32_t, 3>& words) {
  return {byteSwap32(words[0]), byteSwap32(words[1]), byteSwap32(words[2])};
}

// The raw words are swapped first when the candidate says the file has the other byte order, then
// judged as integers or reals.
bool fits(const RecordEncoding& encoding, const std::array<std::uint32_t, 3>& raw) {
  const std::array<std::uint32_t, 3> words = encoding.swapped ? swappedWords(raw) : raw;
  return encoding.integerIndices ? plausibleIntegers(words) : plausibleReals(words);
}

// Valid single-crystal record lengths: the merged length up to the longest.
bool usableSingleCrystalLength(int words) { return words >= kMergedRecordLength && words <= kMaxRecordLength; }

// Reads record n into file.record. 0: read; kReadPastEnd: beyond the last
// whole record; else errno.
int readRecord(ReflectionFile& file, long n) {
  // The reader does the block buffering and, when file.swapped is set, the byte swapping; it
  // returns kReadPastEnd past the last whole record.
  return file.reader.read(unitTable().file(file.unit), n, file.swapped, file.record.data());
}

// Decides the byte order (and, for single-crystal files, the index type) from
// the first records of the freshly opened file.
void detectEncoding(ReflectionFile& file) {
  // Cleared before sampling so the reader hands back the words in the file's own byte order for
  // detectRecordEncoding to judge.
  file.swapped = false;
  std::vector<std::array<std::uint32_t, 3>> indexWords;
  for (long n = 1; n <= kEncodingSample; ++n) {
    // The first failed read, usually the end of a short file, ends the sample.
    if (readRecord(file, n) != 0) break;
    indexWords.push_back({file.record[0], file.record[1], file.record[2]});
  }
  file.record.fill(0);  // the block keeps the raw bytes; reads convert them anew
  const RecordEncoding encoding = detectRecordEncoding(indexWords, file.powder);
  file.swapped = encoding.swapped;
  // Powder indices are always integers, whatever the sample suggested.
  file.integerIndices = file.powder || encoding.integerIndices;
}

std::string experimentFileName(int experimentUnit) { return unitTable().name(experimentUnit); }

// Opens the histogram's file on a free unit from `unit` upwards; a failed open
// names the file and stops the run. A created file replaces an existing one.
void openOnFreeUnit(int experimentUnit, bool create, int& unit, int histogram, char letter) {
  // The name comes from the experiment file's name on its unit, so the reflection file sits beside
  // it.
  const std::string name = reflectionFileName(experimentFileName(experimentUnit), letter, histogram);
  // Only one reflection file is open at a time, so the current one is closed before another unit
  // is sought.
  closeReflectionFile();
  FindFreeUnit(unit);
  // An existing file is deleted first, so a created file starts empty.
  if (create) std::remove(name.c_str());
  const int status = unitTable().open(unit, name, create ? "w+b" : "rb");
  if (status != 0) {
    unitTable().writeLine(UnitTable::kTerminalOut, " ERROR - Reflection file " + name + " of histogram" +
                                                       fmtI(histogram, 3) + " cannot be opened: " +
                                                       std::strerror(status));
    StopOnIoError(status, unit);
  }
}

// Resets every field of the shared state for the new file; merged is cleared here, so callers set
// it afterwards. detect is false for a newly created file, which has no records to sample.
void makeCurrent(ReflectionFile& file, int histogram, int unit, int recordLength, bool powder, bool detect) {
  file.histogram = histogram;
  file.unit = unit;
  file.recordLength = recordLength;
  file.powder = powder;
  file.merged = false;
  file.swapped = false;
  file.integerIndices = powder;
  file.record.fill(0);
  // The reader is reset to the new record length so no block of the previous file is reused.
  file.reader.reset(recordLength);
  if (detect) detectEncoding(file);
}

// Ends the run when a single-crystal record length cannot be a reflection record.
void checkSingleCrystalLength(int experimentUnit, int histogram, int recordLength, char letter) {
  // Accepted lengths run from 22 (merged) to 36 words; anything else, such as a bad "REFLEN"
  // value, ends the run.
  if (usableSingleCrystalLength(recordLength)) return;
  unitTable().writeLine(UnitTable::kTerminalOut,
                        " *** ERROR - Reflection record length" + fmtI(recordLength, 6) + " words for " +
                            reflectionFileName(experimentFileName(experimentUnit), letter, histogram) +
                            " is not 22 to 36");
  // Reached only for an unusable length; the file has not been opened yet.
  stopRun("Invalid reflection file record length", 1);
}

// Hands out the mask's fields from the held record.
void handOut(const ReflectionFile& file, std::uint32_t mask, int fieldCount, ReflectionFields& fields) {
  // Mask bit 0 hands out h, k, l: integer indices are converted to reals, real ones reinterpreted
  // bit for bit.
  if (mask & 1u) {
    for (int i = 0; i < 3; ++i) {
      const std::uint32_t word = file.record[i];
      fields.hkl[i] = file.integerIndices ? static_cast<float>(static_cast<std::int32_t>(word))
                                          : std::bit_cast<float>(word);
    }
  }
  // Mask bit f selects data field f; only fields 1 to fieldCount are looked at.
  for (int f = 1; f <= fieldCount; ++f) {
    if (!(mask & (1u << f))) continue;
    const FieldWords where = file.powder ? powderFieldWords(f) : singleCrystalFieldWords(f, file.recordLength);
    // Fields absent from this record length, or reaching past its last word, are skipped and keep
    // whatever the caller's fields held. For example field 25 in a 30-word record maps to word 32
    // and is skipped.
    if (where.words == 0 || where.firstWord + where.words - 1 > file.recordLength) continue;
    for (int w = 0; w < where.words; ++w) fields.field[f][w] = file.record[where.firstWord - 1 + w];
  }
}

int readReflection(int experimentUnit, int identifier, std::uint32_t mask, ReflectionFields& fields, bool powder) {
  ReflectionFile& file = reflectionFile();
  // The identifier splits into histogram and record: 300042 gives histogram 3 and record 42.
  const int histogram = identifier / kIdentifierBase;
  const int number = identifier - kIdentifierBase * histogram;
  // The file is switched when another histogram is asked for or when none is current (histogram
  // 0).
  if (histogram != file.histogram || file.histogram == 0) {
    // The openers make the file current; their out values are in file.
    int unit = file.unit;
    int recordLength = 0;
    bool integerIndices = false;
    if (powder) {
      OpenPowderFile(experimentUnit, false, unit, histogram, recordLength);
    } else {
      OpenSingleCrystalFile(experimentUnit, false, unit, histogram, recordLength, integerIndices);
    }
  }
  // Fields are handed out even when the read fails, so they then come from the last record held.
  const int status = readRecord(file, number);
  handOut(file, mask, powder ? kPowderFieldCount : kSingleCrystalFieldCount, fields);
  return status;
}

}  // namespace

// Takes the field's first word as a real.
float ReflectionFields::real(int fieldNumber) const { return std::bit_cast<float>(field[fieldNumber][0]); }

// Powder fields 1 to 15 are single words 4 to 18, after the three index words.
FieldWords powderFieldWords(int fieldNumber) {
  if (fieldNumber < 1 || fieldNumber > kPowderFieldCount) return {0, 0};
  return {3 + fieldNumber, 1};
}

// Fields 1 to 21 are words 4 to 24; fields 22 and 23 are three words each at 25 and 28.
FieldWords singleCrystalFieldWords(int fieldNumber, int recordLength) {
  if (fieldNumber >= 1 && fieldNumber <= 21) return {3 + fieldNumber, 1};
  if (fieldNumber == 22) return {25, 3};
  if (fieldNumber == 23) return {28, 3};
  // Fields 24 and 25 are single words in 32-word records, three in 36-word ones.
  const bool wide = recordLength > 32;
  if (fieldNumber == 24) return wide ? FieldWords{31, 3} : FieldWords{31, 1};
  if (fieldNumber == 25) return wide ? FieldWords{34, 3} : FieldWords{32, 1};
  return {0, 0};
}

RecordEncoding detectRecordEncoding(const std::vector<std::array<std::uint32_t, 3>>& indexWords, bool powder) {
  // Each pair is {swapped, integerIndices}: powder tries only integer readings, native first.
  static const RecordEncoding kPowderOrder[] = {{false, true}, {true, true}};
  static const RecordEncoding kSingleCrystalOrder[] = {{false, true}, {false, false}, {true, true}, {true, false}};
  const RecordEncoding* begin = powder ? kPowderOrder : kSingleCrystalOrder;
  const RecordEncoding* end = begin + (powder ? 2 : 4);
  // Native byte order, with integer indices only for powder files.
  const RecordEncoding fallback{false, powder};
  if (indexWords.empty()) return fallback;
  for (const RecordEncoding* e = begin; e != end; ++e) {
    bool all = true;
    // A candidate wins only when every sampled record fits it.
    for (const auto& words : indexWords) all = all && fits(*e, words);
    if (all) return *e;
  }
  // With no candidate fitting all records, the first that fits record 1 alone is taken.
  for (const RecordEncoding* e = begin; e != end; ++e)
    if (fits(*e, indexWords.front())) return *e;
  return fallback;
}

ReflectionFile& reflectionFile() {
  // A function-local static: every caller in the process shares this one state.
  static ReflectionFile file;
  return file;
}

std::string reflectionFileName(const std::string& experimentFileName, char letter, int histogram) {
  // For histogram 3 and letter 'R' the name is the experiment's base name followed by ".R03".
  return experimentBaseName(experimentFileName) + "." + letter + fmtI(histogram, 2, 2);
}

void closeReflectionFile() {
  ReflectionFile& file = reflectionFile();
  // The unit is closed only when a histogram's file is current; the unit number is kept as the
  // proposal for the next open.
  if (file.histogram != 0 && file.unit != 0) unitTable().close(file.unit);
  file.histogram = 0;
  file.reader.reset(file.recordLength);
}

void OpenSingleCrystalReflections(int experimentUnit, int histogram) {
  ReflectionFile& file = reflectionFile();
  closeReflectionFile();
  int recordLength = kSingleCrystalDefaultLength;
  // A readable "REFLEN" replaces the default of 32; a missing or unreadable one leaves it.
  readHistogramInteger(experimentUnit, histogram, "REFLEN", recordLength);
  char letter = 'S';
  std::string value;
  // A " NREFM" record marks a histogram with a merged file, and only then is the user asked; any
  // answer but N picks the merged file and its 22-word length.
  if (readHistogramRecord(experimentUnit, histogram, " NREFM", value) == 0) {
    std::string answer(1, ' ');
    termInput().nextItem("Open the merged reflection file? (<Y>,N)", TermInput::kFreshLine, answer);
    UpperCase(answer, 1);
    if (answer[0] != 'N') {
      letter = 'M';
      recordLength = kMergedRecordLength;
    }
  }
  // The length is checked before the file is opened, so a bad length never opens a unit.
  checkSingleCrystalLength(experimentUnit, histogram, recordLength, letter);
  int unit = file.unit;
  openOnFreeUnit(experimentUnit, false, unit, histogram, letter);
  makeCurrent(file, histogram, unit, recordLength, false, true);
  // Set after makeCurrent, which clears merged.
  file.merged = letter == 'M';
}

void OpenPowderFile(int experimentUnit, bool create, int& unit, int histogram, int& recordLength) {
  // Powder records always have 18 words; the length goes back to the caller.
  recordLength = kPowderRecordLength;
  openOnFreeUnit(experimentUnit, create, unit, histogram, 'R');
  // Only an existing file is sampled for its byte order; a new one keeps native order with integer
  // indices.
  makeCurrent(reflectionFile(), histogram, unit, recordLength, true, !create);
}

void OpenSingleCrystalFile(int experimentUnit, bool create, int& unit, int histogram, int& recordLength,
                           bool& integerIndices) {
  // An input length of 22 is kept; any other starts from 36 and is replaced by a readable
  // "REFLEN".
  if (recordLength != kMergedRecordLength) {
    recordLength = kGeneralDefaultLength;
    readHistogramInteger(experimentUnit, histogram, "REFLEN", recordLength);
  }
  std::string value;
  const bool merged = readHistogramRecord(experimentUnit, histogram, " NREFM", value) == 0;
  const char letter = merged ? 'M' : 'S';
  // A merged histogram always uses 22 words; a new unmerged file always uses 36, whatever "REFLEN"
  // said.
  if (merged) {
    recordLength = kMergedRecordLength;
  } else if (create) {
    recordLength = kGeneralDefaultLength;
  }
  checkSingleCrystalLength(experimentUnit, histogram, recordLength, letter);
  openOnFreeUnit(experimentUnit, create, unit, histogram, letter);
  // The record length is kept in the experiment only by a run that makes the
  // file: readers have the experiment open read-only and never write it.
  if (!merged && create) {
    writeHistogramRecord(experimentUnit, histogram, "REFLEN", fmtI(recordLength, 5));
  }
  ReflectionFile& file = reflectionFile();
  makeCurrent(file, histogram, unit, recordLength, false, !create);
  file.merged = merged;
  // For a created file this is false, since makeCurrent without detection keeps integer indices
  // only for powder.
  integerIndices = file.integerIndices;
}

int ReadPowderReflection(int experimentUnit, int identifier, std::uint32_t mask, ReflectionFields& fields) {
  return readReflection(experimentUnit, identifier, mask, fields, true);
}

int ReadSingleCrystalReflection(int experimentUnit, int identifier, std::uint32_t mask, ReflectionFields& fields) {
  return readReflection(experimentUnit, identifier, mask, fields, false);
}
