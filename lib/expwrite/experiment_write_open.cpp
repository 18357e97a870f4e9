// OPNEXP: the experiment file opened in a mode, created in mode "NEW", and
// upgraded when a writing mode finds an old version.
#include "expwrite/experiment_write_open.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "expfile/directory_records.hpp"   // kCurrentFileVersion
#include "expfile/exp_record.hpp"          // physicalRecord
#include "expfile/experiment_file.hpp"     // openExperimentReadOnly, checkFileVersion
#include "expfile/record_keys.hpp"  // kVersionKey
#include "expwrite/experiment_upgrade.hpp"  // UpgradeExperimentFile
#include "terminal/fortran_format.hpp"     // fmtI, trimRight
#include "terminal/listing.hpp"            // BuildDate
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {

bool isMode(std::string_view mode, std::string_view word) { return trimRight(mode) == word; }

}  // namespace

// Any mode other than the two read-only words counts as writing, unknown words included.
bool isWritingMode(std::string_view mode) { return !isMode(mode, "READ") && !isMode(mode, "NOTNEEDED"); }

void OPNEXP(std::string_view mode, const std::string& fileName, int& unit, int& status) {
  // The read-only modes never pick a unit or upgrade here; openExperimentReadOnly does the whole
  // open.
  if (!isWritingMode(mode)) {
    status = openExperimentReadOnly(fileName, unit);
    return;
  }
  FindFreeUnit(unit);
  if (isMode(mode, "NEW")) status = OpenNewExperimentFile(fileName, unit);
  else status = unitTable().open(unit, fileName, "r+b");
  // On a failed open, status carries the error and the version check and upgrade are skipped.
  if (status != 0) return;
  const int version = checkFileVersion(unit, false);
  // Only an older version is upgraded, and a failed upgrade ends the run.
  if (version < kCurrentFileVersion && UpgradeExperimentFile(fileName, unit, version) != 0)
    stopRun(" Run terminated in OPNEXP", 1);
}

int OpenNewExperimentFile(const std::string& fileName, int unit) {
  // An existing file is opened unchanged, so OPNEXP still checks and upgrades its real version.
  if (access(fileName.c_str(), F_OK) == 0) return unitTable().open(unit, fileName, "r+b");
  return CreateNewExperimentFile(fileName, unit);
}

int CreateNewExperimentFile(const std::string& fileName, int unit) {
  const std::string versionRecord =
      physicalRecord(kVersionKey, fmtI(kCurrentFileVersion, 5) + "     " + BuildDate());
  // "x": never over a file that appeared meanwhile.
  if (const int error = unitTable().open(unit, fileName, "w+bx"); error != 0) return error;
  std::FILE* stream = unitTable().file(unit);
  if (std::fwrite(versionRecord.data(), 1, versionRecord.size(), stream) != versionRecord.size() ||
      std::fflush(stream) != 0) {
    // A short write need not set errno, so EIO keeps a failure from returning 0, which means
    // success.
    const int error = errno ? errno : EIO;
    unitTable().close(unit);
    // Closed first, then removed, so no file with a partial version record is left behind.
    std::remove(fileName.c_str());
    return error;
  }
  return 0;
}
