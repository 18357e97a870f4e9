// The experiment file on a unit: OPNEXP's open in a mode, the version check
// and, for a writing mode, the upgrade of an old version.
#include "expfile/experiment_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "expfile/directory_records.hpp"   // readFileVersion, kCurrentFileVersion
#include "expfile/exp_record.hpp"          // physicalRecord
#include "expfile/experiment_upgrade.hpp"  // UpgradeExperimentFile
#include "terminal/fortran_format.hpp"     // fmtI, trimRight
#include "terminal/listing.hpp"            // BuildDate
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {

constexpr std::string_view kVersionKey = "     VERSION";

void say(std::string_view line) { unitTable().writeLine(UnitTable::kTerminalOut, line); }

bool isMode(std::string_view mode, std::string_view word) { return trimRight(mode) == word; }

// The file's version; an old one is warned about when it is read as it is, a
// later one stops the run.
int checkVersion(int unit, bool warnOld) {
  int version = 0;
  readFileVersion(unit, version);
  if (version < kCurrentFileVersion && warnOld) {
    say(" **** WARNING *****   This is an old EXP file");
    say("  It is version " + fmtI(version, 3) + " and current files are version " + fmtI(kCurrentFileVersion, 3));
    say(" Use SETUPR to convert it.");
  } else if (version > kCurrentFileVersion) {
    say(" ******\a  This file is from a later version of TELK than this one.");
    say(" \a It cannot be processed with this version of TELK.");
    stopRun("Program terminated in OPNEXP", 1);
  }
  return version;
}

}  // namespace

bool isWritingMode(std::string_view mode) { return !isMode(mode, "READ") && !isMode(mode, "NOTNEEDED"); }

void OPNEXP(std::string_view mode, const std::string& fileName, int& unit, int& status) {
  FindFreeUnit(unit);
  const bool writing = isWritingMode(mode);
  if (!writing) status = unitTable().open(unit, fileName, "rb");
  else if (isMode(mode, "NEW")) status = OpenNewExperimentFile(fileName, unit);
  else status = unitTable().open(unit, fileName, "r+b");
  if (status != 0) return;
  const int version = checkVersion(unit, !writing);
  if (writing && version < kCurrentFileVersion && UpgradeExperimentFile(fileName, unit, version) != 0)
    stopRun(" Run terminated in OPNEXP", 1);
}

int OpenNewExperimentFile(const std::string& fileName, int unit) {
  if (access(fileName.c_str(), F_OK) == 0) return unitTable().open(unit, fileName, "r+b");
  const std::string versionRecord =
      physicalRecord(kVersionKey, fmtI(kCurrentFileVersion, 5) + "     " + BuildDate());
  // "x": never over a file that appeared meanwhile.
  if (const int error = unitTable().open(unit, fileName, "w+bx"); error != 0) return error;
  std::FILE* stream = unitTable().file(unit);
  if (std::fwrite(versionRecord.data(), 1, versionRecord.size(), stream) != versionRecord.size() ||
      std::fflush(stream) != 0) {
    const int error = errno ? errno : EIO;
    unitTable().close(unit);
    std::remove(fileName.c_str());
    return error;
  }
  return 0;
}
