// The covariance file the least-squares program leaves beside the experiment
// (".CMT"): the names of the refined parameters, the variance-covariance
// matrix of the last cycle's variables and the constraint terms that tie
// parameters to variables; the covariance of two parameters computed from
// them. Its check against the experiment's last run: covariance_check.hpp.
//
// File layout (unformatted sequential records, either byte order):
//   record 1: cycle, P, P names of 8 characters, N, N items of 8 bytes (not
//             used here), file value (a real; older files end before it)
//   record 2: L, B, L reals (the matrix)
//   record 3: K, then K pairs of (key integer, coefficient real); or, in the
//             indexed layout (exactly 4 + 12 K bytes), K triples of
//             (parameter integer, variable integer, coefficient real)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "phase/large_array.hpp"  // LargeArray

// A constraint term's key is parameter * kTermKeyBase + variable.
inline constexpr int kTermKeyBase = 46340;
// Bytes of one term in the indexed layout of record 3.
inline constexpr int kIndexedTermBytes = 12;

// True when every term fits a 32-bit key: the variable below kTermKeyBase and
// parameter * kTermKeyBase + variable at most 2^31 - 1. A writer uses the
// indexed layout when it does not.
constexpr bool termKeysFit(long long highestParameter, long long highestVariable) {
  return highestParameter >= 0 && highestVariable >= 0 && highestVariable < kTermKeyBase &&
         highestParameter * kTermKeyBase + highestVariable <= 2147483647LL;
}

// One constraint term: the parameter depends on the variable with this
// coefficient. Variable 0 takes no part.
struct CovarianceTerm {
  int parameter = 0;  // 1-based index into the names
  int variable = 0;   // 1-based variable number, 0 for none
  float coefficient = 0.0f;
};

struct CovarianceFile {
  int cycle = 0;                   // the least-squares cycle that wrote the file
  std::vector<std::string> names;  // P parameter names, 8 characters each; index = position + 1
  // Names in use for look-ups: P when a current file was read; 0 with no file
  // or a stale one (every parameter is then treated as not refined). This is
  // the distance program's "variable count": 0 means no uncertainties from
  // refinement are available.
  int nameCount = 0;
  int variableCount = 0;      // N: order of the matrix
  float fileValue = 0.0f;     // compared with the run value; 0 in the older layout
  bool olderLayout = false;   // record 1 ended before the file value
  int bandwidth = 0;          // B: 0 full matrix, > 0 banded of half-width B
  // L elements; element number e is matrix[e - 1]. (A vector whose resize
  // does not zero: the reader fills it straight from the file.)
  LargeArray<float> matrix;
  std::vector<CovarianceTerm> terms;  // sorted by parameter (ascending)
  bool indexedTerms = false;          // record 3 held (parameter, variable, coefficient) triples

  // Look-up indexes, built by indexCovarianceFile from the data above.
  // Terms of parameter p are terms[termStart[p] .. termStart[p + 1] - 1]
  // (p from 0 to termStart.size() - 2).
  std::vector<int> termStart;
  std::unordered_map<std::uint64_t, int> firstOfName8;  // all 8 characters -> first index
  std::unordered_map<std::uint64_t, int> firstOfName7;  // first 7 characters -> first index
};

// Checks that the counts, the matrix length and the terms agree (the layout
// fits in L for N variables and bandwidth B; every term's variable lies in 0 to
// N; terms are sorted by parameter) and builds the look-up indexes. Every file
// read goes through it; a CovarianceFile built in memory must too.
// 0: consistent and indexed; 1: inconsistent (fault says what).
int indexCovarianceFile(CovarianceFile& file, std::string& fault);

// Reads a covariance file. Nothing in it is trusted: every count is checked
// against its record's length before anything is allocated, the older layout
// of record 1 is recognised by its length, and the result is indexed as above.
// On success nameCount is P. Records after the third are ignored.
// 0: read; 1: no file of that name (file left empty, nameCount 0);
// 2: the file exists but cannot be opened or is damaged (message says what,
// without the file name).
int readCovarianceFile(const std::string& path, CovarianceFile& file, std::string& message);

// The covariance file's name for an experiment file's full name: the name
// without its final ".EXP", followed by ".CMT" (the base name every file of
// the experiment shares).
std::string covarianceFileName(std::string_view experimentPath);

// Element number (1-based) of M(v, w) for N variables, bandwidth B and length
// L: full matrix, the upper triangle row by row ending at L; banded, the B + 1
// elements of row max(v, w) from column max - B to the diagonal, ending at
// (B + 1) * max. 0 when the element lies outside the band. v and w in 1..N.
std::int64_t matrixElementNumber(int variableCount, int bandwidth, std::int64_t length, int v, int w);

// M(v, w); 0 outside the band. v and w must lie in 1..N (the terms of an
// indexed file always do).
float matrixElement(const CovarianceFile& file, int v, int w);

// Covariance of parameters p1 and p2 (1-based indices into the names; 0 means
// not refined): sum over the terms k of min(|p1|,|p2|) and l of max(|p1|,|p2|)
// of c_k * c_l * M(v_k, w_l), in single precision and in the order of the
// terms, the inner sums over l first. 0 when p1 * p2 <= 0 or either parameter
// has no terms. With p1 = p2 it is the parameter's variance. The file must be
// indexed; a call costs the terms of the two parameters.
float parameterCovariance(const CovarianceFile& file, int p1, int p2);

// The first parameter (1-based index, among the first nameCount names) whose
// name matches: matchLength 8 compares all 8 characters, 7 the first 7 (names
// shorter than 8 are blank-padded). 0 when none matches.
int findParameter(const CovarianceFile& file, std::string_view name, int matchLength);
