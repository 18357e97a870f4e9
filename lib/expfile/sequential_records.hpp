// Files of unformatted sequential records, as the suite's Fortran programs
// write them: each record's data framed by its byte count in a 4-byte marker
// before and after it. Files arrive from machines of either byte order; the
// order is found from the first record's markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class SequentialRecordReader {
 public:
  SequentialRecordReader() = default;
  SequentialRecordReader(const SequentialRecordReader&) = delete;
  SequentialRecordReader& operator=(const SequentialRecordReader&) = delete;
  ~SequentialRecordReader() { close(); }

  // Opens the file read-only and decides its byte order: the first record's
  // leading marker, read in one order, must give a length that fits in the
  // file and equal the trailing marker read in the same order (this machine's
  // order is tried first). An empty file is accepted (it has no records).
  // 0: opened; 1: the file cannot be opened (fault holds the system's reason);
  // 2: the file is not a file of framed records (fault says why).
  int open(const std::string& path, std::string& fault);
  void close();

  // True when the file was written in the other byte order: every 32-bit word
  // read through readWords, readInt and readReal is then reversed.
  bool swapped() const { return swapped_; }
  std::uint64_t fileSize() const { return fileSize_; }

  // Moves to the next record (skipping what is left of the current one) and
  // gives its data length. Both markers are checked: the record must lie
  // inside the file and its trailing marker must repeat its length. Markers
  // with the top bit set (continued records) are not supported.
  // 0: a record begins; 1: end of file, no further record; 2: a damaged
  // marker (fault says what).
  int beginRecord(std::uint32_t& length, std::string& fault);

  // Bytes of the current record not yet read.
  std::uint32_t remaining() const { return remaining_; }

  // Reads count bytes of the current record as they stand in the file.
  // 0: read; 2: the record holds fewer bytes, or the read failed (fault).
  int readBytes(void* data, std::size_t count, std::string& fault);
  // Reads count 32-bit words into this machine's byte order (one read call;
  // the words are reversed in place when the file is swapped).
  int readWords(void* words, std::size_t count, std::string& fault);
  int readInt(std::int32_t& value, std::string& fault);
  int readReal(float& value, std::string& fault);
  // Skips count bytes of the current record. 0: skipped; 2: fewer are left.
  int skipBytes(std::uint64_t count, std::string& fault);

 private:
  // Reads the marker at byte offset; false beyond the end of the file.
  bool markerAt(std::uint64_t offset, bool swapped, std::uint32_t& marker) const;
  int readAt(void* data, std::size_t count, std::string& fault);

  int fd_ = -1;
  bool swapped_ = false;
  std::uint64_t fileSize_ = 0;
  std::uint64_t position_ = 0;    // next byte to read
  std::uint64_t nextRecord_ = 0;  // offset of the next record's leading marker
  std::uint32_t remaining_ = 0;
  bool inRecord_ = false;
};
