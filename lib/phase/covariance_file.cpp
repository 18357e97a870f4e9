// Covariance file: the checked reader, the matrix addressing, the covariance
// of two parameters through the constraint terms (indexed by parameter) and
// the parameter-name look-up.
#include "phase/covariance_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "expfile/experiment_name.hpp"  // experimentBaseName
#include "expfile/sequential_records.hpp"
#include "terminal/run_stop.hpp"  // internalErrorStop

namespace {

constexpr int kNameLength = 8;
// The largest parameter a 32-bit term key can hold.
constexpr int kMaxTermParameter = 2147483647 / kTermKeyBase;

// A name's first matchLength characters (blank-padded to 8) as one word.
std::uint64_t nameWord(std::string_view name, int matchLength) {
  char bytes[kNameLength];
  std::memset(bytes, ' ', sizeof bytes);
  std::memcpy(bytes, name.data(), std::min<std::size_t>(name.size(), kNameLength));
  for (int i = matchLength; i < kNameLength; ++i) bytes[i] = '\0';
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

std::string recordFault(int record, const std::string& what) { return "record " + std::to_string(record) + ": " + what; }

// Record 1: cycle, names, variable count, the per-variable items (skipped)
// and, in the current layout, the file value.
int readNameRecord(SequentialRecordReader& reader, CovarianceFile& file, std::string& message) {
  std::uint32_t length = 0;
  std::string fault;
  const int begun = reader.beginRecord(length, fault);
  if (begun != 0) {
    message = begun == 1 ? std::string("the file holds no records") : recordFault(1, fault);
    return 2;
  }
  std::int32_t nameCount = 0, variableCount = 0;
  if (reader.readInt(file.cycle, fault) || reader.readInt(nameCount, fault)) {
    message = recordFault(1, "shorter than the cycle and the name count");
    return 2;
  }
  // The names and the variable count must fit before the names are taken.
  if (nameCount < 0 || std::uint64_t(nameCount) * kNameLength + 4 > reader.remaining()) {
    message = recordFault(1, "the name count " + std::to_string(nameCount) + " does not fit in the record's " +
                                 std::to_string(length) + " bytes");
    return 2;
  }
  std::string names(std::size_t(nameCount) * kNameLength, ' ');
  if (reader.readBytes(names.data(), names.size(), fault) || reader.readInt(variableCount, fault)) {
    message = recordFault(1, fault);
    return 2;
  }
  if (variableCount < 0 || std::uint64_t(variableCount) * 8 > reader.remaining()) {
    message = recordFault(1, "the variable count " + std::to_string(variableCount) + " does not fit in the record's " +
                                 std::to_string(length) + " bytes");
    return 2;
  }
  reader.skipBytes(std::uint64_t(variableCount) * 8, fault);
  // The older layout ends here: no file value, which then counts as 0.
  file.olderLayout = reader.remaining() < 4;
  if (!file.olderLayout) reader.readReal(file.fileValue, fault);
  file.variableCount = variableCount;
  file.names.reserve(std::size_t(nameCount));
  for (std::size_t at = 0; at < names.size(); at += kNameLength) file.names.push_back(names.substr(at, kNameLength));
  return 0;
}

// Record 2: matrix length, bandwidth and the matrix, read straight into place.
int readMatrixRecord(SequentialRecordReader& reader, CovarianceFile& file, std::string& message) {
  std::uint32_t length = 0;
  std::string fault;
  const int begun = reader.beginRecord(length, fault);
  if (begun != 0) {
    message = begun == 1 ? std::string("the file ends before the matrix record (record 2)") : recordFault(2, fault);
    return 2;
  }
  std::int32_t matrixLength = 0;
  if (reader.readInt(matrixLength, fault) || reader.readInt(file.bandwidth, fault)) {
    message = recordFault(2, "shorter than the matrix length and the bandwidth");
    return 2;
  }
  if (matrixLength < 0 || std::uint64_t(matrixLength) * 4 > reader.remaining()) {
    message = recordFault(2, "the matrix length " + std::to_string(matrixLength) + " does not fit in the record's " +
                                 std::to_string(length) + " bytes");
    return 2;
  }
  file.matrix.resize(std::size_t(matrixLength));
  if (reader.readWords(file.matrix.data(), file.matrix.size(), fault)) {
    message = recordFault(2, fault);
    return 2;
  }
  return 0;
}

// Record 3: the constraint terms. Keyed layout: K pairs (key, coefficient),
// the key decoded into parameter and variable. Indexed layout, for parameters
// or variables a 32-bit key cannot hold: K triples (parameter, variable,
// coefficient), recognised by a record of exactly 4 + 12 K bytes.
int readTermRecord(SequentialRecordReader& reader, CovarianceFile& file, std::string& message) {
  std::uint32_t length = 0;
  std::string fault;
  const int begun = reader.beginRecord(length, fault);
  if (begun != 0) {
    message = begun == 1 ? std::string("the file ends before the term record (record 3)") : recordFault(3, fault);
    return 2;
  }
  std::int32_t termCount = 0;
  if (reader.readInt(termCount, fault)) {
    message = recordFault(3, "shorter than the term count");
    return 2;
  }
  if (termCount < 0 || std::uint64_t(termCount) * 8 > reader.remaining()) {
    message = recordFault(3, "the term count " + std::to_string(termCount) + " does not fit in the record's " +
                                 std::to_string(length) + " bytes");
    return 2;
  }
  const bool indexed = termCount > 0 && std::uint64_t(termCount) * kIndexedTermBytes == reader.remaining();
  const std::size_t wordsPerTerm = indexed ? 3 : 2;
  std::vector<std::uint32_t> words(std::size_t(termCount) * wordsPerTerm);
  if (reader.readWords(words.data(), words.size(), fault)) {
    message = recordFault(3, fault);
    return 2;
  }
  file.indexedTerms = indexed;
  file.terms.resize(std::size_t(termCount));
  for (std::size_t k = 0; k < file.terms.size(); ++k) {
    const std::uint32_t* term = &words[k * wordsPerTerm];
    CovarianceTerm& decoded = file.terms[k];
    if (indexed) {
      std::int32_t parameter, variable;
      std::memcpy(&parameter, &term[0], sizeof parameter);
      std::memcpy(&variable, &term[1], sizeof variable);
      if (parameter < 0 || variable < 0) {
        message = recordFault(3, "term " + std::to_string(k + 1) + " has the negative parameter or variable " +
                                     std::to_string(parameter) + ", " + std::to_string(variable));
        return 2;
      }
      decoded.parameter = parameter;
      decoded.variable = variable;
    } else {
      std::int32_t key;
      std::memcpy(&key, &term[0], sizeof key);
      if (key < 0) {
        message = recordFault(3, "term " + std::to_string(k + 1) + " has the negative key " + std::to_string(key));
        return 2;
      }
      decoded.parameter = key / kTermKeyBase;
      decoded.variable = key % kTermKeyBase;
    }
    std::memcpy(&decoded.coefficient, &term[wordsPerTerm - 1], sizeof decoded.coefficient);
  }
  return 0;
}

}  // namespace

int indexCovarianceFile(CovarianceFile& file, std::string& fault) {
  const std::int64_t variables = file.variableCount, band = file.bandwidth;
  const std::int64_t length = static_cast<std::int64_t>(file.matrix.size());
  if (variables < 0 || band < 0) {
    fault = "negative variable count or bandwidth";
    return 1;
  }
  const std::int64_t needed = band == 0 ? variables * (variables + 1) / 2 : (band + 1) * variables;
  if (length < needed) {
    fault = "the matrix holds " + std::to_string(length) + " elements; " + std::to_string(variables) +
            " variables with bandwidth " + std::to_string(band) + " need " + std::to_string(needed);
    return 1;
  }
  if (file.nameCount < 0 || file.nameCount > static_cast<int>(file.names.size())) {
    fault = "the name count in use exceeds the names held";
    return 1;
  }
  // A key holds parameters up to kMaxTermParameter; indexed terms may name any
  // parameter up to the name count. The bound keeps the index small.
  const int highestParameter = std::max(kMaxTermParameter, static_cast<int>(file.names.size()));
  int lastParameter = 0;
  for (std::size_t k = 0; k < file.terms.size(); ++k) {
    const CovarianceTerm& term = file.terms[k];
    const std::string which = "term " + std::to_string(k + 1);
    if (term.variable < 0 || term.variable > variables) {
      fault = which + " names variable " + std::to_string(term.variable) + " of " + std::to_string(variables);
      return 1;
    }
    if (term.parameter < lastParameter || term.parameter > highestParameter) {
      fault = which + " (parameter " + std::to_string(term.parameter) + ") is out of the parameter order";
      return 1;
    }
    lastParameter = term.parameter;
  }
  // Counting sort of the term positions: termStart[p] is the first term of p.
  file.termStart.assign(std::size_t(lastParameter) + 2, 0);
  for (const CovarianceTerm& term : file.terms) ++file.termStart[std::size_t(term.parameter) + 1];
  for (std::size_t p = 1; p < file.termStart.size(); ++p) file.termStart[p] += file.termStart[p - 1];

  file.firstOfName8.clear();
  file.firstOfName7.clear();
  file.firstOfName8.reserve(file.names.size());
  file.firstOfName7.reserve(file.names.size());
  for (std::size_t j = 0; j < file.names.size(); ++j) {
    file.firstOfName8.try_emplace(nameWord(file.names[j], 8), static_cast<int>(j + 1));
    file.firstOfName7.try_emplace(nameWord(file.names[j], 7), static_cast<int>(j + 1));
  }
  return 0;
}

int readCovarianceFile(const std::string& path, CovarianceFile& file, std::string& message) {
  file = CovarianceFile{};
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 && errno == ENOENT) return 1;
  SequentialRecordReader reader;
  std::string fault;
  if (reader.open(path, fault) != 0) {
    message = fault;
    return 2;
  }
  int result = readNameRecord(reader, file, message);
  if (result == 0) result = readMatrixRecord(reader, file, message);
  if (result == 0) result = readTermRecord(reader, file, message);
  if (result == 0) {
    file.nameCount = static_cast<int>(file.names.size());
    if (indexCovarianceFile(file, fault) != 0) {
      message = fault;
      result = 2;
    }
  }
  if (result != 0) file = CovarianceFile{};
  return result;
}

std::string covarianceFileName(std::string_view experimentPath) { return experimentBaseName(experimentPath) + ".CMT"; }

std::int64_t matrixElementNumber(int variableCount, int bandwidth, std::int64_t length, int v, int w) {
  const std::int64_t low = std::min(v, w), high = std::max(v, w), apart = high - low;
  if (bandwidth > 0) return apart > bandwidth ? 0 : (std::int64_t{bandwidth} + 1) * high - apart;
  // Full matrix: row u holds columns u to N, and the last row ends at L.
  const std::int64_t rowsFromEnd = std::int64_t{variableCount} - low + 1;
  return length - rowsFromEnd * (rowsFromEnd + 1) / 2 + 1 + apart;
}

float matrixElement(const CovarianceFile& file, int v, int w) {
  const std::int64_t length = static_cast<std::int64_t>(file.matrix.size());
  if (v < 1 || w < 1 || v > file.variableCount || w > file.variableCount)
    internalErrorStop("covariance matrix element (" + std::to_string(v) + "," + std::to_string(w) + ") outside the " +
                      std::to_string(file.variableCount) + " variables");
  const std::int64_t element = matrixElementNumber(file.variableCount, file.bandwidth, length, v, w);
  if (element == 0) return 0.0f;
  if (element < 1 || element > length) internalErrorStop("covariance matrix element beyond the matrix length");
  return file.matrix[std::size_t(element - 1)];
}

float parameterCovariance(const CovarianceFile& file, int p1, int p2) {
  if (std::int64_t{p1} * p2 <= 0) return 0.0f;
  const std::int64_t a = std::llabs(p1), b = std::llabs(p2);
  const std::int64_t low = std::min(a, b), high = std::max(a, b);
  // Parameters beyond the last term's have no terms.
  const std::int64_t lastIndexed = static_cast<std::int64_t>(file.termStart.size()) - 2;
  auto termsOf = [&](std::int64_t parameter, int& begin, int& end) {
    begin = end = 0;
    if (parameter > lastIndexed) return;
    begin = file.termStart[std::size_t(parameter)];
    end = file.termStart[std::size_t(parameter) + 1];
  };
  int lowBegin, lowEnd, highBegin, highEnd;
  termsOf(low, lowBegin, lowEnd);
  termsOf(high, highBegin, highEnd);
  const CovarianceTerm* terms = file.terms.data();
  // Sum over the low parameter's terms of c_k * W(v_k), W(v) being the sum over
  // the high parameter's terms of c_l * M(v, w_l); both in term order. The
  // element numbers need no check here: indexCovarianceFile has made sure
  // that the layout fits in L and that every term's variable lies in 0..N.
  const float* matrix = file.matrix.data();
  const int band = file.bandwidth, variables = file.variableCount;
  const std::int64_t length = static_cast<std::int64_t>(file.matrix.size());
  float covariance = 0.0f;
  for (int k = lowBegin; k < lowEnd; ++k) {
    const std::int64_t v = terms[k].variable;
    if (v <= 0) continue;
    float weighted = 0.0f;
    for (int l = highBegin; l < highEnd; ++l) {
      const std::int64_t w = terms[l].variable;
      if (w <= 0) continue;
      const std::int64_t element = matrixElementNumber(variables, band, length, int(v), int(w));
      weighted += terms[l].coefficient * (element == 0 ? 0.0f : matrix[element - 1]);
    }
    covariance += terms[k].coefficient * weighted;
  }
  return covariance;
}

int findParameter(const CovarianceFile& file, std::string_view name, int matchLength) {
  const auto& index = matchLength == 7 ? file.firstOfName7 : file.firstOfName8;
  const auto found = index.find(nameWord(name, matchLength == 7 ? 7 : 8));
  if (found == index.end() || found->second > file.nameCount) return 0;
  return found->second;
}
