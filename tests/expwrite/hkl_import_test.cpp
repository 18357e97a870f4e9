// Reflection data imported as a single-crystal histogram: the HKLF and CIF
// readers, F from F squared, merging under a Laue group, and the histogram's
// files and records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "cryst/space_group.hpp"
#include "expwrite_test_files.hpp"
#include "expwrite/hklf_reader.hpp"
#include "expwrite/reflection_merge.hpp"
#include "expwrite/refln_cif_reader.hpp"
#include "expwrite/single_crystal_import.hpp"

namespace {

struct ReaderCase {
  std::string text;
  int status;
  const char* messageOrFirst;  // the message (status 1), or the first reflection "h k l value sigma"
  std::size_t count;
};

// Formats a reflection as text so that cases compare as strings; %g drops trailing zeros, so a
// read of "123.45    2.50" prints as "123.45 2.5" and "10.00" as "10", which is how the expected
// first reflections are written.
std::string describe(const MeasuredReflection& r) {
  char text[96];
  std::snprintf(text, sizeof text, "%d %d %d %g %g", r.h, r.k, r.l, r.value, r.sigma);
  return text;
}

// Each case reads its text as F squared data. On success it checks the reflection count, which
// leaves out the terminating 0 0 0 line, and the first reflection. On failure it checks the start
// of the message and that nothing was kept.
TEST(HklfReader, LinesAsFortranReadsThemAndFaultsWithTheirLine) {
  const ReaderCase cases[] = {
      {"   1   2   3  123.45    2.50\n  -1  -2  -3  100.00    1.00\n   0   0   0    0.00    0.00\n", 0,
       "1 2 3 123.45 2.5", 2},
      // The batch number, CR LF, and what follows the 0 0 0 line is not read.
      {"   1   0   0   10.00    1.00   7\r\n   0   0   0\r\nTITL anything\n", 0, "1 0 0 10 1", 1},
      // Fw.2 without a decimal point: two implied decimals; blanks inside a field ignored.
      {"   1   1   0    1234     100\n", 0, "1 1 0 12.34 1", 1},
      // No terminator; blank lines at the end are no data.
      {"   2   0   0   -5.00    3.00\n\n  \n", 0, "2 0 0 -5 3", 1},
      {"   1   2   3  123.45    2.50\n\n   1   2   4  123.45    2.50\n", 1,
       "t.hkl, line 2: a short line: h, k, l, F**2, sigma(F**2) take columns 1-28 (3I4,2F8.2)", 0},
      {"   1   2   3  123.45\n", 1,
       "t.hkl, line 1: a short line: h, k, l, F**2, sigma(F**2) take columns 1-28 (3I4,2F8.2)", 0},
      {"   1   2   3  123.45    2.50\n   1   x   3  123.45    2.50\n", 1,
       "t.hkl, line 2: k (columns 5-8) is not an integer: \"   x\"", 0},
      {"   1   2   3  1a3.45    2.50\n", 1, "t.hkl, line 1: F**2 (columns 13-20) is not a number: \"  1a3.45\"", 0},
      {"   1   2   3  123.45    0.00\n", 1, "t.hkl, line 1: sigma(F**2) is not above 0", 0},
      {"   1   2   3  123.45   -1.00\n", 1, "t.hkl, line 1: sigma(F**2) is not above 0", 0},
      {"   1   2   39.99E+99    1.00\n", 1, "t.hkl, line 1: F**2 (columns 13-20) is beyond single precision", 0},
      {"   1   2   3  123.45    2.50   x\n", 1,
       "t.hkl, line 1: the batch number (columns 29-32) is not an integer: \"   x\"", 0},
      {"", 1, "t.hkl holds no reflection (the file is empty)", 0},
      {"   0   0   0    0.00    0.00\n", 1, "t.hkl holds no reflection", 0},
      // Numbers separated by blanks that do not keep to the columns: read with
      // blanks ignored, "10 11 12" would be h, k, l = 101, 112, 0.
      {"   1   2   3  123.45    2.50\n10 11 12      100.00    2.00\n", 1,
       "t.hkl, line 2: h (columns 1-4) holds two numbers, \"10 1\": HKLF is fixed-column, h, k and l take four "
       "columns each (3I4), not numbers separated by blanks",
       0},
      {"   1 2 3      123.45    2.50\n", 1, "t.hkl, line 1: k (columns 5-8) holds two numbers, \" 2 3\"", 0},
  };
  // The cases run in order within one test. A fatal assertion on a wrong count returns from the
  // whole test, so the remaining cases are then not checked.
  for (const ReaderCase& c : cases) {
    MeasuredReflections data;
    std::string message;
    const int status = readHklf(c.text, "t.hkl", Measured::FSquared, data, message);
    EXPECT_EQ(status, c.status) << c.text;
    if (c.status == 0) {
      // The count is asserted before front() is taken, so an empty result stops here instead of
      // reading from an empty vector.
      ASSERT_EQ(data.reflections.size(), c.count) << c.text;
      EXPECT_EQ(describe(data.reflections.front()), c.messageOrFirst) << c.text;
    } else {
      // Only a prefix is compared, because the expected text for the "k holds two numbers" case
      // ends at the quoted field, where the full message may go on.
      EXPECT_EQ(message.substr(0, std::string(c.messageOrFirst).size()), c.messageOrFirst) << c.text;
      EXPECT_TRUE(data.reflections.empty());
    }
  }
}

// With Measured::F the message names sigma(F) rather than sigma(F**2). The same data object is
// reused: after the failed first call, the second call succeeds and records the mode in
// data.measured.
TEST(HklfReader, Hklf3NamesItsValuesF) {
  MeasuredReflections data;
  std::string message;
  EXPECT_EQ(readHklf("   1   2   3   12.00    0.00\n", "f.hkl", Measured::F, data, message), 1);
  EXPECT_EQ(message, "f.hkl, line 1: sigma(F) is not above 0");
  EXPECT_EQ(readHklf("   1   2   3   12.00    0.50\n", "f.hkl", Measured::F, data, message), 0);
  EXPECT_EQ(data.measured, Measured::F);
}

constexpr const char* kReflnLoop =
    "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_calc\n_refln_F_meas\n_refln_F_sigma\n";

// Unlike the HKLF cases, messages here must match exactly. Each fault names the file, the block
// (written without its "data_" prefix) and the row within the _refln_ loop.
TEST(ReflnCifReader, FindsTheMeasuredValuesAndNamesTheRowOfAFault) {
  const ReaderCase cases[] = {
      // F squared in a later block; s.u.s in parentheses and quotes are taken off.
      {"data_cell\n_cell_length_a 5\ndata_hkl\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n"
       "_refln_F_squared_meas\n_refln_F_squared_sigma\n1 2 3 100.5(3) 2.5\n-1 0 '2' 7 1\n",
       0, "1 2 3 100.5 2.5", 2},
      // F where F squared is missing; the calculated column is not taken.
      {std::string("data_x\n") + kReflnLoop + "2 0 0 99 10.5 0.5\n", 0, "2 0 0 10.5 0.5", 1},
      // The names of the newer dictionary.
      {"data_x\nloop_\n_refln.index_h\n_refln.index_k\n_refln.index_l\n_refln.F_meas\n_refln.F_sigma\n1 1 1 3 1\n",
       0, "1 1 1 3 1", 1},
      {std::string("data_x\n") + kReflnLoop + "2 0 0 99 10.5 0.5\n2 0 1 99 ? 0.5\n", 1,
       "t.cif, block x, row 2 of the _refln_ loop: _refln_F_meas is not a number: \"?\"", 0},
      {std::string("data_x\n") + kReflnLoop + "2 0 0.5 99 10.5 0.5\n", 1,
       "t.cif, block x, row 1 of the _refln_ loop: _refln_index_l is not an integer: \"0.5\"", 0},
      {std::string("data_x\n") + kReflnLoop + "2 0 0 99 10.5 0\n", 1,
       "t.cif, block x, row 1 of the _refln_ loop: _refln_F_sigma is not above 0", 0},
      {std::string("data_x\n") + kReflnLoop + "0 0 0 99 10.5 1\n", 1,
       "t.cif, block x, row 1 of the _refln_ loop: the reflection 0 0 0", 0},
      {std::string("data_x\n") + kReflnLoop + "2 0 0 99 inf 1\n", 1,
       "t.cif, block x, row 1 of the _refln_ loop: _refln_F_meas is not a number: \"inf\"", 0},
      {"data_x\n_cell_length_a 5\n", 1,
       "t.cif: no data block holds a _refln_ loop with the indices and _refln_F_squared_meas and "
       "_refln_F_squared_sigma or _refln_F_meas and _refln_F_sigma",
       0},
  };
  for (const ReaderCase& c : cases) {
    MeasuredReflections data;
    std::string message;
    // Every input, including the one without a _refln_ loop, must also pass the content test, so
    // that detector is exercised on each text.
    EXPECT_TRUE(looksLikeCif(c.text)) << c.text;
    const int status = readReflnCif(c.text, "t.cif", data, message);
    EXPECT_EQ(status, c.status) << c.text;
    if (c.status == 0) {
      ASSERT_EQ(data.reflections.size(), c.count) << c.text;
      EXPECT_EQ(describe(data.reflections.front()), c.messageOrFirst) << c.text;
    } else {
      EXPECT_EQ(message, c.messageOrFirst) << c.text;
    }
  }
}

// The unclosed quote sits on the fourth line of the text, so the syntax message must carry both
// the file name and ":4".
TEST(ReflnCifReader, SyntaxErrorsNameFileAndLine) {
  MeasuredReflections data;
  std::string message;
  EXPECT_EQ(readReflnCif("data_x\nloop_\n_refln_index_h\n'unclosed\n", "t.cif", data, message), 1);
  EXPECT_NE(message.find("t.cif"), std::string::npos) << message;
  EXPECT_NE(message.find(":4"), std::string::npos) << message;
}

// The detector goes by content: comment and blank lines are skipped, "DATA_" is accepted in
// capitals, and "global_" is accepted after leading blanks. An empty file, or one holding only a
// comment, is not taken as CIF.
TEST(ReflnCifReader, CifIsRecognisedByContent) {
  EXPECT_TRUE(looksLikeCif("#\n# comments\n\nDATA_I\n"));
  EXPECT_TRUE(looksLikeCif("  global_\n"));
  EXPECT_FALSE(looksLikeCif("   1   2   3  100.00    1.00\n"));
  EXPECT_FALSE(looksLikeCif("# only a comment\n"));
  EXPECT_FALSE(looksLikeCif(""));
}

// The cases show sigma(F) = sqrt(F**2 + sigma) - F while F**2 is positive; for example, sqrt(100 +
// 21) - 10 = 1. For zero or negative F**2, F is 0 and sigma(F) is sqrt(sigma).
TEST(StructureFactors, FromFSquared) {
  struct Case {
    double fSquared, sigma, f, sigmaF;
  } cases[] = {
      {100.0, 21.0, 10.0, 1.0},   // sqrt(121) - 10
      {0.0, 16.0, 0.0, 4.0},      // F**2 = 0: sigma(F) = sqrt(sigma(F**2))
      {-9.0, 25.0, 0.0, 5.0},     // negative F**2 likewise
      {4.0, 0.0001, 2.0, std::sqrt(4.0001) - 2.0},
  };
  for (const Case& c : cases) {
    const StructureFactor f = structureFactorFromSquare(c.fSquared, c.sigma);
    // DOUBLE_EQ allows a few units in the last place, which the fourth case needs for its
    // difference of square roots.
    EXPECT_DOUBLE_EQ(f.f, c.f) << c.fSquared;
    EXPECT_DOUBLE_EQ(f.sigma, c.sigmaF) << c.fSquared;
  }
}

// F data: F**2 = F |F|, so that a negative F (below its background) stays
// negative, and sigma(F**2) = 2 |F| sigma(F).
TEST(StructureFactors, FromFKeepsTheSign) {
  // For -5 with sigma 0.5: F**2 = -5 * 5 = -25 and sigma(F**2) = 2 * 5 * 0.5 = 5. For 3 with sigma
  // 0.25: 9 and 1.5. These values are exact in float, so exact equality is used.
  const std::vector<SingleCrystalRecord> records =
      singleCrystalRecords({{1, 0, 0, -5.0, 0.5}, {2, 0, 0, 3.0, 0.25}}, Measured::F);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fSquared, -25.0f);
  EXPECT_EQ(records[0].sigmaFSquared, 5.0f);
  EXPECT_EQ(records[0].f, -5.0f);
  EXPECT_EQ(records[1].fSquared, 9.0f);
  EXPECT_EQ(records[1].sigmaFSquared, 1.5f);
}

// Interprets a symbol, marking the test failed but going on if the status is not 0, and stores the
// given text as the group's symbol.
SpaceGroupInfo interpreted(const char* symbol) {
  SpaceGroupInfo group;
  EXPECT_EQ(interpretSpaceGroup(symbol, group), 0) << symbol;
  group.symbol = symbol;
  return group;
}

TEST(ReflectionMerge, WeightedMeansInTheAsymmetricUnitInAscendingOrder) {
  // P 21/c: Laue group 2/m, whose asymmetric unit has k >= 0 and l > 0 (or
  // l = 0 and h >= 0). The four forms of 1 2 3 and the two of 2 0 -1 merge.
  const std::vector<MeasuredReflection> measured = {
      {1, 2, 3, 10.0, 1.0}, {2, 0, -1, 4.0, 1.0}, {-1, 2, -3, 12.0, 2.0}, {1, -2, 3, 11.0, 1.0},
      {-1, -2, -3, 9.0, 2.0}, {-2, 0, 1, 6.0, 1.0}, {0, 0, 2, 1.0, 0.5},
  };
  MergedReflections merged;
  std::string message;
  ASSERT_EQ(mergeEquivalents(interpreted("P 21/c"), measured, merged, message), 0) << message;
  EXPECT_EQ(merged.laueGroup, "P 1 2/m 1");
  ASSERT_EQ(merged.reflections.size(), 3u);
  // The weights are 1/sigma squared for sigmas 1, 2, 1 and 2, giving 1 + 0.25 + 1 + 0.25 = 2.5.
  const double w = 1.0 + 0.25 + 1.0 + 0.25;
  // (10 + 3 + 11 + 2.25) / 2.5 = 10.5. The merged sigma is 1/sqrt(2.5).
  const double mean123 = (10.0 + 0.25 * 12.0 + 11.0 + 0.25 * 9.0) / w;
  // 2 0 -1 has l < 0, so the pair lands on -2 0 1. Their mean is (4 + 6) / 2 = 5, with sigma
  // 1/sqrt(2). The expected order -2 0 1, then 0 0 2, then 1 2 3 follows ascending h.
  const MeasuredReflection expected[] = {{-2, 0, 1, 5.0, 1.0 / std::sqrt(2.0)},
                                         {0, 0, 2, 1.0, 0.5},
                                         {1, 2, 3, mean123, 1.0 / std::sqrt(w)}};
  // The number of measurements merged into each unique reflection, in the same order.
  const int measurements[] = {2, 1, 4};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(describe(merged.reflections[i]), describe(expected[i])) << i;
    EXPECT_DOUBLE_EQ(merged.reflections[i].sigma, expected[i].sigma) << i;
    EXPECT_EQ(merged.reflections[i].measurements, measurements[i]) << i;
  }
  // R(int) over the reflections measured more than once.
  const double deviations = std::fabs(10 - mean123) + std::fabs(12 - mean123) + std::fabs(11 - mean123) +
                            std::fabs(9 - mean123) + 1.0 + 1.0;
  ASSERT_TRUE(merged.rIntDefined);
  EXPECT_DOUBLE_EQ(merged.rInt, deviations / (10 + 12 + 11 + 9 + 4 + 6));  // the 0 0 2 alone is not counted
}

// The Laue group keeps the rotations and adds the inversion, so centring, screw axes and glides
// drop out; for example, F d 3 m becomes P m -3 m and I 41/a becomes P 4/m. Each pair then merges
// into one reflection.
TEST(ReflectionMerge, TheLaueGroupComesFromTheRotationsOnly) {
  struct Case {
    const char* symbol;
    const char* laue;
    MeasuredReflection a, b;  // equivalent under the Laue group
  } cases[] = {
      {"P 1", "P -1", {1, 2, 3, 1, 1}, {-1, -2, -3, 1, 1}},
      {"F d 3 m", "P m -3 m", {1, 2, 3, 1, 1}, {-3, 1, 2, 1, 1}},
      {"I 41/a", "P 4/m", {1, 2, 3, 1, 1}, {2, -1, 3, 1, 1}},
      {"P 32 2 1", "P -3 m 1", {1, 2, 3, 1, 1}, {2, 1, -3, 1, 1}},
      {"P 31 1 2", "P -3 1 m", {1, 2, 3, 1, 1}, {-2, -1, -3, 1, 1}},
      {"R -3 H", "P -3", {1, 2, 3, 1, 1}, {-3, 1, 3, 1, 1}},
      {"P 63/m m c", "P 6/m m m", {1, 2, 3, 1, 1}, {2, 1, -3, 1, 1}},
      {"C 2/c", "P 1 2/m 1", {1, 2, 3, 1, 1}, {-1, 2, -3, 1, 1}},
  };
  for (const Case& c : cases) {
    MergedReflections merged;
    std::string message;
    ASSERT_EQ(mergeEquivalents(interpreted(c.symbol), {c.a, c.b}, merged, message), 0) << c.symbol << message;
    EXPECT_EQ(merged.laueGroup, c.laue) << c.symbol;
    EXPECT_EQ(merged.reflections.size(), 1u) << c.symbol;
    // Both members of each pair carry the value 1, so the merged deviation, and with it R(int), is
    // exactly 0.
    EXPECT_DOUBLE_EQ(merged.rInt, 0.0) << c.symbol;
  }
}

class SingleCrystalHistogramTest : public ScratchDirTest {
 protected:
  // The second reflection has a negative F**2 of -4 with sigma 9, so by the F-squared rule its F
  // is 0 and its sigma(F) is sqrt(9) = 3, as the record check below expects.
  static SingleCrystalHistogram twoReflections() {
    SingleCrystalHistogram histogram;
    histogram.title = "data.hkl";
    histogram.wavelength = 0.71073;
    histogram.records = singleCrystalRecords({{1, 2, 3, 100.0, 21.0}, {-1, 0, 2, -4.0, 9.0}}, Measured::FSquared);
    return histogram;
  }
  // Builds a version 6 experiment announcing the given histogram count. HTYP1 holds up to twelve
  // five-column "PXC" codes, and from the 13th histogram on, HTYP2 holds a single "PNC".
  static RecordList experiment(int histograms) {
    RecordList records = {{"     VERSION", "    6"}, {" EXPR  NHST ", fmtI(histograms, 5)}};
    std::string codes = "  ";
    for (int h = 1; h <= histograms && h <= 12; ++h) codes += std::string(h > 1 ? " " : "") + "PXC ";
    if (histograms > 0) records.push_back({" EXPR  HTYP1", codes});
    if (histograms > 12) records.push_back({" EXPR  HTYP2", "  PNC "});
    records.push_back({"ZZZZZZZZZZZZ", "  Last EXP file record"});
    return records;
  }
};

// The new histogram takes the next number, 14. Its type code SXC is appended to HTYP2, its
// reflections go to X.S14, and the first free backup name X.O01 receives the previous bytes of
// X.EXP.
TEST_F(SingleCrystalHistogramTest, RecordsFilesAndTheBackup) {
  writeBytes("X.EXP", recordBytes(experiment(13)));
  const std::string before = fileBytes("X.EXP");
  HistogramAddition addition;
  std::string message;
  ASSERT_EQ(addSingleCrystalHistogram("X.EXP", twoReflections(), addition, message), 0) << message;
  EXPECT_EQ(addition.histogram, 14);
  EXPECT_EQ(addition.reflectionFile, "X.S14");
  EXPECT_EQ(addition.backupFile, "X.O01");
  EXPECT_EQ(fileBytes("X.O01"), before);
  const RecordList expected = padded({
      {"     VERSION", "    6"},
      {" EXPR  HTYP1", "  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC "},
      {" EXPR  HTYP2", "  PNC  SXC "},
      {" EXPR  NHST ", "   14"},
      {"HST 14  HNAM", "  data.hkl"},
      {"HST 14 ICONS", "   0.71073"},
      {"HST 14 NREF ", "    2"},
      {"HST 14REFLEN", "   32"},
      {"ZZZZZZZZZZZZ", "  Last EXP file record"},
  });
  EXPECT_EQ(fileRecords("X.EXP"), expected);

  const std::string records = fileBytes("X.S14");
  // The file holds one 128-byte record per reflection, read here as 32 four-byte floats; the 64
  // words cover both records.
  ASSERT_EQ(records.size(), 2u * 128);
  float words[64];
  std::memcpy(words, records.data(), sizeof words);
  // h k l, F**2, sigma, measurements, 2 zeros, F, sigma(F)
  const float first[10] = {1, 2, 3, 100, 21, 1, 0, 0, 10, 1};
  const float second[10] = {-1, 0, 2, -4, 9, 1, 0, 0, 0, 3};
  for (int w = 0; w < 10; ++w) {
    EXPECT_EQ(words[w], first[w]) << w;
    EXPECT_EQ(words[32 + w], second[w]) << w;
  }
  // The padding past the tenth word is checked in the first record only.
  for (int w = 10; w < 32; ++w) EXPECT_EQ(words[w], 0.0f) << w;
  // A successful addition leaves neither working copy behind.
  EXPECT_FALSE(std::filesystem::exists("X.NEW"));
  EXPECT_FALSE(std::filesystem::exists("X.S14.NEW"));
}

TEST_F(SingleCrystalHistogramTest, RefusalsLeaveTheExperimentAsItWas) {
  struct Case {
    const char* name;
    int histograms;
    const char* present;  // a file already there
    std::size_t reflections;
    const char* message;
  } cases[] = {
      {"full", 99, nullptr, 2, "X.EXP holds 99 histograms, the most it can"},
      {"too many", 1, nullptr, 100000, "100000 reflections are more than a histogram can hold (99999)"},
      // Backups are never overwritten: with X.OFF present no number is left.
      {"no backup number", 1, "X.OFF", 2,
       "no backup number is left: X.OFF exists (backups run from X.O01 to X.OFF); move the old backups away first"},
  };
  for (const Case& c : cases) {
    // The cases share the scratch directory, so it is emptied first; otherwise a file left by one
    // case would change the next.
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
    writeBytes("X.EXP", recordBytes(experiment(c.histograms)));
    if (c.present) writeBytes(c.present, "someone's data");
    const std::string before = fileBytes("X.EXP");
    SingleCrystalHistogram histogram = twoReflections();
    // Resizing to 100000 appends value-initialised records, which is enough to reach the
    // reflection limit; for 2 the size is unchanged.
    histogram.records.resize(c.reflections);
    HistogramAddition addition;
    std::string message;
    EXPECT_EQ(addSingleCrystalHistogram("X.EXP", histogram, addition, message), 1) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_EQ(fileBytes("X.EXP"), before) << c.name;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(".")) left.push_back(entry.path().filename());
    // A refusal creates nothing: only X.EXP remains, plus the file that was already present, and
    // that file keeps its bytes.
    EXPECT_EQ(left.size(), c.present ? 2u : 1u) << c.name;
    if (c.present) {
      EXPECT_EQ(fileBytes(c.present), "someone's data") << c.name;
    }
  }
}

// Another job's working copies are never touched, also by a refusal that
// comes before the lock; what ended runs left (a working copy of a process
// that is gone, a reflection file no histogram names) does not block the
// next import.
TEST_F(SingleCrystalHistogramTest, OnlyWhatThisRunMadeIsRemoved) {
  writeBytes("X.EXP", recordBytes(experiment(1)));
  // This name carries the id of the parent process, which is still running, so its copy belongs to
  // a live job and must be kept.
  const std::string live = "X.NEW." + std::to_string(getppid()) + ".tmp";
  const std::string dead = "X.NEW.4194304.tmp";  // above the largest process id
  for (const std::string& name : {std::string("X.NEW"), live, dead}) writeBytes(name, "a copy of " + name);
  writeBytes("X.S02", "left by a killed import");
  SingleCrystalHistogram tooMany = twoReflections();
  tooMany.records.resize(100000);
  HistogramAddition addition;
  std::string message;
  // This refusal for too many reflections comes before the lock, and it must leave all three
  // copies untouched.
  EXPECT_EQ(addSingleCrystalHistogram("X.EXP", tooMany, addition, message), 1);
  for (const std::string& name : {std::string("X.NEW"), live, dead}) EXPECT_EQ(fileBytes(name), "a copy of " + name);

  // The successful run then removes the dead process's copy and reports a leftover removed. It
  // writes the new histogram's two 256-byte records into X.S02, over the reflection file that no
  // histogram named.
  ASSERT_EQ(addSingleCrystalHistogram("X.EXP", twoReflections(), addition, message), 0) << message;
  EXPECT_TRUE(addition.removedLeftover);
  EXPECT_EQ(fileBytes("X.S02").size(), 2u * 128);
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_EQ(fileBytes("X.NEW"), "a copy of X.NEW");
  EXPECT_EQ(fileBytes(live), "a copy of " + live);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(".")) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  // Sorted, because the directory listing comes in no fixed order.
  EXPECT_EQ(left, (std::vector<std::string>{"X.EXP", "X.NEW", live, "X.O01", "X.S02"}));
}

}  // namespace
