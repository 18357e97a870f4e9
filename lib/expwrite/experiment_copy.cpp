// The compacting copy: records gathered in key order, written whole under a
// scratch name and renamed over the experiment file.
#include "expwrite/experiment_copy.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "expfile/exp_record.hpp"
#include "expfile/exp_store.hpp"
#include "expfile/experiment_name.hpp"  // experimentBaseName
#include "expfile/record_keys.hpp"  // kVersionKey, kDescriptionKey
#include "expwrite/experiment_files.hpp"
#include "expwrite/experiment_write_open.hpp"  // OPNEXP
#include "terminal/fortran_format.hpp"  // fmtI, trimRight
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {


void say(std::string_view line) { unitTable().writeLine(UnitTable::kTerminalOut, line); }

}  // namespace

std::vector<std::pair<std::string, std::string>> CompactedRecords(int expUnit) {
  std::vector<std::pair<std::string, std::string>> records;
  std::string key, value(kValueLength, ' ');
  if (expStore().read(expUnit, kVersionKey, value) == 0) records.emplace_back(kVersionKey, value);

  // Walk from the first record in key order (an empty prefix finds it; its
  // value then starts with its key) and keep those from the description on.
  std::set<std::string> copied{std::string(kVersionKey)};
  std::string first(kValueLength, ' ');
  if (expStore().read(expUnit, "", first) != 0) return records;
  key = first.substr(0, kKeyLength);
  value.assign(kValueLength, ' ');
  int status = expStore().read(expUnit, key, value);
  while (status == 0) {
    if (!(ExpKey::of(key) < ExpKey::of(kDescriptionKey)) && copied.insert(key).second) records.emplace_back(key, value);
    status = expStore().next(expUnit, key, value);
  }
  return records;
}

void CopyExperiment(int expUnit, std::string_view disposition) {
  const std::string fileName = unitTable().name(expUnit);
  const std::string name = experimentBaseName(fileName);
  const std::string copyName = name + ".NEW";
  const int recordsBefore = expStore().lastRecordNumber(expUnit);

  const auto records = CompactedRecords(expUnit);
  bool complete = false;
  std::string bytes;
  bytes.reserve(records.size() * kPhysicalLength);
  for (const auto& [key, value] : records) {
    bytes += physicalRecord(key, value);
    complete = complete || key == kEndKey;
  }
  if (!complete) {
    say(" **** FATAL ERROR - copy of experiment file failed ****");
    say(" *** " + fileName + " is left as it was: the copy would lack the end record");
    StopOnIoError(1, expUnit);
  }

  const std::string unchanged = " *** " + fileName + " is left as it was: the compacted copy was not completed";
  holdScratchFile(copyName, unchanged);
  if (const int error = writeWholeFile(copyName, bytes, fileMode(fileName)); error != 0) {
    say(" *** ERROR - the compacted copy " + copyName + " cannot be written: " + std::strerror(error));
    discardScratchFile(copyName);
    say(unchanged);
    stopRun(" Run terminated in STRTRN", 1);
  }

  const bool keepOld = trimRight(disposition) != "DELETE";
  expStore().close(expUnit, "KEEP");
  std::string backupName;
  int error = 0;
  if (keepOld) {
    backupName = nextBackupFileName(name);
    error = replaceKeepingBackup(fileName, copyName, backupName);
  } else if (std::rename(copyName.c_str(), fileName.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    say(" *** ERROR - the compacted copy " + copyName + " cannot take the place of " + fileName +
        (keepOld ? " (backup " + backupName + ")" : std::string()) + ": " + std::strerror(error));
    discardScratchFile(copyName);
    say(unchanged);
    stopRun(" Run terminated in STRTRN", 1);
  }
  releaseScratchFile(copyName);
  say(" " + fileName + " compacted from" + fmtI(recordsBefore, 6) + " to" + fmtI(static_cast<int>(records.size()), 6) +
      " records");
  if (keepOld) say(" The old file is kept as " + backupName);

  int status = 0;
  OPNEXP("SHARED", fileName, expUnit, status);
  if (status != 0) StopOnIoError(status, expUnit);
}
