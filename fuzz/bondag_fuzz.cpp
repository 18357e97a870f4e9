// Fuzz target of the phase reader with a whole BONDAG run: an experiment (the
// input's lines are its records) is read phase by phase and, when nothing in
// it would stop the program with a message, run as the program runs it:
// covariance check, listing, distances and angles, publication file and CIF.
// Nothing may crash, hang or stop the run (libFuzzer reports an exit as a
// finding). An input whose search would be unreasonably long (the cut-off
// against the cell, the atoms and the symmetry) is read but not run, so that
// every run is bounded. Built with libFuzzer by fuzz/build_experiment.sh, and run
// over a generated corpus by the bondag_fuzz_corpus test.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "experiment_input.hpp"  // recordsFromLines
#include "fuzz_scratch.hpp"      // enterFuzzScratchDirectory, fuzzFailure
#include "bondag/bondag_run.hpp"
#include "geometry/control_record.hpp"
#include "geometry/distance_search.hpp"  // translationReach
#include "bondag/geom_cif.hpp"         // geomCifPath
#include "bondag/lsq_controls_summary.hpp"  // readLsqControls
#include "expfile/directory_records.hpp"
#include "expfile/exp_store.hpp"
#include "expfile/experiment_name.hpp"  // experimentBaseName
#include "expfile/record_keys.hpp"
#include "phase/phase_reader.hpp"
#include "terminal/fixed_field.hpp"  // readRealField
#include "terminal/unit_table.hpp"

namespace {

constexpr int kExpUnit = 41;
constexpr int kListUnit = 42;
constexpr const char* kFile = "X.EXP";
// At most this many image-atom candidates (central atoms times images times
// the cells of the search window) per phase.
constexpr double kMostCandidates = 2.0e6;

[[noreturn]] void broken(const char* what) { fuzzFailure("bondag", what); }

void setUp() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  enterFuzzScratchDirectory("bondag");
  if (!std::freopen("/dev/null", "w", stdout)) broken("cannot silence standard output");
}

void writeFile(const char* path, const std::string& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
    broken("cannot write the experiment");
}

// The candidates the distance search of the phase would look at.
double searchCandidates(const PhaseModel& phase, const DistAngleControl& control) {
  float largestRadius = 0.0f;
  for (const AtomTypeData& type : phase.types)
    largestRadius = std::max({largestRadius, std::fabs(type.bondRadius), std::fabs(type.angleRadius)});
  const float cutoff = std::max({control.dmaxAbsent ? 2 * largestRadius : control.dmax,
                                 control.daglAbsent ? 2 * largestRadius : control.dagl, 0.0f});
  if (!std::isfinite(cutoff)) return INFINITY;
  const std::array<int, 3> reach = translationReach(phase.cell.toFractional, cutoff);
  const double atoms = phase.atomCount();
  const double images = atoms * std::max(phase.spaceGroup.generalMultiplicity(), 1);
  return atoms * images * (2.0 * reach[0] + 1) * (2.0 * reach[1] + 1) * (2.0 * reach[2] + 1);
}

// True when BONDAG would run the experiment on kExpUnit to its end: every
// record its stops check is readable, every phase it lists is read without a
// fault, and every search is bounded.
bool runsToTheEnd(const std::array<int, kPhaseSlots>& phaseTypes) {
  std::string value(kValueLength, ' ');
  if (expStore().read(kExpUnit, kLeastSquaresRunKey, value) == 0) {
    // The summary of the least-squares controls reads the histogram directory,
    // whose count must be readable.
    float runValue = 0.0f;
    int histograms = 0;
    std::string count(kValueLength, ' ');
    if (expStore().read(kExpUnit, kHistogramCountKey, count) == 0 && parseHistogramCount(count, histograms) != 0)
      return false;
    LsqControlsSummary summary;
    if (readRealField(value, Field{50, 15}, 0, runValue) != 0 || readLsqControls(kExpUnit, summary) != 0) return false;
  }
  const CovarianceFile noCovariance;
  std::array<float, kMaxAtomTypes> peakDistance{};
  peakDistance.fill(0.0001f);
  for (int p = 1; p <= kPhaseSlots; ++p) {
    value.assign(kValueLength, ' ');
    if (expStore().read(kExpUnit, controlRecordKey(p), value) != 0 || phaseTypes[p - 1] <= 0) continue;
    DistAngleControl control;
    std::string badWord;
    if (parseControlRecord(value, control, badWord) != 0) return false;
    PhaseModel phase;
    phase.peakDistance = peakDistance;
    PhaseReadReport report;
    if (readPhaseRecords(kExpUnit, 0, PhaseRequest{p, phaseTypes[p - 1], control.peakOption}, noCovariance, phase,
                         report) != 0)
      return false;
    peakDistance = phase.peakDistance;
    if (!(searchCandidates(phase, control) <= kMostCandidates)) return false;
  }
  return true;
}

void runBondag(const std::array<int, kPhaseSlots>& phaseTypes) {
  if (unitTable().open(kListUnit, "/dev/null", "w") != 0) broken("cannot open the listing");
  int nextHistory = 0;
  ShowLastHistory(kExpUnit, kListUnit, nextHistory);
  BondagRun run;
  run.expUnit = kExpUnit;
  run.listUnit = kListUnit;
  run.termUnit = UnitTable::kTerminalOut;
  run.experimentPath = kFile;
  run.baseName = experimentBaseName(kFile);
  run.peakDistance.fill(0.0001f);
  run.phaseTypes = phaseTypes;
  runAllPhases(run);
  unitTable().close(kListUnit);
  if (!std::filesystem::exists("X.BONDAG") || !std::filesystem::exists(geomCifPath("X")))
    broken("a completed run left no publication file or CIF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setUp();
  writeFile(kFile, recordsFromLines(std::string_view(reinterpret_cast<const char*>(data), size)));
  if (unitTable().open(kExpUnit, kFile, "rb") != 0) broken("cannot open the experiment");
  std::string value(kValueLength, ' ');
  std::array<int, kPhaseSlots> phaseTypes{};
  const bool phaseListReadable =
      expStore().read(kExpUnit, kPhaseListKey, value) != 0 || parsePhaseList(value, phaseTypes) == 0;
  if (phaseListReadable && runsToTheEnd(phaseTypes)) runBondag(phaseTypes);
  expStore().close(kExpUnit);
  for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry.path());
  return 0;
}
