// The reader of length-framed sequential records: the byte order found from
// the first record, the records and words read in it, and damaged framing.
// (Tested here, where its first user, the covariance file, is tested.)
#include "expfile/sequential_records.hpp"

#include <gtest/gtest.h>

#include "exp_test_files.hpp"
#include "framed_record_bytes.hpp"

namespace {



class SequentialRecords : public ScratchDirTest {};

// Both byte orders must give the same records and words; the reader works out the order from the
// first record's length marker.
TEST_F(SequentialRecords, EitherByteOrderReadsTheSameRecordsAndWords) {
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    FramedRecordBytes b(bigEndian);
    // An integer, a real and four characters make twelve bytes, the length checked below.
    b.integer(-7).real(2.5f).text("NAME").endRecord();
    // A zero-length record is still a record: beginRecord returns 0 with length 0 rather than end
    // of file.
    b.endRecord();  // an empty record
    // Four different bytes, so reading with the wrong byte order would give a different number.
    b.integer(0x01020304).endRecord();
    writeBytes("records.bin", b.bytes());
    // Status codes in these tests: 0 success, 1 end of file or missing file, 2 damaged framing or
    // a read past the record.
    SequentialRecordReader reader;
    std::string fault;
    ASSERT_EQ(reader.open("records.bin", fault), 0) << fault;
    EXPECT_EQ(reader.swapped(), bigEndian);  // this machine is little-endian
    std::uint32_t length = 0;
    ASSERT_EQ(reader.beginRecord(length, fault), 0);
    EXPECT_EQ(length, 12u);
    std::int32_t number = 0;
    float real = 0;
    char text[4];
    ASSERT_EQ(reader.readInt(number, fault), 0);
    ASSERT_EQ(reader.readReal(real, fault), 0);
    ASSERT_EQ(reader.readBytes(text, 4, fault), 0);  // characters are not swapped
    EXPECT_EQ(number, -7);
    EXPECT_EQ(real, 2.5f);
    EXPECT_EQ(std::string(text, 4), "NAME");
    EXPECT_EQ(reader.readInt(number, fault), 2);  // nothing left in the record
    ASSERT_EQ(reader.beginRecord(length, fault), 0);
    EXPECT_EQ(length, 0u);
    ASSERT_EQ(reader.beginRecord(length, fault), 0);
    ASSERT_EQ(reader.readInt(number, fault), 0);
    EXPECT_EQ(number, 0x01020304);
    EXPECT_EQ(reader.beginRecord(length, fault), 1);  // end of file
  }
}

// The first record holds 12 bytes; after skipping 4, 8 remain.
TEST_F(SequentialRecords, UnreadPartsOfARecordAreSkipped) {
  FramedRecordBytes b(true);
  b.integer(1).integer(2).integer(3).endRecord().integer(4).endRecord();
  writeBytes("skip.bin", b.bytes());
  SequentialRecordReader reader;
  std::string fault;
  std::uint32_t length;
  std::int32_t number;
  ASSERT_EQ(reader.open("skip.bin", fault), 0);
  ASSERT_EQ(reader.beginRecord(length, fault), 0);
  ASSERT_EQ(reader.skipBytes(4, fault), 0);
  EXPECT_EQ(reader.remaining(), 8u);
  // Asking for 9 of the 8 remaining bytes is refused with 2. The next beginRecord still lands on
  // the second record, so unread bytes are passed over when a record begins.
  EXPECT_EQ(reader.skipBytes(9, fault), 2);
  ASSERT_EQ(reader.beginRecord(length, fault), 0);
  ASSERT_EQ(reader.readInt(number, fault), 0);
  EXPECT_EQ(number, 4);
}

TEST_F(SequentialRecords, DamagedFramingIsReportedNotFollowed) {
  struct Case {
    const char* why;
    std::string bytes;
    // openStatus is 2 when the first record fits neither byte order. Only then is open itself the
    // step that fails.
    int openStatus, recordStatus;  // recordStatus: of the second beginRecord
    const char* expected;
  };
  auto framed = [](auto build) {
    FramedRecordBytes b(false);
    build(b);
    return b.bytes();
  };
  const std::string good = framed([](FramedRecordBytes& b) { b.integer(1).endRecord().integer(2).endRecord(); });
  // Each record of good is 12 bytes: marker, integer, marker. Keeping 14 bytes leaves half of the
  // second leading marker. Dropping the last 2 bytes cuts the trailing marker. The leading 8
  // against a trailing 4 makes a mismatch, and a marker with its top bit set is a continued
  // record.
  const Case cases[] = {
      {"text file", "Not a binary file at all\n", 2, 0, "either byte order"},
      {"first marker beyond the file", framed([](FramedRecordBytes& b) { b.integer(1).endRecordWithLength(400); }), 2, 0,
       "either byte order"},
      {"too short for a marker", "\x04\x00", 2, 0, "either byte order"},
      {"second record cut short", good.substr(0, good.size() - 2), 0, 2, "runs past the end"},
      {"second record's marker cut", good.substr(0, 14), 0, 2, "cut short"},
      {"second record's trailing marker differs",
       framed([](FramedRecordBytes& b) { b.integer(1).endRecord().integer(2).integer(3).endRecordWithLength(8, 4); }), 0, 2,
       "does not end with its length"},
      {"continued record", framed([](FramedRecordBytes& b) { b.integer(1).endRecord().endRecordWithLength(0x80000000u, 0x80000000u); }),
       0, 2, "continued record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    writeBytes("damaged.bin", c.bytes);
    SequentialRecordReader reader;
    std::string fault;
    EXPECT_EQ(reader.open("damaged.bin", fault), c.openStatus);
    // Whenever open succeeds the first record is intact, and the fault is found at the second
    // record.
    if (c.openStatus == 0) {
      std::uint32_t length;
      ASSERT_EQ(reader.beginRecord(length, fault), 0);
      EXPECT_EQ(reader.beginRecord(length, fault), c.recordStatus);
    }
    // Whichever call fails, the message must name the kind of damage.
    EXPECT_NE(fault.find(c.expected), std::string::npos) << fault;
  }
}

// A missing file is status 1 with a message. An empty file opens cleanly and then reports end of
// file, not damage. The same reader is reused after the failed open.
TEST_F(SequentialRecords, MissingFileAndEmptyFile) {
  SequentialRecordReader reader;
  std::string fault;
  EXPECT_EQ(reader.open("absent.bin", fault), 1);
  EXPECT_FALSE(fault.empty());
  writeBytes("empty.bin", "");
  ASSERT_EQ(reader.open("empty.bin", fault), 0);
  std::uint32_t length;
  EXPECT_EQ(reader.beginRecord(length, fault), 1);
}

}  // namespace
