// The publication file (<base name>.BONDAG): every distance and angle of a run,
// one line each, with a flag the user sets to "Y" for the values to publish.
// The flags of the previous file are read back as the saved selection, and a
// line of the new run is flagged again when its atoms and symmetry codes match.
#pragma once

#include <array>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

// Capacities of the saved selection; further flagged lines are dropped.
constexpr int kMaxSavedDistances = 1000;
constexpr int kMaxSavedAngles = 5000;

// What identifies a distance: phase, central atom, neighbour atom (sequence
// numbers), the neighbour's operator and translation codes.
struct DistanceKey {
  int phase, central, neighbour, operatorCode, translationCode;
};

// What identifies an angle: phase, atom 1, central atom, atom 3, and the
// operator and translation codes of atoms 1 and 3.
struct AngleKey {
  int phase, atom1, central, atom3, operator1, translation1, operator3, translation3;
};

// One line of the file as read back: flag (column 1), phase (2-3), kind
// (4-5: 0 distance, 1 angle), the printed distance or angle (6-15, as text),
// its uncertainty (16-25, not read), seven 5-column integers.
struct PublicationRecord {
  char flag = ' ';
  int phase = 0;
  int kind = 0;
  std::string printedValue;  // blanks trimmed
  std::array<int, 7> values{};
};

// Reads one line in the input layout. Blank fields read as zero and a short
// line as if padded with blanks. 0: read; 1: a field is not an integer of 16
// bits (the record is unreadable and is skipped by the reader).
int readPublicationRecord(std::string_view line, PublicationRecord& record);

// The distances and angles flagged "Y" in the previous file, searched by key
// and by the value printed on the flagged line.
class SavedSelection {
 public:
  // Entries beyond the capacity are dropped. 0: kept; 1: the first entry of
  // its kind dropped; 2: a later one dropped.
  int addDistance(const DistanceKey& key, std::string_view printedValue = {});
  int addAngle(const AngleKey& key, std::string_view printedValue = {});
  // A flagged line has this key.
  bool hasDistance(const DistanceKey& key) const;
  bool hasAngle(const AngleKey& key) const;
  // A flagged line has this key and this printed value (blanks around ignored).
  bool hasDistance(const DistanceKey& key, std::string_view printedValue) const;
  bool hasAngle(const AngleKey& key, std::string_view printedValue) const;
  int distanceCount() const { return static_cast<int>(distances_.size()); }
  int angleCount() const { return static_cast<int>(angles_.size()); }

 private:
  // Kept sorted by key, then value, so that a line's flag is found by binary search.
  std::vector<std::pair<std::array<int, 5>, std::string>> distances_;
  std::vector<std::pair<std::array<int, 8>, std::string>> angles_;
  bool distanceDropped_ = false;
  bool angleDropped_ = false;
};

// A line of the new file as the matching sees it. The translation code
// 100*t1 + 10*t2 + t3 + 555 names one translation only while every t lies
// within -5..4; beyond, lines of one atom pair can share a key.
struct DistanceLine {
  DistanceKey key;
  std::string printedValue;  // as the line prints it
  bool uniqueCode = true;    // every translation within -5..4
};
struct AngleLine {
  AngleKey key;
  std::string printedValue;
  bool uniqueCode = true;  // both atoms' translations within -5..4
};

// The flags of one central atom's lines, in their order. A line whose key is
// saved is flagged when its printed value agrees with a saved one; failing
// that, a line with a unique code is flagged on its key alone (its value
// changed with a refinement) unless another line of the group sharing the
// key agrees in value: only the line the user marked is flagged again.
std::vector<bool> savedFlags(const SavedSelection& selection, const std::vector<DistanceLine>& lines);
std::vector<bool> savedFlags(const SavedSelection& selection, const std::vector<AngleLine>& lines);

// Takes one record into the selection: a "Y" (or "y") record of kind 0 is a
// distance, of kind 1 an angle; others are ignored. The first distance and the
// first angle dropped for lack of room write their message on messageUnit.
// 0: read on; 1: the record ends the reading (its phase is 10 or more, as in
// the end marker).
int takePublicationRecord(const PublicationRecord& record, SavedSelection& selection, int messageUnit);

// Reads the saved selection from the file open on unit, to its end or to the
// end marker; unreadable records are skipped. A read error of the file itself
// ends the run with the input/output error report.
void readSavedSelection(int unit, SavedSelection& selection, int messageUnit);

// --- Lines of the new file --------------------------------------------------

// Blanks in 1-4, the covariance file's cycle in 5-9, the run value in 10-29
// in general form with 5 significant digits.
std::string publicationHeader(int covarianceCycle, float runValue);

// The distance (F10.5) and the angle (F10.4) as the lines print them.
std::string printedDistance(float distance);
std::string printedAngle(float angle);

// Flag, phase, kind 0, distance and uncertainty with 5 decimals, central and
// neighbour atom, operator and translation code.
std::string publicationDistanceLine(bool publish, const DistanceKey& key, float distance, float sigma);

// Flag, phase, kind 1, angle and uncertainty with 4 decimals, atoms 1, 2, 3,
// operator and translation codes of atoms 1 and 3.
std::string publicationAngleLine(bool publish, const AngleKey& key, float angle, float sigma);

// The last line of every file: phase 99, which ends the reading.
constexpr std::string_view kPublicationEndMarker = "99999";
