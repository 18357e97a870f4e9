// Shared helpers of the phase-reader and covariance tests: a scratch directory
// per test, experiment files written record by record, covariance files built
// in either byte order, and a listing captured on a unit.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "expfile/exp_record.hpp"
#include "framed_record_bytes.hpp"  // FramedRecordBytes
#include "expfile/exp_store.hpp"
#include "phase/covariance_file.hpp"
#include "terminal/unit_table.hpp"

namespace crysttest {

// Covariance files in either byte order.
using CovarianceBytes = FramedRecordBytes;

inline const std::string kDataDir = std::string(TELK_TEST_DATA) + "/cryst/";

inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A 68-column value with texts placed at 1-based columns.
inline std::string valueAt(std::initializer_list<std::pair<int, std::string>> fields) {
  std::string value(68, ' ');
  for (const auto& [column, text] : fields) value.replace(std::size_t(column - 1), text.size(), text);
  return value.substr(0, 68);
}

struct TermSpec {
  int parameter, variable;
  float coefficient;
};

// A whole covariance file: names, N variables, the matrix with bandwidth B,
// terms; older: record 1 without the file value; indexedTerms: record 3 as
// (parameter, variable, coefficient) triples instead of keys.
inline std::string covarianceFileBytes(bool bigEndian, int cycle, const std::vector<std::string>& names,
                                       int variables, float fileValue, bool older, int bandwidth,
                                       const std::vector<float>& matrix, const std::vector<TermSpec>& terms,
                                       bool indexedTerms = false) {
  CovarianceBytes b(bigEndian);
  b.integer(cycle).integer(static_cast<int>(names.size()));
  for (const std::string& name : names) b.text((name + "        ").substr(0, 8));
  b.integer(variables);
  for (int v = 0; v < variables; ++v) b.integer(v + 1).integer(0);
  if (!older) b.real(fileValue);
  b.endRecord();
  b.integer(static_cast<int>(matrix.size())).integer(bandwidth);
  for (float m : matrix) b.real(m);
  b.endRecord();
  b.integer(static_cast<int>(terms.size()));
  for (const TermSpec& t : terms) {
    if (indexedTerms)
      b.integer(t.parameter).integer(t.variable);
    else
      b.integer(t.parameter * kTermKeyBase + t.variable);
    b.real(t.coefficient);
  }
  b.endRecord();
  return b.bytes();
}

// Runs each test in a fresh scratch directory and frees every store and unit
// it left open.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = std::filesystem::current_path();
    char pattern[] = "/tmp/cryst-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    for (int unit = 7; unit <= UnitTable::kMaxUnit; ++unit)
      if (unit != UnitTable::kTerminalIn && unit != UnitTable::kTerminalOut &&
          (expStore().isOpen(unit) || unitTable().isOpen(unit)))
        expStore().close(unit);
    std::filesystem::current_path(original_);
    std::filesystem::remove_all(dir_);
  }
  // Writes an experiment file of these records (an end record added) and
  // opens it read-only on unit.
  void openExperiment(int unit, const std::string& path, const std::vector<std::pair<std::string, std::string>>& records) {
    std::string bytes;
    for (const auto& [key, value] : records) bytes += physicalRecord(key, value);
    bytes += physicalRecord(kEndKey, "  Last EXP file record");
    writeBytes(path, bytes);
    ASSERT_EQ(unitTable().open(unit, path, "rb"), 0);
  }
  // Opens a listing file on unit; listingText reads what was written.
  void openListing(int unit, const std::string& path = "listing.LST") {
    listingPath_ = path;
    ASSERT_EQ(unitTable().open(unit, path, "w"), 0);
  }
  std::string listingText(int unit) {
    std::fflush(unitTable().file(unit));
    return fileBytes(listingPath_);
  }

  std::filesystem::path original_;
  std::string dir_;
  std::string listingPath_;
};

}  // namespace crysttest
