// The covariance file's check against the last least-squares run, its listing
// lines and the covariance step of a distance run.
#include "phase/covariance_check.hpp"

#include "expfile/exp_store.hpp"
#include "expfile/record_keys.hpp"  // kLeastSquaresRunKey
#include "terminal/fixed_field.hpp"     // Field, readIntField, readRealField
#include "terminal/fortran_format.hpp"  // fmtI
#include "terminal/listing.hpp"
#include "terminal/run_stop.hpp"        // ioErrorReport
#include "terminal/unit_table.hpp"

namespace {

// Fields of the run record's value: the cycle in characters 44-47 and the run value in 50-64.
constexpr Field kRunCycle{44, 4};   // within the run record's value
constexpr Field kRunValue{50, 15};

}  // namespace

int checkCovarianceCycle(const CovarianceFile& file, const std::string* runRecordValue, CovarianceCycleCheck& check,
                         std::string& fault) {
  // Resetting first keeps runCycle at -1 without a run record, so any file cycle that is not -1
  // then differs and the run value is read as 0.
  check = CovarianceCycleCheck{};
  check.fileCycle = file.cycle;
  if (runRecordValue && readIntField(*runRecordValue, kRunCycle, check.runCycle) != 0) {
    fault = "the cycle number of the least-squares run record is not a number";
    return 1;
  }
  check.cyclesDiffer = check.fileCycle != check.runCycle;
  if (!check.cyclesDiffer) return 0;
  // Without the run record the value reads as blanks, that is 0.
  if (runRecordValue && readRealField(*runRecordValue, kRunValue, 0, check.runValue) != 0) {
    fault = "the run value of the least-squares run record is not a number";
    return 1;
  }
  // The floor keeps the ratio finite: a run value of 0.2 becomes 1.0, so a file value of 1.2 gives
  // 1.2 (not stale) and 2.0 gives 2.0 (stale).
  if (check.runValue < 1.0f) check.runValue = 1.0f;
  check.stale = file.fileValue / check.runValue > 1.5f;
  return 0;
}

void writeCovarianceCheck(int listUnit, const CovarianceCycleCheck& check) {
  if (!check.cyclesDiffer) return;
  UnitTable& units = unitTable();
  listing().reserve(listUnit, 2);
  units.writeLine(listUnit, " NCYCLE on the .CMT file is" + fmtI(check.fileCycle, 4));
  units.writeLine(listUnit, " NCYCLE for last LSQREF is " + fmtI(check.runCycle, 4));
  if (!check.stale) return;
  units.writeLine(listUnit, " The number of variables was set to ZERO");
  listing().reserve(listUnit, 1);
}

int loadCovarianceFile(int expUnit, int listUnit, const std::string& experimentPath, CovarianceFile& file) {
  const std::string path = covarianceFileName(experimentPath);
  std::string message;
  const int status = readCovarianceFile(path, file, message);
  if (status == 1) return 1;
  // Any status but 0 or 1 is a file that exists but could not be read; the report ends the run, so
  // the check below sees only a read file.
  if (status != 0) {
    int unit = expUnit + 1;
    FindFreeUnit(unit);
    ioErrorReport(unit, "covariance file: " + message, path);
  }
  std::string runRecord;
  // A failed read passes null to the check, which then treats the cycles as differing.
  const bool haveRunRecord = expStore().read(expUnit, kLeastSquaresRunKey, runRecord) == 0;
  CovarianceCycleCheck check;
  if (checkCovarianceCycle(file, haveRunRecord ? &runRecord : nullptr, check, message) != 0)
    ioErrorReport(expUnit, message);
  writeCovarianceCheck(listUnit, check);
  // With nameCount 0, findParameter returns 0 for every name, because each index entry is at least
  // 1.
  if (check.stale) file.nameCount = 0;
  return 0;
}
