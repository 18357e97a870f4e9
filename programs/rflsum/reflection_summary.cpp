// The histogram loop of RFLSUM and its terminal and listing output.
#include "reflection_summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "expfile/binary_records.hpp"  // kReadPastEnd
#include "expfile/histogram_records.hpp"
#include "histogram_status.hpp"
#include "expfile/reflection_file.hpp"
#include "phase_symmetry.hpp"
#include "reflection_statistics.hpp"
#include "space_group_table.hpp"
#include "intensity_plot.hpp"
#include "terminal/fortran_format.hpp"  // fmtI, padRight
#include "terminal/listing.hpp"
#include "terminal/run_stop.hpp"  // stopRun
#include "terminal/term_input.hpp"
#include "terminal/unit_table.hpp"

namespace {

constexpr int kHistogramsPerLine = 8;
constexpr int kFieldF = 6;       // data field holding F
constexpr int kFieldSigmaF = 7;  // data field holding sigma(F)
// What expmaint import-hkl adds in single-crystal files: F**2, sigma(F**2)
// and the number of measurements merged into the reflection.
constexpr int kFieldFSquared = 1, kFieldSigmaFSquared = 2, kFieldMeasurements = 3;
constexpr float kMostMeasurements = 1e6f;

class SummaryRun {
 public:
  SummaryRun(const SummaryUnits& units, const std::vector<std::string>& types, bool spaceGroups,
             const std::string& plotPath)
      : units_(units),
        types_(types),
        separateListing_(units.listing != units.terminal),
        spaceGroups_(spaceGroups),
        plotPath_(plotPath) {}

  void run();

 private:
  void writeTerminal(const std::string& line) { unitTable().writeLine(units_.terminal, line); }
  void writeListing(const std::string& line) { unitTable().writeLine(units_.listing, line); }
  void showDirectory();
  bool askAllHistograms();
  bool processable(int histogram) const;
  void processHistogram(int histogram);
  int reflectionCount(int histogram);
  void readReflections(int histogram, int count);
  void addToAbsences(const ReflectionFields& fields, bool powder);
  void writeTable();
  void writeShortReadNotes();
  void prepareSpaceGroups();
  void clearReflections();
  void writeSpaceGroupTable(const std::string& subject);

  SummaryUnits units_;
  const std::vector<std::string>& types_;
  bool separateListing_;
  bool spaceGroups_;
  std::string plotPath_;
  std::unique_ptr<Figure> plot_;
  std::string plotError_;
  void plotIntensities(const SpaceGroupRanking& ranking, const std::string& subject, std::vector<std::string>& lines);

 public:
  int finishPlot();

 private:
  // With the space-group table: the analysis when phase 1 allows one, else
  // the line saying why there is none.
  std::optional<AbsenceAnalysis> absences_;
  std::string laueClass_;
  std::string noSpaceGroupTable_;
  ReflectionStatistics statistics_;
  // One line for each histogram of the table whose file gave fewer
  // reflections than its count announced; written after the table.
  std::vector<std::string> shortReadNotes_;
};

// " Histogram  3: only     3 of its     5 reflections were read from THREE.R03"
// and why the reading stopped.
std::string shortReadNote(int histogram, int read, int announced, int lastStatus) {
  const std::string fileName = unitTable().name(reflectionFile().unit);
  std::string reason = "reflection numbers end at " + std::to_string(kIdentifierBase - 1);
  if (lastStatus == kReadPastEnd) reason = "the file ends there";
  else if (lastStatus != 0) reason = std::string("a read failed there: ") + std::strerror(lastStatus);
  return " Histogram" + fmtI(histogram, 3) + ": only" + fmtI(read, 6) + " of its" + fmtI(announced, 6) +
         " reflections were read from " + fileName + " (" + reason + ")";
}

void SummaryRun::showDirectory() {
  const int count = static_cast<int>(types_.size());
  unitTable().writeLine(UnitTable::kTerminalOut, " There are " + fmtI(count, 2) + " histograms");
  if (count < 2) return;
  std::string line;
  for (int i = 0; i < count; ++i) {
    line += "  " + fmtI(i + 1, 3) + " " + padRight(types_[i], 4);
    if ((i + 1) % kHistogramsPerLine == 0 || i + 1 == count) {
      unitTable().writeLine(UnitTable::kTerminalOut, line);
      line.clear();
    }
  }
}

// Anything but N, an empty answer too, means all.
bool SummaryRun::askAllHistograms() {
  std::string answer(1, ' ');
  termInput().nextItem("Do you wish to process all histograms? (<Y>,N)", TermInput::kFreshLine, answer);
  UpperCase(answer, 1);
  return answer[0] != 'N';
}

bool SummaryRun::processable(int histogram) const {
  if (histogram < 1 || histogram > static_cast<int>(types_.size())) return false;
  const char kind = types_[histogram - 1].empty() ? ' ' : types_[histogram - 1][0];
  return kind == 'P' || kind == 'S';
}

// A histogram without its reflection-count record has no reflections.
int SummaryRun::reflectionCount(int histogram) {
  int count = 0;
  if (readHistogramInteger(units_.experiment, histogram, " NREF ", count) != 0) count = 0;
  return count;
}

void SummaryRun::readReflections(int histogram, int count) {
  const bool powder = types_[histogram - 1][0] == 'P';
  // Identifiers cannot express reflection numbers of 100000 or more.
  const int last = count < kIdentifierBase ? count : kIdentifierBase - 1;
  ReflectionFields fields;
  int read = 0;
  int status = 0;
  for (int i = 1; i <= last; ++i) {
    const int identifier = histogram * kIdentifierBase + i;
    status = powder ? ReadPowderReflection(units_.experiment, identifier, kPowderMask, fields)
                    : ReadSingleCrystalReflection(units_.experiment, identifier, kSingleCrystalMask, fields);
    if (status != 0) break;
    statistics_.add(fields.hkl[0], fields.hkl[1], fields.hkl[2], fields.real(kFieldF), fields.real(kFieldSigmaF));
    if (absences_) addToAbsences(fields, powder);
    ++read;
  }
  // A merged file announces its own count; the histogram's counts every reflection.
  int announced = count;
  if (!powder && reflectionFile().merged &&
      readHistogramInteger(units_.experiment, histogram, " NREFM", announced) != 0)
    announced = count;
  if (read < announced) shortReadNotes_.push_back(shortReadNote(histogram, read, announced, status));
}

// The analysis works on intensities: the file's own F**2 where it holds them.
void SummaryRun::addToAbsences(const ReflectionFields& fields, bool powder) {
  const float f = fields.real(kFieldF), sigmaF = fields.real(kFieldSigmaF);
  ReflectionIntensity value = intensityFromF(f, sigmaF);
  int measurements = 0;
  if (!powder && holdsSquares(fields.real(kFieldFSquared), fields.real(kFieldSigmaFSquared), f)) {
    value = {fields.real(kFieldFSquared), fields.real(kFieldSigmaFSquared)};
    const float merged = fields.real(kFieldMeasurements);
    if (merged >= 1.0f && merged < kMostMeasurements && merged == std::floor(merged))
      measurements = static_cast<int>(merged);
  }
  absences_->add(fields.hkl[0], fields.hkl[1], fields.hkl[2], value.intensity, value.sigma, measurements);
}

void SummaryRun::writeShortReadNotes() {
  for (const std::string& note : shortReadNotes_) {
    listing().reserve(units_.listing, 1);
    writeListing(note);
    if (separateListing_) writeTerminal(note);
  }
  shortReadNotes_.clear();
}

void SummaryRun::processHistogram(int histogram) {
  if (types_[histogram - 1][0] == 'S') OpenSingleCrystalReflections(units_.experiment, histogram);
  ShowHistogramStatus(units_.experiment, histogram, types_[histogram - 1]);
  const int count = reflectionCount(histogram);
  const std::string countLine = " Histogram" + fmtI(histogram, 2) + " has " + fmtI(count, 5) + " reflections";
  writeTerminal(countLine);
  writeTerminal("");
  if (separateListing_) {
    listing().reserve(units_.listing, 1);
    writeListing(countLine);
  }
  readReflections(histogram, count);
}

// The terminal gets the header at once; the listing gets it before its first
// row and again after every page break. When the listing is the terminal, each
// line is written once.
void SummaryRun::writeTable() {
  writeTerminal("");
  writeTerminal(statisticsTableHeader());
  bool listingHeaderDone = false;
  if (!separateListing_) {
    listing().reserve(units_.listing, 2);
    listingHeaderDone = true;
  }
  for (int row = 0; row < kClassCount; ++row) {
    for (int parity : {ReflectionStatistics::kEven, ReflectionStatistics::kOdd}) {
      const ParitySet& set = statistics_.set(row, parity);
      if (set.count <= 0) continue;
      const std::string line = statisticsTableRow(row, parity, set);
      // The first row reserves its line together with the header's two, so
      // that a page break never leaves the row counted on the page before.
      const bool newPage = listing().reserve(units_.listing, listingHeaderDone ? 1 : 3);
      if (!listingHeaderDone || newPage) {
        if (listingHeaderDone) listing().reserve(units_.listing, 2);
        writeListing("");
        writeListing(statisticsTableHeader());
        listingHeaderDone = true;
      }
      writeListing(line);
      if (separateListing_) writeTerminal(line);
    }
  }
  if (!listingHeaderDone) {  // a table without rows still shows its header
    listing().reserve(units_.listing, 2);
    writeListing("");
    writeListing(statisticsTableHeader());
  }
}

// Phase 1 fixes the Laue class and axes of the candidates.
void SummaryRun::prepareSpaceGroups() {
  PhaseSymmetry phase;
  const int status = readPhaseSymmetry(units_.experiment, phase);
  if (status == 1) {
    noSpaceGroupTable_ = " No space-group table: the experiment has no phase 1 to give the Laue class";
  } else if (status == 2) {
    noSpaceGroupTable_ = " No space-group table: phase 1's space group \"" + phase.symbol + "\" cannot be interpreted";
  } else {
    absences_.emplace(laueClassCandidates(phase.group), phase.group, phase.cell);
    laueClass_ = laueClassName(phase.group);
  }
}

void SummaryRun::clearReflections() {
  statistics_.clear();
  if (absences_) absences_->clear();
}

void SummaryRun::writeSpaceGroupTable(const std::string& subject) {
  std::vector<std::string> lines{""};
  if (absences_) {
    const SpaceGroupRanking ranking = absences_->rank();
    const std::vector<std::string> table = spaceGroupTableLines(subject, laueClass_, ranking);
    lines.insert(lines.end(), table.begin(), table.end());
    if (!plotPath_.empty()) plotIntensities(ranking, subject, lines);
  } else {
    lines.push_back(noSpaceGroupTable_);
  }
  // The heading, the column header and the first class stay on one page; a
  // new page repeats the column header.
  const std::size_t kept = std::min<std::size_t>(lines.size(), 4);
  listing().reserve(units_.listing, static_cast<int>(kept));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i >= kept && listing().reserve(units_.listing, 1) && absences_) {
      listing().reserve(units_.listing, 1);
      writeListing(spaceGroupTableHeader());
    }
    writeListing(lines[i]);
    if (separateListing_) writeTerminal(lines[i]);
  }
}

// The statistics of the first line's reflections: the fit's line after the
// table, a page in the figure (opened with the first page).
void SummaryRun::plotIntensities(const SpaceGroupRanking& ranking, const std::string& subject,
                                 std::vector<std::string>& lines) {
  const IntensityStatistics statistics = intensityStatistics(absences_->keptReflections(ranking.firstLineRule));
  for (const std::string& line : wilsonLines(statistics)) lines.push_back(line);
  if (!plotError_.empty()) return;
  if (!plot_) {
    plot_ = openFigure({plotPath_, 10.0f, 0.5f}, plotError_);
    if (!plot_) return;
  }
  std::string firstLine = ranking.classes.empty() ? std::string("no line") : std::string();
  if (!ranking.classes.empty())
    for (const std::string& symbol : ranking.classes.front().symbols)
      firstLine += (firstLine.empty() ? "" : ", ") + std::string(trimRight(symbol));
  drawIntensityPage(*plot_, statistics, subject, firstLine);
}

int SummaryRun::finishPlot() {
  if (plot_ && plot_->close() != 0) plotError_ = plot_->errorText();
  if (!plotError_.empty()) {
    writeTerminal(" Error writing the plot: " + plotError_);
    return 1;
  }
  if (plot_) writeTerminal(" Intensity statistics drawn to " + plotPath_);
  return 0;
}

// A histogram number asked for that the directory does not hold ends the run
// with status 1, so that a script learns that nothing was summarised for it.
[[noreturn]] void refuseMissingHistogram(int histogram, int count) {
  const std::string line = count == 0 ? " *** The experiment has no histogram to summarise"
                                      : " *** Histogram" + fmtI(histogram, 3) +
                                            " does not exist: the experiment has histograms 1 to" + fmtI(count, 3);
  unitTable().writeLine(UnitTable::kTerminalOut, "");
  unitTable().writeLine(UnitTable::kTerminalOut, line);
  stopRun("", 1);
}

void SummaryRun::run() {
  const int count = static_cast<int>(types_.size());
  if (spaceGroups_) prepareSpaceGroups();
  showDirectory();
  const bool allHistograms = count < 2 || askAllHistograms();
  bool anyProcessed = false;
  int current = 1;
  clearReflections();
  do {
    if (!allHistograms) {
      clearReflections();
      termInput().nextInteger("Examine reflections for Histogram? (0 to terminate)", TermInput::kFreshLine, current);
    }
    if (current < 0 || current > count || count == 0) refuseMissingHistogram(current, count);
    if (processable(current)) {
      processHistogram(current);
      anyProcessed = true;
      if (!allHistograms) {
        writeTable();
        writeShortReadNotes();
        if (spaceGroups_) writeSpaceGroupTable("histogram " + fmtI(current, 2));
      }
    }
    if (current > 0 && ++current > count) current = 0;
  } while (current > 0);
  if (allHistograms && anyProcessed) {
    writeTable();
    writeShortReadNotes();
    if (spaceGroups_) writeSpaceGroupTable(count < 2 ? "histogram " + fmtI(1, 2) : "the histograms above");
  }
}

}  // namespace

int summariseReflections(const SummaryUnits& units, const std::vector<std::string>& types, bool spaceGroups,
                         const std::string& plotPath) {
  SummaryRun run(units, types, spaceGroups, plotPath);
  run.run();
  return run.finishPlot();
}
