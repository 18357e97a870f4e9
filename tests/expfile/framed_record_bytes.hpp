// A file of unformatted sequential records as the Fortran programs write them,
// built in memory for the readers' tests.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

// Files of framed sequential records in either byte order, built word by
// word (covariance files and the sequential reader's own tests).
class FramedRecordBytes {
 public:
  explicit FramedRecordBytes(bool bigEndian) : bigEndian_(bigEndian) {}
  FramedRecordBytes& integer(std::int32_t v) { return word(std::bit_cast<std::uint32_t>(v)); }
  FramedRecordBytes& real(float v) { return word(std::bit_cast<std::uint32_t>(v)); }
  FramedRecordBytes& text(const std::string& s) {
    data_ += s;
    return *this;
  }
  // Closes the record being built: its data framed by its length.
  FramedRecordBytes& endRecord() { return endRecordWithLength(static_cast<std::uint32_t>(data_.size())); }
  FramedRecordBytes& endRecordWithLength(std::uint32_t leading, std::uint32_t trailing = UINT32_MAX) {
    std::string marker = wordBytes(leading);
    file_ += marker + data_ + (trailing == UINT32_MAX ? marker : wordBytes(trailing));
    data_.clear();
    return *this;
  }
  const std::string& bytes() const { return file_; }

 private:
  FramedRecordBytes& word(std::uint32_t w) {
    data_ += wordBytes(w);
    return *this;
  }
  std::string wordBytes(std::uint32_t w) const {
    char b[4];
    for (int i = 0; i < 4; ++i) b[bigEndian_ ? i : 3 - i] = static_cast<char>((w >> (24 - 8 * i)) & 0xFF);
    return std::string(b, 4);
  }
  bool bigEndian_;
  std::string data_, file_;
};
