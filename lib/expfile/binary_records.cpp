// Numbered fixed-length binary records, read a block at a time.
#include "expfile/binary_records.hpp"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "expfile/byte_order.hpp"  // swapWordsInPlace

namespace {

constexpr long kWordBytes = 4;

}  // namespace

void BlockedRecordReader::reset(int recordWords) {
  recordWords_ = recordWords;
  blockFirstRecord_ = 0;
  blockRecords_ = 0;
}

int BlockedRecordReader::read(std::FILE* stream, long n, bool swapped, std::uint32_t* record) {
  const long recordBytes = recordWords_ * kWordBytes;
  if (n < 1 || recordBytes <= 0) return EINVAL;
  // A record inside the held block is copied from memory. Any other number loads a new block that
  // starts at that record.
  if (n < blockFirstRecord_ || n >= blockFirstRecord_ + blockRecords_) {
    // The block is dropped first, so a failed read leaves no stale records held.
    blockFirstRecord_ = 0;
    blockRecords_ = 0;
    if (!stream) return EBADF;
    // For 100-word records (400 bytes), a block holds 262144 / 400 = 655 records. A record longer
    // than the block still gets a block of its own.
    const long perBlock = std::max(kBlockBytes / recordBytes, 1L);
    block_.resize(static_cast<std::size_t>(perBlock * recordBytes));
    if (fseeko(stream, static_cast<off_t>(n - 1) * recordBytes, SEEK_SET) != 0) return errno ? errno : EIO;
    const std::size_t got = std::fread(block_.data(), 1, block_.size(), stream);
    // A short read without a stream error marks the end of the file, and the records read are
    // kept.
    if (got < block_.size() && std::ferror(stream)) {
      std::clearerr(stream);
      return EIO;
    }
    std::clearerr(stream);
    blockFirstRecord_ = n;
    // A trailing partial record is not counted, so a block with no whole record returns
    // kReadPastEnd.
    blockRecords_ = static_cast<long>(got) / recordBytes;
    if (blockRecords_ == 0) return kReadPastEnd;
  }
  std::memcpy(record, block_.data() + (n - blockFirstRecord_) * recordBytes, static_cast<std::size_t>(recordBytes));
  if (swapped) swapWordsInPlace(record, static_cast<std::size_t>(recordWords_));
  return 0;
}
