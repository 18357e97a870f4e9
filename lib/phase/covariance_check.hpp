// The covariance file checked against the experiment's last least-squares
// run: the cycle check, its listing lines, and the covariance step of a
// distance run that reads the file, checks it and stops on a damaged one.
#pragma once

#include <string>

#include "phase/covariance_file.hpp"  // CovarianceFile

// The check of the file against the least-squares run record
// ("  LSQR  RUN "): its cycle number (value characters 44-47, -1 without the
// record) and, when the cycles differ, its run value (characters 50-64, raised
// to 1.0 when smaller). The file is stale when fileValue / run value > 1.5.
struct CovarianceCycleCheck {
  int fileCycle = 0;
  int runCycle = -1;
  bool cyclesDiffer = false;
  float runValue = 0.0f;  // set only when the cycles differ
  bool stale = false;
};

// runRecordValue: the run record's 68-character value, or null when the
// experiment has none. 0: checked; 1: the cycle or the run value is not a
// number (fault says which).
int checkCovarianceCycle(const CovarianceFile& file, const std::string* runRecordValue, CovarianceCycleCheck& check,
                         std::string& fault);

// The listing lines of a check whose cycles differ (nothing otherwise):
// " NCYCLE on the .CMT file is" I4, " NCYCLE for last LSQREF is " I4 (2 lines
// reserved first), and for a stale file " The number of variables was set to
// ZERO" (1 line reserved after it).
void writeCovarianceCheck(int listUnit, const CovarianceCycleCheck& check);

// The covariance step of a distance run: reads the file beside the open
// experiment (experimentPath is the experiment file's full name), checks it
// against the run record of the experiment on expUnit, writes the check's
// lines on listUnit and sets nameCount to 0 for a stale file. A missing file
// is no error (nameCount stays 0, no message). A file that exists but cannot
// be opened or is damaged, or a run record whose numbers cannot be read, ends
// the run with the input/output error report naming the file and the fault.
// 0: a file was read; 1: there is no covariance file.
int loadCovarianceFile(int expUnit, int listUnit, const std::string& experimentPath, CovarianceFile& file);
