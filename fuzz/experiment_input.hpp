// The input of the fuzz targets that run on a whole experiment: the input's
// lines are its records, so that a mutation edits keys and values the way a
// damaged or hand-edited file has them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "expfile/exp_record.hpp"  // physicalRecord

// One 82-byte record per line of the text (a CR before the line feed
// dropped): columns 1-12 the key, 13-80 the value, blank-padded or cut.
inline std::string recordsFromLines(std::string_view text) {
  std::string bytes;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bytes += physicalRecord(line.substr(0, std::min<std::size_t>(line.size(), 12)),
                            line.size() > 12 ? line.substr(12) : std::string_view());
  }
  return bytes;
}

// The lines of an experiment file: each record's 80 columns, trailing blanks
// dropped (the seeds of the corpora).
inline std::string linesFromRecords(std::string_view bytes) {
  std::string text;
  for (std::size_t at = 0; at + kPhysicalLength <= bytes.size(); at += kPhysicalLength) {
    std::string_view line = bytes.substr(at, kRecordLength);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    text.append(line);
    text += '\n';
  }
  return text;
}
