// The ways a run ends: the stop convention, the input/output failure stop and
// the runtime's error report.
#include "run_stop.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fortran_format.hpp"  // fmtI
#include "unit_table.hpp"

namespace {

constexpr int kOutputFailureStatus = 2;

void reportIoError(int unit, std::string_view name, std::string_view what) {
  std::fprintf(stderr, "Input/output error (unit = %d, file = '%.*s'): %.*s\n", unit, static_cast<int>(name.size()),
               name.data(), static_cast<int>(what.size()), what.data());
}

// Closes the units and flushes standard output. false: the run's output is
// incomplete; the failure is reported (when asked) on standard error.
bool finishOutput(bool report) {
  int unit = 0;
  std::string name;
  const int error = unitTable().closeAll(unit, name);
  if (error == 0) return true;
  if (report) reportIoError(unit, name, std::string("cannot write: ") + std::strerror(error));
  return false;
}

// Output that could not be written is a failure, whatever the run's own end.
[[noreturn]] void endProcess(int status, bool reportOutputFailure = true) {
  if (!finishOutput(reportOutputFailure) && status < kOutputFailureStatus) status = kOutputFailureStatus;
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace

// A run whose output could not be written does not end with its stop text:
// the report of the failure takes its place.
void stopRun(std::string_view text, int exitStatus) {
  const bool written = finishOutput(true);
  if (!trimRight(text).empty() && (written || exitStatus != 0))
    std::fprintf(stderr, "STOP %.*s statement executed\n", static_cast<int>(text.size()), text.data());
  endProcess(written ? exitStatus : std::max(exitStatus, kOutputFailureStatus), false);
}

void missingRecordStop(std::string_view key) {
  while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.remove_suffix(1);
  unitTable().writeLine(UnitTable::kTerminalOut, " ISAM record with KEY = \"" + std::string(key) + "\" has problems.");
  endProcess(1);
}

void StopOnIoError(int status, int unit) {
  unitTable().writeLine(UnitTable::kTerminalOut, " FORTRAN error number" + fmtI(status, 4) + " on unit" + fmtI(unit, 3));
  // A failed open, read or write is not a success: the exit status says so.
  endProcess(1);
}

void ioErrorReport(int unit, std::string_view what, std::string_view fileName) {
  std::fflush(stdout);  // what came before stays before the report (a failure shows below)
  const std::string name = fileName.empty() ? unitTable().name(unit) : std::string(fileName);
  reportIoError(unit, name, what);
  // Standard output may be where the failure lies: not reported twice.
  endProcess(kOutputFailureStatus, false);
}

void internalErrorStop(std::string_view what) {
  std::fflush(stdout);
  std::fprintf(stderr, "Internal error: %.*s\n", static_cast<int>(what.size()), what.data());
  endProcess(3);
}
