// Helpers of the writing-path tests: the live records of a store or a file in
// key order, values blank-padded to 68 columns for exact comparison.
#pragma once

#include <stdlib.h>

#include <string>

#include "exp_test_files.hpp"
#include "terminal/fortran_format.hpp"  // padRight

// The records with their values blank-padded to 68 characters.
inline RecordList padded(RecordList records) {
  for (auto& [key, value] : records) {
    key = padRight(key, kKeyLength);
    value = padRight(value, kValueLength);
  }
  return records;
}

// The live records of the store open on unit, in key order.
inline RecordList storeRecords(int unit) {
  RecordList records;
  std::string first(kValueLength, ' ');
  if (expStore().read(unit, "", first) != 0) return records;  // the first record; its value starts with its key
  std::string key = first.substr(0, kKeyLength);
  std::string value(kValueLength, ' ');
  for (int status = expStore().read(unit, key, value); status == 0; status = expStore().next(unit, key, value))
    records.emplace_back(key, value);
  return records;
}

// The live records of an experiment file, in key order (read on unit 90).
inline RecordList fileRecords(const std::string& path) {
  constexpr int kUnit = 90;
  EXPECT_EQ(unitTable().open(kUnit, path, "rb"), 0) << path;
  RecordList records = storeRecords(kUnit);
  expStore().close(kUnit);
  return records;
}

// The small installation the tests name with telk: its data/atmdata.dat.
inline const std::string kFixtureInstallation = std::string(TELK_TEST_DATA) + "/expmaint/telk";

// A scratch-directory test with telk naming the fixture installation.
class FixtureInstallationTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    setenv("telk", kFixtureInstallation.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("telk");
    ScratchDirTest::TearDown();
  }
};
