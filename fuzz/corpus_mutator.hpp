// The mutations every corpus driver applies to its well-formed seeds where
// libFuzzer is not used: one set of edits, each driver choosing those that
// reach its format (records of fixed length, text lines, binary words, the
// bytes that mark or separate fields) and how many a mutated input gets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>  // std::size
#include <random>
#include <string>
#include <string_view>

// The edits a driver allows, or-ed together.
enum CorpusEdit : unsigned {
  kFlipByte = 1u << 0,     // a byte set to any value
  kCut = 1u << 1,          // the input cut short
  kInsertByte = 1u << 2,   // a byte of any value inserted
  kEraseRun = 1u << 3,     // up to 15 bytes taken out
  kRepeatTail = 1u << 4,   // the input from some point on repeated at its end
  kExtremeWord = 1u << 5,  // an aligned 4-byte word (a count, a marker) set to an extreme value
  kMarkerByte = 1u << 6,   // a byte replaced by one of the format's markers
  kRepeatUnit = 1u << 7,   // a record (recordLength > 0) or else a line repeated
  kInsertRun = 1u << 8,    // a run of up to 200 equal bytes inserted
};

struct CorpusMutation {
  unsigned edits = kFlipByte | kCut | kInsertByte;
  int minEdits = 1, maxEdits = 3;  // edits per mutated input
  std::size_t keep = 0;            // leading bytes never changed (a layout selector)
  std::size_t recordLength = 0;    // kRepeatUnit: fixed-length records of this many bytes
  std::string_view markers = {};   // kMarkerByte: the bytes that mean something in the format
};

class CorpusMutator {
 public:
  CorpusMutator(std::uint32_t seed, const CorpusMutation& mutation) : random_(seed), mutation_(mutation) {}

  // A number in 0 .. range-1 from the mutator's generator, for the seeds.
  std::size_t below(std::size_t range) { return range == 0 ? 0 : static_cast<std::size_t>(random_() % range); }
  std::mt19937& random() { return random_; }

  // Applies minEdits .. maxEdits edits chosen among the allowed ones; the
  // first `keep` bytes stay as they were.
  void mutate(std::string& bytes) {
    const int span = mutation_.maxEdits - mutation_.minEdits + 1;
    const int count = mutation_.minEdits + static_cast<int>(below(static_cast<std::size_t>(span > 0 ? span : 1)));
    for (int e = 0; e < count && bytes.size() > mutation_.keep; ++e) apply(bytes, chooseEdit());
  }

 private:
  unsigned chooseEdit() {
    unsigned allowed[16];
    int n = 0;
    for (unsigned bit = 1; bit <= kInsertRun; bit <<= 1)
      if ((mutation_.edits & bit) && (bit != kMarkerByte || !mutation_.markers.empty())) allowed[n++] = bit;
    return n == 0 ? kFlipByte : allowed[below(static_cast<std::size_t>(n))];
  }

  void apply(std::string& bytes, unsigned edit) {
    const std::size_t at = mutation_.keep + below(bytes.size() - mutation_.keep);
    switch (edit) {
      case kFlipByte: bytes[at] = static_cast<char>(random_()); break;
      case kCut: bytes.resize(at); break;
      case kInsertByte: bytes.insert(at, 1, static_cast<char>(random_())); break;
      case kEraseRun: bytes.erase(at, below(16)); break;
      case kRepeatTail: bytes += bytes.substr(at); break;
      case kExtremeWord: {
        static constexpr std::uint32_t kExtremes[] = {0,     1,          0x7FFFFFFF, 0x80000000,
                                                      0xFFFFFFFF, 46340, 0x00010000, 0x01000000};
        const std::uint32_t value = kExtremes[below(std::size(kExtremes))];
        const std::size_t word = at - at % 4 < mutation_.keep ? at : at - at % 4;
        for (std::size_t i = 0; i < 4 && word + i < bytes.size(); ++i)
          bytes[word + i] = static_cast<char>(value >> (8 * i));
        break;
      }
      case kMarkerByte: bytes[at] = mutation_.markers[below(mutation_.markers.size())]; break;
      case kRepeatUnit: repeatUnit(bytes, at); break;
      case kInsertRun: bytes.insert(at, std::string(1 + below(200), static_cast<char>(random_()))); break;
    }
  }

  // The fixed-length record, or the line, that holds byte `at`, repeated after itself.
  void repeatUnit(std::string& bytes, std::size_t at) {
    std::size_t start = 0, length = 0;
    if (mutation_.recordLength > 0) {
      start = at - at % mutation_.recordLength;
      length = mutation_.recordLength;
    } else {
      const std::size_t newline = at == 0 ? std::string::npos : bytes.rfind('\n', at - 1);
      start = newline == std::string::npos ? 0 : newline + 1;
      const std::size_t end = bytes.find('\n', start);
      length = end == std::string::npos ? bytes.size() - start : end - start + 1;
    }
    if (start < mutation_.keep) return;
    bytes.insert(start, bytes.substr(start, length));
  }

  std::mt19937 random_;
  CorpusMutation mutation_;
};
