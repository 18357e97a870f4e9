// Single-crystal histograms from imported data: records, the reflection file
// and the experiment's histogram records, written on copies and put in place
// together.
#include "expwrite/single_crystal_import.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "expfile/directory_records.hpp"  // ReadHistogramDirectory, HistogramKeyPrefix
#include "expfile/exp_store.hpp"          // WRITEXP
#include "expfile/experiment_name.hpp"    // experimentBaseName
#include "expfile/record_keys.hpp"        // kHistogramCountKey, kHistogramTypeKeyPrefix
#include "expfile/reflection_file.hpp"    // reflectionFileName
#include "expwrite/experiment_files.hpp"
#include "terminal/fortran_format.hpp"  // fmtI, fmtF, padRight
#include "terminal/signal_cleanup.hpp"   // EndingSignalsBlocked
#include "terminal/unit_table.hpp"

namespace {

constexpr std::string_view kSingleCrystalType = "SXC ";
constexpr int kTypesPerRecord = 12;
constexpr std::size_t kTypeColumn = 3, kTypeSpacing = 5;  // value column of the first code, code to code
constexpr std::size_t kTitleLength = 66;
constexpr int kFieldFSquared = 1, kFieldSigmaFSquared = 2, kFieldMeasurements = 3, kFieldF = 6, kFieldSigmaF = 7;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The histogram's records, written on the store open on unit.
void writeHistogramRecords(int unit, int histogram, const std::vector<std::string>& types,
                           const SingleCrystalHistogram& data) {
  WRITEXP(unit, kHistogramCountKey, fmtI(histogram, 5));
  const int group = (histogram - 1) / kTypesPerRecord + 1;
  std::string codes(2, ' ');
  for (int h = (group - 1) * kTypesPerRecord + 1; h <= histogram; ++h)
    codes += padRight(h == histogram ? std::string(kSingleCrystalType) : types[static_cast<std::size_t>(h - 1)], 4) +
             (h == histogram ? "" : " ");
  WRITEXP(unit, std::string(kHistogramTypeKeyPrefix) + std::to_string(group), codes);
  const std::string prefix = HistogramKeyPrefix(histogram);
  WRITEXP(unit, prefix + "  HNAM", "  " + data.title.substr(0, kTitleLength));
  WRITEXP(unit, prefix + "REFLEN", fmtI(kImportRecordWords, 5));
  WRITEXP(unit, prefix + " NREF ", fmtI(static_cast<long long>(data.records.size()), 5));
  if (data.wavelength) WRITEXP(unit, prefix + " ICONS", fmtF(*data.wavelength, 10, 5));
  for (const auto& [key, value] : data.otherRecords) WRITEXP(unit, key, value);
}

}  // namespace

StructureFactor structureFactorFromSquare(double fSquared, double sigmaFSquared) {
  if (fSquared > 0.0) {
    const double f = std::sqrt(fSquared);
    return {f, std::sqrt(fSquared + sigmaFSquared) - f};
  }
  return {0.0, std::sqrt(sigmaFSquared)};
}

std::vector<SingleCrystalRecord> singleCrystalRecords(const std::vector<MeasuredReflection>& reflections,
                                                      Measured measured) {
  std::vector<SingleCrystalRecord> records;
  records.reserve(reflections.size());
  for (const MeasuredReflection& r : reflections) {
    SingleCrystalRecord record{static_cast<float>(r.h), static_cast<float>(r.k), static_cast<float>(r.l)};
    record.measurements = static_cast<float>(r.measurements);
    if (measured == Measured::FSquared) {
      const StructureFactor f = structureFactorFromSquare(r.value, r.sigma);
      record.fSquared = static_cast<float>(r.value);
      record.sigmaFSquared = static_cast<float>(r.sigma);
      record.f = static_cast<float>(f.f);
      record.sigmaF = static_cast<float>(f.sigma);
    } else {
      // A negative F (a weak reflection measured below its background)
      // keeps its sign: F**2 = F |F|.
      record.fSquared = static_cast<float>(r.value * std::fabs(r.value));
      record.sigmaFSquared = static_cast<float>(2.0 * std::fabs(r.value) * r.sigma);
      record.f = static_cast<float>(r.value);
      record.sigmaF = static_cast<float>(r.sigma);
    }
    records.push_back(record);
  }
  return records;
}

std::string singleCrystalRecordBytes(const SingleCrystalRecord& record) {
  std::array<float, kImportRecordWords> words{};
  words[0] = record.h;
  words[1] = record.k;
  words[2] = record.l;
  words[2 + kFieldFSquared] = record.fSquared;
  words[2 + kFieldSigmaFSquared] = record.sigmaFSquared;
  words[2 + kFieldMeasurements] = record.measurements;
  words[2 + kFieldF] = record.f;
  words[2 + kFieldSigmaF] = record.sigmaF;
  std::string bytes(sizeof words, '\0');
  std::memcpy(bytes.data(), words.data(), sizeof words);
  return bytes;
}

int addSingleCrystalHistogram(const std::string& experimentFileName, const SingleCrystalHistogram& histogram,
                              HistogramAddition& addition, std::string& message) {
  addition = HistogramAddition{};
  const std::string stem = experimentBaseName(experimentFileName);
  std::string workName, reflectionWork;
  int unit = 0;
  // Only what this run made is removed (discardScratchFile): never another
  // job's working copy.
  auto fail = [&](std::string why) {
    if (unit != 0 && (expStore().isOpen(unit) || unitTable().isOpen(unit))) expStore().close(unit);
    if (!workName.empty()) discardScratchFile(workName);
    if (!reflectionWork.empty()) discardScratchFile(reflectionWork);
    if (!addition.reflectionFile.empty()) discardScratchFile(addition.reflectionFile);
    message = std::move(why);
    return 1;
  };
  if (histogram.records.size() > static_cast<std::size_t>(kMostHistogramReflections))
    return fail(std::to_string(histogram.records.size()) + " reflections are more than a histogram can hold (" +
                std::to_string(kMostHistogramReflections) + ")");

  // Held from before the working copy is written until it has taken the
  // experiment's place, as every job that rewrites an experiment holds it.
  const DirectoryLock lock(experimentFileName);
  // Refused before anything is written: the old file must have a backup name.
  if (nextBackupFileName(stem, addition.backupFile) != 0) {
    const std::string line = noBackupNumberLine(stem);
    constexpr std::string_view kErrorMark = " *** ERROR - ";  // the caller's refusal writes its own
    return fail(line.rfind(kErrorMark, 0) == 0 ? line.substr(kErrorMark.size()) : line);
  }
  std::string bytes;
  if (const int error = readWholeFile(experimentFileName, bytes); error != 0)
    return fail(experimentFileName + " cannot be read: " + std::strerror(error));
  workName = runScratchName(stem + ".NEW");
  if (const int error = createScratchFile(workName, bytes, fileMode(experimentFileName), ""); error != 0)
    return fail("the working copy " + workName + " cannot be written: " + std::strerror(error));
  FindFreeUnit(unit);
  if (const int error = unitTable().open(unit, workName, "r+b"); error != 0)
    return fail("the working copy " + workName + " cannot be opened: " + std::strerror(error));
  int count = 0;
  std::vector<std::string> types;
  ReadHistogramDirectory(unit, count, types);
  if (count >= kMostHistograms)
    return fail(experimentFileName + " holds " + std::to_string(count) + " histograms, the most it can");
  types.resize(static_cast<std::size_t>(count), std::string(4, ' '));
  addition.histogram = count + 1;
  const std::string reflectionFile = reflectionFileName(experimentFileName, 'S', addition.histogram);
  // The experiment names no histogram of this number, so a file of that name
  // is what an import ended before its experiment was replaced left behind.
  if (exists(reflectionFile)) {
    if (unlink(reflectionFile.c_str()) != 0)
      return fail(reflectionFile + ", which no histogram of " + experimentFileName +
                  " names, cannot be removed: " + std::strerror(errno));
    addition.removedLeftover = true;
  }
  writeHistogramRecords(unit, addition.histogram, types, histogram);
  expStore().close(unit);
  unit = 0;
  if (const int error = syncFile(workName); error != 0)
    return fail("the working copy " + workName + " cannot be saved: " + std::strerror(error));

  reflectionWork = runScratchName(reflectionFile);
  std::string records;
  records.reserve(histogram.records.size() * kImportRecordWords * 4);
  for (const SingleCrystalRecord& record : histogram.records) records += singleCrystalRecordBytes(record);
  if (const int error = createScratchFile(reflectionWork, records, 0666, ""); error != 0)
    return fail(reflectionWork + " cannot be written: " + std::strerror(error));
  int linked = 0;
  {
    // Removed, should the run end, until the experiment that names it is in place.
    const EndingSignalsBlocked blocked;
    linked = linkIntoPlace(reflectionWork, reflectionFile);
    if (linked == 0) {
      holdScratchFile(reflectionFile, "");
      releaseScratchFile(reflectionWork);
    }
  }
  if (linked != 0) return fail(reflectionFile + " cannot be made: " + std::strerror(linked));
  addition.reflectionFile = reflectionFile;

  const Replacement replaced =
      replaceKeepingBackup(experimentFileName, workName, addition.backupFile, {addition.reflectionFile});
  if (replaced.error != 0)
    return fail("the new " + experimentFileName + " cannot take the old one's place (backup " + addition.backupFile +
                "): " + std::strerror(replaced.error));
  if (replaced.flushError != 0)
    stopUnflushed(experimentFileName, addition.backupFile, replaced.flushError, "Run terminated in EXPMAINT");
  return 0;
}
