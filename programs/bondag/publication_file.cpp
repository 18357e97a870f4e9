// The publication file: its lines, the reading of the saved selection and the
// matching of new lines against it.
#include "bondag/publication_file.hpp"

#include <algorithm>
#include <cstdint>

#include "terminal/fixed_field.hpp"     // Field, fieldText, readIntField
#include "terminal/fortran_format.hpp"  // fmtF, fmtG, fmtI
#include "terminal/run_stop.hpp"        // ioErrorReport
#include "terminal/unit_table.hpp"

namespace {

// Input layout of a record.
constexpr Field kFlag{1, 1}, kPhase{2, 2}, kKind{4, 2};
constexpr int kFirstValueColumn = 26;  // columns 6-25 (the two numbers) are skipped
constexpr int kValueWidth = 5;

constexpr int kDistanceKind = 0;
constexpr int kAngleKind = 1;
constexpr int kLastPhase = 9;  // a phase field above it ends the reading

// The saved fields are 16-bit integers: a field beyond them does not read.
int readShortField(std::string_view line, Field field, int& value) {
  int read = 0;
  if (readIntField(line, field, read) != 0 || read < INT16_MIN || read > INT16_MAX) return 1;
  value = read;
  return 0;
}

std::array<int, 5> packed(const DistanceKey& key) {
  return {key.phase, key.central, key.neighbour, key.operatorCode, key.translationCode};
}

std::array<int, 8> packed(const AngleKey& key) {
  return {key.phase, key.atom1, key.central, key.atom3, key.operator1, key.translation1, key.operator3, key.translation3};
}

// Inserts in key order. 0: kept; 1: the first entry dropped for lack of
// room; 2: a later one.
template <typename Entry>
int insertSorted(std::vector<Entry>& entries, const Entry& entry, int capacity, bool& dropped) {
  if (static_cast<int>(entries.size()) >= capacity) {
    const int first = dropped ? 2 : 1;
    dropped = true;
    return first;
  }
  entries.insert(std::upper_bound(entries.begin(), entries.end(), entry), entry);
  return 0;
}

std::string flagText(bool publish) { return publish ? "Y" : "N"; }

}  // namespace

int readPublicationRecord(std::string_view line, PublicationRecord& record) {
  PublicationRecord read;
  const std::string_view flag = fieldText(line, kFlag);
  read.flag = flag.empty() ? ' ' : flag[0];
  if (readShortField(line, kPhase, read.phase) != 0 || readShortField(line, kKind, read.kind) != 0) return 1;
  for (int k = 0; k < 7; ++k)
    if (readShortField(line, Field{kFirstValueColumn + kValueWidth * k, kValueWidth}, read.values[k]) != 0) return 1;
  record = read;
  return 0;
}

int SavedSelection::addDistance(const DistanceKey& key) {
  return insertSorted(distances_, packed(key), kMaxSavedDistances, distanceDropped_);
}

int SavedSelection::addAngle(const AngleKey& key) {
  return insertSorted(angles_, packed(key), kMaxSavedAngles, angleDropped_);
}

bool SavedSelection::hasDistance(const DistanceKey& key) const {
  return std::binary_search(distances_.begin(), distances_.end(), packed(key));
}

bool SavedSelection::hasAngle(const AngleKey& key) const {
  return std::binary_search(angles_.begin(), angles_.end(), packed(key));
}

int takePublicationRecord(const PublicationRecord& record, SavedSelection& selection, int messageUnit) {
  const bool flagged = record.flag == 'Y' || record.flag == 'y';
  const std::array<int, 7>& v = record.values;
  if (flagged && record.kind == kDistanceKind) {
    if (selection.addDistance({record.phase, v[0], v[1], v[2], v[3]}) == 1)
      unitTable().writeLine(messageUnit, "Too many distances to publish, saving only first 1000 distances");
  } else if (flagged && record.kind == kAngleKind) {
    if (selection.addAngle({record.phase, v[0], v[1], v[2], v[3], v[4], v[5], v[6]}) == 1)
      unitTable().writeLine(messageUnit, "Too many angles to publish, saving only first 5000 angles");
  }
  return record.phase > kLastPhase ? 1 : 0;
}

void readSavedSelection(int unit, SavedSelection& selection, int messageUnit) {
  std::string line;
  PublicationRecord record;
  while (true) {
    const int status = unitTable().readLine(unit, line);
    if (status == -1) return;
    if (status != 0) ioErrorReport(unit, "the publication file cannot be read");
    if (readPublicationRecord(line, record) != 0) continue;  // unreadable: skipped
    if (takePublicationRecord(record, selection, messageUnit) != 0) return;
  }
}

std::string publicationHeader(int covarianceCycle, float runValue) {
  return "    " + fmtI(covarianceCycle, 5) + fmtG(runValue, 20, 5);
}

std::string publicationDistanceLine(bool publish, const DistanceKey& key, float distance, float sigma) {
  return flagText(publish) + fmtI(key.phase, 2) + fmtI(kDistanceKind, 2) + fmtF(distance, 10, 5) + fmtF(sigma, 10, 5) +
         fmtI(key.central, 5) + fmtI(key.neighbour, 5) + fmtI(key.operatorCode, 5) + fmtI(key.translationCode, 5);
}

std::string publicationAngleLine(bool publish, const AngleKey& key, float angle, float sigma) {
  return flagText(publish) + fmtI(key.phase, 2) + fmtI(kAngleKind, 2) + fmtF(angle, 10, 4) + fmtF(sigma, 10, 4) +
         fmtI(key.atom1, 5) + fmtI(key.central, 5) + fmtI(key.atom3, 5) + fmtI(key.operator1, 5) +
         fmtI(key.translation1, 5) + fmtI(key.operator3, 5) + fmtI(key.translation3, 5);
}
