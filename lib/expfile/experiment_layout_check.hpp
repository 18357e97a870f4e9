// Before the record store reads an experiment file: a file that is empty, or
// whose lines do not end in CR LF as the 82-byte records do (saved as a text
// file, or copied as bare 80-column records), is named for what it is, with
// the remedy, instead of the store's general report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class ExperimentLayout {
  Records,    // whole 82-byte records ending in CR LF (or a tail the store reports)
  Empty,      // no bytes at all
  NotCrLf,    // a record boundary without CR LF
};

// Classifies the bytes of an experiment file.
ExperimentLayout classifyExperimentLayout(std::string_view bytes);

// The lines that describe a faulty layout of the file fileName of the
// experiment name (the remedy names it); none for ExperimentLayout::Records.
std::vector<std::string> experimentLayoutMessage(std::string_view bytes, const std::string& fileName,
                                                 const std::string& name);

// Reads the file and returns its message lines; none when the layout is sound,
// or when it is not a regular file or cannot be read (the open and the store
// report those).
std::vector<std::string> checkExperimentLayout(const std::string& fileName, const std::string& name);
