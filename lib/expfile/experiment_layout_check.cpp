// Telling an empty experiment file, or one without CR LF record ends, before
// the record store meets it.
#include "expfile/experiment_layout_check.hpp"

#include <fstream>
#include <iterator>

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
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return {};
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return {};
  return experimentLayoutMessage(bytes, fileName, name);
}
