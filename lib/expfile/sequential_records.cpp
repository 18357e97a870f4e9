// Reader of length-framed unformatted sequential records.
#include "expfile/sequential_records.hpp"

int SequentialRecordReader::open(const std::string&, std::string& fault) { fault = "not yet"; return 2; }
void SequentialRecordReader::close() {}
int SequentialRecordReader::beginRecord(std::uint32_t&, std::string&) { return 1; }
int SequentialRecordReader::readBytes(void*, std::size_t, std::string&) { return 2; }
int SequentialRecordReader::readWords(void*, std::size_t, std::string&) { return 2; }
int SequentialRecordReader::readInt(std::int32_t&, std::string&) { return 2; }
int SequentialRecordReader::readReal(float&, std::string&) { return 2; }
int SequentialRecordReader::skipBytes(std::uint64_t, std::string&) { return 2; }
