// Fuzz target of the covariance-file reader: any byte string as a ".CMT" file
// must be refused with a reason, or read into a consistent file whose every
// matrix element, parameter covariance and name look-up can be taken without
// a fault. Built with libFuzzer by fuzz/build_covariance.sh, and run over a
// generated corpus by the covariance_fuzz_corpus test.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz_scratch.hpp"  // fuzzScratchPath, fuzzFailure
#include "phase/covariance_file.hpp"

namespace {

const char* scratchPath() { return fuzzScratchPath("covariance"); }

[[noreturn]] void broken(const char* what) { fuzzFailure("covariance", what); }

void exerciseReadFile(const CovarianceFile& file) {
  if (file.nameCount != static_cast<int>(file.names.size())) broken("name count in use differs from the names read");
  for (const std::string& name : file.names)
    if (name.size() != 8) broken("a name is not 8 characters");
  for (const CovarianceTerm& term : file.terms)
    if (term.variable < 0 || term.variable > file.variableCount || term.parameter < 0) broken("a term out of range");
  const int variables = std::min(file.variableCount, 12);
  volatile float sink = 0.0f;
  for (int v = 1; v <= variables; ++v)
    for (int w = 1; w <= variables; ++w) sink = sink + matrixElement(file, v, w);
  if (file.variableCount > 12) sink = sink + matrixElement(file, file.variableCount, file.variableCount - 1);
  const int parameters = std::min(static_cast<int>(file.termStart.size()), 16);
  for (int p1 = -2; p1 <= parameters + 1; ++p1)
    for (int p2 = -2; p2 <= parameters + 1; ++p2) sink = sink + parameterCovariance(file, p1, p2);
  const int names = std::min(static_cast<int>(file.names.size()), 16);
  for (int j = 1; j <= names; ++j) {
    const std::string& name = file.names[std::size_t(j - 1)];
    const int exact = findParameter(file, name, 8), prefix = findParameter(file, name, 7);
    if (exact < 1 || exact > j || prefix < 1 || prefix > exact) broken("a name is not found at or before its place");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(scratchPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CovarianceFile file;
  std::string message;
  const int status = readCovarianceFile(scratchPath(), file, message);
  if (status == 1) broken("an existing file reported missing");
  if (status == 2) {
    if (message.empty()) broken("a refused file without a reason");
    if (file.nameCount != 0 || !file.matrix.empty() || !file.terms.empty()) broken("a refused file left contents");
    return 0;
  }
  if (status != 0) broken("an unknown status");
  exerciseReadFile(file);
  return 0;
}
