// The version upgrade of experiment files: the conversion steps and the copy
// they run on.
#include "expwrite/experiment_upgrade.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "expfile/directory_records.hpp"
#include "expfile/exp_store.hpp"
#include "expfile/experiment_name.hpp"  // experimentBaseName
#include "expfile/record_keys.hpp"
#include "expwrite/atom_type_import.hpp"
#include "expwrite/experiment_files.hpp"
#include "terminal/fixed_field.hpp"
#include "terminal/fortran_format.hpp"  // fmtE, fmtI
#include "terminal/term_input.hpp"      // ScanItem
#include "terminal/unit_table.hpp"

namespace {

using RecordList = std::vector<std::pair<std::string, std::string>>;  // key, value

constexpr std::string_view kOldScatteringPrefix = " EXPR FFAC";
constexpr int kLastAtomTypeDigit = 9;  // the key holds one digit
constexpr Field kAtomTypeCount{1, 5};

// Old " EXPR ATYP " value columns kept in the new 32-character value.
constexpr Field kTypeNameColumns{1, 10}, kTypeRadiiColumns{51, 11}, kTypeTailColumns{62, 7};

// Old powder background records: three reals per record (E15.6), then in
// "BAKGD1" the number of terms, a flag, a one-digit integer and a character.
constexpr int kRealWidth = 15, kRealDecimals = 6;
constexpr Field kTermCount{46, 3}, kBackgroundFlag{51, 1}, kBackgroundDigit{56, 1}, kBackgroundLast{61, 1};
constexpr int kOldBackgroundTerms = 6;  // two records of three
constexpr int kTermsPerRecord = 4;      // in the new "BAKGD1" and "BAKGD2"

// Constraint fields: a 1-digit and a 3-digit integer in 4 columns.
constexpr std::array<int, 4> kLinkedConstraintFields = {3, 19, 35, 51};
constexpr std::array<int, 8> kHeldConstraintFields = {3, 11, 19, 27, 35, 43, 51, 59};

constexpr std::string_view kDefaultPreferredOrientation =
    "   1.00000   1.00000   0.00000   0.00000   1.00000   NN    0";
constexpr std::string_view kOneValue = "    1";

void say(std::string_view line) { unitTable().writeLine(UnitTable::kTerminalOut, line); }

int damaged(std::string_view key, std::string_view what) {
  say(" **** The record \"" + std::string(key) + "\" is damaged: " + std::string(what) + " ****");
  return 1;
}

std::string field(std::string_view value, Field columns) { return padRight(fieldText(value, columns), columns.width); }

// 0: the record exists (value: its 68 value columns); 1: it does not (blanks).
int readRecord(int expUnit, std::string_view key, std::string& value) {
  value.assign(kValueLength, ' ');
  return expStore().read(expUnit, key, value);
}

// The first record in key order whose key begins with prefix. 0: found.
int findFirst(int expUnit, std::string_view prefix, std::string& key, std::string& value) {
  std::string rest(kValueLength, ' ');
  if (expStore().read(expUnit, prefix, rest) != 0) return 1;
  key = std::string(prefix) + rest.substr(0, kKeyLength - prefix.size());
  return readRecord(expUnit, key, value);
}

// Every record whose key begins with prefix, in key order. Collected before
// any is rewritten, so that the rewriting cannot disturb the walk.
RecordList recordsWithPrefix(int expUnit, std::string_view prefix) {
  RecordList records;
  std::string key, value;
  int status = findFirst(expUnit, prefix, key, value);
  while (status == 0 && key.compare(0, prefix.size(), prefix) == 0) {
    records.emplace_back(key, value);
    status = expStore().next(expUnit, key, value);
  }
  return records;
}

// Moves every record whose key begins with prefix to the key newKey(old key).
// The new keys must not begin with prefix.
void moveRecords(int expUnit, std::string_view prefix, const std::function<std::string(const std::string&)>& newKey) {
  std::string key, value;
  while (findFirst(expUnit, prefix, key, value) == 0) {
    expStore().remove(expUnit, key);
    WRITEXP(expUnit, newKey(key), value);
  }
}

// The phase list and the histogram directory.
struct Directory {
  bool present = false;  // the histogram count record exists
  std::array<int, kPhaseSlots> phases{};
  int histogramCount = 0;
  std::vector<std::string> types;  // 4 characters each, histograms 1 to count
};

// 0: read (present false without a histogram count record); 1: damaged.
int readDirectory(int expUnit, Directory& directory) {
  directory = Directory{};
  std::string value;
  readRecord(expUnit, kPhaseListKey, value);
  if (parsePhaseList(value, directory.phases) != 0) return damaged(kPhaseListKey, "a phase slot is not a number");
  if (readRecord(expUnit, kHistogramCountKey, value) != 0) return 0;
  if (parseHistogramCount(value, directory.histogramCount) != 0)
    return damaged(kHistogramCountKey, "the histogram count is not a number from 0 to 99");
  ReadHistogramDirectory(expUnit, directory.histogramCount, directory.types);
  directory.types.resize(static_cast<std::size_t>(directory.histogramCount), std::string(4, ' '));
  directory.present = true;
  return 0;
}

// Step 0 to 1: the atom-type records get their new layout and each type its
// scattering records from the atomic data file; the old scattering-factor
// records go.
int upgradeAtomTypes(int expUnit) {
  std::string value;
  if (readRecord(expUnit, kAtomTypeCountKey, value) != 0) return 0;
  int announced = 0;
  if (readIntField(value, kAtomTypeCount, announced) != 0)
    return damaged(kAtomTypeCountKey, "the number of atom types is not a number");
  int found = 0;
  for (int digit = 1; digit <= kLastAtomTypeDigit && found < announced; ++digit) {
    const std::string key = std::string(kAtomTypeKeyPrefix) + fmtI(digit, 2);
    if (readRecord(expUnit, key, value) != 0) continue;
    ++found;
    WRITEXP(expUnit, key,
            field(value, kTypeNameColumns) + field(value, kTypeRadiiColumns) + "    " + field(value, kTypeTailColumns));
    int position = 1;
    int length = 0;
    std::string item;
    ScanItem(value, position, item, length);
    int status = 0;
    std::string sizeData;
    // A type the data file cannot serve keeps its record without scattering
    // records: the import has said which data are missing, and the rest of the
    // upgrade goes on (the type's data can be added later by hand).
    importAtomTypeData(expUnit, item.substr(0, static_cast<std::size_t>(std::min(length, 8))), status, sizeData);
  }
  if (found < announced)
    say(" **** Only " + std::to_string(found) + " of the " + std::to_string(announced) +
        " atom types announced have their records (\" EXPR ATYP 1\" to \" EXPR ATYP 9\") ****");
  while (expStore().remove(expUnit, kOldScatteringPrefix) == 0) {
  }
  return 0;
}

// Step 1 to 2: a powder histogram's background terms move into a control
// record "BAKGD " and records of four terms each.
int upgradeBackground(int expUnit, int histogram) {
  const std::string prefix = HistogramKeyPrefix(histogram);
  std::string first, second;
  if (readRecord(expUnit, prefix + "BAKGD1", first) != 0) return 0;
  readRecord(expUnit, prefix + "BAKGD2", second);  // missing: blanks, read as zeros
  std::array<float, kOldBackgroundTerms> terms{};
  for (int t = 0; t < kOldBackgroundTerms; ++t) {
    const std::string& record = t < 3 ? first : second;
    const Field columns{1 + (t % 3) * kRealWidth, kRealWidth};
    if (readRealField(record, columns, kRealDecimals, terms[t]) != 0)
      return damaged(prefix + (t < 3 ? "BAKGD1" : "BAKGD2"), "a background term is not a number");
  }
  int termCount = 0;
  int digit = 0;
  if (readIntField(first, kTermCount, termCount) != 0 || termCount < 0 || termCount > kOldBackgroundTerms)
    return damaged(prefix + "BAKGD1", "the number of terms is not a number from 0 to 6");
  if (readIntField(first, kBackgroundDigit, digit) != 0)
    return damaged(prefix + "BAKGD1", "column 56 is not a digit");

  WRITEXP(expUnit, prefix + "BAKGD ",
          fmtI(1, 5) + fmtI(termCount, 5) + "    " + field(first, kBackgroundFlag) + fmtI(digit, 5) + "    " +
              field(first, kBackgroundLast));
  std::string terms1to4;
  for (int t = 0; t < kTermsPerRecord; ++t) terms1to4 += fmtE(terms[t], kRealWidth, kRealDecimals);
  WRITEXP(expUnit, prefix + "BAKGD1", terms1to4);
  if (termCount > kTermsPerRecord) {
    std::string moreTerms;
    for (int t = kTermsPerRecord; t < termCount; ++t) moreTerms += fmtE(terms[t], kRealWidth, kRealDecimals);
    WRITEXP(expUnit, prefix + "BAKGD2", moreTerms);
  }
  return 0;
}

int upgradeBackgrounds(int expUnit) {
  Directory directory;
  if (readDirectory(expUnit, directory) != 0) return 1;
  if (!directory.present) return 0;
  for (int h = 1; h <= directory.histogramCount; ++h)
    if (directory.types[h - 1][0] == 'P' && upgradeBackground(expUnit, h) != 0) return 1;
  return 0;
}

// Step 2 to 3: a powder histogram's extinction record is copied to every
// phase in that histogram.
int upgradeExtinction(int expUnit) {
  Directory directory;
  if (readDirectory(expUnit, directory) != 0) return 1;
  if (!directory.present) return 0;
  std::string value;
  for (int h = 1; h <= directory.histogramCount; ++h) {
    if (directory.types[h - 1][0] != 'P') continue;
    readRecord(expUnit, HistogramKeyPrefix(h) + "EXTPOW", value);  // missing: blank
    for (int p = 1; p <= kPhaseSlots; ++p)
      if (directory.phases[p - 1] > 0) WRITEXP(expUnit, PhaseHistogramKeyPrefix(p, h) + "EXTPOW", value);
  }
  return 0;
}

// Step 3 to 4: the end record.
int writeEndRecord(int expUnit) {
  WRITEXP(expUnit, kEndKey, "  Last record in the file");
  return 0;
}

// A constraint field (value columns start to start+3) that reads as two
// integers with a positive sum is rewritten as I1, I3.
void normaliseConstraintField(std::string& value, int start) {
  const std::string_view text = std::string_view(value).substr(static_cast<std::size_t>(start - 1), 4);
  int parameter = 0;
  int number = 0;
  if (readIntField(text.substr(0, 1), parameter) != 0 || readIntField(text.substr(1, 3), number) != 0) return;
  if (parameter + number <= 0) return;
  value.replace(static_cast<std::size_t>(start - 1), 4, fmtI(parameter, 1) + fmtI(number, 3));
}

// Step 4 to 5: the fields of the linked and held constraint records.
int upgradeConstraintFields(int expUnit) {
  const struct {
    std::string_view prefix;
    const int* fields;
    std::size_t count;
  } groups[] = {{"LNCN", kLinkedConstraintFields.data(), kLinkedConstraintFields.size()},
                {"LEQV HOLD ", kHeldConstraintFields.data(), kHeldConstraintFields.size()}};
  for (const auto& group : groups) {
    for (auto [key, value] : recordsWithPrefix(expUnit, group.prefix)) {
      for (std::size_t f = 0; f < group.count; ++f) normaliseConstraintField(value, group.fields[f]);
      WRITEXP(expUnit, key, value);
    }
  }
  return 0;
}

// Step 5 to 6 for one histogram: scale factors become phase fractions (powder)
// or element fractions (single crystal); single-crystal histograms get an
// instrument record, powder histograms the new preferred-orientation records.
void upgradeHistogramScales(int expUnit, const Directory& directory, int h) {
  const char kind = directory.types[h - 1][0];
  if (kind == 'P' || kind == 'S') {
    for (int p = 1; p <= kPhaseSlots; ++p) {
      if (directory.phases[p - 1] == 0) continue;
      const std::string phaseHistogram = PhaseHistogramKeyPrefix(p, h);
      std::string key, value;
      if (findFirst(expUnit, phaseHistogram + "SCALE", key, value) != 0) continue;
      expStore().remove(expUnit, key);
      WRITEXP(expUnit, kind == 'P' ? phaseHistogram + "PHSFR " : phaseHistogram + "ELMFR" + key[11], value);
    }
  }
  if (kind == 'S') {
    WRITEXP(expUnit, HistogramKeyPrefix(h) + "  INST", kOneValue);
  } else if (kind == 'P') {
    for (int p = 1; p <= kPhaseSlots; ++p) {
      if (directory.phases[p - 1] <= 0) continue;
      const std::string phaseHistogram = PhaseHistogramKeyPrefix(p, h);
      std::string old;
      std::string orientation(kDefaultPreferredOrientation);
      if (readRecord(expUnit, phaseHistogram + "PREFOR", old) == 0) {
        expStore().remove(expUnit, phaseHistogram + "PREFOR");
        orientation = old.substr(0, 10) + "   1.00000" + old.substr(10, 30) + "   " + old[44] + "N" + old.substr(45, 5);
      }
      WRITEXP(expUnit, phaseHistogram + "PREFO1", orientation);
      WRITEXP(expUnit, phaseHistogram + "NAXIS ", kOneValue);
    }
  }
}

// Step 5 to 6 for the whole file: preferred-orientation and scale
// constraints get their new names (a scale constraint of a second scale is
// dropped, and said so), instrument records move to instrument 1.
void upgradeConstraintNames(int expUnit) {
  moveRecords(expUnit, "LEQV PRFO", [](const std::string& key) { return key.substr(0, 5) + "POR1" + key.substr(9); });
  std::string key, value;
  while (findFirst(expUnit, "LEQV SCAL", key, value) == 0) {
    expStore().remove(expUnit, key);
    if (key[9] == ' ' || key[9] == '1') {
      WRITEXP(expUnit, "LEQV PHSFR" + key.substr(10, 2), value);
    } else {
      say(" ***** Record: ");
      say(key + value);
      say(" deleted *****");
    }
  }
  moveRecords(expUnit, "INST  ", [](const std::string& oldKey) { return "INST 1" + oldKey.substr(6, 6); });
}

int upgradeScalesAndInstruments(int expUnit) {
  Directory directory;
  if (readDirectory(expUnit, directory) != 0) return 1;
  if (!directory.present) return 0;
  for (int h = 1; h <= directory.histogramCount; ++h) upgradeHistogramScales(expUnit, directory, h);
  upgradeConstraintNames(expUnit);
  return 0;
}

// The step from version v to v + 1 is kSteps[v].
using UpgradeStep = int (*)(int expUnit);
constexpr std::array<UpgradeStep, kCurrentFileVersion> kSteps = {
    upgradeAtomTypes, upgradeBackgrounds,      upgradeExtinction,
    writeEndRecord,   upgradeConstraintFields, upgradeScalesAndInstruments};

}  // namespace

int UpgradeExperiment(int expUnit, int& version) {
  if (version < 0) {
    say(" **** The version record says" + fmtI(version, 4) + ": not a version that can be upgraded ****");
    return 1;
  }
  for (; version < kCurrentFileVersion; ++version)
    if (kSteps[version](expUnit) != 0) return 1;
  say("The EXP file was converted to version" + fmtI(version, 2));
  return 0;
}

int UpgradeAndStamp(int expUnit, int version) {
  if (UpgradeExperiment(expUnit, version) != 0) return 1;
  WRITEXP(expUnit, kVersionKey, fmtI(kCurrentFileVersion, 5));
  return 0;
}

int UpgradeExperimentFile(const std::string& fileName, int unit, int version) {
  const int oldVersion = version;
  const std::string name = experimentBaseName(fileName);
  const std::string workName = name + ".NEW";
  const std::string unchanged =
      " *** " + fileName + " is left as it was (version" + fmtI(oldVersion, 2) + "): the upgrade did not finish";
  auto fail = [&](std::string_view why) {
    if (!why.empty()) say(why);
    if (expStore().isOpen(unit) || unitTable().isOpen(unit)) expStore().close(unit);
    discardScratchFile(workName);
    say(unchanged);
    return 1;
  };

  const DirectoryLock lock(fileName);
  // Refused before anything is written: the old file must have a backup name.
  std::string backupName;
  if (nextBackupFileName(name, backupName) != 0) return fail(noBackupNumberLine(name));
  std::string bytes;
  expStore().close(unit);
  if (const int error = readWholeFile(fileName, bytes); error != 0)
    return fail(" *** ERROR - " + fileName + " cannot be read: " + std::strerror(error));
  holdScratchFile(workName, unchanged);
  if (const int error = writeWholeFile(workName, bytes, fileMode(fileName)); error != 0)
    return fail(" *** ERROR - the working copy " + workName + " cannot be written: " + std::strerror(error));
  if (const int error = unitTable().open(unit, workName, "r+b"); error != 0)
    return fail(" *** ERROR - the working copy " + workName + " cannot be opened: " + std::strerror(error));
  if (UpgradeAndStamp(unit, version) != 0) return fail("");
  expStore().close(unit);

  const Replacement replaced = replaceKeepingBackup(fileName, workName, backupName);
  if (replaced.error != 0)
    return fail(" *** ERROR - the upgraded file cannot take the place of " + fileName + " (backup " + backupName +
                "): " + std::strerror(replaced.error));
  releaseScratchFile(workName);
  if (replaced.flushError != 0) stopUnflushed(fileName, backupName, replaced.flushError, " Run terminated in OPNEXP");
  say(" The version" + fmtI(oldVersion, 2) + " file is kept as " + backupName);
  if (const int error = unitTable().open(unit, fileName, "r+b"); error != 0) {
    say(" *** ERROR - the upgraded " + fileName + " cannot be opened again: " + std::strerror(error));
    return 1;
  }
  return 0;
}
