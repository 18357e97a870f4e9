// Covariance file: both byte orders and both layouts of record 1, the matrix
// addressing, parameterCovariance (also against the plain scan of the terms),
// damaged files, the name look-up and the check against the run record.
#include "phase/covariance_check.hpp"
#include "phase/covariance_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "phase_test_files.hpp"
#include "terminal/listing.hpp"

namespace {

using namespace crysttest;

// The fixtures' matrix, M(v, w) for v, w = 1..3 (see make_fixtures.py).
float fixtureElement(int v, int w) {
  // The symmetric 3 x 3 matrix every fixture holds; the banded fixtures store only the band, so
  // the entries off it read as 0.
  static const float m[3][3] = {{0.01f, 0.002f, 0.003f}, {0.002f, 0.04f, 0.005f}, {0.003f, 0.005f, 0.09f}};
  return m[v - 1][w - 1];
}

struct FixtureCase {
  const char* file;
  // Bandwidth 0 is the full triangular layout; older is the record 1 layout without the file
  // value.
  bool swapped;  // written big-endian (this machine is little-endian)
  int bandwidth;
  bool older;
};

TEST(CovarianceFileFixtures, EveryByteOrderAndRecordOneLayoutReadsTheSameContents) {
  // Each byte order appears once in each layout of record 1 and once with each matrix layout, so
  // any mismatch points to one reading path.
  const FixtureCase cases[] = {
      {"cov_full_be.CMT", true, 0, false},
      {"cov_full_le_old.CMT", false, 0, true},
      {"cov_banded_be_old.CMT", true, 1, true},
      {"cov_banded_le.CMT", false, 1, false},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    CovarianceFile file;
    std::string message;
    // 0 is success; the message is printed only on failure.
    ASSERT_EQ(readCovarianceFile(kDataDir + c.file, file, message), 0) << message;
    EXPECT_EQ(file.cycle, 7);
    ASSERT_EQ(file.names.size(), 11u);
    EXPECT_EQ(file.nameCount, 11);
    EXPECT_EQ(file.names[3], "1  5Z  *");
    EXPECT_EQ(file.variableCount, 3);
    EXPECT_EQ(file.bandwidth, c.bandwidth);
    EXPECT_EQ(file.olderLayout, c.older);
    // The older layout has no file value: it counts as 0.
    EXPECT_EQ(file.fileValue, c.older ? 0.0f : 2.5f);
    EXPECT_EQ(file.terms.size(), 13u);
    EXPECT_EQ(file.terms[7].parameter, 7);
    EXPECT_EQ(file.terms[7].variable, 0);
    EXPECT_EQ(file.terms[7].coefficient, 5.0f);
    for (int v = 1; v <= 3; ++v)
      for (int w = 1; w <= 3; ++w) {
        // With bandwidth 1 only (1, 3) and (3, 1) fall outside, since |v - w| = 2 > 1.
        const bool outsideBand = c.bandwidth > 0 && std::abs(v - w) > c.bandwidth;
        EXPECT_EQ(matrixElement(file, v, w), outsideBand ? 0.0f : fixtureElement(v, w)) << v << "," << w;
      }
    // The two-term parameter: M11 - 2 M12 + M22.
    EXPECT_FLOAT_EQ(parameterCovariance(file, 5, 5), 0.01f - 2 * 0.002f + 0.04f);
  }
}

// matrixElementNumber gives the 1-based position of (v, w) in the stored array, the same for (w,
// v), and 0 outside the band.
TEST(MatrixElementNumber, FullAndBandedLayouts) {
  struct Case {
    int variables, bandwidth, length, v, w;
    std::int64_t element;
  };
  // Full N = 3: row 1 holds 1, 2, 3, row 2 holds 4, 5, row 3 holds 6, so (3, 2) reads (2, 3) = 5.
  // With L = 10 the triangle is shifted by 10 - 6 = 4, so (1, 1) is 5. Banded B = 2: (4, 5) gives
  // 3 x 5 - 1 = 14, (1, 3) gives 3 x 3 - 2 = 7, and (1, 5) has |v - w| = 4 > 2, so 0.
  const Case cases[] = {
      // Full, N = 3, L = 6: rows 1..3 hold columns u..3.
      {3, 0, 6, 1, 1, 1}, {3, 0, 6, 1, 3, 3}, {3, 0, 6, 2, 2, 4}, {3, 0, 6, 3, 2, 5}, {3, 0, 6, 3, 3, 6},
      {3, 0, 6, 2, 1, 2},
      // A longer L keeps the triangle at its end.
      {3, 0, 10, 1, 1, 5},
      // Banded, B = 2: element (B+1)*max - |v-w|; beyond the band counts as 0.
      {5, 2, 15, 4, 5, 14}, {5, 2, 15, 5, 4, 14}, {5, 2, 15, 1, 5, 0}, {5, 2, 15, 5, 5, 15}, {5, 2, 15, 1, 1, 3},
      {5, 2, 15, 1, 3, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matrixElementNumber(c.variables, c.bandwidth, c.length, c.v, c.w), c.element)
        << "N=" << c.variables << " B=" << c.bandwidth << " (" << c.v << "," << c.w << ")";
}

// A file built in memory: N variables, matrix elements 1, 2, 3, ... so that
// every element is told apart.
CovarianceFile inMemoryFile(int variables, int bandwidth, std::vector<CovarianceTerm> terms, int nameCount = 0) {
  CovarianceFile file;
  file.variableCount = variables;
  file.bandwidth = bandwidth;
  // Full needs N(N + 1)/2 elements and banded (B + 1)N, the lengths the reader demands ("need 6",
  // "need 9" below).
  const int length = bandwidth == 0 ? variables * (variables + 1) / 2 : (bandwidth + 1) * variables;
  // Each element is 0.25 e, distinct and exact in single precision; for N = 3 full that gives M11
  // = 0.25, M12 = 0.5, M13 = 0.75, M22 = 1.0, M23 = 1.25, M33 = 1.5.
  for (int e = 1; e <= length; ++e) file.matrix.push_back(static_cast<float>(e) * 0.25f);
  file.terms = std::move(terms);
  for (int j = 0; j < nameCount; ++j) file.names.push_back("P" + std::to_string(j + 1) + std::string(8, ' '));
  // Names become blank-padded to exactly 8 characters, e.g. "P1      ".
  for (std::string& name : file.names) name.resize(8);
  file.nameCount = nameCount;
  std::string fault;
  // The queries below are made only after indexing has returned 0.
  EXPECT_EQ(indexCovarianceFile(file, fault), 0) << fault;
  return file;
}

TEST(ParameterCovariance, CasesFromTheTermList) {
  // Parameter 5: variable 3; parameter 6: variables 1 and 2 with +1 and -1;
  // parameter 8: a term of variable 0 only; parameter 9: 2 * variable 1.
  const CovarianceFile file = inMemoryFile(3, 0, {{5, 3, 1.0f}, {6, 1, 1.0f}, {6, 2, -1.0f}, {8, 0, 3.0f}, {9, 1, 2.0f}});
  const float m11 = matrixElement(file, 1, 1), m12 = matrixElement(file, 1, 2), m22 = matrixElement(file, 2, 2);
  const float m13 = matrixElement(file, 1, 3), m23 = matrixElement(file, 2, 3);
  struct Case {
    int p1, p2;
    float expected;
    const char* why;
  };
  // With the values above, (6, 6) gives 0.25 - 1.0 + 1.0 = 0.25, (5, 6) gives 0.75 - 1.25 = -0.5
  // and (9, 9) gives 2 squared x 0.25 = 1.0. A zero parameter, or two of opposite sign, gives 0;
  // two negatives use the magnitudes.
  const Case cases[] = {
      {0, 5, 0.0f, "not refined"},
      {5, 0, 0.0f, "not refined"},
      {5, -5, 0.0f, "opposite signs"},
      {5, 5, matrixElement(file, 3, 3), "single term"},
      {-5, -5, matrixElement(file, 3, 3), "both negative: magnitudes"},
      {6, 6, m11 - 2 * m12 + m22, "two terms"},
      {5, 6, m13 - m23, "covariance"},
      {6, 5, m13 - m23, "symmetric"},
      {8, 8, 0.0f, "variable 0 takes no part"},
      {7, 7, 0.0f, "no terms"},
      {5, 400, 0.0f, "beyond the last term's parameter"},
      {9, 9, 4 * m11, "coefficient squared"},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(parameterCovariance(file, c.p1, c.p2), c.expected) << c.why;
}

// The plain scan over the keys: first the low parameter's variables, then for
// each the sum over the high parameter's terms, in single precision.
float scannedCovariance(const CovarianceFile& file, const std::vector<std::int32_t>& keys,
                        const std::vector<float>& coefficients, int p1, int p2) {
  // A product of 0 or below means a zero parameter or opposite signs, both 0; widening to 64 bits
  // keeps the product of large numbers from overflowing.
  if (std::int64_t{p1} * p2 <= 0) return 0.0f;
  // Only the magnitudes are used, so the result is symmetric in p1 and p2.
  const int low = std::min(std::abs(p1), std::abs(p2)), high = std::max(std::abs(p1), std::abs(p2));
  const int count = static_cast<int>(keys.size());
  std::vector<int> variables;
  // Keys are parameter x kTermKeyBase + variable and arrive sorted by parameter, so the scan stops
  // once it passes low. Variable 0 is skipped.
  for (int k = 0; k < count && keys[k] / kTermKeyBase <= low; ++k)
    if (keys[k] / kTermKeyBase == low && keys[k] % kTermKeyBase > 0) variables.push_back(keys[k] % kTermKeyBase);
  if (variables.empty()) return 0.0f;
  // start is the first key of parameter low; high is at least low, so its terms lie at or after
  // start.
  int start = 0;
  while (start < count && keys[start] / kTermKeyBase < low) ++start;
  std::vector<float> weighted(std::size_t(file.variableCount) + 1, 0.0f);
  for (int v : variables) {
    weighted[std::size_t(v)] = 0.0f;
    // weighted[v] = sum over high's terms of c_l M(v, w_l), recomputed from 0 for each of low's
    // variables.
    for (int l = start; l < count && keys[l] / kTermKeyBase <= high; ++l) {
      const int w = keys[l] % kTermKeyBase;
      if (keys[l] / kTermKeyBase == high && w > 0) weighted[std::size_t(v)] += coefficients[l] * matrixElement(file, v, w);
    }
  }
  float result = 0.0f;
  // result = sum over low's terms of c_k weighted[v_k], i.e. a^T M b summed in this order in
  // float. The test below asks for equal bits, so this order is the one parameterCovariance is
  // held to.
  for (int k = 0; k < count && keys[k] / kTermKeyBase <= low; ++k)
    if (keys[k] / kTermKeyBase == low && keys[k] % kTermKeyBase > 0)
      result += coefficients[k] * weighted[std::size_t(keys[k] % kTermKeyBase)];
  return result;
}

// Sixty random files, every third full and the rest banded with width 1 to 6. Variables are drawn
// from 0..N, so variable 0 occurs, and p1, p2 run from -2 to two past the last parameter, covering
// zero, negative and absent parameters.
TEST(ParameterCovariance, IndexedEqualsThePlainScanOnRandomTermLists) {
  std::mt19937 random(4404);
  for (int trial = 0; trial < 60; ++trial) {
    const int variables = 1 + static_cast<int>(random() % 40);
    const int bandwidth = trial % 3 == 0 ? 0 : static_cast<int>(random() % 6) + 1;
    const int parameters = 1 + static_cast<int>(random() % 30);
    std::vector<CovarianceTerm> terms;
    // Terms are pushed in rising parameter order, which the reader insists on ("out of the
    // parameter order").
    for (int p = 0; p <= parameters; ++p) {  // parameter 0 terms too: they never count
      const int count = static_cast<int>(random() % 4);
      for (int t = 0; t < count; ++t)
        terms.push_back({p, static_cast<int>(random() % (variables + 1)),
                         std::uniform_real_distribution<float>(-2.0f, 2.0f)(random)});
    }
    CovarianceFile file = inMemoryFile(variables, bandwidth, terms);
    std::uniform_real_distribution<float> element(-1.0f, 1.0f);
    // Random elements in -1..1 overwrite the distinct ones after indexing, so cancellation and
    // signs get exercised.
    for (float& m : file.matrix) m = element(random);
    std::vector<std::int32_t> keys;
    std::vector<float> coefficients;
    for (const CovarianceTerm& t : terms) {
      keys.push_back(t.parameter * kTermKeyBase + t.variable);
      coefficients.push_back(t.coefficient);
    }
    for (int p1 = -2; p1 <= parameters + 2; ++p1)
      for (int p2 = -2; p2 <= parameters + 2; ++p2) {
        const float indexed = parameterCovariance(file, p1, p2);
        const float scanned = scannedCovariance(file, keys, coefficients, p1, p2);
        // Adding 0.0f turns -0.0 into +0.0, so a signed zero alone cannot fail the bit comparison.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(indexed + 0.0f), std::bit_cast<std::uint32_t>(scanned + 0.0f))
            << "trial " << trial << " p1=" << p1 << " p2=" << p2 << ": " << indexed << " vs " << scanned;
      }
  }
}

TEST(FindParameter, SevenAndEightCharacterMatchesFirstEntryAndCountInUse) {
  CovarianceFile file;
  // The first and fourth names agree in their first seven characters, so a 7-character search for
  // either finds entry 1. Results are 1-based and 0 means not found.
  file.names = {"1  3X   ", "1  3U11 ", "2000AX  ", "1  3X  Q", "1  4Y   "};
  file.nameCount = 5;
  std::string fault;
  ASSERT_EQ(indexCovarianceFile(file, fault), 0);
  EXPECT_EQ(findParameter(file, "1  3X   ", 7), 1);
  EXPECT_EQ(findParameter(file, "1  3X  Q", 8), 4);
  EXPECT_EQ(findParameter(file, "1  3X  Z", 7), 1);  // only 7 characters compared
  EXPECT_EQ(findParameter(file, "1  3X  Z", 8), 0);
  EXPECT_EQ(findParameter(file, "1  3U12 ", 7), 0);
  // A name shorter than 8 is compared as if blank-padded.
  EXPECT_EQ(findParameter(file, "2000AX", 8), 3);  // blank-padded
  EXPECT_EQ(findParameter(file, "1  4Y   ", 7), 5);
  // Only the first nameCount names are searched, whatever the vector holds.
  file.nameCount = 4;  // only the first four names are in use
  EXPECT_EQ(findParameter(file, "1  4Y   ", 7), 0);
  EXPECT_EQ(findParameter(file, "1  3X  Q", 8), 4);
  file.nameCount = 0;
  EXPECT_EQ(findParameter(file, "1  3X   ", 7), 0);
}

// dir_ names the scratch directory these tests write into.
class CovarianceFileReading : public ScratchDirTest {};

TEST_F(CovarianceFileReading, MissingFileIsNoError) {
  // A missing file returns 1 and still clears the names, here a stale nameCount of 9.
  CovarianceFile file;
  file.nameCount = 9;
  std::string message;
  EXPECT_EQ(readCovarianceFile("absent.CMT", file, message), 1);
  EXPECT_EQ(file.nameCount, 0);
  EXPECT_TRUE(file.names.empty());
}

// A well-formed little file: 2 names, 2 variables, full matrix, 2 terms.
std::string goodFile(bool bigEndian, bool older = false) {
  // Cycle 3, file value 1.0, two variables in full layout, parameter 1 on variable 1 and parameter
  // 2 on variable 2, so parameterCovariance(2, 2) reads M22 = 0.3.
  return covarianceFileBytes(bigEndian, 3, {"1  1X", "1  1Y"}, 2, 1.0f, older, 0, {0.1f, 0.2f, 0.3f},
                             {{1, 1, 1.0f}, {2, 2, 1.0f}});
}

TEST_F(CovarianceFileReading, DamagedFilesAreRefusedWithTheReason) {
  struct Case {
    const char* why;
    std::string bytes;
    const char* expected;  // a part of the message
  };
  // Builds raw big-endian records with CovarianceBytes, for faults the higher-level builder cannot
  // produce.
  auto file = [](auto build) {
    CovarianceBytes b(true);
    build(b);
    return b.bytes();
  };
  const std::string good = goodFile(true);
  // Each fault must return 2, with a message holding the given fragment, and leave neither names
  // nor matrix loaded.
  const Case cases[] = {
      {"empty file", "", "no records"},
      {"not framed", "this is a text file, not a covariance file\n", "length markers"},
      {"cut inside record 2", good.substr(0, good.size() - 60), "markers"},
      {"cut before record 3", good.substr(0, good.size() - 28), "record 3"},
      {"name count beyond the record", file([](CovarianceBytes& b) { b.integer(1).integer(100000000).integer(0).endRecord(); }),
       "name count 100000000"},
      {"negative name count", file([](CovarianceBytes& b) { b.integer(1).integer(-1).integer(0).endRecord(); }), "name count -1"},
      {"variable items beyond the record",
       file([](CovarianceBytes& b) { b.integer(1).integer(0).integer(50).endRecord(); }), "variable count 50"},
      {"matrix length beyond the record",
       file([](CovarianceBytes& b) {
         // Record 2 claims 2^30 elements but holds one real.
         b.integer(1).integer(0).integer(0).endRecord().integer(1 << 30).integer(0).real(1).endRecord();
       }),
       "matrix length 1073741824"},
      {"term count beyond the record",
       file([](CovarianceBytes& b) {
         b.integer(1).integer(0).integer(0).endRecord().integer(0).integer(0).endRecord().integer(999999).endRecord();
       }),
       "term count 999999"},
      {"trailing marker differs",
       file([](CovarianceBytes& b) {
         b.integer(1).integer(0).integer(0).endRecord().integer(0).integer(0).endRecordWithLength(8, 12);
       }),
       "does not end with its length"},
      {"matrix too short for N", covarianceFileBytes(true, 1, {}, 3, 0, false, 0, {1, 2, 3}, {}), "need 6"},
      {"banded matrix too short", covarianceFileBytes(true, 1, {}, 3, 0, false, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {}), "need 9"},
      {"term variable beyond N", covarianceFileBytes(true, 1, {"A"}, 2, 0, false, 0, {1, 2, 3}, {{1, 3, 1.0f}}),
       "names variable 3 of 2"},
      {"terms out of order", covarianceFileBytes(true, 1, {"A", "B"}, 2, 0, false, 0, {1, 2, 3}, {{2, 1, 1.0f}, {1, 1, 1.0f}}),
       "out of the parameter order"},
      {"negative key", covarianceFileBytes(true, 1, {"A"}, 2, 0, false, 0, {1, 2, 3}, {{-1, 0, 1.0f}}), "negative key"},
      {"negative parameter in indexed terms",
       covarianceFileBytes(true, 1, {"A"}, 2, 0, false, 0, {1, 2, 3}, {{-1, 1, 1.0f}}, true), "negative parameter"},
      {"indexed term beyond the names",
       covarianceFileBytes(true, 1, {"A"}, 2, 0, false, 0, {1, 2, 3}, {{1, 1, 1.0f}, {50000, 1, 1.0f}}, true),
       "out of the parameter order"},
      {"negative bandwidth", covarianceFileBytes(true, 1, {}, 0, 0, false, -2, {}, {}), "negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    writeBytes("damaged.CMT", c.bytes);
    CovarianceFile file;
    std::string message;
    EXPECT_EQ(readCovarianceFile("damaged.CMT", file, message), 2);
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    EXPECT_EQ(file.nameCount, 0);
    EXPECT_TRUE(file.matrix.empty());
  }
}

// Every prefix of a good file, from empty to one byte short, must read as damaged (2) in both byte
// orders and both record 1 layouts; the whole file must then read.
TEST_F(CovarianceFileReading, EveryCutOfAGoodFileIsRefusedNotCrashed) {
  for (bool bigEndian : {true, false})
    for (bool older : {true, false}) {
      const std::string good = goodFile(bigEndian, older);
      for (std::size_t cut = 0; cut < good.size(); ++cut) {
        writeBytes("cut.CMT", good.substr(0, cut));
        CovarianceFile file;
        std::string message;
        EXPECT_EQ(readCovarianceFile("cut.CMT", file, message), 2) << "cut at " << cut;
      }
      writeBytes("whole.CMT", good);
      CovarianceFile file;
      std::string message;
      EXPECT_EQ(readCovarianceFile("whole.CMT", file, message), 0) << message;
      EXPECT_EQ(file.olderLayout, older);
      EXPECT_FLOAT_EQ(parameterCovariance(file, 2, 2), 0.3f);
    }
}

// Beyond 46,341 parameters or 46,339 variables a key overflows 32 bits: such
// files hold their terms as indexed triples, which read as keyed terms do.
TEST_F(CovarianceFileReading, IndexedTermsHoldWhatKeysCannot) {
  // 60000 parameters and 50000 variables are beyond what keys can hold, so the file must use
  // indexed triples.
  const int parameters = 60000, variables = 50000;
  ASSERT_FALSE(termKeysFit(parameters, variables));
  ASSERT_FALSE(termKeysFit(46342, 1));
  ASSERT_FALSE(termKeysFit(1, kTermKeyBase));
  ASSERT_TRUE(termKeysFit(46340, 46339));
  std::vector<std::string> names(parameters);
  for (int p = 0; p < parameters; ++p) names[std::size_t(p)] = "P" + std::to_string(p + 1);
  // Banded, half-width 1: M(v, v) = v, M(v - 1, v) = -v.
  std::vector<float> matrix;
  // Band of half-width 1 stored as pairs: for each v, element 2v - 1 is M(v - 1, v) = -v and
  // element 2v is M(v, v) = v, matching (B + 1) max - |v - w|.
  for (int v = 1; v <= variables; ++v) matrix.insert(matrix.end(), {-float(v), float(v)});
  const std::vector<TermSpec> terms = {
      {1, 1, 1.0f}, {46342, 46340, 2.0f}, {59999, 49999, 1.0f}, {60000, 50000, 3.0f}, {60000, 49999, 1.0f}};
  for (bool bigEndian : {true, false}) {
    writeBytes("large.CMT",
               covarianceFileBytes(bigEndian, 4, names, variables, 1.0f, false, 1, matrix, terms, true));
    CovarianceFile file;
    std::string message;
    ASSERT_EQ(readCovarianceFile("large.CMT", file, message), 0) << message;
    EXPECT_TRUE(file.indexedTerms);
    EXPECT_EQ(file.nameCount, parameters);
    EXPECT_FLOAT_EQ(parameterCovariance(file, 1, 1), 1.0f);
    // Parameter 46342 is 2 x variable 46340: 2 squared x M(46340, 46340) = 4 x 46340.
    EXPECT_FLOAT_EQ(parameterCovariance(file, 46342, 46342), 4.0f * 46340);
    // 3 * M(50000, 49999) + 1 * M(49999, 49999) against 59999's one term.
    EXPECT_FLOAT_EQ(parameterCovariance(file, 59999, 60000), 3.0f * -50000 + 49999.0f);
    EXPECT_EQ(findParameter(file, "P60000", 8), 60000);
  }
  // The keyed layout of the same small terms still reads as before.
  writeBytes("small.CMT", goodFile(false));
  CovarianceFile file;
  std::string message;
  ASSERT_EQ(readCovarianceFile("small.CMT", file, message), 0) << message;
  EXPECT_FALSE(file.indexedTerms);
  EXPECT_FLOAT_EQ(parameterCovariance(file, 2, 2), 0.3f);
}

TEST_F(CovarianceFileReading, ExtraBytesAndRecordsAfterTheContentsAreIgnored) {
  // Record 1 two words longer than the current layout: the file value is still
  // the word after the items; a fourth record is not read.
  CovarianceBytes b(false);
  // Record 1: cycle 5, one name, one variable, a term count of 1, bandwidth 0, file value 1.75,
  // then two extra words 77 and 78 that must be skipped.
  b.integer(5).integer(1).text("1  1X   ").integer(1).integer(1).integer(0).real(1.75f).integer(77).integer(78).endRecord();
  b.integer(1).integer(0).real(0.5f).endRecord();
  b.integer(1).integer(1 * kTermKeyBase + 1).real(2.0f).endRecord();
  b.integer(1).endRecord();
  writeBytes("extra.CMT", b.bytes());
  CovarianceFile file;
  std::string message;
  ASSERT_EQ(readCovarianceFile("extra.CMT", file, message), 0) << message;
  EXPECT_FALSE(file.olderLayout);
  EXPECT_EQ(file.fileValue, 1.75f);
  EXPECT_FLOAT_EQ(parameterCovariance(file, 1, 1), 2.0f);
}

TEST(CovarianceFileName, ReplacesTheExperimentExtension) {
  EXPECT_EQ(covarianceFileName("/data/run/SAMPLE.EXP"), "/data/run/SAMPLE.CMT");
  EXPECT_EQ(covarianceFileName("A.EXP.EXP"), "A.EXP.CMT");  // only the final ".EXP" is cut
  EXPECT_EQ(covarianceFileName("/data/runs.EXP/SAMPLE.EXP"), "/data/runs.EXP/SAMPLE.CMT");
  EXPECT_EQ(covarianceFileName("NOEXT"), "NOEXT.CMT");
}

// A null cycleText means there is no run record, and runCycle comes back -1. stale follows from
// the file value over the run value, the latter raised to at least 1. For example 15/10 = 1.5 is
// not stale, 15.5/10 is, and 1.4/max(0.2, 1) = 1.4 is not. A file value of 0 is never stale.
TEST(CovarianceCycleCheck, CyclesAndTheValueRatio) {
  struct Case {
    const char* why;
    int fileCycle;
    float fileValue;
    const char* cycleText;  // value columns 44-47; null: no run record
    const char* runValue;   // value columns 50-64
    int runCycle;
    bool differ, stale;
  };
  const Case cases[] = {
      {"same cycle", 7, 100.0f, "   7", "10.0", 7, false, false},
      {"ratio exactly 1.5", 6, 15.0f, "   7", "10.0", 7, true, false},
      {"ratio above 1.5", 6, 15.5f, "   7", "10.0", 7, true, true},
      {"run value raised to 1", 6, 1.4f, "   7", "0.2", 7, true, false},
      {"no run record", 6, 2.0f, nullptr, "", -1, true, true},
      {"older layout never stale by value", 6, 0.0f, nullptr, "", -1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CovarianceFile file;
    file.cycle = c.fileCycle;
    file.fileValue = c.fileValue;
    const std::string record = c.cycleText ? valueAt({{44, c.cycleText}, {50, c.runValue}}) : "";
    CovarianceCycleCheck check;
    std::string fault;
    ASSERT_EQ(checkCovarianceCycle(file, c.cycleText ? &record : nullptr, check, fault), 0) << fault;
    EXPECT_EQ(check.runCycle, c.runCycle);
    EXPECT_EQ(check.cyclesDiffer, c.differ);
    EXPECT_EQ(check.stale, c.stale);
  }
  CovarianceFile file;
  // A cycle field that does not read as a number returns 1 with a message naming the cycle.
  const std::string badCycle = valueAt({{44, "  x7"}});
  CovarianceCycleCheck check;
  std::string fault;
  EXPECT_EQ(checkCovarianceCycle(file, &badCycle, check, fault), 1);
  EXPECT_NE(fault.find("cycle"), std::string::npos);
}

class LoadCovarianceFile : public ScratchDirTest {};

TEST_F(LoadCovarianceFile, StaleFileIsListedAndItsNamesAreSetAside) {
  constexpr int kExpUnit = 20, kListUnit = 21;
  writeBytes("STALE.CMT", covarianceFileBytes(false, 4, {"1  1X", "1  1Y"}, 2, 50.0f, false, 0, {1, 2, 3},
                                              {{1, 1, 1.0f}}));
  // The run record has cycle 9 and value 20.0 against the file's cycle 4 and value 50.0: 50/20 =
  // 2.5 > 1.5, so the file is stale.
  openExperiment(kExpUnit, "STALE.EXP", {{"  LSQR  RUN ", valueAt({{1, "Run of the day"}, {44, "   9"}, {50, "       20.0"}})}});
  openListing(kListUnit);
  // Resetting the count lets the test check that exactly the three listed lines are counted.
  listing().lineCount(kListUnit) = 0;
  CovarianceFile file;
  EXPECT_EQ(loadCovarianceFile(kExpUnit, kListUnit, dir_ + "/STALE.EXP", file), 0);
  // A stale file keeps its names in memory but nameCount goes to 0, so findParameter sees none of
  // them.
  EXPECT_EQ(file.nameCount, 0);
  EXPECT_EQ(file.names.size(), 2u);  // still loaded, never reached
  EXPECT_EQ(findParameter(file, "1  1X", 7), 0);
  EXPECT_EQ(listingText(kListUnit),
            " NCYCLE on the .CMT file is   4\n"
            " NCYCLE for last LSQREF is    9\n"
            " The number of variables was set to ZERO\n");
  EXPECT_EQ(listing().lineCount(kListUnit), 3);
}

TEST_F(LoadCovarianceFile, CurrentFileIsUsedSilentlyAndAMissingOneIsNoError) {
  constexpr int kExpUnit = 20, kListUnit = 21;
  writeBytes("GOOD.CMT", goodFile(true));
  // Same cycle 3 and value 1.0 as goodFile: current, so nothing goes to the listing.
  openExperiment(kExpUnit, "GOOD.EXP", {{"  LSQR  RUN ", valueAt({{44, "   3"}, {50, "1.0"}})}});
  openListing(kListUnit);
  CovarianceFile file;
  EXPECT_EQ(loadCovarianceFile(kExpUnit, kListUnit, dir_ + "/GOOD.EXP", file), 0);
  EXPECT_EQ(file.nameCount, 2);
  // OTHER.CMT does not exist: return 1 and nameCount cleared, again with nothing listed.
  EXPECT_EQ(loadCovarianceFile(kExpUnit, kListUnit, dir_ + "/OTHER.EXP", file), 1);
  EXPECT_EQ(file.nameCount, 0);
  EXPECT_EQ(listingText(kListUnit), "");
}

TEST_F(LoadCovarianceFile, DamagedFileEndsTheRunNamingIt) {
  writeBytes("BAD.CMT", goodFile(true).substr(0, 30));
  openExperiment(20, "BAD.EXP", {});
  CovarianceFile file;
  // A damaged file ends the process with code 2 and a message naming the .CMT file; list unit 6 is
  // passed here.
  EXPECT_EXIT(loadCovarianceFile(20, 6, dir_ + "/BAD.EXP", file), testing::ExitedWithCode(2),
              "file = '.*BAD.CMT'\\): covariance file: .*");
}

}  // namespace
