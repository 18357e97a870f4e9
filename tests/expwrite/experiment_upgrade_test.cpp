// The version upgrade: every step on a constructed old file, checked record by
// record, and the upgrade of a whole file that is either complete or undone.
#include "expwrite/experiment_upgrade.hpp"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cryst/atomic_data.hpp"  // findDataLine, readElementBlock
#include "expwrite_test_files.hpp"
#include "expwrite/experiment_files.hpp"  // backupFileName

namespace {


RecordList sortedByKey(RecordList records) {
  records = padded(std::move(records));
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return ExpKey::of(a.first) < ExpKey::of(b.first); });
  return records;
}

// The data columns of a line of the fixture atomic data file.
std::string fixtureData(int z, const std::string& key) {
  std::vector<std::string> lines;
  std::string fault, data;
  EXPECT_EQ(readElementBlock(kFixtureInstallation + "/data/atmdata.dat", z, lines, fault), 0) << fault;
  EXPECT_EQ(findDataLine(lines, key, data), 0) << key;
  return data;
}

// An old " EXPR ATYP " value: the name in columns 1-10, columns 11-50 that the
// upgrade drops, radii in 51-61 and columns 62-68.
std::string oldAtomType(const std::string& name, const std::string& radii, const std::string& tail) {
  return padRight(name, 10) + std::string(40, '#') + padRight(radii, 11) + padRight(tail, 7);
}

class UpgradeTest : public FixtureInstallationTest {
 protected:
  // Upgrades the records from version on unit 11; returns the standard output.
  std::string upgrade(const RecordList& records, int version, int expectedStatus = 0) {
    openRecords(11, "OLD.EXP", records);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(UpgradeExperiment(11, version), expectedStatus);
    if (expectedStatus == 0) {
      EXPECT_EQ(version, 6);
    }
    return ::testing::internal::GetCapturedStdout();
  }
};

const std::string kConverted = "The EXP file was converted to version 6\n";

// Version 5 goes through the last step only: scale factors become phase or
// element fractions, powder histograms get their preferred-orientation
// records (the default where PREFOR is missing), single-crystal histograms an
// instrument record; constraint and instrument records get their new keys.
TEST_F(UpgradeTest, FromVersion5) {
  const RecordList old = {
      {"     VERSION", "    5"},
      {" EXPR NPHAS ", "    1    0    2    0    0    0    0    0    0"},  // phases 1 and 3
      {" EXPR  NHST ", "    3"},
      {" EXPR  HTYP1", "  PXC  SXC  TXC "},
      {"HAP1 1SCALE ", "   1.5000"},
      {"HAP3 1SCALE1", "   2.5000"},  // powder: the 12th key character goes
      {"HAP1 2SCALE2", "   0.7500"},  // single crystal: it stays
      {"HAP1 3SCALE ", "   9.9999"},  // histogram of another type: untouched
      {"HAP1 1PREFOR", "   0.50000   0.10000   0.20000   0.30000    Y    2"},
      {"LEQV PRFO   ", "first prfo"},
      {"LEQV PRFO  2", "second prfo"},
      {"LEQV SCAL   ", "scal blank"},
      {"LEQV SCAL1 3", "scal one"},
      {"LEQV SCAL2 1", "scal two"},  // a second scale: dropped
      {"INST  ABC  1", "inst abc"},
      {"INST  XYZ   ", "inst xyz"},
      {"ZZZZZZZZZZZZ", "  Last record in the file"},
  };
  EXPECT_EQ(upgrade(old, 5),
            " ***** Record: \n" + padRight("LEQV SCAL2 1scal two", 80) + "\n deleted *****\n" + kConverted);
  EXPECT_EQ(storeRecords(11),
            sortedByKey({
                {"     VERSION", "    5"},  // rewritten by the caller, not by the steps
                {" EXPR NPHAS ", "    1    0    2    0    0    0    0    0    0"},
                {" EXPR  NHST ", "    3"},
                {" EXPR  HTYP1", "  PXC  SXC  TXC "},
                {"HAP1 1PHSFR ", "   1.5000"},
                {"HAP3 1PHSFR ", "   2.5000"},
                {"HAP1 2ELMFR2", "   0.7500"},
                {"HAP1 3SCALE ", "   9.9999"},
                {"HAP1 1PREFO1", "   0.50000   1.00000   0.10000   0.20000   0.30000   YN    2"},
                {"HAP1 1NAXIS ", "    1"},
                {"HAP3 1PREFO1", "   1.00000   1.00000   0.00000   0.00000   1.00000   NN    0"},
                {"HAP3 1NAXIS ", "    1"},
                {"HST  2  INST", "    1"},
                {"LEQV POR1   ", "first prfo"},
                {"LEQV POR1  2", "second prfo"},
                {"LEQV PHSFR  ", "scal blank"},
                {"LEQV PHSFR 3", "scal one"},
                {"INST 1ABC  1", "inst abc"},
                {"INST 1XYZ   ", "inst xyz"},
                {"ZZZZZZZZZZZZ", "  Last record in the file"},
            }));
}

// Version 4: the constraint fields (a 1-digit and a 3-digit integer) are
// rewritten when they read as integers with a positive sum. Without a
// histogram count record the last step does nothing at all.
TEST_F(UpgradeTest, FromVersion4) {
  const std::string filler(12, '.');
  // Eight fields at value columns 3, 11, ..., 59.
  auto held = [](std::vector<std::string> fields) {
    std::string value;
    for (const std::string& f : fields) value += "  " + f + "  ";
    return value;
  };
  const RecordList old = {
      {"     VERSION", "    4"},
      {"LNCN      1 ", "ab" + std::string("  12") + filler + "3 4 " + filler + "0  0" + filler + "x  5" + "end"},
      {"LNCN      2 ", "  " + std::string("1 -3") + filler + "2 -1" + filler + "-  5" + filler + "    "},
      {"LEQV HOLD  1", held({"1 10", " 20 ", "  3 ", "0  0", "5   ", "a123", "    ", "9999"})},
      {"LEQV HOLDX 1", "  1 10"},  // not the held-constraint prefix
      {"LEQV PRFO   ", "kept: belongs to the last step"},
      {"ZZZZZZZZZZZZ", "  Last record in the file"},
  };
  EXPECT_EQ(upgrade(old, 4), kConverted);
  RecordList expected = old;
  expected[1].second = "ab" + std::string("0 12") + filler + "3  4" + filler + "0  0" + filler + "x  5" + "end";
  expected[3].second = held({"1 10", "0 20", "0  3", "0  0", "5  0", "a123", "    ", "9999"});
  EXPECT_EQ(storeRecords(11), sortedByKey(expected));
}

// Version 1: powder backgrounds (six terms, three, four) get their control
// record and four terms a record; the end record is added.
TEST_F(UpgradeTest, FromVersion1) {
  const RecordList old = {
      {"     VERSION", "    1"},
      {" EXPR  NHST ", "    4"},
      {" EXPR  HTYP1", "  PXC  PNC  PXC  SXC "},
      {"HST  1BAKGD1", "   0.100000E+01   0.200000E+01  -0.300000E+01  6  Y    1    Z"},
      {"HST  1BAKGD2", "   0.400000E+01   0.500000E+01   0.600000E+01"},
      // A term without a point takes the field's six implied decimals; a
      // blank one is zero; no "BAKGD2": zeros.
      {"HST  2BAKGD1", "   0.125000E+00        1234567  -0.250000E-01  3  N    2    A"},
      {"HST  3BAKGD1", "   0.100000E+01   0.100000E+01   0.100000E+01  4  Y    3    B"},
      {"HST  3BAKGD2", "   0.200000E+01   0.300000E+01   0.400000E+01"},
      {"HST  4BAKGD1", "single crystal: untouched"},
  };
  EXPECT_EQ(upgrade(old, 1), kConverted);
  EXPECT_EQ(storeRecords(11),
            sortedByKey({
                {"     VERSION", "    1"},
                {" EXPR  NHST ", "    4"},
                {" EXPR  HTYP1", "  PXC  PNC  PXC  SXC "},
                {"HST  1BAKGD ", "    1    6    Y    1    Z"},
                {"HST  1BAKGD1", "   0.100000E+01   0.200000E+01  -0.300000E+01   0.400000E+01"},
                {"HST  1BAKGD2", "   0.500000E+01   0.600000E+01"},
                {"HST  2BAKGD ", "    1    3    N    2    A"},
                {"HST  2BAKGD1", "   0.125000E+00   0.123457E+01  -0.250000E-01   0.000000E+00"},
                {"HST  3BAKGD ", "    1    4    Y    3    B"},
                {"HST  3BAKGD1", "   0.100000E+01   0.100000E+01   0.100000E+01   0.200000E+01"},
                {"HST  3BAKGD2", "   0.200000E+01   0.300000E+01   0.400000E+01"},  // four terms: left
                {"HST  4BAKGD1", "single crystal: untouched"},
                {"HST  4  INST", "    1"},  // from the last step
                {"ZZZZZZZZZZZZ", "  Last record in the file"},
            }));
}

// Version 0 goes through all six steps, each once: a second pass of any step
// would change a record below (the atom types would lose their radii, the
// background its terms, the preferred orientation its values).
TEST_F(UpgradeTest, FromVersion0EveryStepOnce) {
  const RecordList old = {
      {"      DESCR ", "  old quartz"},
      {" EXPR  NATYP", "    2"},
      {" EXPR ATYP 1", oldAtomType("SI", "1.110 1.000", "  28.09")},
      {" EXPR ATYP 2", oldAtomType("O-2 OXIDE", "0.660 0.700", "  16.00")},
      {" EXPR FFAC1A", "old form factor"},
      {" EXPR FFAC2A", "old form factor"},
      {" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"},
      {" EXPR  NHST ", "    1"},
      {" EXPR  HTYP1", "  PXC "},
      {"HST  1BAKGD1", "   0.100000E+01   0.200000E+01   0.000000E+00  2  Y    1    Z"},
      {"HST  1EXTPOW", "   0.1200"},
      {"HAP1 1SCALE ", "   3.0000"},
      {"HAP1 1PREFOR", "   0.50000   0.10000   0.20000   0.30000    Y    2"},
      {"LNCN      1 ", "    7"},
      {"LEQV PRFO   ", "prfo"},
      {"INST  ABC   ", "inst"},
  };
  EXPECT_EQ(upgrade(old, 0), kConverted);
  RecordList expected = {
      {"      DESCR ", "  old quartz"},
      {" EXPR  NATYP", "    2"},
      {" EXPR ATYP 1", "SI        1.110 1.000      28.09"},
      {" EXPR ATYP 2", "O-2 OXIDE 0.660 0.700      16.00"},
      {" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"},
      {" EXPR  NHST ", "    1"},
      {" EXPR  HTYP1", "  PXC "},
      {"HST  1BAKGD ", "    1    2    Y    1    Z"},
      {"HST  1BAKGD1", "   0.100000E+01   0.200000E+01   0.000000E+00   0.000000E+00"},
      {"HST  1EXTPOW", "   0.1200"},
      {"HAP1 1EXTPOW", "   0.1200"},
      {"HAP1 1PHSFR ", "   3.0000"},
      {"HAP1 1PREFO1", "   0.50000   1.00000   0.10000   0.20000   0.30000   YN    2"},
      {"HAP1 1NAXIS ", "    1"},
      {"LNCN      1 ", "  0  7"},
      {"LEQV POR1   ", "prfo"},
      {"INST 1ABC   ", "inst"},
      {"ZZZZZZZZZZZZ", "  Last record in the file"},
  };
  const struct {
    int z;
    const char* recordKey;
    const char* dataKey;
  } scattering[] = {
      {14, " AFAC SI    ", "14 SI"},     {14, " AFAC SI_   ", "14 SI_"},    {14, " AFAC SI_XAB", "14 SI_XAB"},
      {14, " AFAC SI_XF1", "14 SI_XF1"}, {14, " AFAC SI_XF2", "14 SI_XF2"}, {14, " AFAC SISIZ ", "14 SI_SIZ"},
      {8, " AFAC  O-2  ", " 8  O-2"},    {8, " AFAC  O_   ", " 8  O_"},     {8, " AFAC  O_XAB", " 8  O_XAB"},
      {8, " AFAC  O_XF1", " 8  O_XF1"},  {8, " AFAC  O_XF2", " 8  O_XF2"},  {8, " AFAC  OSIZ ", " 8  O_SIZ"},
  };
  for (const auto& s : scattering) expected.emplace_back(s.recordKey, fixtureData(s.z, s.dataKey));
  EXPECT_EQ(storeRecords(11), sortedByKey(expected));
}

// Fewer atom-type records than announced: the search stops after the last
// one-digit key and says so; the types found are converted.
TEST_F(UpgradeTest, FewerAtomTypesThanAnnounced) {
  const struct {
    const char* announced;
    const char* message;
  } cases[] = {
      {"    3", " **** Only 2 of the 3 atom types announced have their records"},
      {"   12", " **** Only 2 of the 12 atom types announced have their records"},
  };
  for (const auto& c : cases) {
    const std::string output = upgrade({{" EXPR  NATYP", c.announced},
                                        {" EXPR ATYP 1", oldAtomType("C", "0.770", "")},
                                        {" EXPR ATYP 7", oldAtomType("H", "0.300", "")}},
                                       0);
    EXPECT_EQ(output.substr(0, std::string(c.message).size()), c.message) << c.announced;
    EXPECT_NE(output.find(kConverted), std::string::npos);
    std::string value;
    EXPECT_EQ(expStore().read(11, " AFAC  H_   ", value), 0) << "the seventh key was searched";
    expStore().close(11);
  }
}

// A step that fails reports it and stops the upgrade.
TEST_F(UpgradeTest, FailingSteps) {
  const struct {
    int version;
    RecordList records;
    const char* output;
  } cases[] = {
      {0, {{" EXPR  NATYP", "  two"}}, " **** The record \" EXPR  NATYP\" is damaged: the number of atom types is not a number ****\n"},
      {1, {{" EXPR  NHST ", "  100"}},
       " **** The record \" EXPR  NHST \" is damaged: the histogram count is not a number from 0 to 99 ****\n"},
      {1,
       {{" EXPR  NHST ", "    1"},
        {" EXPR  HTYP1", "  PXC "},
        {"HST  1BAKGD1", "   0.100000E+01   0.200000E+01   0.000000E+00 12  Y    1    Z"}},
       " **** The record \"HST  1BAKGD1\" is damaged: the number of terms is not a number from 0 to 6 ****\n"},
      {2, {{" EXPR NPHAS ", "    1    x"}, {" EXPR  NHST ", "    0"}},
       " **** The record \" EXPR NPHAS \" is damaged: a phase slot is not a number ****\n"},
      {-1, {}, " **** The version record says  -1: not a version that can be upgraded ****\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(upgrade(c.records, c.version, 1), c.output) << c.output;
    expStore().close(11);
  }
}

// An atom type the data file cannot serve is named, keeps its converted record
// without scattering records, and the upgrade goes on to version 6.
TEST_F(UpgradeTest, AtomTypeWithoutDataDoesNotStopTheUpgrade) {
  const struct {
    const char* type;
    const char* message;
  } cases[] = {
      {"QQ", " **** Unknown element symbol QQ ****\n"},
      {"U", " **** No X-ray scattering factors available for  U  ****\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(upgrade({{" EXPR  NATYP", "    1"}, {" EXPR ATYP 1", oldAtomType(c.type, "", "")}}, 0, 0),
              c.message + kConverted)
        << c.type;
    std::string value;
    EXPECT_EQ(expStore().read(11, " EXPR ATYP 1", value), 0);
    EXPECT_EQ(value.substr(0, 10), (std::string(c.type) + "          ").substr(0, 10));
    EXPECT_EQ(expStore().read(11, " AFAC ", value), 1) << "no scattering records for " << c.type;
    expStore().close(11);
  }
}

// The upgrade of a whole file: the old file is kept as the next backup, the
// upgraded one takes its name with the version record "6" only.
TEST_F(UpgradeTest, WholeFileKeepsTheOldOneAsBackup) {
  const RecordList old = {{"     VERSION", "    5     Mon Jan  1 00:00:00 2001"},
                          {"      DESCR ", "  quartz"},
                          {"ZZZZZZZZZZZZ", "  Last EXP file record"}};
  for (const int existingBackups : {0, 2}) {
    for (int n = 1; n <= existingBackups; ++n) writeBytes(backupFileName("OLD", n), "older");
    openRecords(11, "OLD.EXP", old);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(UpgradeExperimentFile("OLD.EXP", 11, 5), 0);
    const std::string backup = existingBackups == 0 ? "OLD.O01" : "OLD.O03";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), kConverted + " The version 5 file is kept as " + backup + "\n");
    EXPECT_EQ(fileBytes(backup), recordBytes(old));
    EXPECT_FALSE(std::filesystem::exists("OLD.NEW"));
    // Open for writing on the same unit.
    WRITEXP(11, "      DESCR ", "  quartz, upgraded");
    expStore().close(11);
    EXPECT_EQ(fileBytes("OLD.EXP"), recordBytes({{"     VERSION", "    6"},
                                                 {"      DESCR ", "  quartz, upgraded"},
                                                 {"ZZZZZZZZZZZZ", "  Last EXP file record"}}));
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry.path());
  }
}

// A failed upgrade leaves the file exactly as it was, with no backup and no
// working copy, whether a step reports the failure or the run is stopped.
TEST_F(UpgradeTest, FailureLeavesTheFileAsItWas) {
  const RecordList old = {{"      DESCR ", "  quartz"},
                          {" EXPR  NATYP", "    2"},
                          {" EXPR  NHST ", "  100"},
                          {" EXPR ATYP 1", oldAtomType("SI", "1.110", "")},
                          {" EXPR ATYP 2", oldAtomType("QQ", "0.660", "")},
                          {"ZZZZZZZZZZZZ", "  Last EXP file record"}};
  const std::string unchanged = " *** OLD.EXP is left as it was (version 0): the upgrade did not finish\n";
  const std::string unchangedPattern =
      " \\*\\*\\* OLD\\.EXP is left as it was \\(version 0\\): the upgrade did not finish\n";
  auto expectUnchanged = [&] {
    EXPECT_EQ(fileBytes("OLD.EXP"), recordBytes(old));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"OLD.EXP"});
  };

  openRecords(11, "OLD.EXP", old);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(UpgradeExperimentFile("OLD.EXP", 11, 0), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " **** Unknown element symbol QQ ****\n"
            " **** The record \" EXPR  NHST \" is damaged: the histogram count is not a number from 0 to 99 ****\n" +
                unchanged);
  EXPECT_FALSE(unitTable().isOpen(11));
  expectUnchanged();

  // The run stops inside a step (telk names a directory without the atomic
  // data file): the working copy is removed as the process ends.
  setenv("telk", "/nonexistent", 1);
  openRecords(11, "OLD.EXP", old);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        UpgradeExperimentFile("OLD.EXP", 11, 0);
      },
      ::testing::ExitedWithCode(2), "/nonexistent/data/atmdata.dat cannot be opened(.|\n)*" + unchangedPattern + "$");
  expStore().close(11);
  expectUnchanged();

  // The disk is full: the working copy cannot be written.
  setenv("telk", kFixtureInstallation.c_str(), 1);
  openRecords(11, "OLD.EXP", old);
  std::filesystem::create_symlink("/dev/full", "OLD.NEW");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(UpgradeExperimentFile("OLD.EXP", 11, 0), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " *** ERROR - the working copy OLD.NEW cannot be written: No space left on device\n" + unchanged);
  expectUnchanged();
}

}  // namespace
