// The phase reader: the phase's records read field by field into a
// PhaseModel, with every failure returned as a status (the program-level
// readPhase turns them into the run's stops and writes the listing lines).
#include "phase/phase_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cryst/site_symmetry.hpp"      // equivalentPositions, separation
#include "cryst/symmetry_listing.hpp"   // writeSpaceGroupReport
#include "expfile/exp_store.hpp"
#include "expfile/record_keys.hpp"  // kAtomTypeCountKey, kAtomTypeKeyPrefix
#include "terminal/fixed_field.hpp"     // Field, readIntField, readRealField
#include "terminal/fortran_format.hpp"  // fmtI, fmtF, padRight
#include "terminal/listing.hpp"
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {

// Record layouts: value columns (1 to 68) of each record.
constexpr Field kTypeCountField{1, 5};                                        // " EXPR  NATYP"
constexpr Field kTypeName{3, 8}, kBondRadius{16, 10}, kAngleRadius{26, 10};  // " EXPR ATYPnn", radii 2 decimals
constexpr int kRadiusDecimals = 2;
constexpr Field kContactRadius{1, 10};  // " EXPR AVDWnn"
constexpr Field kPhaseName{3, 66};                        // "  PNAM"
constexpr Field kAtomCountField{1, 5};                    // " NATOM"
constexpr Field kCellFields[3] = {{1, 10}, {11, 10}, {21, 10}};  // "  ABC ", "  ASIG", "ANGLES", "ANGSIG"
constexpr int kCellDecimals = 5;
constexpr Field kSymbol{3, 20};  // "SG SYM"

// Two-record atoms: A record (coordinates and fraction without implied decimals).
constexpr Field kAtomType{3, 8}, kAtomFraction{41, 10}, kAtomLabel{51, 8};
constexpr Field kAtomXyz[3] = {{11, 10}, {21, 10}, {31, 10}};
// B record: Uiso or U11, then U22, U33, U12, U13, U23; flags.
constexpr Field kAtomU[6] = {{1, 10}, {11, 10}, {21, 10}, {31, 10}, {41, 10}, {51, 10}};
constexpr Field kAtomFlags{63, 4};

// Compact atoms: one record.
constexpr Field kCompactType{3, 8}, kCompactFraction{11, 6}, kCompactUiso{41, 6}, kCompactLabel{47, 8};
constexpr Field kCompactXyz[3] = {{17, 8}, {25, 8}, {33, 8}};
constexpr Field kResidueCode{55, 2}, kResidueNumber{57, 4}, kCompactFlags{61, 3};
constexpr int kCompactFractionDecimals = 4, kCompactXyzDecimals = 5, kCompactUisoDecimals = 4;

// Fourier peaks: "PEAKRD" limits, then radii and peak distances in fields of
// 4 columns (12 of them) or, when that reading fails, of 5 columns (11).
constexpr Field kUpperLimit{1, 6}, kLowerLimit{7, 6};
constexpr int kPeakListStart = 13;
struct PeakListLayout {
  int width;
  int fields;
};
constexpr PeakListLayout kPeakListLayouts[2] = {{4, 12}, {5, 11}};
// "FPKnnn": position (5 decimals), the peak's text and, in its first 10
// columns, its height.
constexpr Field kPeakXyz[3] = {{1, 10}, {11, 10}, {21, 10}};
constexpr Field kPeakText{33, 12}, kPeakHeight{33, 10};
constexpr int kPeakXyzDecimals = 5;
constexpr int kMaxPeakRecords = 999;  // "FPK" + 3 digits

// Atom record numbers the keys can hold: 3 decimal digits, 4 hexadecimal.
constexpr int kMaxTwoRecordAtom = 999;
constexpr int kMaxCompactAtom = 0xFFFF;

// Site records "CRSp  DP" + 4 hexadecimal digits (the atom's record number):
// disorder group (I5), assembly and riding parent (8 characters each).
constexpr Field kSiteGroup{1, 5}, kSiteAssembly{7, 8}, kSiteParent{16, 8};

const char* const kTwoRecordSuffixes[] = {"FRAC", "X   ", "Y   ", "Z   ", "UISO", "U11 ",
                                          "U22 ", "U33 ", "U12 ", "U13 ", "U23 "};
const char* const kCompactSuffixes[] = {"FRA", "X  ", "Y  ", "Z  ", "UIS"};
enum Parameter { kFrac, kX, kY, kZ, kUiso, kU11 };

const std::string kPeakTypeName = "FrPk    ";

std::string columnsText(Field field) {
  return "columns " + std::to_string(field.start) + "-" + std::to_string(field.start + field.width - 1);
}

std::string hexNumber(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(n) & 0xFFFFu);
  return text;
}

// The reading of one phase: keys, the records read so far and the report.
class PhaseRecords {
 public:
  PhaseRecords(int expUnit, const PhaseRequest& request, const CovarianceFile& covariance, PhaseModel& phase,
               PhaseReadReport& report)
      : expUnit_(expUnit),
        request_(request),
        covariance_(covariance),
        phase_(phase),
        report_(report),
        prefix_(phaseKeyPrefix(request.phase)),
        compact_(request.phaseType == kCompactAtomPhaseType) {}

  int read(int symmetryUnit);

 private:
  // 0: found; 1: not found (value blank).
  int record(const std::string& key) {
    value_.clear();
    return expStore().read(expUnit_, key, value_);
  }
  // 0: found; 1: missing (the report names it).
  int mandatory(const std::string& key) {
    if (record(key) == 0) return 0;
    report_.faultKey = key;
    return 1;
  }
  // Field readers over the record last read; false: not a number (reported).
  bool real(const std::string& key, Field field, int decimals, float& out, const char* what) {
    if (readRealField(value_, field, decimals, out) == 0) return true;
    return damaged(key, field, what);
  }
  bool integer(const std::string& key, Field field, int& out, const char* what) {
    if (readIntField(value_, field, out) == 0) return true;
    return damaged(key, field, what);
  }
  bool damaged(const std::string& key, Field field, const char* what) {
    report_.fault = "phase " + std::to_string(request_.phase) + ": record \"" + key + "\" " + columnsText(field) +
                    " (" + what + ") is not a number";
    return false;
  }
  std::string text(Field field) const { return padRight(fieldText(value_, field), std::size_t(field.width)); }

  int readTypes();
  int readCell();
  int readAtoms();
  // The records of atom n. 0: read; 1: atom n has no record; 2: a field is
  // not a number; 3 (two-record layout): its B record exists without its A
  // record (the report names the A key).
  int readTwoRecordAtom(int n, AtomEntry& atom);
  int readCompactAtom(int n, AtomEntry& atom);
  int typeIndexOf(AtomEntry& atom);
  int readSiteRecord(AtomEntry& atom);
  void lookUpParameters(AtomEntry& atom);
  int readPeaks();
  int readPeakList(float& upper, float& lower);
  const AtomEntry* tooClose(const Vec3& peak, float& distance) const;

  std::string atomKey(int n, char suffix) const {
    return compact_ ? prefix_ + "AT" + hexNumber(n) : prefix_ + "AT" + fmtI(n, 3) + suffix;
  }

  int expUnit_;
  const PhaseRequest& request_;
  const CovarianceFile& covariance_;
  PhaseModel& phase_;
  PhaseReadReport& report_;
  const std::string prefix_;
  const bool compact_;
  std::string value_;
  int atomCount_ = 0;  // NATOM
};

int PhaseRecords::readTypes() {
  const std::string countKey(kAtomTypeCountKey);
  if (mandatory(countKey)) return 1;
  int typeCount = 0;
  if (!integer(countKey, kTypeCountField, typeCount, "number of atom types")) return 2;
  // Type numbers with no record are skipped; the table holds the records found.
  std::vector<int> typeNumbers;
  for (int i = 1; i <= kMaxAtomTypes && phase_.typeCount() < typeCount; ++i) {
    const std::string key = std::string(kAtomTypeKeyPrefix) + fmtI(i, 2);
    if (record(key) != 0) continue;
    AtomTypeData type;
    type.name = text(kTypeName);
    if (!real(key, kBondRadius, kRadiusDecimals, type.bondRadius, "bond radius") ||
        !real(key, kAngleRadius, kRadiusDecimals, type.angleRadius, "angle radius"))
      return 2;
    phase_.types.push_back(type);
    typeNumbers.push_back(i);
  }
  // The van der Waals radii count only when every type has one.
  int withRadius = 0;
  for (std::size_t t = 0; t < phase_.types.size(); ++t) {
    const std::string key = std::string(kContactRadiusKeyPrefix) + fmtI(typeNumbers[t], 2);
    if (record(key) != 0) continue;
    if (!real(key, kContactRadius, kRadiusDecimals, phase_.types[t].contactRadius, "van der Waals radius")) return 2;
    ++withRadius;
  }
  phase_.hasContactRadii = withRadius > 0 && withRadius == phase_.typeCount();
  return 0;
}

int PhaseRecords::readCell() {
  // Three reals of 10 columns; an optional record left absent reads as zeros.
  auto triple = [&](std::string_view suffix, bool required, const char* what, Vec3& values) {
    const std::string key = prefix_ + std::string(suffix);
    values = {};
    if (required ? mandatory(key) : record(key)) return required ? 1 : 0;
    for (int i = 0; i < 3; ++i)
      if (!real(key, kCellFields[i], kCellDecimals, values[i], what)) return 2;
    return 0;
  };
  Vec3 lengths, lengthSigmas, angles, angleSigmas;
  if (int status = triple(kCellLengthsItem, true, "cell length", lengths)) return status;
  if (int status = triple(kCellLengthSigmasItem, false, "s.u. of a cell length", lengthSigmas)) return status;
  if (int status = triple(kCellAnglesItem, true, "cell angle", angles)) return status;
  if (int status = triple(kCellAngleSigmasItem, false, "s.u. of a cell angle", angleSigmas)) return status;
  // A cell that cannot exist gives no distances, only a run without end.
  if (const int status = checkCellMetric(lengths, angles); status != kCellExists) {
    const bool badLength = status == kCellLengthNotPositive;
    const Vec3& values = badLength ? lengths : angles;
    report_.fault = "phase " + std::to_string(request_.phase) + ": record \"" + prefix_ +
                    std::string(badLength ? kCellLengthsItem : kCellAnglesItem) + "\" (" + fmtF(values[0], 10, 5) + fmtF(values[1], 10, 5) +
                    fmtF(values[2], 10, 5) + ")" +
                    (badLength ? ": a cell length is not positive" : ": no cell has these angles");
    return 2;
  }
  CellMetric& cell = phase_.cell;
  cellToCartesian(lengths, angles, cell.toCartesian, cell.toFractional);
  cell.lengths = lengths;
  cell.lengthSigmas = lengthSigmas;
  for (int i = 0; i < 3; ++i) {
    // s.u. of a cosine from that of its angle: |d cos/d angle| = sin (radians).
    cell.cosineSigmas[i] = sinDeg(angles[i]) * angleSigmas[i] / kRadiansToDegrees;
    cell.angleCosines[i] = cosDeg(angles[i]);
  }
  return 0;
}

int PhaseRecords::typeIndexOf(AtomEntry& atom) {
  for (int j = 0; j < phase_.typeCount(); ++j)
    if (phase_.types[std::size_t(j)].name == atom.typeName) {
      atom.typeIndex = j + 1;
      return 0;
    }
  report_.fault = "phase " + std::to_string(request_.phase) + ": atom \"" + atom.label + "\" (record " +
                  atomKey(atom.recordNumber, 'A') + ") has the atom type \"" + atom.typeName +
                  "\", which is not among the phase's atom types";
  return 2;
}

int PhaseRecords::readTwoRecordAtom(int n, AtomEntry& atom) {
  const std::string keyB = atomKey(n, 'B'), keyA = atomKey(n, 'A');
  if (record(keyB) != 0) return 1;
  atom.uFlags = text(kAtomFlags);
  const bool isotropic = atom.uFlags[0] == 'I';
  for (int m = 0; m < (isotropic ? 1 : 6); ++m)
    if (!real(keyB, kAtomU[m], 0, atom.u[std::size_t(m)], isotropic ? "Uiso" : "U")) return 2;
  // Without its A record the atom would have no type, position or label.
  if (mandatory(keyA)) return 3;
  atom.typeName = text(kAtomType);
  atom.label = text(kAtomLabel);
  for (int i = 0; i < 3; ++i)
    if (!real(keyA, kAtomXyz[i], 0, atom.xyz[std::size_t(i)], "coordinate")) return 2;
  if (!real(keyA, kAtomFraction, 0, atom.fraction, "fraction")) return 2;
  return 0;
}

int PhaseRecords::readCompactAtom(int n, AtomEntry& atom) {
  const std::string key = atomKey(n, ' ');
  if (record(key) != 0) return 1;
  atom.typeName = text(kCompactType);
  atom.label = text(kCompactLabel);
  atom.residueCode = text(kResidueCode);
  atom.uFlags = text(kCompactFlags) + " ";
  if (!real(key, kCompactFraction, kCompactFractionDecimals, atom.fraction, "fraction")) return 2;
  for (int i = 0; i < 3; ++i)
    if (!real(key, kCompactXyz[i], kCompactXyzDecimals, atom.xyz[std::size_t(i)], "coordinate")) return 2;
  if (!real(key, kCompactUiso, kCompactUisoDecimals, atom.u[0], "Uiso")) return 2;
  if (!integer(key, kResidueNumber, atom.residueNumber, "residue number")) return 2;
  return 0;
}

std::string withoutBlanks(const std::string& text) {
  std::string word;
  for (char c : text)
    if (c != ' ') word += c;
  return word;
}

int PhaseRecords::readSiteRecord(AtomEntry& atom) {
  const std::string key = siteRecordKey(request_.phase, atom.recordNumber);
  if (record(key) != 0) return 0;
  if (!integer(key, kSiteGroup, atom.part.group, "disorder group")) return 2;
  atom.part.assembly = withoutBlanks(text(kSiteAssembly));
  atom.ridesOn = withoutBlanks(text(kSiteParent));
  phase_.hasSiteRecords = true;
  return 0;
}

void PhaseRecords::lookUpParameters(AtomEntry& atom) {
  if (covariance_.nameCount == 0) return;
  // The parameter name: phase digit, record number, parameter suffix.
  const std::string stem = std::to_string(request_.phase % 10) + (compact_ ? hexNumber(atom.recordNumber)
                                                                            : fmtI(atom.recordNumber, 3));
  const int count = compact_ ? 5 : 11;
  int index[11] = {};
  float sigma[11] = {};
  for (int m = 0; m < count; ++m) {
    const std::string name = stem + (compact_ ? kCompactSuffixes[m] : kTwoRecordSuffixes[m]);
    index[m] = findParameter(covariance_, name, compact_ ? 8 : 7);
    if (index[m] != 0) sigma[m] = static_cast<float>(std::sqrt(double(parameterCovariance(covariance_, index[m], index[m]))));
  }
  atom.fractionSigma = sigma[kFrac];
  for (int i = 0; i < 3; ++i) {
    atom.xyzIndex[std::size_t(i)] = index[kX + i];
    atom.xyzSigma[std::size_t(i)] = sigma[kX + i];
  }
  atom.uIndex[0] = index[kUiso];
  atom.uSigma[0] = sigma[kUiso];
  for (int m = 0; m < count - kU11; ++m) {
    if (m == 0 && index[kU11] == 0 && index[kUiso] != 0) continue;  // Uiso keeps slot 1
    atom.uIndex[std::size_t(m)] = index[kU11 + m];
    atom.uSigma[std::size_t(m)] = sigma[kU11 + m];
  }
}

int PhaseRecords::readAtoms() {
  const int lastNumber = compact_ ? kMaxCompactAtom : kMaxTwoRecordAtom;
  int n = 0;
  for (int k = 1; k <= atomCount_; ++k) {
    AtomEntry atom;
    // Record numbers may have gaps: the atom takes the next number present.
    int status = 1;
    while (status == 1) {
      if (++n > lastNumber) {
        report_.fault = "phase " + std::to_string(request_.phase) + ": the phase has " + std::to_string(atomCount_) +
                        " atoms (" + prefix_ + " NATOM) but only " + std::to_string(k - 1) + " atom records were found";
        return 2;
      }
      status = compact_ ? readCompactAtom(n, atom) : readTwoRecordAtom(n, atom);
    }
    if (status == 3) return 1;  // B record without its A record
    if (status != 0) return status;
    atom.recordNumber = n;
    if (typeIndexOf(atom) != 0) return 2;
    if (readSiteRecord(atom) != 0) return 2;
    lookUpParameters(atom);
    if (compact_ || atom.uFlags[0] == 'I') {
      atom.u[1] = atom.u[2] = atom.u[0];
      atom.u[3] = atom.u[4] = atom.u[5] = 0.0f;
      atom.uIndex[1] = atom.uIndex[2] = atom.uIndex[0];
    }
    phase_.atoms.push_back(std::move(atom));
  }
  return 0;
}

// The peak record's limits, the peak type's radii and the peak distances of
// every type. 0: read; 1: missing; 2: neither layout reads.
int PhaseRecords::readPeakList(float& upper, float& lower) {
  const std::string key = prefix_ + "PEAKRD";
  if (mandatory(key)) return 1;
  const int count = phase_.typeCount() + 2;
  for (const PeakListLayout& layout : kPeakListLayouts) {
    if (readRealField(value_, kUpperLimit, 0, upper) || readRealField(value_, kLowerLimit, 0, lower)) continue;
    if (count > layout.fields) continue;
    std::vector<float> numbers(std::size_t(count), 0.0f);
    bool read = true;
    for (int i = 0; i < count && read; ++i)
      read = readRealField(value_, Field{kPeakListStart + i * layout.width, layout.width}, 0, numbers[std::size_t(i)]) == 0;
    if (!read) continue;
    AtomTypeData& peakType = phase_.types.back();
    peakType.bondRadius = numbers[0];
    peakType.angleRadius = numbers[1];
    for (int t = 0; t < phase_.typeCount(); ++t) phase_.peakDistance[std::size_t(t)] = numbers[std::size_t(t) + 2];
    return 0;
  }
  report_.fault = "phase " + std::to_string(request_.phase) + ": record \"" + key + "\" does not hold the limits, the radii and " +
                  std::to_string(phase_.typeCount()) + " peak distances in fields of 4 or 5 columns";
  return 2;
}

// The first atom whose distance from an image of the peak, in any of the 27
// cells around it, is below the two types' peak distances; null when none.
// The atoms include the peaks accepted before this one: each became an atom.
const AtomEntry* PhaseRecords::tooClose(const Vec3& peak, float& distance) const {
  const EquivalentPositionList images = equivalentPositions(peak, phase_.spaceGroup, false);
  const float peakLimit = phase_.peakDistance[std::size_t(phase_.typeCount() - 1)];
  for (const AtomEntry& atom : phase_.atoms) {
    const float limit = phase_.peakDistance[std::size_t(atom.typeIndex - 1)] + peakLimit;
    Vec3 site, image, direction;
    reduceToCellSnap(atom.xyz, site);
    for (const Vec3& position : images.positions) {
      reduceToCellSnap(position, image);
      for (int s1 = -1; s1 <= 1; ++s1)
        for (int s2 = -1; s2 <= 1; ++s2)
          for (int s3 = -1; s3 <= 1; ++s3) {
            distance = separation(site, image, Vec3{float(s1), float(s2), float(s3)}, phase_.cell.toCartesian, direction);
            if (distance < limit) return &atom;
          }
    }
  }
  return nullptr;
}

int PhaseRecords::readPeaks() {
  if (phase_.typeCount() >= kMaxAtomTypes) {
    report_.peaksRefused = true;
    return 0;
  }
  AtomTypeData peakType;
  peakType.name = kPeakTypeName;
  phase_.types.push_back(peakType);
  float upper = 0.0f, lower = 0.0f;
  if (int status = readPeakList(upper, lower)) return status;
  for (int m = 1; m <= kMaxPeakRecords; ++m) {
    const std::string key = prefix_ + "FPK" + fmtI(m, 3);
    if (record(key) != 0) break;
    Vec3 position;
    float height = 0.0f;
    for (int i = 0; i < 3; ++i)
      if (!real(key, kPeakXyz[i], kPeakXyzDecimals, position[std::size_t(i)], "peak position")) return 2;
    if (!real(key, kPeakHeight, 0, height, "peak height")) return 2;
    const std::string peakText = text(kPeakText);
    if (!(lower < std::fabs(height) && std::fabs(height) < upper)) continue;
    float distance = 0.0f;
    if (const AtomEntry* atom = tooClose(position, distance)) {
      report_.rejectedPeaks.push_back({peakText, atom->label, distance});
      continue;
    }
    AtomEntry peak;
    const std::size_t first = peakText.find_first_not_of(' ');
    const std::string word = first == std::string::npos ? std::string() : peakText.substr(first, peakText.find(' ', first) - first);
    peak.label = padRight(word, 8);
    peak.typeName = std::string(8, ' ');
    peak.typeIndex = phase_.typeCount();
    peak.xyz = position;
    peak.fraction = 1.0f;
    phase_.atoms.push_back(std::move(peak));
  }
  return 0;
}

int PhaseRecords::read(int symmetryUnit) {
  if (int status = readTypes()) return status;
  record(prefix_ + "  PNAM");  // a missing name reads as blanks
  phase_.name = text(kPhaseName);
  const std::string countKey = prefix_ + " NATOM";
  if (mandatory(countKey)) return 1;
  if (!integer(countKey, kAtomCountField, atomCount_, "number of atoms")) return 2;
  if (int status = readCell()) return status;
  const std::string symbolKey = prefix_ + std::string(kSpaceGroupItem);
  if (mandatory(symbolKey)) return 1;
  interpretSpaceGroup(text(kSymbol), phase_.spaceGroup);
  writeSpaceGroupReport(symmetryUnit, phase_.spaceGroup);
  report_.spaceGroupRead = true;
  if (int status = readAtoms()) return status;
  if (padRight(request_.peakOption, 4) == "FORA") return readPeaks();
  return 0;
}

}  // namespace

int readPhaseRecords(int expUnit, int symmetryUnit, const PhaseRequest& request, const CovarianceFile& covariance,
                     PhaseModel& phase, PhaseReadReport& report) {
  // Everything but the caller's peak distances starts afresh.
  PhaseModel fresh;
  fresh.peakDistance = phase.peakDistance;
  phase = std::move(fresh);
  report = PhaseReadReport{};
  return PhaseRecords(expUnit, request, covariance, phase, report).read(symmetryUnit);
}

std::string rejectedPeakLine(const RejectedPeak& peak) {
  return " Fourier peak " + padRight(peak.text, 12) + " is too close to " + padRight(peak.label, 8) + " at D =" +
         fmtF(peak.distance, 6, 3);
}

void readPhase(int expUnit, int listUnit, const PhaseRequest& request, const CovarianceFile& covariance,
               PhaseModel& phase) {
  PhaseReadReport report;
  const int status = readPhaseRecords(expUnit, listUnit, request, covariance, phase, report);
  // The symmetry listing's lines, counted after it was written.
  if (report.spaceGroupRead) listing().reserve(listUnit, (phase.spaceGroup.operatorCount - 1) / 3 + 11);
  if (report.peaksRefused) {
    listing().reserve(listUnit, 1);
    unitTable().writeLine(listUnit, " Fourier peaks not added: the phase already has " + std::to_string(kMaxAtomTypes) +
                                        " atom types");
  }
  for (const RejectedPeak& peak : report.rejectedPeaks) {
    listing().reserve(listUnit, 1);
    unitTable().writeLine(listUnit, rejectedPeakLine(peak));
  }
  if (status == 1) missingRecordStop(report.faultKey);
  if (status == 2) ioErrorReport(expUnit, report.fault);
}
