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
constexpr Field kPrintedValue{6, 10};  // the distance or angle; its uncertainty (16-25) is not read
// Seven 5-column integers follow from here: columns 26-30, 31-35 and so on up to 56-60.
constexpr int kFirstValueColumn = 26;
constexpr int kValueWidth = 5;

constexpr int kDistanceKind = 0;
constexpr int kAngleKind = 1;
// The end marker "99999" reads "99" in the phase field (columns 2-3), which is above this, so
// takePublicationRecord reports the end of the reading.
constexpr int kLastPhase = 9;  // a phase field above it ends the reading

// The saved fields are 16-bit integers: a field beyond them does not read.
int readShortField(std::string_view line, Field field, int& value) {
  int read = 0;
  // A field that does not parse, or lies outside -32768..32767, is rejected, and `value` is left
  // as it was.
  if (readIntField(line, field, read) != 0 || read < INT16_MIN || read > INT16_MAX) return 1;
  value = read;
  return 0;
}

std::string_view trimmed(std::string_view text) {
  // Trailing and then leading blanks are removed, so " 2.10000" and "2.10000 " both compare as
  // "2.10000" when printed values are matched.
  text = trimRight(text);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// Packing lets std::array's lexicographic comparison order the keys: by phase first, then atoms,
// then codes.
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
  // At capacity the entry is not inserted. The dropped flag makes only the first refusal return 1,
  // so its message is written once: the 1001st flagged distance returns 1 and the 1002nd returns
  // 2.
  if (static_cast<int>(entries.size()) >= capacity) {
    const int first = dropped ? 2 : 1;
    dropped = true;
    return first;
  }
  // std::pair compares key, then value. upper_bound keeps the vector sorted and places a duplicate
  // after its equals, and each duplicate still counts toward capacity.
  entries.insert(std::upper_bound(entries.begin(), entries.end(), entry), entry);
  return 0;
}

// The saved entries with this key: a range of the sorted entries.
template <typename Key>
auto entriesWithKey(const std::vector<std::pair<Key, std::string>>& entries, const Key& key) {
  // These comparators look only at the key half, so equal_range spans every saved value of one
  // key. This relies on the vector being sorted by key first.
  struct ByKey {
    bool operator()(const std::pair<Key, std::string>& entry, const Key& k) const { return entry.first < k; }
    bool operator()(const Key& k, const std::pair<Key, std::string>& entry) const { return k < entry.first; }
  };
  return std::equal_range(entries.begin(), entries.end(), key, ByKey{});
}

template <typename Key>
bool holdsKey(const std::vector<std::pair<Key, std::string>>& entries, const Key& key) {
  const auto range = entriesWithKey(entries, key);
  return range.first != range.second;
}

template <typename Key>
bool holdsKeyAndValue(const std::vector<std::pair<Key, std::string>>& entries, const Key& key,
                      std::string_view printedValue) {
  // The search uses the whole pair, so the trimmed printed value must match a saved string
  // exactly, character for character.
  return std::binary_search(entries.begin(), entries.end(), std::pair<Key, std::string>(key, trimmed(printedValue)));
}

// savedFlags for either kind: has(key) and has(key, value) ask the selection.
template <typename Line, typename Has, typename HasValue>
std::vector<bool> flagsOf(const std::vector<Line>& lines, Has has, HasValue hasValue) {
  // Both flags are computed for every line first, so the second pass can ask whether any other
  // line of the group agrees, whatever its position.
  std::vector<bool> keySaved(lines.size()), valueAgrees(lines.size());
  for (std::size_t n = 0; n < lines.size(); ++n) {
    keySaved[n] = has(lines[n].key);
    valueAgrees[n] = keySaved[n] && hasValue(lines[n].key, lines[n].printedValue);
  }
  std::vector<bool> flags(lines.size());
  for (std::size_t n = 0; n < lines.size(); ++n) {
    // An unsaved key gives false and an agreeing value gives true; only saved keys whose value
    // changed go on.
    if (!keySaved[n] || valueAgrees[n]) {
      flags[n] = valueAgrees[n];
      continue;
    }
    // A line whose translation is beyond -5..4 stays unflagged here, because its key may belong to
    // a different translation.
    if (!lines[n].uniqueCode) continue;
    // Lines sharing a key are few and only of a saved key: a plain scan.
    bool otherAgrees = false;
    const auto key = packed(lines[n].key);
    // For example, if lines A and B share a saved key and A prints the saved "2.10000" while B
    // prints "2.30000", then A agrees and B stays unflagged.
    for (std::size_t m = 0; m < lines.size() && !otherAgrees; ++m)
      otherAgrees = valueAgrees[m] && packed(lines[m].key) == key;
    flags[n] = !otherAgrees;
  }
  return flags;
}

std::string flagText(bool publish) { return publish ? "Y" : "N"; }

}  // namespace

int readPublicationRecord(std::string_view line, PublicationRecord& record) {
  PublicationRecord read;
  const std::string_view flag = fieldText(line, kFlag);
  // On a line too short to reach column 1's text, the flag reads as a blank, which is not flagged.
  read.flag = flag.empty() ? ' ' : flag[0];
  // Fields are read into a local record, so on any failure the caller's record keeps its previous
  // contents.
  if (readShortField(line, kPhase, read.phase) != 0 || readShortField(line, kKind, read.kind) != 0) return 1;
  read.printedValue = std::string(trimmed(fieldText(line, kPrintedValue)));
  for (int k = 0; k < 7; ++k)
    if (readShortField(line, Field{kFirstValueColumn + kValueWidth * k, kValueWidth}, read.values[k]) != 0) return 1;
  record = read;
  return 0;
}

int SavedSelection::addDistance(const DistanceKey& key, std::string_view printedValue) {
  // The printed value is trimmed here as in the lookups, so stored and searched strings compare
  // alike.
  return insertSorted(distances_, {packed(key), std::string(trimmed(printedValue))}, kMaxSavedDistances,
                      distanceDropped_);
}

int SavedSelection::addAngle(const AngleKey& key, std::string_view printedValue) {
  return insertSorted(angles_, {packed(key), std::string(trimmed(printedValue))}, kMaxSavedAngles, angleDropped_);
}

bool SavedSelection::hasDistance(const DistanceKey& key) const { return holdsKey(distances_, packed(key)); }

bool SavedSelection::hasAngle(const AngleKey& key) const { return holdsKey(angles_, packed(key)); }

bool SavedSelection::hasDistance(const DistanceKey& key, std::string_view printedValue) const {
  return holdsKeyAndValue(distances_, packed(key), printedValue);
}

bool SavedSelection::hasAngle(const AngleKey& key, std::string_view printedValue) const {
  return holdsKeyAndValue(angles_, packed(key), printedValue);
}

std::vector<bool> savedFlags(const SavedSelection& selection, const std::vector<DistanceLine>& lines) {
  return flagsOf(
      lines, [&](const DistanceKey& key) { return selection.hasDistance(key); },
      [&](const DistanceKey& key, std::string_view value) { return selection.hasDistance(key, value); });
}

std::vector<bool> savedFlags(const SavedSelection& selection, const std::vector<AngleLine>& lines) {
  return flagsOf(
      lines, [&](const AngleKey& key) { return selection.hasAngle(key); },
      [&](const AngleKey& key, std::string_view value) { return selection.hasAngle(key, value); });
}

int takePublicationRecord(const PublicationRecord& record, SavedSelection& selection, int messageUnit) {
  // Records of any other kind, or without Y/y, are not added, but their phase is still checked
  // below.
  const bool flagged = record.flag == 'Y' || record.flag == 'y';
  const std::array<int, 7>& v = record.values;
  if (flagged && record.kind == kDistanceKind) {
    // A distance uses only the first four integers; the other three are ignored.
    if (selection.addDistance({record.phase, v[0], v[1], v[2], v[3]}, record.printedValue) == 1)
      unitTable().writeLine(messageUnit, "Too many distances to publish, saving only first 1000 distances");
  } else if (flagged && record.kind == kAngleKind) {
    if (selection.addAngle({record.phase, v[0], v[1], v[2], v[3], v[4], v[5], v[6]}, record.printedValue) == 1)
      unitTable().writeLine(messageUnit, "Too many angles to publish, saving only first 5000 angles");
  }
  // This is checked after the record is taken, so a flagged record with phase 10 or more is added
  // before the reading stops.
  return record.phase > kLastPhase ? 1 : 0;
}

void readSavedSelection(int unit, SavedSelection& selection, int messageUnit) {
  std::string line;
  PublicationRecord record;
  while (true) {
    // -1 (end of file) ends quietly; any other nonzero status goes to the error report.
    const int status = unitTable().readLine(unit, line);
    if (status == -1) return;
    if (status != 0) ioErrorReport(unit, "the publication file cannot be read");
    // Only the unreadable record is skipped; reading goes on with the next line.
    if (readPublicationRecord(line, record) != 0) continue;  // unreadable: skipped
    if (takePublicationRecord(record, selection, messageUnit) != 0) return;
  }
}

std::string publicationHeader(int covarianceCycle, float runValue) {
  // For example, cycle 12 gives four blanks followed by "   12", then the value in a 20-column
  // general field.
  return "    " + fmtI(covarianceCycle, 5) + fmtG(runValue, 20, 5);
}

std::string printedDistance(float distance) { return fmtF(distance, 10, 5); }
std::string printedAngle(float angle) { return fmtF(angle, 10, 4); }

std::string publicationDistanceLine(bool publish, const DistanceKey& key, float distance, float sigma) {
  // The columns written here are the ones readPublicationRecord reads: flag 1, phase 2-3, kind
  // 4-5, value 6-15, sigma 16-25, and integers from 26. printedDistance gives the same text that
  // savedFlags later compares.
  return flagText(publish) + fmtI(key.phase, 2) + fmtI(kDistanceKind, 2) + printedDistance(distance) + fmtF(sigma, 10, 5) +
         fmtI(key.central, 5) + fmtI(key.neighbour, 5) + fmtI(key.operatorCode, 5) + fmtI(key.translationCode, 5);
}

std::string publicationAngleLine(bool publish, const AngleKey& key, float angle, float sigma) {
  // The seven 5-column integers fill every value field the reader expects for kind 1.
  return flagText(publish) + fmtI(key.phase, 2) + fmtI(kAngleKind, 2) + printedAngle(angle) + fmtF(sigma, 10, 4) +
         fmtI(key.atom1, 5) + fmtI(key.central, 5) + fmtI(key.atom3, 5) + fmtI(key.operator1, 5) +
         fmtI(key.translation1, 5) + fmtI(key.operator3, 5) + fmtI(key.translation3, 5);
}
