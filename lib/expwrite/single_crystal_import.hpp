// A single-crystal histogram added to an experiment from imported reflection
// data: the conversion of F squared to F, the 32-word records of the
// reflection file "<name>.Snn", and the histogram's experiment records, all
// put in place only when every file is complete.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "expwrite/measured_reflections.hpp"

// F and sigma(F) from F squared and its sigma: F = sqrt(F**2) and sigma(F) =
// sqrt(F**2 + sigma(F**2)) - F for F**2 > 0; F = 0 and sigma(F) =
// sqrt(sigma(F**2)) otherwise. Computed in double.
struct StructureFactor {
  double f = 0.0;
  double sigma = 0.0;
};
StructureFactor structureFactorFromSquare(double fSquared, double sigmaFSquared);

// One record of the reflection file, as written: h, k, l as reals; data field
// 1 F**2, 2 sigma(F**2), 3 the number of measurements merged into the
// reflection (1 when not merged), 6 F, 7 sigma(F), the others 0. For F data
// F**2 = F |F| (a negative F keeps its sign) and sigma(F**2) = 2 |F| sigma(F).
struct SingleCrystalRecord {
  float h = 0, k = 0, l = 0;
  float fSquared = 0, sigmaFSquared = 0, f = 0, sigmaF = 0;
  float measurements = 1;
};
inline constexpr int kImportRecordWords = 32;
// The records' F fields from the reflections (F squared converted, F kept).
std::vector<SingleCrystalRecord> singleCrystalRecords(const std::vector<MeasuredReflection>& reflections,
                                                      Measured measured);
// The 128 bytes of one record in this machine's byte order.
std::string singleCrystalRecordBytes(const SingleCrystalRecord& record);

// The most reflections one histogram can hold: its count record has five
// columns and reflection identifiers reach 99999.
inline constexpr int kMostHistogramReflections = 99999;
inline constexpr int kMostHistograms = 99;

struct SingleCrystalHistogram {
  std::string title;                 // the first 66 characters are kept
  std::optional<double> wavelength;  // " ICONS" columns 1-10 when given
  std::vector<SingleCrystalRecord> records;
  // Other records written with the histogram's, as (key, value): a phase
  // made from a cell (phaseFromCell).
  std::vector<std::pair<std::string, std::string>> otherRecords;
};

// What an addition did.
struct HistogramAddition {
  int histogram = 0;           // its number
  std::string reflectionFile;  // "<name>.Snn"
  std::string backupFile;      // the experiment as it was, "<name>.Onn"
  bool removedLeftover = false;  // a "<name>.Snn" that no histogram named was removed
};

// Adds the histogram to the experiment file experimentFileName (which no unit
// holds open): the next histogram number, its type "SXC " in the histogram
// directory, the records "  HNAM", "REFLEN" (32), " NREF " and, with a
// wavelength, " ICONS"; and its reflection file. Both are made under
// temporary names; the reflection file takes its name only when the
// experiment's copy is complete, and the copy then takes the experiment's
// place with the old file kept as the next numbered backup, all under the
// lock of the experiment's directory (DirectoryLock). The reflection file is
// removed should the run end before the replacement's rename, and kept from
// the rename on.
// 0: added. 1: nothing changed and no file left behind, message saying why:
// no backup number is left, the experiment cannot be read or copied, holds 99
// histograms already, more than 99999 records, or a write or rename failed.
// A reflection file of the new histogram's name, which the experiment does
// not name, is the leftover of an import that ended early: it is removed
// (removedLeftover). The working copies have names unique to the run; only
// files this run made are removed. A directory flush that
// fails after the rename ends the run (stopUnflushed). A histogram count that is not a number ends the run
// with the input/output error report (the copy removed).
int addSingleCrystalHistogram(const std::string& experimentFileName, const SingleCrystalHistogram& histogram,
                              HistogramAddition& addition, std::string& message);
