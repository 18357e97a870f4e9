// Reading the atomic data file and choosing an atom type's scattering records.
#include "cryst/atomic_data.hpp"

#include "terminal/fixed_field.hpp"     // readIntField, Field
#include "terminal/fortran_format.hpp"  // padRight, trimRight
#include "terminal/listing.hpp"         // GetEnvValue
#include "terminal/unit_table.hpp"

namespace {

constexpr Field kLineNumber{1, 2};  // every line of a block carries Z here
constexpr int kEnvValueLength = 255;

// Line numbers count from 1 and include lines before the block.
std::string lineFault(const std::string& path, long lineNumber, std::string_view what) {
  return "line " + std::to_string(lineNumber) + " of " + path + ": " + std::string(what);
}

// The record key made of the first `keep` characters of key, then tail.
std::string keyWith(std::string_view key, std::size_t keep, std::string_view tail) {
  // For example, keyWith("26 FE", 8, "M") pads the first 8 characters to "26 FE   " and appends
  // "M".
  return padRight(std::string(key.substr(0, keep)) + std::string(tail), kDataKeyLength);
}

}  // namespace

// A GetEnvValue result of 0 is taken as telk unset or blank, and directory is then left empty.
int installationDirectory(std::string& directory) {
  std::string value(kEnvValueLength, ' ');
  if (GetEnvValue("telk", value) == 0) {
    directory.clear();
    return 1;
  }
  // The value is trimmed of the padding of the 255-character buffer.
  directory = std::string(trimRight(value));
  return 0;
}

std::string atomicDataFileName(std::string_view directory) {
  return std::string(trimRight(directory)) + "/data/atmdata.dat";
}

// lines and fault are cleared first, so a failing call leaves no lines from an earlier block. unit
// may be changed by FindFreeUnit to the unit actually opened.
int readElementBlock(const std::string& path, int z, int& unit, std::vector<std::string>& lines, std::string& fault) {
  lines.clear();
  fault.clear();
  FindFreeUnit(unit);
  UnitTable& units = unitTable();
  if (units.open(unit, path, "r") != 0) {
    fault = "the atomic data file " + path + " cannot be opened";
    return 1;
  }
  std::string line;
  long lineNumber = 0;
  // Status starts at 2 so that reaching the end of the file without a match reports that z has no
  // lines.
  int status = 2;
  // The block's first line: the first whose columns 1-2 read as z.
  while (units.readLine(unit, line) == 0) {
    ++lineNumber;
    int number = 0;
    // Every line before the block must read as a number in columns 1-2; any other line stops the
    // search with status 3.
    if (readIntField(line, kLineNumber, number) != 0) {
      fault = lineFault(path, lineNumber, "columns 1-2 are not an atomic number");
      status = 3;
      break;
    }
    if (number == z) {
      status = 0;
      break;
    }
  }
  // fmtI(z, 3) right-justifies z, so z = 26 reads "Z = 26".
  if (status == 2) fault = "the atomic data file " + path + " has no lines for Z =" + fmtI(z, 3);
  if (status != 0) {
    units.close(unit);
    return status;
  }
  // The block: every line up to and including the first of another element.
  while (units.readLine(unit, line) == 0) {
    // Padding to 80 columns keeps the later substr of columns 13-80 in range.
    lines.push_back(padRight(line, kDataLineLength));
    int number = 0;
    if (readIntField(line, kLineNumber, number) != 0 || number != z) break;
  }
  units.close(unit);
  return 0;
}

int findDataLine(const std::vector<std::string>& lines, std::string_view key, std::string& data) {
  const std::string wanted = padRight(key, kDataKeyLength);
  for (const std::string& line : lines) {
    // The first matching line wins, and the key is padded so that "26 FE" matches "26 FE" followed
    // by blanks.
    if (line.compare(0, kDataKeyLength, wanted) == 0) {
      data = line.substr(kDataKeyLength, kDataLength);
      return 0;
    }
  }
  data.assign(kDataLength, ' ');
  return 1;
}

int makeScatteringRecords(const AtomTypeKeys& keys, const std::vector<std::string>& block, ScatteringRecords& result) {
  result = ScatteringRecords{};
  result.sizeData.assign(kSizeDataLength, ' ');
  const std::string prefix = " AFAC ";
  // For "FE+3" the ion suffix is "+3" plus blanks and ion4 is "FE+3", so the X-ray record key is "
  // AFAC FE+3" padded to 12.
  const std::string ionSuffix = keys.ionKey.substr(5, 4);
  const std::string isotopeSuffix = keys.isotopeKey.substr(5, 4);
  const std::string ion4 = keys.ionKey.substr(3, 4);
  std::string data;

  if (findDataLine(block, keys.ionKey, data) != 0) {
    // The X-ray line is tried first, so this failure leaves records empty.
    result.message = " **** No X-ray scattering factors available for " + ion4 + "****";
    return 1;
  }
  result.records.emplace_back(prefix + keys.symbol + ionSuffix, data);

  if (findDataLine(block, keys.isotopeKey, data) != 0) {
    result.message = " **** No neutron data available for isotope " + keys.isotopeKey.substr(3, 6) + " ****";
    return 1;
  }
  std::string isotopeRecordKey = prefix + keys.symbol + isotopeSuffix;
  // Deuterium, and tritium named without its isotope, are the isotopes
  // themselves: their record carries no isotope number.
  const bool isDeuterium = keys.symbol == " D";
  const bool isPlainTritium = keys.symbol == " T" && !keys.explicitIsotope;
  // For deuterium the isotope key " 1  H_2" gives the record key " AFAC  D_2", which is cut to its
  // first 9 characters, " AFAC  D_", and padded.
  if (isDeuterium || isPlainTritium) isotopeRecordKey = padRight(isotopeRecordKey.substr(0, 9), kDataKeyLength);
  result.records.emplace_back(isotopeRecordKey, data);

  // The "M" and "N" lines are optional: a missing one adds no record.
  for (std::string_view item : {"M", "N"})
    if (findDataLine(block, keyWith(keys.ionKey, 8, item), data) == 0)
      result.records.emplace_back(prefix + ion4 + " " + std::string(item), data);

  const std::string absorptionKey = prefix + keys.symbol + "_XAB";
  const struct {
    std::string_view item;
    std::string recordKey;
  } elementLines[] = {{"XAB", absorptionKey},
                      {"XF1", absorptionKey.substr(0, 9) + "XF1"},
                      {"XF2", absorptionKey.substr(0, 9) + "XF2"},
                      {"SIZ", prefix + keys.symbol + "SIZ "}};
  // These lines are keyed on the isotope key's first 6 characters, for example "26 FE_XAB". A miss
  // still adds a record, with the blank data findDataLine leaves.
  for (const auto& line : elementLines) {
    findDataLine(block, keyWith(keys.isotopeKey, 6, line.item), data);
    result.records.emplace_back(line.recordKey, data);
  }
  // The "SIZ" record is pushed last, so back() is always it.
  result.sizeData = result.records.back().second.substr(0, kSizeDataLength);
  return 0;
}
