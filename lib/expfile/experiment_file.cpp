// The experiment file on a unit: the read-only open and the version check.
#include "expfile/experiment_file.hpp"

#include "expfile/directory_records.hpp"  // readFileVersion, kCurrentFileVersion
#include "terminal/fortran_format.hpp"    // fmtI
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {

void say(std::string_view line) { unitTable().writeLine(UnitTable::kTerminalOut, line); }

}  // namespace

int checkFileVersion(int unit, bool warnOld) {
  int version = 0;
  readFileVersion(unit, version);
  // An older file with warnOld false passes both branches silently, while a later version stops
  // the run whether or not warnOld is set.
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

int openExperimentReadOnly(const std::string& fileName, int& unit) {
  FindFreeUnit(unit);
  // On a failed open its status is returned at once, and no version is read.
  if (const int status = unitTable().open(unit, fileName, "rb"); status != 0) return status;
  // The version is not kept here; STRTRN reads it again with readFileVersion when it needs it.
  checkFileVersion(unit, true);
  return 0;
}
