// The compacting copy: records gathered in key order (after the upgrade of an
// old version, on a working copy), written whole under a scratch name and
// renamed over the experiment file.
#include "expwrite/experiment_copy.hpp"

#include <algorithm>
#include <cstring>

#include "expfile/directory_records.hpp"  // readFileVersion, kCurrentFileVersion
#include "expfile/exp_record.hpp"
#include "expfile/exp_store.hpp"
#include "expfile/experiment_name.hpp"  // experimentBaseName
#include "expfile/record_keys.hpp"  // kVersionKey, kDescriptionKey
#include "expwrite/experiment_files.hpp"
#include "expwrite/experiment_upgrade.hpp"     // UpgradeAndStamp
#include "expwrite/experiment_write_open.hpp"  // OPNEXP
#include "terminal/fortran_format.hpp"         // fmtI, trimRight
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {

void say(std::string_view line) { unitTable().writeLine(UnitTable::kTerminalOut, line); }

// The live keys of the file, each once, in key order.
std::vector<ExpKey> liveKeys(const std::string& fileName) {
  std::string bytes, fault;
  std::vector<ExpKey> keys;
  if (readWholeFile(fileName, bytes) != 0 || scanExperimentRecords(bytes, keys, fault) != 0) return {};
  std::erase_if(keys, [](const ExpKey& key) { return key.isDeleted(); });
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> CompactedRecords(int expUnit) {
  std::vector<std::pair<std::string, std::string>> records;
  std::string value(kValueLength, ' ');
  if (expStore().read(expUnit, kVersionKey, value) == 0) records.emplace_back(kVersionKey, value);
  // Every live key the file holds is looked up by itself, so that no record
  // depends on a walk through the index; of a key held twice, the record a
  // read finds is the one kept.
  for (const ExpKey& key : liveKeys(unitTable().name(expUnit))) {
    if (key.view() == kVersionKey) continue;
    value.assign(kValueLength, ' ');
    if (expStore().read(expUnit, key.view(), value) == 0) records.emplace_back(key.view(), value);
  }
  return records;
}

void CopyExperiment(int expUnit, std::string_view disposition) {
  const std::string fileName = unitTable().name(expUnit);
  const std::string name = experimentBaseName(fileName);
  const std::string copyName = name + ".NEW";
  const std::string unchanged = " *** " + fileName + " is left as it was: the compacted copy was not completed";
  auto fail = [&](const std::string& why) {
    if (!why.empty()) say(why);
    if (expStore().isOpen(expUnit) || unitTable().isOpen(expUnit)) expStore().close(expUnit);
    discardScratchFile(copyName);
    say(unchanged);
    stopRun(" Run terminated in STRTRN", 1);
  };

  const DirectoryLock lock(fileName);
  // Refused before anything is written: the old file must have a backup name.
  const bool keepOld = trimRight(disposition) != "DELETE";
  std::string backupName;
  if (keepOld && nextBackupFileName(name, backupName) != 0) fail(noBackupNumberLine(name));

  const int recordsBefore = expStore().lastRecordNumber(expUnit);
  int version = 0;
  readFileVersion(expUnit, version);
  std::vector<std::pair<std::string, std::string>> records;
  holdScratchFile(copyName, unchanged);
  if (version < kCurrentFileVersion) {
    // An old version is upgraded on a working copy first, and that is
    // compacted: the experiment is replaced once, by a file both compacted
    // and upgraded.
    std::string bytes;
    expStore().close(expUnit, "KEEP");
    if (const int error = readWholeFile(fileName, bytes); error != 0)
      fail(" *** ERROR - " + fileName + " cannot be read: " + std::strerror(error));
    if (const int error = writeWholeFile(copyName, bytes, fileMode(fileName)); error != 0)
      fail(" *** ERROR - the working copy " + copyName + " cannot be written: " + std::strerror(error));
    if (const int error = unitTable().open(expUnit, copyName, "r+b"); error != 0)
      fail(" *** ERROR - the working copy " + copyName + " cannot be opened: " + std::strerror(error));
    if (UpgradeAndStamp(expUnit, version) != 0) fail("");
  }
  records = CompactedRecords(expUnit);
  expStore().close(expUnit, "KEEP");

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
    discardScratchFile(copyName);
    StopOnIoError(1, expUnit);
  }
  if (const int error = writeWholeFile(copyName, bytes, fileMode(fileName)); error != 0)
    fail(" *** ERROR - the compacted copy " + copyName + " cannot be written: " + std::strerror(error));

  const Replacement replaced =
      keepOld ? replaceKeepingBackup(fileName, copyName, backupName) : replaceDiscardingOld(fileName, copyName);
  if (replaced.error != 0)
    fail(" *** ERROR - the compacted copy " + copyName + " cannot take the place of " + fileName +
         (keepOld ? " (backup " + backupName + ")" : std::string()) + ": " + std::strerror(replaced.error));
  releaseScratchFile(copyName);
  if (replaced.flushError != 0) stopUnflushed(fileName, backupName, replaced.flushError, " Run terminated in STRTRN");
  say(" " + fileName + " compacted from" + fmtI(recordsBefore, 6) + " to" + fmtI(static_cast<int>(records.size()), 6) +
      " records");
  if (keepOld) say(" The old file is kept as " + backupName);

  int status = 0;
  OPNEXP("SHARED", fileName, expUnit, status);
  if (status != 0) StopOnIoError(status, expUnit);
}
