// The import of an atom type's scattering records into an experiment.
#include <stdlib.h>

#include <cstdlib>

#include <string>

#include "expwrite_test_files.hpp"
#include "cryst/atomic_data.hpp"  // findAtomicDataFile
#include "expwrite/atom_type_import.hpp"

namespace {

class AtomTypeImportTest : public FixtureInstallationTest {};

TEST_F(AtomTypeImportTest, WritesTheRecordsIntoTheExperiment) {
  openRecords(11, "X.EXP", {{"ZZZZZZZZZZZZ", "  Last EXP file record"}});
  int status = -1;
  std::string sizeData;
  // status starts at -1, so the checks below show that the import set it.
  importAtomTypeData(11, "SI+4", status, sizeData);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(sizeData, padRight("   28.0860   1.110   2.100", 53));
  const RecordList records = storeRecords(11);
  std::vector<std::string> keys;
  for (const auto& record : records) keys.push_back(record.first);
  // The six AFAC records come in before the closing ZZZZZZZZZZZZ record, in the order shown.
  EXPECT_EQ(keys, (std::vector<std::string>{" AFAC SI+4  ", " AFAC SISIZ ", " AFAC SI_   ", " AFAC SI_XAB",
                                            " AFAC SI_XF1", " AFAC SI_XF2", "ZZZZZZZZZZZZ"}));
  EXPECT_EQ(records[0].second,
            padRight(" 4.4392 1.6417 3.2034 3.4376 1.1945 0.2149 0.4165 6.6536 0.7463", kValueLength));

  // A name that cannot be parsed writes nothing.
  ::testing::internal::CaptureStdout();
  // A name starting with a digit is refused, with a printed message and status 1.
  importAtomTypeData(11, "3FE", status, sizeData);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " **** Atom type 3FE  improperly given ****\n");
  EXPECT_EQ(status, 1);
  // Still seven records: the refused name added nothing.
  EXPECT_EQ(expStore().lastRecordNumber(11), 7);
}

// Without telk the build tree's copy is found; telk, when set, wins even
// when its file is missing.
TEST_F(AtomTypeImportTest, FindsTheDataFileWithoutTelkAndTelkWins) {
  openRecords(11, "X.EXP", {});
  // A null entry unsets telk; a blank value must behave like an unset one.
  for (const char* blankOrUnset : {static_cast<const char*>(nullptr), "   "}) {
    if (blankOrUnset) setenv("telk", blankOrUnset, 1);
    else unsetenv("telk");
    int status = -1;
    std::string sizeData;
    importAtomTypeData(11, "FE", status, sizeData);
    EXPECT_EQ(status, 0) << (blankOrUnset ? "blank" : "unset");
  }
  setenv("telk", "/nonexistent", 1);
  int status = 0;
  std::string sizeData;
  // Once telk is set, the build tree's copy is not tried. The process exits with code 2, so this
  // is a death test.
  EXPECT_EXIT(importAtomTypeData(11, "FE", status, sizeData), ::testing::ExitedWithCode(2),
              "/nonexistent/data/atmdata.dat cannot be opened");
}

// The test changes telk, which is process-wide, so the test saves it first and restores it at the
// end.
TEST(AtomicDataFile, FoundNowhereNamesTelkAndEveryPathTried) {
  const char* const set = std::getenv("telk");
  const std::string before = set ? set : "";
  unsetenv("telk");
  std::string path, message;
  // Each candidate directory is tried with data/atmdata.dat appended, and all of them are named in
  // the failure message.
  EXPECT_EQ(findAtomicDataFile({"/nonexistent/build", "/nonexistent/share/telk"}, path, message), 1);
  EXPECT_EQ(message,
            "ERROR - the atomic data file is not found: the environment variable telk (lower case) is not set to the "
            "directory holding data/atmdata.dat, and none of /nonexistent/build/data/atmdata.dat, "
            "/nonexistent/share/telk/data/atmdata.dat can be read");
  EXPECT_EQ(findAtomicDataFile({"/nonexistent/build", TELK_TEST_DATA "/expmaint/telk"}, path, message), 0);
  EXPECT_EQ(path, TELK_TEST_DATA "/expmaint/telk/data/atmdata.dat");
  // With telk set, the path is built from it and returned with status 0, even though that file
  // does not exist and the candidate would be readable.
  setenv("telk", "/elsewhere", 1);
  EXPECT_EQ(findAtomicDataFile({TELK_TEST_DATA "/expmaint/telk"}, path, message), 0);
  EXPECT_EQ(path, "/elsewhere/data/atmdata.dat");
  if (set) setenv("telk", before.c_str(), 1);
  else unsetenv("telk");
}

}  // namespace
