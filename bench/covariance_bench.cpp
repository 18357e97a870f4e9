// Benchmark driver of the covariance file: times parameterCovariance on a
// banded file as large as the least-squares program writes (the plain scan of
// the whole term list alongside, on fewer calls), and readCovarianceFile of a
// full matrix in both byte orders against a plain read of the same bytes.
// Arguments: variables, terms, bandwidth, calls, variables of the full matrix.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "phase/covariance_file.hpp"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The covariance through a scan of the whole term list from its start, as
// the least-squares program's readers did: the reference cost.
float scannedCovariance(const CovarianceFile& file, int p1, int p2) {
  if (std::int64_t{p1} * p2 <= 0) return 0.0f;
  const int low = std::min(std::abs(p1), std::abs(p2)), high = std::max(std::abs(p1), std::abs(p2));
  float result = 0.0f;
  for (const CovarianceTerm& k : file.terms) {
    if (k.parameter > low) break;
    if (k.parameter != low || k.variable <= 0) continue;
    float weighted = 0.0f;
    for (const CovarianceTerm& l : file.terms) {
      if (l.parameter > high) break;
      if (l.parameter == high && l.variable > 0) weighted += l.coefficient * matrixElement(file, k.variable, l.variable);
    }
    result += k.coefficient * weighted;
  }
  return result;
}

void putWord(std::string& out, std::uint32_t word, bool bigEndian) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(word >> (bigEndian ? 24 - 8 * i : 8 * i));
}

// A full-matrix file of N variables (no names, no terms), written record by record.
void writeFullMatrixFile(const std::string& path, int variables, bool bigEndian) {
  std::ofstream out(path, std::ios::binary);
  auto record = [&](const std::string& data) {
    std::string marker;
    putWord(marker, static_cast<std::uint32_t>(data.size()), bigEndian);
    out << marker << data << marker;
  };
  std::string data;
  putWord(data, 1, bigEndian);
  putWord(data, 0, bigEndian);
  putWord(data, static_cast<std::uint32_t>(variables), bigEndian);
  data.append(std::size_t(variables) * 8, '\0');
  putWord(data, std::bit_cast<std::uint32_t>(1.0f), bigEndian);
  record(data);
  const std::int64_t length = std::int64_t{variables} * (variables + 1) / 2;
  data.clear();
  data.reserve(std::size_t(length) * 4 + 8);
  putWord(data, static_cast<std::uint32_t>(length), bigEndian);
  putWord(data, 0, bigEndian);
  for (std::int64_t e = 0; e < length; ++e) putWord(data, std::bit_cast<std::uint32_t>(float(e % 1000) * 1e-4f), bigEndian);
  record(data);
  data.clear();
  putWord(data, 0, bigEndian);
  record(data);
}

// A plain read of the whole file into fresh storage of the matrix's kind.
double plainReadSeconds(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  LargeArray<char> buffer(std::filesystem::file_size(path));
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
    if (got <= 0) break;
    done += std::size_t(got);
  }
  ::close(fd);
  return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int variables = argc > 1 ? std::atoi(argv[1]) : 15000;
  const int termCount = argc > 2 ? std::atoi(argv[2]) : 50000;
  const int bandwidth = argc > 3 ? std::atoi(argv[3]) : 100;
  const int calls = argc > 4 ? std::atoi(argv[4]) : 1000000;
  const int fullVariables = argc > 5 ? std::atoi(argv[5]) : 5000;
  std::mt19937 random(4404);

  // A banded file: every parameter on one to three variables close together.
  CovarianceFile file;
  file.variableCount = variables;
  file.bandwidth = bandwidth;
  file.matrix.resize(std::size_t(bandwidth + 1) * std::size_t(variables));
  for (float& m : file.matrix) m = std::uniform_real_distribution<float>(-1e-4f, 1e-4f)(random);
  int parameter = 0;
  while (static_cast<int>(file.terms.size()) < termCount) {
    ++parameter;
    const int first = 1 + static_cast<int>(random() % std::uint32_t(variables));
    const int count = 1 + static_cast<int>(random() % 3);
    for (int t = 0; t < count && static_cast<int>(file.terms.size()) < termCount; ++t)
      file.terms.push_back({parameter, std::min(variables, first + t), t == 0 ? 1.0f : -0.5f});
  }
  std::string fault;
  if (indexCovarianceFile(file, fault) != 0) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    return 1;
  }
  // Pairs as a distance asks for them: parameters of two atoms near each other.
  std::vector<std::pair<int, int>> pairs(std::size_t(std::max(calls, 1)));
  for (auto& [p1, p2] : pairs) {
    p1 = 1 + static_cast<int>(random() % std::uint32_t(parameter));
    p2 = std::min(parameter, p1 + static_cast<int>(random() % 12));
  }
  auto start = std::chrono::steady_clock::now();
  volatile float sink = 0.0f;
  for (int i = 0; i < calls; ++i) sink = sink + parameterCovariance(file, pairs[i].first, pairs[i].second);
  const double indexedTime = secondsSince(start);
  const int scanCalls = std::max(1, calls / 10000);
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < scanCalls; ++i) sink = sink + scannedCovariance(file, pairs[i].first, pairs[i].second);
  const double scanTime = secondsSince(start);
  std::printf("parameterCovariance: %d variables, %d terms, %d parameters, bandwidth %d\n", variables, termCount,
              parameter, bandwidth);
  std::printf("  %d indexed calls: %.3f s (target 0.2 s)\n", calls, indexedTime);
  std::printf("  %d scanning calls: %.3f s (%.1f s per million)\n", scanCalls, scanTime, scanTime / scanCalls * 1e6);

  char pattern[] = "/tmp/covariance-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  for (bool bigEndian : {false, true}) {
    const std::string path = std::string(pattern) + (bigEndian ? "/BIG.CMT" : "/LITTLE.CMT");
    writeFullMatrixFile(path, fullVariables, bigEndian);
    plainReadSeconds(path);  // both timings below from the page cache
    double plain = 1e30, reader = 1e30;
    for (int round = 0; round < 3; ++round) {
      plain = std::min(plain, plainReadSeconds(path));
      CovarianceFile full;
      std::string message;
      start = std::chrono::steady_clock::now();
      if (readCovarianceFile(path, full, message) != 0) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
      }
      reader = std::min(reader, secondsSince(start));
      const std::int64_t last = std::int64_t{fullVariables} * (fullVariables + 1) / 2 - 1;
      if (full.matrix[std::size_t(last)] != float(last % 1000) * 1e-4f) {
        std::fprintf(stderr, "the matrix was not read correctly\n");
        return 1;
      }
    }
    std::printf("readCovarianceFile: full matrix of %d variables (%lld elements), %s-endian: %.3f s; plain read of the "
                "%.1f MB: %.3f s\n",
                fullVariables, static_cast<long long>(fullVariables) * (fullVariables + 1) / 2,
                bigEndian ? "big" : "little", reader, std::filesystem::file_size(path) / 1e6, plain);
  }
  std::filesystem::remove_all(pattern);
  return 0;
}
