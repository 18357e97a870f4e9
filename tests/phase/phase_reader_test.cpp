// The phase reader on the fixture experiment phases.EXP (see
// tests/data/cryst/README): both atom layouts, the uncertainties from the
// covariance file, the isotropic rules, Fourier peaks, the listing lines and
// the refusals of damaged phases.
#include "phase/phase_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <unistd.h>

#include "cryst/site_symmetry.hpp"
#include "phase_test_files.hpp"
#include "terminal/fortran_format.hpp"  // fmtI, padRight
#include "terminal/listing.hpp"

namespace {

using namespace crysttest;
using RecordList = std::vector<std::pair<std::string, std::string>>;

constexpr int kExpUnit = 30;
constexpr int kListUnit = 31;

// The fixture's records (its end record left out; openExperiment adds one).
RecordList fixtureRecords() {
  const std::string bytes = fileBytes(kDataDir + "phases.EXP");
  RecordList records;
  for (std::size_t at = 0; at + 82 <= bytes.size(); at += 82)
    if (bytes.compare(at, 12, std::string(kEndKey)) != 0) records.emplace_back(bytes.substr(at, 12), bytes.substr(at + 12, 68));
  return records;
}

RecordList without(RecordList records, const std::string& key) {
  std::erase_if(records, [&](const auto& r) { return r.first == key; });
  return records;
}

RecordList replaced(RecordList records, const std::string& key, const std::string& value) {
  records = without(records, key);
  records.emplace_back(key, value);
  return records;
}

class PhaseReader : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    std::string message;
    ASSERT_EQ(readCovarianceFile(kDataDir + "cov_full_be.CMT", covariance_, message), 0) << message;
  }
  // Reads a phase of these records. Returns the status.
  int read(const RecordList& records, int phase, int phaseType, const std::string& peakOption = "") {
    if (expStore().isOpen(kExpUnit) || unitTable().isOpen(kExpUnit)) expStore().close(kExpUnit);
    openExperiment(kExpUnit, "PHASES.EXP", records);
    model_.peakDistance.fill(0.0001f);
    return readPhaseRecords(kExpUnit, 0, PhaseRequest{phase, phaseType, peakOption}, covariance_, model_, report_);
  }

  CovarianceFile covariance_;
  PhaseModel model_;
  PhaseReadReport report_;
};

float sigmaOf(float variance) { return std::sqrt(variance); }

TEST_F(PhaseReader, TwoRecordPhaseWithGapsInTheAtomNumbers) {
  ASSERT_EQ(read(fixtureRecords(), 1, 1), 0) << report_.fault << report_.faultKey;
  // Types: " EXPR ATYP 2" is absent and skipped.
  ASSERT_EQ(model_.typeCount(), 2);
  EXPECT_EQ(model_.types[0].name, "C       ");
  EXPECT_EQ(model_.types[1].name, "O       ");
  EXPECT_FLOAT_EQ(model_.types[0].bondRadius, 0.80f);
  EXPECT_FLOAT_EQ(model_.types[1].angleRadius, 0.70f);
  EXPECT_EQ(model_.name, padRight("Tetragonal test phase", 66));
  // Cell: no "  ASIG" record gives zero length uncertainties; angles of 90
  // degrees with 0.01 give cosines of almost 0 with uncertainties 0.01/57.295776.
  EXPECT_EQ(model_.cell.lengths, (Vec3{5.0f, 5.0f, 7.0f}));
  EXPECT_EQ(model_.cell.lengthSigmas, (Vec3{0, 0, 0}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(model_.cell.angleCosines[i], 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(model_.cell.cosineSigmas[i], 1.745329e-4f);
  }
  EXPECT_FLOAT_EQ(model_.cell.toCartesian[2][2], 7.0f);
  // Space group P 4/m: 4 operators, centric, general multiplicity 8.
  EXPECT_EQ(model_.spaceGroup.operatorCount, 4);
  EXPECT_EQ(model_.spaceGroup.generalMultiplicity(), 8);

  // Atoms from records 1, 2 and 5.
  ASSERT_EQ(model_.atomCount(), 3);
  const AtomEntry &c1 = model_.atoms[0], &o2 = model_.atoms[1], &c5 = model_.atoms[2];
  EXPECT_EQ(c1.label, "C1      ");
  EXPECT_EQ(o2.label, "O2      ");
  EXPECT_EQ(c5.label, "C5      ");
  EXPECT_EQ(c5.recordNumber, 5);
  EXPECT_EQ(c1.typeIndex, 1);
  EXPECT_EQ(o2.typeIndex, 2);
  EXPECT_EQ(c5.typeIndex, 1);
  EXPECT_EQ(c1.typeName, "C       ");
  EXPECT_EQ(c1.xyz, (Vec3{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(o2.fraction, 0.5f);

  // Anisotropic atom: all six U as read; X and Y refined (the first of two
  // entries "1  1X   " wins), Z not; FRAC and U11 refined.
  EXPECT_EQ(c1.uFlags, "A   ");
  EXPECT_EQ(c1.u, (std::array<float, 6>{0.011f, 0.012f, 0.013f, 0.001f, 0.002f, 0.003f}));
  EXPECT_EQ(c1.xyzIndex, (std::array<int, 3>{1, 2, 0}));
  EXPECT_EQ(c1.xyzSigma, (Vec3{0.1f, 0.2f, 0.0f}));
  EXPECT_EQ(c1.fractionSigma, sigmaOf(0.5f * (0.5f * 0.04f)));
  EXPECT_EQ(c1.uIndex, (std::array<int, 6>{6, 0, 0, 0, 0, 0}));
  EXPECT_EQ(c1.uSigma[0], sigmaOf(0.5f * (0.5f * 0.09f)));

  // Isotropic atom: only Uiso is read (the B record's other columns hold 9.0);
  // UISO keeps slot 1 as U11 is not in the list, and slots 2, 3 take its index.
  EXPECT_EQ(o2.u, (std::array<float, 6>{0.025f, 0.025f, 0.025f, 0, 0, 0}));
  EXPECT_EQ(o2.uIndex, (std::array<int, 6>{5, 5, 5, 0, 0, 0}));
  EXPECT_FLOAT_EQ(o2.uSigma[0], sigmaOf(0.01f - 2 * 0.002f + 0.04f));
  EXPECT_EQ(o2.uSigma[1], 0.0f);

  // Record 5: "1  5X   " is listed, "1  5Y   " is not, and "1  5Z  *" matches
  // on 7 characters.
  EXPECT_EQ(c5.xyzIndex, (std::array<int, 3>{3, 0, 4}));
  EXPECT_FLOAT_EQ(c5.xyzSigma[0], 0.3f);
  EXPECT_EQ(c5.xyzSigma[1], 0.0f);
  EXPECT_FLOAT_EQ(c5.xyzSigma[2], 0.2f);
  EXPECT_EQ(c5.residueCode, "  ");
}

TEST_F(PhaseReader, CompactPhaseWithHexadecimalRecordNumbers) {
  ASSERT_EQ(read(fixtureRecords(), 2, kCompactAtomPhaseType), 0) << report_.fault << report_.faultKey;
  EXPECT_EQ(model_.cell.lengthSigmas, (Vec3{0.001f, 0.002f, 0.003f}));
  EXPECT_EQ(model_.cell.angleCosines[1], cosDeg(100.0f));
  EXPECT_EQ(model_.cell.cosineSigmas[1], sinDeg(100.0f) * 0.02f / 57.295776f);
  EXPECT_EQ(model_.cell.cosineSigmas[0], 0.0f);
  ASSERT_EQ(model_.atomCount(), 2);
  const AtomEntry &o10 = model_.atoms[0], &c12 = model_.atoms[1];
  EXPECT_EQ(o10.recordNumber, 10);
  EXPECT_EQ(o10.label, "O10     ");
  EXPECT_EQ(o10.typeIndex, 2);
  EXPECT_EQ(o10.fraction, 0.75f);
  EXPECT_EQ(o10.xyz, (Vec3{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(o10.residueCode, "RS");
  EXPECT_EQ(o10.residueNumber, 12);
  EXPECT_EQ(o10.uFlags, "I   ");
  // Every compact atom is isotropic.
  EXPECT_EQ(o10.u, (std::array<float, 6>{0.02f, 0.02f, 0.02f, 0, 0, 0}));
  EXPECT_EQ(c12.u, (std::array<float, 6>{0.015f, 0.015f, 0.015f, 0, 0, 0}));
  EXPECT_EQ(c12.uFlags, "    ");
  // "2000AX  " and "2000AUIS" match all 8 characters; "2000CX Q" does not
  // match "2000CX  ".
  EXPECT_EQ(o10.xyzIndex, (std::array<int, 3>{8, 0, 0}));
  EXPECT_FLOAT_EQ(o10.xyzSigma[0], 0.3f);
  EXPECT_EQ(o10.uIndex, (std::array<int, 6>{9, 9, 9, 0, 0, 0}));
  EXPECT_FLOAT_EQ(o10.uSigma[0], 0.2f);
  EXPECT_EQ(c12.xyzIndex, (std::array<int, 3>{0, 0, 0}));
}

TEST_F(PhaseReader, NoCovarianceNamesInUseMeansNothingRefined) {
  covariance_.nameCount = 0;  // a stale file
  ASSERT_EQ(read(fixtureRecords(), 1, 1), 0);
  for (const AtomEntry& atom : model_.atoms) {
    EXPECT_EQ(atom.xyzIndex, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(atom.uIndex[0], 0);
    EXPECT_EQ(atom.fractionSigma, 0.0f);
  }
}

TEST_F(PhaseReader, FourierPeaksAreLimitedByHeightAndDistance) {
  ASSERT_EQ(read(fixtureRecords(), 3, 1, "FORA"), 0) << report_.fault << report_.faultKey;
  ASSERT_EQ(model_.typeCount(), 3);
  EXPECT_EQ(model_.types[2].name, "FrPk    ");
  EXPECT_EQ(model_.types[2].bondRadius, 0.5f);
  EXPECT_EQ(model_.types[2].angleRadius, 0.5f);
  EXPECT_EQ(model_.peakDistance[0], 1.0f);
  EXPECT_EQ(model_.peakDistance[1], 0.0f);
  EXPECT_EQ(model_.peakDistance[2], 0.3f);
  EXPECT_EQ(model_.peakDistance[3], 0.0001f);  // beyond the types: the caller's value
  // Peaks 2 and 3 lie on the height limits; 1 and 4 (through its inverted
  // image) are 0.5 A from C1; 6 is 0.5 A from the accepted peak 5.
  ASSERT_EQ(report_.rejectedPeaks.size(), 3u);
  const std::string lines[] = {
      " Fourier peak       5.00   is too close to C1       at D = 0.500",
      " Fourier peak       6.00   is too close to C1       at D = 0.500",
      " Fourier peak       4.00   is too close to -3.00P5  at D = 0.500",
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rejectedPeakLine(report_.rejectedPeaks[i]), lines[i]);
  ASSERT_EQ(model_.atomCount(), 3);
  const AtomEntry& peak = model_.atoms[1];
  EXPECT_EQ(peak.label, "-3.00P5 ");
  EXPECT_EQ(model_.atoms[2].label, "2.50    ");
  EXPECT_EQ(peak.typeIndex, 3);
  EXPECT_EQ(peak.typeName, "        ");
  EXPECT_EQ(peak.xyz, (Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(peak.fraction, 1.0f);
  EXPECT_EQ(peak.u, (std::array<float, 6>{}));
  EXPECT_EQ(peak.uFlags, "    ");
  EXPECT_EQ(peak.xyzIndex, (std::array<int, 3>{}));
  EXPECT_EQ(peak.uIndex, (std::array<int, 6>{}));
  EXPECT_EQ(peak.recordNumber, 0);
}

TEST_F(PhaseReader, WithoutThePeakOptionThePeakDistancesStayAsTheCallerSetThem) {
  ASSERT_EQ(read(fixtureRecords(), 3, 1, "FORB"), 0);
  EXPECT_EQ(model_.typeCount(), 2);
  EXPECT_EQ(model_.atomCount(), 1);
  EXPECT_EQ(model_.peakDistance[0], 0.0001f);
}

TEST_F(PhaseReader, PeakRecordInFiveColumnFieldsWhenFourColumnsDoNotRead) {
  // "0.5E0" cut into 4 columns leaves "0.5E", which is not a number.
  const RecordList records = replaced(fixtureRecords(), "CRS3  PEAKRD", valueAt({{1, "  10.0   1.00.5E00.7E01.0E00.0E00.3E0"}}));
  ASSERT_EQ(read(records, 3, 1, "FORA"), 0) << report_.fault;
  EXPECT_EQ(model_.types[2].bondRadius, 0.5f);
  EXPECT_EQ(model_.types[2].angleRadius, 0.7f);
  EXPECT_EQ(model_.peakDistance[2], 0.3f);
  EXPECT_EQ(report_.rejectedPeaks.size(), 3u);
}

TEST_F(PhaseReader, PeaksAreRefusedWhenThePhaseHasAllTypes) {
  RecordList records = replaced(fixtureRecords(), " EXPR  NATYP", valueAt({{1, "   36"}}));
  for (int i = 2; i <= 36; ++i)
    if (i != 3) records.emplace_back(" EXPR ATYP" + fmtI(i, 2), valueAt({{3, "X" + std::to_string(i)}, {16, "1.0"}, {26, "1.0"}}));
  ASSERT_EQ(read(records, 3, 1, "FORA"), 0) << report_.fault;
  EXPECT_TRUE(report_.peaksRefused);
  EXPECT_EQ(model_.typeCount(), 36);
  EXPECT_EQ(model_.atomCount(), 1);
}

TEST_F(PhaseReader, MissingRecordsAreNamed) {
  struct Case {
    std::string key;
    int phase;
    const char* peakOption;
  };
  const Case cases[] = {
      {" EXPR  NATYP", 1, ""}, {"CRS1   NATOM", 1, ""}, {"CRS1    ABC ", 1, ""},   {"CRS1  ANGLES", 1, ""},
      {"CRS1  SG SYM", 1, ""}, {"CRS3  PEAKRD", 3, "FORA"},
      // A B record without its A record: the atom would have no type, position or label.
      {"CRS1  AT  2A", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(read(without(fixtureRecords(), c.key), c.phase, 1, c.peakOption), 1);
    EXPECT_EQ(report_.faultKey, c.key);
  }
  // Optional records: name, uncertainties.
  for (const char* key : {"CRS1    PNAM", "CRS1  ANGSIG"}) EXPECT_EQ(read(without(fixtureRecords(), key), 1, 1), 0) << key;
  EXPECT_EQ(model_.cell.cosineSigmas, (Vec3{0, 0, 0}));
}

TEST_F(PhaseReader, DamagedPhasesAreRefusedWithTheReason) {
  struct Case {
    const char* why;
    RecordList records;
    int phase, phaseType;
    const char* peakOption;
    const char* expected;
  };
  const RecordList base = fixtureRecords();
  const Case cases[] = {
      {"fewer atom records than NATOM", replaced(base, "CRS1   NATOM", valueAt({{1, "    4"}})), 1, 1, "",
       "phase 1: the phase has 4 atoms (CRS1   NATOM) but only 3 atom records were found"},
      {"fewer compact records than NATOM", replaced(base, "CRS2   NATOM", valueAt({{1, "    3"}})), 2, 4, "",
       "only 2 atom records"},
      {"unknown atom type",
       replaced(base, "CRS1  AT  5A", valueAt({{3, "N"}, {11, "0.4"}, {21, "0.1"}, {31, "0.0"}, {41, "1.0"}, {51, "C5"}})), 1,
       1, "", "atom \"C5      \" (record CRS1  AT  5A) has the atom type \"N       \""},
      {"coordinate not a number", replaced(base, "CRS1  AT  1A", valueAt({{3, "C"}, {11, "0.1.2"}})), 1, 1, "",
       "record \"CRS1  AT  1A\" columns 11-20 (coordinate) is not a number"},
      {"cell length not a number", replaced(base, "CRS1    ABC ", valueAt({{1, "five"}})), 1, 1, "", "columns 1-10 (cell length)"},
      {"atom count not a number", replaced(base, "CRS1   NATOM", valueAt({{1, "  3x"}})), 1, 1, "", "number of atoms"},
      {"peak height not a number", replaced(base, "CRS3  FPK  2", valueAt({{1, "0.3"}, {33, "high"}})), 3, 1, "FORA",
       "peak height"},
      {"peak limits not numbers", replaced(base, "CRS3  PEAKRD", valueAt({{1, "  high   low"}})), 3, 1, "FORA",
       "does not hold the limits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(read(c.records, c.phase, c.phaseType, c.peakOption), 2);
    EXPECT_NE(report_.fault.find(c.expected), std::string::npos) << report_.fault;
  }
}

TEST_F(PhaseReader, PeakListLongerThanEitherLayoutIsRefused) {
  // 10 types and the peak type need 13 numbers: more than 12 or 11 fields.
  RecordList records = replaced(fixtureRecords(), " EXPR  NATYP", valueAt({{1, "   10"}}));
  for (int i = 4; i <= 11; ++i) records.emplace_back(" EXPR ATYP" + fmtI(i, 2), valueAt({{3, "X" + std::to_string(i)}}));
  EXPECT_EQ(read(records, 3, 1, "FORA"), 2);
  EXPECT_NE(report_.fault.find("11 peak distances"), std::string::npos) << report_.fault;
}

// readPhase itself: the listing it writes and the stops.
TEST_F(PhaseReader, ReadPhaseWritesTheSymmetryListingAndCountsItsLines) {
  openExperiment(kExpUnit, "PHASES.EXP", fixtureRecords());
  openListing(kListUnit);
  listing().lineCount(kListUnit) = 10;
  readPhase(kExpUnit, kListUnit, PhaseRequest{1, 1, ""}, covariance_, model_);
  const std::string text = listingText(kListUnit);
  EXPECT_EQ(text.rfind("\n Space group P 4/m", 0), 0u) << text;
  EXPECT_EQ(listing().lineCount(kListUnit), 10 + (4 - 1) / 3 + 11);
  EXPECT_EQ(listing().pageCount(kListUnit), 0);
}

TEST_F(PhaseReader, ReadPhaseStartsANewPageWhenTheListingDoesNotFit) {
  openExperiment(kExpUnit, "PHASES.EXP", fixtureRecords());
  openListing(kListUnit);
  listing().lineCount(kListUnit) = listing().pageLength() - 5;
  readPhase(kExpUnit, kListUnit, PhaseRequest{2, 4, ""}, covariance_, model_);
  EXPECT_EQ(listing().pageCount(kListUnit), 1);
  // P 21/c: 2 operators, (2 - 1)/3 + 11 lines on the new page.
  EXPECT_EQ(listing().lineCount(kListUnit) - 2, 11);  // the page header holds 2 lines
}

TEST_F(PhaseReader, ReadPhaseListsRejectedPeaksAndTheRefusal) {
  openExperiment(kExpUnit, "PHASES.EXP", fixtureRecords());
  openListing(kListUnit);
  listing().lineCount(kListUnit) = 0;
  model_.peakDistance.fill(0.0001f);
  readPhase(kExpUnit, kListUnit, PhaseRequest{3, 1, "FORA"}, covariance_, model_);
  const std::string text = listingText(kListUnit);
  const std::string rejected =
      " Fourier peak       5.00   is too close to C1       at D = 0.500\n"
      " Fourier peak       6.00   is too close to C1       at D = 0.500\n"
      " Fourier peak       4.00   is too close to -3.00P5  at D = 0.500\n";
  ASSERT_GE(text.size(), rejected.size());
  EXPECT_EQ(text.substr(text.size() - rejected.size()), rejected);
  EXPECT_EQ(listing().lineCount(kListUnit), (1 - 1) / 3 + 11 + 3);
}

TEST_F(PhaseReader, ReadPhaseEndsTheRunOnMissingOrDamagedRecords) {
  // The missing-record stop writes on standard output: sent to standard error
  // inside the dying process so that the death test sees it.
  openExperiment(kExpUnit, "PHASES.EXP", without(fixtureRecords(), "CRS1  SG SYM"));
  EXPECT_EXIT(
      {
        dup2(2, 1);
        readPhase(kExpUnit, 0, PhaseRequest{1, 1, ""}, covariance_, model_);
      },
      testing::ExitedWithCode(1), "ISAM record with KEY = \"CRS1  SG SYM\" has problems.");
  expStore().close(kExpUnit);
  openExperiment(kExpUnit, "PHASES.EXP", replaced(fixtureRecords(), "CRS1   NATOM", valueAt({{1, "    9"}})));
  EXPECT_EXIT(readPhase(kExpUnit, 0, PhaseRequest{1, 1, ""}, covariance_, model_), testing::ExitedWithCode(2),
              "file = '.*PHASES.EXP'\\): phase 1: the phase has 9 atoms");
}

}  // namespace
