// Numbered binary records read a block at a time: records across block
// boundaries, out of order, byte-swapped, and past a last record cut short.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/scratch_directory.hpp"
#include "expfile/binary_records.hpp"
#include "expfile/byte_order.hpp"

namespace {

constexpr int kWords = 18;
// More records than one block holds, so that reads cross block boundaries.
constexpr long kRecords = 5000;

std::uint32_t wordOf(long record, int word) { return static_cast<std::uint32_t>(record * 100 + word); }

class BlockedRecordReaderTest : public ScratchTest {
 protected:
  BlockedRecordReaderTest() : ScratchTest("records") {}
  // Writes the records (stored swapped when asked) and strayBytes more bytes.
  static void writeFile(bool swapped, int strayBytes) {
    std::FILE* file = std::fopen("R.BIN", "wb");
    for (long n = 1; n <= kRecords; ++n)
      for (int w = 0; w < kWords; ++w) {
        const std::uint32_t word = swapped ? byteSwap32(wordOf(n, w)) : wordOf(n, w);
        std::fwrite(&word, sizeof word, 1, file);
      }
    for (int i = 0; i < strayBytes; ++i) std::fputc(0x7f, file);
    std::fclose(file);
  }
};

TEST_F(BlockedRecordReaderTest, ReadsEveryRecordInAnyOrderAndEitherByteOrder) {
  for (bool swapped : {false, true}) {
    writeFile(swapped, 7);  // a last record cut short is not a record
    std::FILE* stream = std::fopen("R.BIN", "rb");
    ASSERT_NE(stream, nullptr);
    BlockedRecordReader reader;
    reader.reset(kWords);
    std::vector<std::uint32_t> record(kWords);
    const long order[] = {1, 2, 3640, 3641, 3642, 5000, 17, 4999, 3641, 1};
    for (long n : order) {
      ASSERT_EQ(reader.read(stream, n, swapped, record.data()), 0) << n;
      for (int w = 0; w < kWords; ++w) ASSERT_EQ(record[w], wordOf(n, w)) << n << " word " << w;
    }
    for (long n = 1; n <= kRecords; ++n) {
      ASSERT_EQ(reader.read(stream, n, swapped, record.data()), 0) << n;
      ASSERT_EQ(record[kWords - 1], wordOf(n, kWords - 1)) << n;
    }
    EXPECT_EQ(reader.read(stream, kRecords + 1, swapped, record.data()), kReadPastEnd);
    EXPECT_EQ(reader.read(stream, 0, swapped, record.data()), EINVAL);
    EXPECT_EQ(reader.read(nullptr, kRecords + 5, swapped, record.data()), EBADF);
    std::fclose(stream);
  }
}

}  // namespace
