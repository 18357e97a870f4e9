// Telling an empty experiment file, or one without CR LF record ends, before
// the record store meets it.
#include "expfile/experiment_layout_check.hpp"

#include <sys/stat.h>

#include <cstdio>

#include "expfile/exp_record.hpp"  // kPhysicalLength, kRecordLength

namespace {

// How the lines of a file that is not in records end.
std::string lineEndDescription(std::string_view bytes) {
  const std::size_t lineFeed = bytes.find('\n');
  if (lineFeed == std::string_view::npos) return "it holds no line ends (80-column records without CR LF?)";
  if (lineFeed > 0 && bytes[lineFeed - 1] == '\r') return "its lines end in CR LF but are not all 80 columns long";
  return "its lines end in LF alone, not in CR LF";
}

}  // namespace

ExperimentLayout classifyExperimentLayout(std::string_view bytes) {
  if (bytes.empty()) return ExperimentLayout::Empty;
  const std::size_t whole = bytes.size() / kPhysicalLength;
  if (whole == 0) return ExperimentLayout::NotCrLf;
  for (std::size_t r = 0; r < whole; ++r)
    if (bytes.substr(r * kPhysicalLength + kRecordLength, 2) != "\r\n") return ExperimentLayout::NotCrLf;
  return ExperimentLayout::Records;
}

std::vector<std::string> experimentLayoutMessage(std::string_view bytes, const std::string& fileName,
                                                 const std::string& name) {
  switch (classifyExperimentLayout(bytes)) {
    case ExperimentLayout::Records:
      return {};
    case ExperimentLayout::Empty:
      return {" ERROR - File " + fileName + " is empty: it holds no experiment records"};
    case ExperimentLayout::NotCrLf:
      break;
  }
  return {" ERROR - File " + fileName + " does not hold 82-byte records ending in CR LF:",
          "         " + lineEndDescription(bytes) + ".",
          " An experiment file saved as text is reformatted by: expmaint repair " + name};
}

std::vector<std::string> checkExperimentLayout(const std::string& fileName, const std::string& name) {
  // Only a regular file is looked at: anything else is the open's to report.
  struct stat info;
  if (stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) return {};
  std::string bytes;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return {};
  return experimentLayoutMessage(bytes, fileName, name);
}
