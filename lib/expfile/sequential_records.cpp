// Reader of length-framed unformatted sequential records: byte order from the
// first record's markers, every record checked against the file's size before
// its data is read, large records read with one call straight into the
// caller's storage.
#include "expfile/sequential_records.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "expfile/byte_order.hpp"  // loadWord

namespace {

// Each record is framed by a 4-byte length marker before and after its data.
constexpr std::uint64_t kMarkerBytes = 4;
// A marker with this bit set belongs to a record split over several parts, which this reader
// refuses.
constexpr std::uint32_t kContinuedBit = 0x80000000u;

std::string offsetText(std::uint64_t offset) { return "at byte " + std::to_string(offset); }

}  // namespace

// 0: open (an empty file is accepted and reads as having no records); 1: cannot be opened or not a
// regular file; 2: neither byte order frames the first record. fault holds the reason whenever 1
// or 2 is returned.
int SequentialRecordReader::open(const std::string& path, std::string& fault) {
  close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    fault = std::strerror(errno);
    return 1;
  }
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
    fault = "not a regular file";
    close();
    return 1;
  }
  // The size is taken once, and every marker and record length is checked against it.
  fileSize_ = static_cast<std::uint64_t>(status.st_size);
  if (fileSize_ == 0) return 0;
  // The order in which the first marker gives a record that fits in the file
  // and is closed by the same length; this machine's order first.
  for (bool swapped : {false, true}) {
    std::uint32_t length = 0, trailing = 0;
    // For example an 8-byte first record has the marker 8 at byte 0 and again at byte 12; a
    // reading that fails either check tries the other byte order.
    if (!markerAt(0, swapped, length) || (length & kContinuedBit)) continue;
    if (!markerAt(kMarkerBytes + length, swapped, trailing) || trailing != length) continue;
    swapped_ = swapped;
    return 0;
  }
  fault = "the first record's length markers do not agree in either byte order (not an unformatted sequential file)";
  close();
  return 2;
}

void SequentialRecordReader::close() {
  // Clears all state, so a failed open leaves the reader as if never opened.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  swapped_ = false;
  fileSize_ = position_ = nextRecord_ = 0;
  remaining_ = 0;
  inRecord_ = false;
}

bool SequentialRecordReader::markerAt(std::uint64_t offset, bool swapped, std::uint32_t& marker) const {
  unsigned char bytes[kMarkerBytes];
  // Offset is compared first so the subtraction cannot wrap; a marker must lie wholly inside the
  // file.
  if (offset > fileSize_ || fileSize_ - offset < kMarkerBytes) return false;
  if (::pread(fd_, bytes, kMarkerBytes, static_cast<off_t>(offset)) != static_cast<ssize_t>(kMarkerBytes)) return false;
  marker = loadWord(bytes, swapped);
  return true;
}

// 0: a record begins and length gives its bytes; 1: the file ends exactly at a record boundary; 2:
// fault. It starts at nextRecord_, so any unread bytes of the previous record are passed over.
int SequentialRecordReader::beginRecord(std::uint32_t& length, std::string& fault) {
  length = 0;
  remaining_ = 0;
  inRecord_ = false;
  if (fd_ < 0) {
    fault = "the file is not open";
    return 2;
  }
  const std::uint64_t start = nextRecord_;
  if (start == fileSize_) return 1;
  std::uint32_t leading = 0, trailing = 0;
  if (!markerAt(start, swapped_, leading)) {
    fault = "a record marker is cut short " + offsetText(start);
    return 2;
  }
  if (leading & kContinuedBit) {
    fault = "a continued record (length marker with the top bit set) " + offsetText(start);
    return 2;
  }
  const std::uint64_t dataStart = start + kMarkerBytes;
  // Subtracting avoids overflow. With a 100-byte file, a marker at byte 80 and a length of 16, 16
  // data bytes and the 4-byte trailer need 20 of the 16 left, so the record is refused.
  if (fileSize_ - dataStart < std::uint64_t{leading} + kMarkerBytes) {
    fault = "a record of " + std::to_string(leading) + " bytes " + offsetText(start) + " runs past the end of the file";
    return 2;
  }
  if (!markerAt(dataStart + leading, swapped_, trailing) || trailing != leading) {
    fault = "the record " + offsetText(start) + " does not end with its length (" + std::to_string(leading) + ")";
    return 2;
  }
  position_ = dataStart;
  // The next record's start is fixed here, independent of how much of this one is read.
  nextRecord_ = dataStart + leading + kMarkerBytes;
  remaining_ = leading;
  inRecord_ = true;
  length = leading;
  return 0;
}

int SequentialRecordReader::readAt(void* data, std::size_t count, std::string& fault) {
  // Reads never cross the record's end; asking for more than remains, or reading outside a record,
  // is a fault.
  if (!inRecord_ || count > remaining_) {
    fault = "a record holds fewer bytes than its contents need";
    return 2;
  }
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  // Short reads continue from where they stopped and interrupted reads are retried; zero bytes
  // before the count is met means the file shrank.
  while (done < count) {
    const ssize_t got = ::pread(fd_, bytes + done, count - done, static_cast<off_t>(position_ + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      fault = got < 0 ? std::string(std::strerror(errno)) : "the file ended inside a record";
      return 2;
    }
    done += static_cast<std::size_t>(got);
  }
  position_ += count;
  remaining_ -= static_cast<std::uint32_t>(count);
  return 0;
}

int SequentialRecordReader::readBytes(void* data, std::size_t count, std::string& fault) {
  return readAt(data, count, fault);
}

int SequentialRecordReader::readWords(void* words, std::size_t count, std::string& fault) {
  // Whole words only: 10 remaining bytes allow 2 words.
  if (count > remaining_ / 4) {
    fault = "a record holds fewer words than its contents need";
    return 2;
  }
  if (const int status = readAt(words, count * 4, fault)) return status;
  // Swapping is done in place after the read, four bytes at a time.
  if (swapped_) {
    // Word by word through memcpy: the caller's storage may hold reals.
    auto* bytes = static_cast<unsigned char*>(words);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t word = loadWord(bytes + 4 * i, true);
      std::memcpy(bytes + 4 * i, &word, 4);
    }
  }
  return 0;
}

int SequentialRecordReader::readInt(std::int32_t& value, std::string& fault) {
  std::uint32_t word = 0;
  if (const int status = readWords(&word, 1, fault)) return status;
  std::memcpy(&value, &word, sizeof value);
  return 0;
}

int SequentialRecordReader::readReal(float& value, std::string& fault) {
  std::uint32_t word = 0;
  if (const int status = readWords(&word, 1, fault)) return status;
  std::memcpy(&value, &word, sizeof value);
  return 0;
}

// Moves past bytes without reading them, under the same bound as readAt.
int SequentialRecordReader::skipBytes(std::uint64_t count, std::string& fault) {
  if (!inRecord_ || count > remaining_) {
    fault = "a record holds fewer bytes than its contents need";
    return 2;
  }
  position_ += count;
  remaining_ -= static_cast<std::uint32_t>(count);
  return 0;
}
