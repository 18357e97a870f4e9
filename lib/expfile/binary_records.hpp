// Direct-access binary files of fixed-length records of 32-bit words (the
// reflection files, and any other file of numbered records): record n read by
// number, a block of records at a time, in this machine's byte order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Status of a read beyond the end of the file (or of a last record cut short).
inline constexpr int kReadPastEnd = -1;

class BlockedRecordReader {
 public:
  // Starts on a new file (or a new record length): nothing is held.
  void reset(int recordWords);
  int recordWords() const { return recordWords_; }

  // Reads record n (1-based) of stream into record (recordWords() words),
  // reversing every word when swapped. A record outside the held block reads
  // the block that starts with it, so that a sequential pass costs one system
  // call per block rather than per record.
  // 0: read; kReadPastEnd: beyond the last whole record; otherwise errno.
  int read(std::FILE* stream, long n, bool swapped, std::uint32_t* record);

 private:
  static constexpr long kBlockBytes = 1 << 18;
  int recordWords_ = 0;
  std::vector<unsigned char> block_;
  long blockFirstRecord_ = 0;
  long blockRecords_ = 0;
};
