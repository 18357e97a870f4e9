// The import of an atom type's scattering records into an experiment.
#include <stdlib.h>

#include <string>

#include "expwrite_test_files.hpp"
#include "expwrite/atom_type_import.hpp"

namespace {

class AtomTypeImportTest : public FixtureInstallationTest {};

TEST_F(AtomTypeImportTest, WritesTheRecordsIntoTheExperiment) {
  openRecords(11, "X.EXP", {{"ZZZZZZZZZZZZ", "  Last EXP file record"}});
  int status = -1;
  std::string sizeData;
  importAtomTypeData(11, "SI+4", status, sizeData);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(sizeData, padRight("   28.0860   1.110   2.100", 53));
  const RecordList records = storeRecords(11);
  std::vector<std::string> keys;
  for (const auto& record : records) keys.push_back(record.first);
  EXPECT_EQ(keys, (std::vector<std::string>{" AFAC SI+4  ", " AFAC SISIZ ", " AFAC SI_   ", " AFAC SI_XAB",
                                            " AFAC SI_XF1", " AFAC SI_XF2", "ZZZZZZZZZZZZ"}));
  EXPECT_EQ(records[0].second,
            padRight(" 4.4392 1.6417 3.2034 3.4376 1.1945 0.2149 0.4165 6.6536 0.7463", kValueLength));

  // A name that cannot be parsed writes nothing.
  ::testing::internal::CaptureStdout();
  importAtomTypeData(11, "3FE", status, sizeData);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " **** Atom type 3FE  improperly given ****\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(expStore().lastRecordNumber(11), 7);
}

TEST_F(AtomTypeImportTest, StopsWithoutTheInstallation) {
  openRecords(11, "X.EXP", {});
  const struct {
    const char* telk;  // null: unset
    int exitStatus;
    const char* message;
  } cases[] = {
      {nullptr, 1, "^STOP ERROR - Environment variable TELK is undefined statement executed\n$"},
      {"   ", 1, "^STOP ERROR - Environment variable TELK is undefined statement executed\n$"},
      {"/nonexistent", 2, "/nonexistent/data/atmdata.dat cannot be opened"},
  };
  for (const auto& c : cases) {
    if (c.telk) setenv("telk", c.telk, 1);
    else unsetenv("telk");
    int status = 0;
    std::string sizeData;
    EXPECT_EXIT(importAtomTypeData(11, "FE", status, sizeData), ::testing::ExitedWithCode(c.exitStatus), c.message)
        << (c.telk ? c.telk : "unset");
  }
}

}  // namespace
