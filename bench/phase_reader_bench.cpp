// Benchmark driver of the phase reader: makes an experiment with a compact
// phase of N atoms (and a two-record phase of up to 999 atoms) and a
// covariance file naming every refined atom parameter, then times
// readPhaseRecords. Arguments: compact atoms, two-record atoms.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "expfile/exp_store.hpp"
#include "phase/phase_reader.hpp"
#include "terminal/fortran_format.hpp"  // fmtI, fmtF
#include "terminal/unit_table.hpp"

namespace {

// Elapsed wall time in seconds on the steady clock, so each timing is unaffected by clock
// adjustments.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Four upper-case hex digits of the low 16 bits, which the compact atom keys and their covariance
// names both use; for example 26 gives "001A", and 65536 wraps to "0000".
std::string hex4(int n) {
  char text[12];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(n) & 0xFFFFu);
  return text;
}

// A 68-column value from pieces placed at columns.
std::string valueAt(std::initializer_list<std::pair<int, std::string>> fields) {
  // Columns are 1-based, so {3, "C"} overwrites index 2. A piece running past column 68 lengthens
  // the string, and the substr cuts it back to exactly 68 characters.
  std::string value(68, ' ');
  for (const auto& [column, text] : fields) value.replace(std::size_t(column - 1), text.size(), text);
  return value.substr(0, 68);
}

// Writes the phase header and then the atom records. In the compact form each atom has one record
// keyed "AT" plus hex4(n). In the two-record form each atom has an A and a B record keyed by a
// three-digit number.
void addPhase(std::vector<std::pair<std::string, std::string>>& records, int phase, int atoms, bool compact) {
  const std::string prefix = "CRS" + std::to_string(phase) + "  ";
  records.emplace_back(prefix + "  PNAM", valueAt({{3, "Benchmark phase"}}));
  records.emplace_back(prefix + " NATOM", valueAt({{1, fmtI(atoms, 5)}}));
  records.emplace_back(prefix + "  ABC ", valueAt({{1, "  10.00000  11.00000  12.00000"}}));
  records.emplace_back(prefix + "  ASIG", valueAt({{1, "   0.00100   0.00100   0.00200"}}));
  records.emplace_back(prefix + "ANGLES", valueAt({{1, "  90.00000 101.00000  90.00000"}}));
  records.emplace_back(prefix + "SG SYM", valueAt({{3, "P 21/c"}}));
  for (int n = 1; n <= atoms; ++n) {
    const std::string type = n % 3 == 0 ? "O" : "C";
    // Coordinates cycle with different primes, so most atoms sit at distinct positions; for
    // example n = 100 gives x = 3/97, printed as 0.03093.
    const std::string x = fmtF(n % 97 / 97.0, 8, 5), y = fmtF(n % 89 / 89.0, 8, 5), z = fmtF(n % 83 / 83.0, 8, 5);
    if (compact) {
      records.emplace_back(prefix + "AT" + hex4(n), valueAt({{3, type}, {11, "1.0000"}, {17, x}, {25, y}, {33, z},
                                                             {41, "0.0200"}, {47, "A" + std::to_string(n)}, {57, "   1"}}));
    } else {
      records.emplace_back(prefix + "AT" + fmtI(n, 3) + "A",
                           valueAt({{3, type}, {11, x}, {21, y}, {31, z}, {41, "1.0"}, {51, "A" + std::to_string(n)}}));
      records.emplace_back(prefix + "AT" + fmtI(n, 3) + "B",
                           valueAt({{1, "0.011"}, {11, "0.012"}, {21, "0.013"}, {31, "0.001"}, {63, n % 2 ? "I" : "A"}}));
    }
  }
}

// One variable per refined parameter; parameter j on variable j.
void addNames(CovarianceFile& file, int phase, int atoms, bool compact) {
  // Names are taken in atom order, then suffix order: five per compact atom and seven per
  // two-record atom. Phase 1 atom 26's X is "1001AX  ". The n-th name pushed is parameter n.
  static const char* const kCompact[] = {"FRA", "X  ", "Y  ", "Z  ", "UIS"};
  static const char* const kTwoRecord[] = {"FRAC", "X   ", "Y   ", "Z   ", "UISO", "U11 ", "U22 "};
  for (int n = 1; n <= atoms; ++n)
    for (const char* suffix : compact ? std::vector<const char*>(kCompact, kCompact + 5)
                                      : std::vector<const char*>(kTwoRecord, kTwoRecord + 7))
      file.names.push_back((std::to_string(phase) + (compact ? hex4(n) : fmtI(n, 3)) + suffix + "    ").substr(0, 8));
}

}  // namespace

int main(int argc, char** argv) {
  const int compactAtoms = argc > 1 ? std::atoi(argv[1]) : 5000;
  // Capped at 999, because the two-record keys and names print the atom number in three digits.
  const int twoRecordAtoms = std::min(argc > 2 ? std::atoi(argv[2]) : 999, 999);
  char pattern[] = "/tmp/phase-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string path = std::string(pattern) + "/BENCH.EXP";

  // Two atom types, C and O, match the every-third-atom-is-O pattern used by addPhase.
  std::vector<std::pair<std::string, std::string>> records = {
      {" EXPR  NATYP", valueAt({{1, "    2"}})},
      {" EXPR ATYP 1", valueAt({{3, "C"}, {16, "0.80"}, {26, "0.70"}})},
      {" EXPR ATYP 2", valueAt({{3, "O"}, {16, "0.75"}, {26, "0.70"}})},
  };
  addPhase(records, 1, compactAtoms, true);
  addPhase(records, 2, twoRecordAtoms, false);
  {
    // The inner block closes the stream, so the file is complete before the unit table opens it.
    std::ofstream out(path, std::ios::binary);
    for (const auto& [key, value] : records) out << physicalRecord(key, value);
    out << physicalRecord(kEndKey, "  Last EXP file record");
  }
  CovarianceFile covariance;
  addNames(covariance, 1, compactAtoms, true);
  addNames(covariance, 2, twoRecordAtoms, false);
  const int parameters = static_cast<int>(covariance.names.size());
  covariance.nameCount = parameters;
  covariance.variableCount = parameters;
  covariance.bandwidth = 10;
  // Band storage holds bandwidth + 1 = 11 values per variable, all set to the same small variance.
  covariance.matrix.assign(std::size_t(11) * std::size_t(parameters), 1.0e-6f);
  // An identity mapping, one term per parameter with coefficient 1; it must match nameCount and
  // variableCount set just above.
  for (int j = 1; j <= parameters; ++j) covariance.terms.push_back({j, j, 1.0f});
  std::string fault;
  if (indexCovarianceFile(covariance, fault) != 0) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    return 1;
  }

  const int unit = 11;
  if (unitTable().open(unit, path, "rb") != 0) return 1;
  auto start = std::chrono::steady_clock::now();
  // Builds the record index of the open unit; only this step is timed as "index".
  STARTISAM(unit);
  const double indexTime = secondsSince(start);
  std::printf("experiment of %zu records: index %.3f s; covariance names: %d\n", records.size() + 1, indexTime,
              parameters);
  // Phase type 4 selects the compact records and type 1 the two-record form.
  for (const auto& [phase, phaseType, atoms] : {std::tuple{1, 4, compactAtoms}, std::tuple{2, 1, twoRecordAtoms}}) {
    PhaseModel model;
    PhaseReadReport report;
    double best = 1e30;
    // The best of three rounds is kept, which damps noise from the first read.
    for (int round = 0; round < 3; ++round) {
      start = std::chrono::steady_clock::now();
      if (readPhaseRecords(unit, 0, PhaseRequest{phase, phaseType, ""}, covariance, model, report) != 0) {
        std::fprintf(stderr, "phase %d: %s%s\n", phase, report.fault.c_str(), report.faultKey.c_str());
        return 1;
      }
      best = std::min(best, secondsSince(start));
    }
    // A zero first coordinate index on the last atom would mean its X name was not matched in the
    // covariance names.
    if (model.atomCount() != atoms || model.atoms.back().xyzIndex[0] == 0) {
      std::fprintf(stderr, "phase %d read wrongly\n", phase);
      return 1;
    }
    std::printf("readPhase, %s records, %d atoms: %.3f s%s\n", phaseType == 4 ? "compact" : "two-record", atoms, best,
                phaseType == 4 ? " (target 0.1 s for 5000)" : "");
  }
  // An atom count beyond the records: the search for the missing atom runs to
  // the largest number a compact key holds, 0xFFFF.
  expStore().close(unit);
  // Only the compact phase's NATOM is raised by one, so its last atom record is absent.
  for (auto& [key, value] : records)
    if (key == "CRS1   NATOM") value = valueAt({{1, fmtI(compactAtoms + 1, 5)}});
  {
    std::ofstream out(path, std::ios::binary);
    for (const auto& [key, value] : records) out << physicalRecord(key, value);
    out << physicalRecord(kEndKey, "  Last EXP file record");
  }
  // The rewritten file is reopened and reindexed before the second read.
  if (unitTable().open(unit, path, "rb") != 0) return 1;
  STARTISAM(unit);
  PhaseModel model;
  PhaseReadReport report;
  start = std::chrono::steady_clock::now();
  // The status is printed rather than checked, because this run measures how long the missing-atom
  // search takes.
  const int status = readPhaseRecords(unit, 0, PhaseRequest{1, 4, ""}, covariance, model, report);
  std::printf("readPhase, compact records, atom %d missing: status %d in %.3f s\n", compactAtoms + 1, status,
              secondsSince(start));
  expStore().close(unit);
  // Removes the temporary directory together with BENCH.EXP.
  std::filesystem::remove_all(pattern);
  return 0;
}
