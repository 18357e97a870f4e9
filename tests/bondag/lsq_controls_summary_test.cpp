// The least-squares controls summary: reading the control items, the control
// block they give, the exact listing lines with their page reservations, the
// extraction lines and the missing-controls error block.
#include "bondag/lsq_controls_summary.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "expfile/exp_store.hpp"
#include "terminal/listing.hpp"
#include "terminal/unit_table.hpp"

namespace {

using Lines = std::vector<std::string>;
using Records = std::vector<std::pair<std::string, std::string>>;

// Unit numbers the fixture opens through unitTable(). They must differ, because
// WholeSummaryOfAnExperiment has the experiment and the listing open at the same time.
constexpr int kExperimentUnit = 21;
constexpr int kListingUnit = 31;

// Pads a record value out to its 68 columns and builds the blank runs inside expected listing
// lines.
std::string blanks(int count) { return std::string(count, ' '); }

// Reads in binary so line endings are compared byte for byte. A file that cannot be opened gives
// an empty string.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits on newlines. A final newline adds no empty line, so an empty or missing file gives an
// empty vector.
Lines fileLines(const std::string& path) {
  std::ifstream in(path);
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A control record value: two blanks, then the items side by side.
std::string controlValue(const Lines& items) {
  // The two leading blanks fill value columns 1-2, which are not items. Eight 8-character items
  // then fill columns 3-66; ItemsGatheredRecordAfterRecord relies on this layout.
  std::string value = "  ";
  for (const std::string& item : items) value += item;
  return value;
}

// The two lines that close every weight block, whatever the weight type. They follow the
// type-specific line in each expected block.
const Lines kWeightTail = {"  Wght = 1.0/(SigmaFoSq)**2 for FoSq refinements",
                           "  Wght = (2*Fo/SigmaFoSq)**2 for Fo refinements"};
const std::string kWeightHead = " The Single crystal Least Squares weight function is";
// The I/SigI line that ends every summary not refined on F squared. With no SGLM item the cut-off
// of 0 is shown as 1.00.
const std::string kDefaultCutOff = " I/SigI cut-off is  1.00";

// Each test in a directory of its own (ctest runs tests in parallel); stores
// and units it opened are closed at the end.
class LsqControlsTest : public ::testing::Test {
 protected:
  // The name combines the process id with the test name. Parallel test processes and the tests
  // within one run therefore never share T.EXP or listing files.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("bondag_lsq_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // The experiment is closed before the directory is removed. The listing is closed only if still
  // open, as happens when an ASSERT ends a test before its own close.
  void TearDown() override {
    closeExperiment();
    if (unitTable().isOpen(kListingUnit)) unitTable().close(kListingUnit);
    std::filesystem::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Writes the records (with the end record) as T.EXP and opens it read-only.
  void openExperiment(const Records& records) {
    // Closing first lets a case loop call this repeatedly. Each case overwrites the previous
    // case's T.EXP.
    closeExperiment();
    std::ofstream file(path("T.EXP"), std::ios::binary);
    // Each record is its key followed by the value blank-padded to 68 columns, ended by CR LF. A
    // value must be at most 68 characters.
    for (const auto& [key, value] : records) file << key << value << blanks(68 - value.size()) << "\r\n";
    // The all-Z key with a blank value is written last, after every record of the case.
    file << "ZZZZZZZZZZZZ" << blanks(68) << "\r\n";
    file.close();
    // An ASSERT inside a void helper only returns from the helper. The calling test carries on
    // after a failed open.
    ASSERT_EQ(unitTable().open(kExperimentUnit, path("T.EXP"), "rb"), 0);
  }
  void closeExperiment() {
    // Both the store and the unit table are checked, so the close is tried whether or not the unit
    // was ever read through the store.
    if (expStore().isOpen(kExperimentUnit) || unitTable().isOpen(kExperimentUnit)) expStore().close(kExperimentUnit);
  }

  // The lines writeLsqControls writes for the summary on the given pages.
  Lines written(const LsqControlsSummary& summary, Listing& pages) {
    const std::string name = path("summary.lst");
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(unitTable().open(kListingUnit, name, "w"), 0);
    writeLsqControls(kListingUnit, summary, pages);
    // The listing is closed before being read back, so the file holds everything writeLsqControls
    // wrote.
    unitTable().close(kListingUnit);
    return fileLines(name);
  }
  Lines written(const LsqControlsSummary& summary) {
    Listing pages;
    // A 1000-line page keeps page headers out of the lines these tests compare.
    pages.setPageLength(1000);
    return written(summary, pages);
  }

  std::filesystem::path dir_;
};

// ---------------------------------------------------------------------------
// The lines of every keyword.

TEST_F(LsqControlsTest, LinesOfEachKeyword) {
  // Scales traced from the cases: CVRG gives hundredths of a power of ten (-200 → 10**-2 = 0.01).
  // DSMN is thousandths (850 → 0.850). DSMX is hundredths (250 → 2.50). SGLM is tenths (30 →
  // 3.00). VIBR is hundredths (5 → 0.050). FREE is ten-thousandths (500 → 0.050). XRYX is
  // hundredths (50 → 0.5000). WGT 2050 is weight type 2 with coefficient 050 read as thousandths
  // (0.050). PRNT 248 is 128+64+32+16+8, so five lines.
  const struct {
    Lines items;
    Lines expected;
  } cases[] = {
      {{}, {kDefaultCutOff}},
      {{"CVRG-200"}, {" Convergence for Sum(shift/esd)**2 less than   0.01", kDefaultCutOff}},
      // The exponent is hundredths of a power of ten: 10**-1.5, not 10**-1.
      {{"CVRG-150"}, {" Convergence for Sum(shift/esd)**2 less than   0.03", kDefaultCutOff}},
      {{"CVRG 100"}, {" Convergence for Sum(shift/esd)**2 less than  10.00", kDefaultCutOff}},
      {{"MXCY   5"}, {" Maximum number of cycles is    5", kDefaultCutOff}},
      {{"MXCY 5.9"}, {" Maximum number of cycles is    5", kDefaultCutOff}},  // truncated
      {{"PRNT   6"},
       {" Print the correlation matrix", " Print the Least-Squares matrices and vectors", kDefaultCutOff}},
      {{"PRNT1025"},
       {" List changes, etc. in the Reciprocal Metric Tensor", " Write parameter name, value, esd file",
        kDefaultCutOff}},
      {{"PRNT 248"},
       {" List the complete constraint matrix", " List the linear constraint matrix",
        " List the applied shifts and shift factors for all variables",
        " List the Reciprocal metric tensor Variance-Covariance terms", " Print all parameters for each cycle",
        kDefaultCutOff}},
      {{"PRNT 256"}, {" Print summary shift/esd data after last cycle", kDefaultCutOff}},
      {{"PRNT 512"}, {" Print zero/unit pole figure constraint terms", kDefaultCutOff}},
      {{"PRNT2048"}, {kDefaultCutOff}},  // no line for bits beyond the table
      {{"RFN-Fsq "}, {" Refine on Fsq "}},  // refinement on F squared: no I/SigI line
      {{"RFN-F   "}, {" Refine on F   ", kDefaultCutOff}},
      {{"SGLM  30"}, {" I/SigI cut-off is  3.00"}},
      {{"SGLU 100"}, {kDefaultCutOff}},
      {{"WGT 2050"},
       {kWeightHead, "    SigmaFoSq = SigmaFoSq + (  0.050*FoSq)^2", kWeightTail[0], kWeightTail[1], kDefaultCutOff}},
      {{"WGT 1000"}, {kWeightHead, blanks(12) + " W = 1.0" + blanks(20), kWeightTail[0], kWeightTail[1], kDefaultCutOff}},
      {{"WGHT   0"}, {kWeightHead, blanks(12) + " W = Wght" + blanks(19), kWeightTail[0], kWeightTail[1], kDefaultCutOff}},
      // Type 2 without a WGT item: the coefficient is still 0.
      {{"WGHT   2"},
       {kWeightHead, "    SigmaFoSq = SigmaFoSq + (  0.000*FoSq)^2", kWeightTail[0], kWeightTail[1], kDefaultCutOff}},
      {{"WGHT   7"}, {kWeightHead, blanks(12), kWeightTail[0], kWeightTail[1], kDefaultCutOff}},
      {{"WGHT  -1"}, {kWeightHead, blanks(12), kWeightTail[0], kWeightTail[1], kDefaultCutOff}},
      {{"DSMN   0"}, {" Minimum D-spacing is  0.010", kDefaultCutOff}},  // held at the 0.01 floor
      {{"DSMN 850"}, {" Minimum D-spacing is  0.850", kDefaultCutOff}},
      {{"DSMX 250"}, {" Maximum D-spacing is  2.50", kDefaultCutOff}},
      {{"DSMX   0"}, {" Maximum D-spacing is *****", kDefaultCutOff}},  // 100.00 does not fit F5.2
      {{"MODWGT  "},
       {blanks(30) + "*****  Note  *****",
        blanks(8) + " All single crystal weights are scaled by Min(Fo/Fc,Fc/Fo)**4",
        blanks(30) + "*****  Note  *****", kDefaultCutOff}},
      {{"VIBR   5"}, {" RMS atom displacement applied before each cycle = 0.050", kDefaultCutOff}},
      {{"FREE 500"}, {" Fraction of single crystal reflections used for Rfree = 0.050", kDefaultCutOff}},
      {{"MARQ 1.5"}, {" Marquardt factor for matrix inversion =  1.50", kDefaultCutOff}},
      {{"CONJ   Y"}, {" Conjugate gradient method will be used", kDefaultCutOff}},
      {{"CONJ   N"}, {" Gauss elimination with pivots will be used", kDefaultCutOff}},
      {{"CONJY   "}, {" Gauss elimination with pivots will be used", kDefaultCutOff}},  // Y must be character 8
      {{"XRYX  50"}, {" Use data with Lambda <  0.5000", kDefaultCutOff}},
      {{"MBW   12"}, {" LS Matrix bandwidth is    12", kDefaultCutOff}},
      {{"MAXX 0.5"}, {" Maximum atom shift is  0.50", kDefaultCutOff}},
      {{"MAXX abc"}, {" Maximum atom shift is  0.00", kDefaultCutOff}},  // not a number reads as 0
      {{"TUKE   0"}, {" Do not apply Tukey Robust/Resistant weighting", kDefaultCutOff}},
      {{"TUKE   3"},
       {" Apply Tukey Robust/Resistantweighting. Disregard data when (obs-calc)/sig >   3", kDefaultCutOff}},
      {{"TUKE   3", "TUKE 2.5"},  // not an integer: the cut-off stays
       {" Apply Tukey Robust/Resistantweighting. Disregard data when (obs-calc)/sig >   3",
        " Apply Tukey Robust/Resistantweighting. Disregard data when (obs-calc)/sig >   3", kDefaultCutOff}},
      {{"NEGI Z  "}, {" If I<0.0, set I=0.0", kDefaultCutOff}},
      {{"NEGI O  "}, {" Omit negative reflections with I<0.0", kDefaultCutOff}},
      {{"NEGI X  "}, {kDefaultCutOff}},
      // Keywords that only look like known ones.
      {{"MBWX  12", "WGTX2050", "cvrg-200", "ABCD1234", "MODW    ", " CVRG200"}, {kDefaultCutOff}},
  };
  // Each item list is interpreted on its own. Only the listed items and the defaults feed the
  // expected lines.
  for (const auto& c : cases) {
    const LsqControlsSummary summary = interpretLsqControlItems(c.items);
    // The first item labels a failing case; "(no items)" covers the empty list.
    EXPECT_EQ(written(summary), c.expected) << (c.items.empty() ? "(no items)" : c.items[0]);
  }
}

// Interpretation is sequential. An item is listed with the block values as they stand after it,
// and a later item may change what an earlier line showed.
TEST_F(LsqControlsTest, ItemsAreListedInTheirOrderWithTheValuesOfTheirTime) {
  const struct {
    Lines items;
    Lines expected;
  } cases[] = {
      // Each weight block shows the weight as its own item left it.
      {{"WGT 2050", "WGT 1000"},
       {kWeightHead, "    SigmaFoSq = SigmaFoSq + (  0.050*FoSq)^2", kWeightTail[0], kWeightTail[1], kWeightHead,
        blanks(12) + " W = 1.0" + blanks(20), kWeightTail[0], kWeightTail[1], kDefaultCutOff}},
      {{"MXCY   3", "DSMN 500", "MXCY   9"},
       {" Maximum number of cycles is    3", " Minimum D-spacing is  0.500", " Maximum number of cycles is    9",
        kDefaultCutOff}},
      {{"SGLM  30", "RFN-Fsq "}, {" Refine on Fsq "}},
      // The list ends at the first blank item.
      {{"CVRG-200", "        ", "MXCY   5"}, {" Convergence for Sum(shift/esd)**2 less than   0.01", kDefaultCutOff}},
      // A blank keyword with a value is not a blank item.
      {{"    1234", "MXCY   5"}, {" Maximum number of cycles is    5", kDefaultCutOff}},
  };
  // Every case here has at least one item, so indexing items[0] is in range.
  for (const auto& c : cases) EXPECT_EQ(written(interpretLsqControlItems(c.items)), c.expected) << c.items[0];
}

TEST_F(LsqControlsTest, OnlyThirtyItemsAreInterpreted) {
  // Twenty-nine items of an unknown keyword list nothing. The 30th item sets 4 cycles, and the
  // 31st, which would set 7, is never read.
  Lines items(29, "ABCD   0");
  items.push_back("MXCY   4");
  items.push_back("MXCY   7");
  EXPECT_EQ(written(interpretLsqControlItems(items)), (Lines{" Maximum number of cycles is    4", kDefaultCutOff}));
}

// ---------------------------------------------------------------------------
// The control block.

TEST_F(LsqControlsTest, DefaultBlock) {
  // Defaults come from an empty item list, with no experiment file involved.
  const LsqControlBlock block = interpretLsqControlItems({}).block;
  EXPECT_EQ(block.convergenceExponent, -200);
  EXPECT_EQ(block.iOverSigmaCutOff, 1.0f);  // 0 becomes 1.0 for refinements on F
  EXPECT_EQ(block.singleCrystalUpperLimit, 1.0e20f);
  EXPECT_EQ(block.maximumCycles, 1);
  EXPECT_EQ(block.weightType, 0);
  EXPECT_EQ(block.lowerSinThetaOverLambdaSq, 0.0f);
  // Matches the 0.01 D-spacing floor: (1/(2*0.01))**2 = 50**2 = 2500.
  EXPECT_EQ(block.upperSinThetaOverLambdaSq, 2500.0f);
  EXPECT_EQ(block.negativeIntensities, 1);
  EXPECT_EQ(block.refineOnFSquared, 0);
  EXPECT_EQ(block.marquardtFactor, 1.0f);
  EXPECT_EQ(block.wavelengthLimit, 100.0f);
  EXPECT_EQ(block.modifiedWeights, 0);
  EXPECT_FALSE(block.conjugateGradient);
  // On F squared the cut-off keeps its 0.
  EXPECT_EQ(interpretLsqControlItems({"RFN-Fsq "}).block.iOverSigmaCutOff, 0.0f);
}

// Each case checks only the block fields its items should set.
TEST_F(LsqControlsTest, BlockValuesOfTheItems) {
  using Check = void (*)(const LsqControlBlock&);
  const struct {
    Lines items;
    Check check;
  } cases[] = {
      {{"DSMN   0"},
       [](const LsqControlBlock& b) {
         EXPECT_FLOAT_EQ(b.minimumDSpacing, 0.01f);
         // The limit follows the held minimum of 0.01, not the read 0: (1/(2*0.01))**2 = 2500.
         EXPECT_FLOAT_EQ(b.upperSinThetaOverLambdaSq, 2500.0f);
       }},
      {{"DSMN 500"}, [](const LsqControlBlock& b) { EXPECT_FLOAT_EQ(b.upperSinThetaOverLambdaSq, 1.0f); }},
      {{"DSMX 200"}, [](const LsqControlBlock& b) { EXPECT_FLOAT_EQ(b.lowerSinThetaOverLambdaSq, 0.0625f); }},
      {{"DSMX -10"},
       [](const LsqControlBlock& b) {
         EXPECT_EQ(b.maximumDSpacing, 100.0f);
         // A non-positive maximum becomes 100, the same value DSMX 0 prints as *****. Then
         // (1/(2*100))**2 = 2.5e-5.
         EXPECT_FLOAT_EQ(b.lowerSinThetaOverLambdaSq, 2.5e-5f);
       }},
      {{"CVRG-250"},
       [](const LsqControlBlock& b) {
         EXPECT_EQ(b.convergenceExponent, -250);
         // -250 hundredths is 10**-2.5 = 0.0031622776.
         EXPECT_FLOAT_EQ(b.convergenceLimit, 0.0031622776f);
       }},
      {{"CVRG9999"}, [](const LsqControlBlock& b) { EXPECT_TRUE(std::isinf(b.convergenceLimit)); }},
      {{"WGHT 2.7"}, [](const LsqControlBlock& b) { EXPECT_EQ(b.weightType, 2); }},
      {{"WGHT-2.7"}, [](const LsqControlBlock& b) { EXPECT_EQ(b.weightType, -2); }},
      {{"WGT 2050"},
       [](const LsqControlBlock& b) {
         EXPECT_EQ(b.weightType, 2);
         // The 2 is the type digit and 050 is read as thousandths, giving 0.05.
         EXPECT_FLOAT_EQ(b.weightCoefficient, 0.05f);
       }},
      // A weight type that is not a digit leaves the type as it was.
      {{"WGHT   1", "WGT X050"},
       [](const LsqControlBlock& b) {
         EXPECT_EQ(b.weightType, 1);
         // The coefficient is still read from the item whose type character is rejected.
         EXPECT_FLOAT_EQ(b.weightCoefficient, 0.05f);
       }},
      // Beyond the integer range: held at its end, not undefined.
      {{"PRNT1E30"}, [](const LsqControlBlock& b) { EXPECT_EQ(b.printFlags, 2147483647); }},
      {{"SGLM  30", "SGLU 125"},
       [](const LsqControlBlock& b) {
         EXPECT_FLOAT_EQ(b.iOverSigmaCutOff, 3.0f);
         // SGLU is tenths: 125 → 12.5.
         EXPECT_FLOAT_EQ(b.singleCrystalUpperLimit, 12.5f);
       }},
      {{"NEGI Z  ", "NEGI X  "}, [](const LsqControlBlock& b) { EXPECT_EQ(b.negativeIntensities, 0); }},
      {{"NEGI O  "}, [](const LsqControlBlock& b) { EXPECT_EQ(b.negativeIntensities, 2); }},
      {{"RFN-Fsq ", "RFN-F   "}, [](const LsqControlBlock& b) { EXPECT_EQ(b.refineOnFSquared, 0); }},
      {{"MODWGT  ", "CONJ   Y", "TUKE  12", "MBW  120", "VIBR  25", "FREE1000", "XRYX 150"},
       [](const LsqControlBlock& b) {
         // MODWGT takes no value and sets -1.
         EXPECT_EQ(b.modifiedWeights, -1);
         EXPECT_TRUE(b.conjugateGradient);
         EXPECT_EQ(b.tukeyCutOff, 12);
         EXPECT_EQ(b.bandwidth, 120);
         EXPECT_FLOAT_EQ(b.rmsDisplacement, 0.25f);
         // FREE1000 is 1000 ten-thousandths, 0.1; XRYX 150 below is 150 hundredths, 1.5.
         EXPECT_FLOAT_EQ(b.rfreeFraction, 0.1f);
         EXPECT_FLOAT_EQ(b.wavelengthLimit, 1.5f);
       }},
  };
  for (const auto& c : cases) {
    // The check is a plain function pointer with no access to the case, so the first item labels
    // its failures here.
    SCOPED_TRACE(c.items[0]);
    c.check(interpretLsqControlItems(c.items).block);
  }
}

// ---------------------------------------------------------------------------
// Reading the control records.

TEST_F(LsqControlsTest, ItemsGatheredRecordAfterRecord) {
  // Exactly eight items each, one full record's worth.
  const Lines first = {"CVRG-200", "MXCY   5", "WGT 2050", "DSMN 850", "DSMX 250", "RFN-F   ", "NEGI Z  ", "PRNT 262"};
  const Lines second = {"MBW    0", "MAXX 0.5", "MARQ 1.2", "CONJ   N", "TUKE   4", "XRYX  50", "SGLM  25", "FREE 500"};
  Lines both = first;
  both.insert(both.end(), second.begin(), second.end());
  Lines thirty;
  // ITEM1001 to ITEM1030, each exactly 8 characters, one per allowed item.
  for (int i = 1; i <= 30; ++i) thirty.push_back("ITEM" + std::to_string(1000 + i));
  // A record starts at the given item. The record starting at 24 has only six of the thirty left,
  // so two extra items fill its slots; they and record CDAT5 lie beyond item 30 and must not be
  // read.
  auto recordOf = [&](int first) {
    return controlValue(Lines(thirty.begin() + first, thirty.begin() + std::min(first + 8, 30))) +
           (first + 8 > 30 ? "ITEM1031ITEM1032" : "");
  };

  const struct {
    const char* why;
    Records records;
    int status;
    Lines items;
  } cases[] = {
      {"columns 1-2 and 67-68 of the value are not items", {{"  LSQR CDAT1", controlValue(first) + "XX"}}, 0, first},
      {"two records", {{"  LSQR CDAT2", controlValue(second)}, {"  LSQR CDAT1", controlValue(first)}}, 0, both},
      {"reading stops at the first missing record",
       {{"  LSQR CDAT1", controlValue(first)}, {"  LSQR CDAT3", controlValue(second)}}, 0, first},
      {"a short record reads as blank items",
       {{"  LSQR CDAT1", "  MXCY   5"}},
       0,
       {"MXCY   5", blanks(8), blanks(8), blanks(8), blanks(8), blanks(8), blanks(8), blanks(8)}},
      {"at most 30 items",
       {{"  LSQR CDAT1", recordOf(0)}, {"  LSQR CDAT2", recordOf(8)}, {"  LSQR CDAT3", recordOf(16)},
        {"  LSQR CDAT4", recordOf(24)}, {"  LSQR CDAT5", controlValue({"ITEM1033"})}},
       0,
       thirty},
      {"no record 1", {{"  LSQR CDAT2", controlValue(first)}}, 1, {}},
      {"no control records at all", {{"  LSQR  RUN ", "run record only"}}, 1, {}},
  };
  for (const auto& c : cases) {
    openExperiment(c.records);
    // Pre-filled so the cases show the read replaces the list, even when it fails with status 1
    // and an empty list.
    Lines items = {"left over"};
    EXPECT_EQ(readLsqControlItems(kExperimentUnit, items), c.status) << c.why;
    EXPECT_EQ(items, c.items) << c.why;
  }
}

TEST_F(LsqControlsTest, ListEndingWithItsRecordIsProcessedToTheLastItem) {
  // The list fills the record exactly and no CDAT2 follows. The eighth item, MXCY 8, must still be
  // interpreted.
  openExperiment({{"  LSQR CDAT1", controlValue({"ABCD   1", "ABCD   2", "ABCD   3", "ABCD   4", "ABCD   5",
                                                  "ABCD   6", "ABCD   7", "MXCY   8"})}});
  LsqControlsSummary summary;
  ASSERT_EQ(readLsqControls(kExperimentUnit, summary), 0);
  EXPECT_EQ(written(summary), (Lines{" Maximum number of cycles is    8", kDefaultCutOff}));
}

// ---------------------------------------------------------------------------
// Structure-factor extraction.

TEST_F(LsqControlsTest, ExtractionFromPowderHistograms) {
  const std::string control = controlValue({"MXCY   1"});
  // Nine 5-column codes, one per phase. The five characters appended after them put the flag in
  // value column 50.
  const std::string codesPhase1 = "    1    0    0    0    0    0    0    0    0";
  const std::string codesPhase9 = "    0    0    0    0    0    0    0    0    1";
  const std::string noCodes = "    0    0    0    0    0    0    0    0    0";
  // The reflections flag sits in column 25 of the NREF value.
  const std::string reflectionsPresent = blanks(24) + "Y";
  const struct {
    const char* why;
    Records histogramRecords;
    Lines extractionLines;
    bool withoutReflections;
    int extractionField;
  } cases[] = {
      {"flag Y, phase 1 extracted into existing reflections",
       {{" EXPR  NHST ", "    1"}, {" EXPR  HTYP1", "  PXC "},
        {"HST  1 EPHAS", codesPhase1 + "    Y"}, {"HST  1 NREF ", reflectionsPresent}},
       {" Structure factors will be extracted from histogram  1",
        " using extraction method codes " + codesPhase1},
       false, 1},
      {"flag T and no reflections record",
       {{" EXPR  NHST ", "    1"}, {" EXPR  HTYP1", "  PNT "}, {"HST  1 EPHAS", codesPhase1 + "    T"}},
       {" Structure factors will be extracted from histogram  1",
        " using extraction method codes " + codesPhase1},
       true, 1},
      {"phase 9's code counts; a reflections flag other than Y does not",
       {{" EXPR  NHST ", "    1"}, {" EXPR  HTYP1", "  PXC "},
        {"HST  1 EPHAS", codesPhase9 + "    Y"}, {"HST  1 NREF ", blanks(24) + "N"}},
       {" Structure factors will be extracted from histogram  1",
        " using extraction method codes " + codesPhase9},
       true, 1},
      {"no phase extracted: listed, but no missing reflections",
       {{" EXPR  NHST ", "    1"}, {" EXPR  HTYP1", "  PXC "}, {"HST  1 EPHAS", noCodes + "    Y"}},
       {" Structure factors will be extracted from histogram  1", " using extraction method codes " + noCodes},
       false, 1},
      {"an unreadable code is not an extraction",
       {{" EXPR  NHST ", "    1"}, {" EXPR  HTYP1", "  PXC "},
        {"HST  1 EPHAS", "  abc    0    0    0    0    0    0    0    0    Y"}},
       {" Structure factors will be extracted from histogram  1",
        " using extraction method codes   abc    0    0    0    0    0    0    0    0"},
       false, 1},
      {"flag N", {{" EXPR  NHST ", "    1"}, {" EXPR  HTYP1", "  PXC "}, {"HST  1 EPHAS", codesPhase1 + "    N"}},
       {}, false, 0},
      {"the flag must be in column 50",
       {{" EXPR  NHST ", "    1"}, {" EXPR  HTYP1", "  PXC "}, {"HST  1 EPHAS", codesPhase1 + "   Y "}},
       {}, false, 0},
      {"no EPHAS record", {{" EXPR  NHST ", "    1"}, {" EXPR  HTYP1", "  PXC "}}, {}, false, 0},
      {"single-crystal and not-ready histograms are passed over",
       {{" EXPR  NHST ", "    2"}, {" EXPR  HTYP1", "  SXC  PXCR"},
        {"HST  1 EPHAS", codesPhase1 + "    Y"}, {"HST  2 EPHAS", codesPhase1 + "    Y"}},
       {}, false, 0},
      {"the field follows the last powder histogram; histogram numbers in 2 columns",
       {{" EXPR  NHST ", "   13"},
        {" EXPR  HTYP1", "  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC "},
        {" EXPR  HTYP2", "  PXC "},
        {"HST 12 EPHAS", codesPhase1 + "    Y"}, {"HST 12 NREF ", reflectionsPresent},
        {"HST 13 EPHAS", codesPhase1 + "    N"}},
       {" Structure factors will be extracted from histogram 12",
        " using extraction method codes " + codesPhase1},
       false, 0},
      {"no histograms", {}, {}, false, 0},
  };
  // In the 13-histogram case, HTYP1 holds twelve 5-column types and HTYP2 the thirteenth. The
  // expected field of 0 there shows the field follows histogram 13's N flag, although histogram 12
  // is listed.
  for (const auto& c : cases) {
    Records records = {{"  LSQR CDAT1", control}};
    records.insert(records.end(), c.histogramRecords.begin(), c.histogramRecords.end());
    openExperiment(records);
    LsqControlsSummary summary;
    // ASSERT stops the loop at the first case whose controls cannot be read, since its later
    // checks would mean nothing.
    ASSERT_EQ(readLsqControls(kExperimentUnit, summary), 0) << c.why;
    Lines expected = {" Maximum number of cycles is    1", kDefaultCutOff};
    expected.insert(expected.end(), c.extractionLines.begin(), c.extractionLines.end());
    EXPECT_EQ(written(summary), expected) << c.why;
    EXPECT_EQ(summary.extractionWithoutReflections, c.withoutReflections) << c.why;
    EXPECT_EQ(summary.block.structureFactorExtraction, c.extractionField) << c.why;
  }
}

// ---------------------------------------------------------------------------
// Page accounting.

TEST_F(LsqControlsTest, LinesAreReservedAsTheyAreWritten) {
  const struct {
    const char* why;
    Lines items;
    int linesUsed;  // on a page of 10 lines before the summary
    Lines expected;  // "1" marks the page header line
    int linesAfter;
  } cases[] = {
      {"the convergence line is written before its reservation", {"CVRG-200", "RFN-Fsq "}, 10,
       {" Convergence for Sum(shift/esd)**2 less than   0.01", "1", "", " Refine on Fsq "}, 4},
      {"the weight block is reserved as one group", {"WGHT   1", "RFN-Fsq "}, 7,
       {"1", "", kWeightHead, blanks(12) + " W = 1.0" + blanks(20), kWeightTail[0], kWeightTail[1],
        " Refine on Fsq "},
       7},
      {"print-flag lines are reserved one at a time", {"PRNT   6", "RFN-Fsq "}, 9,
       {" Print the correlation matrix", "1", "", " Print the Least-Squares matrices and vectors", " Refine on Fsq "},
       4},
      {"NEGI reserves its line when it writes nothing", {"NEGI X  ", "RFN-Fsq "}, 0, {" Refine on Fsq "}, 2},
      {"items without lines reserve nothing", {"SGLU 100", "ABCD   1", "RFN-Fsq "}, 0, {" Refine on Fsq "}, 1},
      {"the I/SigI line is reserved like the others", {}, 10, {"1", "", kDefaultCutOff}, 3},
  };
  for (const auto& c : cases) {
    Listing pages;
    pages.setPageLength(10);
    // Presets the lines already used on the 10-line page before the summary starts.
    pages.lineCount(kListingUnit) = c.linesUsed;
    // The weight case: 7 used plus its 4 lines exceeds 10, so a header and a blank come first.
    // That leaves 2 + 4 + 1 for the F-squared line = 7, the expected count.
    Lines lines = written(interpretLsqControlItems(c.items), pages);
    // Every expected summary line begins with a blank, so only page header lines are reduced to
    // "1".
    for (std::string& line : lines)
      if (line.starts_with("1")) line = "1";  // the header's date changes
    EXPECT_EQ(lines, c.expected) << c.why;
    EXPECT_EQ(pages.lineCount(kListingUnit), c.linesAfter) << c.why;
  }
}

// ---------------------------------------------------------------------------
// The whole summary of a fixture experiment, and the missing-controls stop.

TEST_F(LsqControlsTest, WholeSummaryOfAnExperiment) {
  // TELK_TEST_DATA names the directory of stored fixture experiments and listings.
  const std::string data = std::string(TELK_TEST_DATA) + "/bondag/lsq/";
  ASSERT_EQ(unitTable().open(kExperimentUnit, data + "controls.EXP", "rb"), 0);
  const std::string name = path("controls.lst");
  ASSERT_EQ(unitTable().open(kListingUnit, name, "w"), 0);
  // Zeroing the count makes the page accounting start fresh. The 29 checked below counts from
  // here.
  listing().lineCount(kListingUnit) = 0;
  // Both flags are outputs. Each starts opposite to its expected result, so the checks show
  // printLsControls set them.
  bool withoutReflections = false;
  bool conjugateGradient = true;
  printLsControls(kExperimentUnit, kListingUnit, withoutReflections, conjugateGradient);
  unitTable().close(kListingUnit);
  // The listing must match the stored listing byte for byte.
  EXPECT_EQ(fileText(name), fileText(data + "controls.lst"));
  EXPECT_TRUE(withoutReflections);  // histogram 3 has no reflections record
  EXPECT_FALSE(conjugateGradient);
  EXPECT_EQ(listing().lineCount(kListingUnit), 29);
}

// The exact text the missing-controls block writes. The first line has no leading blank; the last
// has one.
const std::string kErrorBlock =
    "***** ERROR *****\n"
    " No LSQREF control data was found.\n"
    "  You need to run the 'L' option in the\n"
    "  the main menu of SETUPR\n"
    " ***** ERROR *****\n";

TEST_F(LsqControlsTest, MissingControlsBlock) {
  const std::string name = path("missing.lst");
  ASSERT_EQ(unitTable().open(kListingUnit, name, "w"), 0);
  writeMissingLsqControls(kListingUnit);
  unitTable().close(kListingUnit);
  EXPECT_EQ(fileText(name), kErrorBlock);
}

TEST_F(LsqControlsTest, MissingControlsStopTheRun) {
  const std::string data = std::string(TELK_TEST_DATA) + "/bondag/lsq/";
  const std::string terminal = path("terminal.txt");
  const std::string listingFile = path("listing.lst");
  // EXPECT_EXIT runs the block in a child process. stdout is sent to a file in the test directory
  // so the parent can read the terminal output after the child exits with code 1.
  EXPECT_EXIT(
      {
        if (!std::freopen(terminal.c_str(), "w", stdout)) std::abort();
        unitTable().open(kExperimentUnit, data + "no_controls.EXP", "rb");
        unitTable().open(kListingUnit, listingFile, "w");
        bool withoutReflections = false;
        bool conjugateGradient = false;
        printLsControls(kExperimentUnit, kListingUnit, withoutReflections, conjugateGradient);
      },
      ::testing::ExitedWithCode(1), "");
  // The block is already in the listing file when the child exits, so it was written out before
  // the exit.
  EXPECT_EQ(fileText(listingFile), kErrorBlock);
  // The terminal receives the block and then the store's message naming the missing CDAT1 key.
  EXPECT_EQ(fileText(terminal), kErrorBlock + " ISAM record with KEY = \"  LSQR CDAT1\" has problems.\n");
}

TEST_F(LsqControlsTest, MissingControlsOnTheTerminalListingAreWrittenOnce) {
  const std::string terminal = path("terminal.txt");
  // With the terminal as the listing unit, the block must appear once, not once for the listing
  // and again for the terminal.
  EXPECT_EXIT(
      {
        if (!std::freopen(terminal.c_str(), "w", stdout)) std::abort();
        writeMissingLsqControls(UnitTable::kTerminalOut);
        std::fflush(stdout);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // _Exit skips flushing stdio, which is why the child flushes stdout itself before exiting.
  EXPECT_EQ(fileText(terminal), kErrorBlock);
}

}  // namespace
