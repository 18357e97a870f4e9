// The reflection formats of the import told apart by their first bytes, and
// the MTZ and XDS readers' refusals of damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "expwrite/reflection_formats.hpp"

namespace {

constexpr const char* kInsulinMtz =
    "/usr/lib/python3/dist-packages/iotbx/regression/data/insulin_unmerged_cutted_from_ccp4.mtz";

// One input and its expected outcome: the bytes read as file t.hkl, the options, and the status
// readReflectionFile returns, 0 when read and 1 when refused.
struct FormatCase {
  std::string bytes;
  ReflectionFileOptions options;
  int status;
  const char* messageOrFormat;  // the message's start (status 1), or data.format
};

const char* const kXdsHeader =
    "!FORMAT=XDS_ASCII    MERGE=TRUE    FRIEDEL'S_LAW=TRUE\n!UNIT_CELL_CONSTANTS= 5 6 7 90 95 90\n"
    "!X-RAY_WAVELENGTH=  0.71073\n!ITEM_H=1\n!ITEM_K=2\n!ITEM_L=3\n!ITEM_IOBS=4\n!ITEM_SIGMA(IOBS)=5\n!END_OF_HEADER\n";

TEST(ReflectionFormats, EachRecognisedByItsFirstBytesAndDamageNamed) {
  const std::string xds = kXdsHeader;
  const std::string integrate = "!OUTPUT_FILE=INTEGRATE.HKL    DATE= 8-Feb-2013\n!END_OF_HEADER\n";
  // By the messages they draw, options {true, "", ""} trigger the --hklf3 refusals and {false,
  // "I", "SIGI"} the --columns one; each damaged XDS case differs from a good file by one item,
  // and the last cases give empty input and bytes matching no format.
  const FormatCase cases[] = {
      {xds + " 1 0 0 12.5 1.5\n -1 2 3 1.0E+02 -1.0\n!END_OF_DATA\n", {}, 0, "XDS_ASCII (intensities)"},
      {integrate + " 1 2 3 6.0E+00 1.6E+01 1058.8\n!END_OF_DATA\n", {}, 0, "XDS INTEGRATE.HKL (intensities)"},
      {xds + " 1 0 0 12.5 1.5\n", {}, 1, "t.hkl: no \"!END_OF_DATA\" line: the file is cut short"},
      {xds + " 1 0 0 12.5 0.0\n!END_OF_DATA\n", {}, 1, "t.hkl, line 10: SIGMA is 0"},
      {xds + " 0 0 0 12.5 1.0\n!END_OF_DATA\n", {}, 1, "t.hkl, line 10: the reflection 0 0 0"},
      {xds + " 1 x 0 12.5 1.5\n!END_OF_DATA\n", {}, 1, "t.hkl, line 10: k is not an integer: \"x\""},
      {xds + " 1 0 0 nan 1.5\n!END_OF_DATA\n", {}, 1, "t.hkl, line 10: IOBS is not a number: \"nan\""},
      {xds + " 1 0 0 12.5\n!END_OF_DATA\n", {}, 1, "t.hkl, line 10: a short line: SIGMA is item 5 of 4"},
      {"!FORMAT=XDS_ASCII    MERGE=TRUE\n!ITEM_H=1\n 1 0 0 12.5 1.5\n!END_OF_DATA\n", {}, 1,
       "t.hkl: the header gives no !ITEM_K= column"},
      {"!FORMAT=XDS_ASCII\n!UNIT_CELL_CONSTANTS= 5 6 7\n", {}, 1,
       "t.hkl, line 2: UNIT_CELL_CONSTANTS= is not six numbers"},
      {xds + "!END_OF_DATA\n", {}, 1, "t.hkl: holds no reflection"},
      {xds, {true, "", ""}, 1, "t.hkl is an XDS file of intensities: --hklf3 is for SHELX files"},
      {"   1   2   3  123.45    2.50\n", {false, "I", "SIGI"}, 1,
       "--columns names the columns of an MTZ file: t.hkl is not one"},
      {"MTZ \x01\x02", {}, 1, "t.hkl: cannot be read as an MTZ file: "},
      {"MTZ \x01\x02", {true, "", ""}, 1, "t.hkl is an MTZ file, whose column types say what it holds"},
      {"data_x\n", {true, "", ""}, 1, "t.hkl is a CIF, whose item names say what it holds"},
      {"   1   2   3  123.45    2.50\n", {}, 0, "SHELX HKLF 4 (F**2)"},
      {"", {}, 1, "t.hkl holds no reflection (the file is empty)"},
      {"TITL a SHELX instruction file\n", {}, 1, "t.hkl is none of the reflection formats read:\n   MTZ"},
      {std::string("\x89PNG\r\n\x1a\n", 8), {}, 1, "t.hkl is none of the reflection formats read:"},
  };
  for (const FormatCase& c : cases) {
    MeasuredReflections data;
    std::string message;
    // The input and message are streamed on failure; ASSERT stops the loop at the first wrong
    // status, so the checks below never run on a mismatched case.
    ASSERT_EQ(readReflectionFile(c.bytes, "t.hkl", c.options, data, message), c.status) << c.bytes << message;
    // A read file is checked by its format name; a refusal only by its start, since rfind at
    // position 0 returns 0 exactly when the message begins with the expected text.
    if (c.status == 0) EXPECT_EQ(data.format, c.messageOrFormat);
    else EXPECT_EQ(message.rfind(c.messageOrFormat, 0), 0u) << message;
  }
}

TEST(ReflectionFormats, XdsHeaderGivesCellAndWavelengthAndRejectedAreCounted) {
  MeasuredReflections data;
  std::string message;
  // Three data rows, one with SIGMA -1.0: the file still reads, but only two reflections are kept
  // and one is counted in leftOut.
  const std::string text = std::string(kXdsHeader) + " 1 0 0 12.5 1.5\n -1 2 3 1.0E+02 -1.0\n 2 0 0 3 1\n!END_OF_DATA\n";
  ASSERT_EQ(readReflectionFile(text, "x.hkl", {}, data, message), 0) << message;
  ASSERT_EQ(data.reflections.size(), 2u);
  EXPECT_EQ(data.leftOut, 1u);
  EXPECT_EQ(data.measured, Measured::FSquared);
  ASSERT_TRUE(data.cell && data.wavelength);
  // Indices 3 and 4 are the fourth and fifth UNIT_CELL_CONSTANTS values, 90 and 95, so the six
  // numbers are kept in order.
  EXPECT_EQ((*data.cell)[3], 90.0);
  EXPECT_EQ((*data.cell)[4], 95.0);
  EXPECT_EQ(*data.wavelength, 0.71073);
}

// Damage done to a real unmerged MTZ file: rows the header announces but the
// file lacks, a symmetry code naming no operator, missing values.
TEST(ReflectionFormats, DamagedMtzRefusedAndMissingValuesLeftOut) {
  std::ifstream file(kInsulinMtz, std::ios::binary);
  if (!file) GTEST_SKIP() << kInsulinMtz << " is absent";
  // The whole file as bytes; each case below damages its own copy, so the cases do not affect one
  // another.
  const std::string original{std::istreambuf_iterator<char>(file), {}};
  constexpr std::size_t kColumns = 18, kIsymColumn = 3, kIColumn = 5;
  // Overwrites one float of the row data, which these offsets take to start at byte 80 with 18
  // four-byte columns per row; row 4, column 3 lands at 80 + 4 × (4 × 18 + 3) = 380.
  auto setWord = [](std::string& bytes, std::size_t row, std::size_t column, float value) {
    std::memcpy(&bytes[80 + 4 * (row * kColumns + column)], &value, 4);
  };
  MeasuredReflections data;
  std::string message;
  ASSERT_EQ(readReflectionFile(original, "i.mtz", {}, data, message), 0) << message;
  EXPECT_EQ(data.reflections.size(), 13u);
  EXPECT_EQ(data.format, "unmerged MTZ, columns I and SIGI (intensities)");
  // value_or(0) turns a missing wavelength into a failed comparison instead of an exception.
  EXPECT_EQ(data.wavelength.value_or(0), 0.979);

  std::string announced = original;
  const std::size_t ncol = announced.find("NCOL       18           13");
  ASSERT_NE(ncol, std::string::npos);
  // The 26 replaced characters keep the record's length and change only the row count from 13 to
  // 99999999, far more than the file's bytes hold.
  announced.replace(ncol, 26, "NCOL       18     99999999");
  EXPECT_EQ(readReflectionFile(announced, "i.mtz", {}, data, message), 1);
  EXPECT_EQ(message, "i.mtz: the headers announce 99999999 rows of 18 columns, which the file does not hold");

  std::string badCode = original;
  setWord(badCode, 4, kIsymColumn, 99.0f);
  EXPECT_EQ(readReflectionFile(badCode, "i.mtz", {}, data, message), 1);
  EXPECT_EQ(message, "i.mtz: an M/ISYM value names no symmetry operator of the file");

  std::string badIndex = original;
  setWord(badIndex, 2, 1, 0.5f);
  EXPECT_EQ(readReflectionFile(badIndex, "i.mtz", {}, data, message), 1);
  // Rows are reported from 1: the damaged row index 2 appears as row 3.
  EXPECT_EQ(message, "i.mtz: row 3: K is not an integer");

  std::string missing = original;
  // A NaN intensity is a missing value: the row is left out and counted, not refused, so 12 of 13
  // remain.
  setWord(missing, 0, kIColumn, NAN);
  ASSERT_EQ(readReflectionFile(missing, "i.mtz", {}, data, message), 0) << message;
  EXPECT_EQ(data.reflections.size(), 12u);
  EXPECT_EQ(data.leftOut, 1u);

  // A header position before the rows' start or past the file's end: gemmi
  // would seek there unchecked.
  for (const std::int32_t position : {0, -7, 20, 0x7fffffff}) {
    std::string moved = original;
    // Bytes 5 to 8 hold the header position as a 32-bit integer; each value written lies before
    // the rows or past the end.
    std::memcpy(&moved[4], &position, 4);
    EXPECT_EQ(readReflectionFile(moved, "i.mtz", {}, data, message), 1) << position;
    EXPECT_EQ(message, "i.mtz: cannot be read as an MTZ file: the header position (bytes 5-8) lies outside the file");
  }

  // A header record that starts with a byte above 127 (gemmi shifts it as a
  // signed char): an unknown record, as any other.
  std::string highByte = original;
  const std::size_t title = highByte.find("TITLE");
  ASSERT_NE(title, std::string::npos);
  // 0xC1 is above 127, so the record name no longer matches and the record must be passed over as
  // unknown.
  highByte[title] = static_cast<char>(0xC1);
  ASSERT_EQ(readReflectionFile(highByte, "i.mtz", {}, data, message), 0) << message;
  EXPECT_EQ(data.reflections.size(), 13u);

  // A history record that starts with blanks and ends without them: gemmi
  // trims it past its record buffer unless the reader guards it.
  std::string indented = original;
  const std::size_t history = indented.find("MTZHIST");
  ASSERT_NE(history, std::string::npos);
  // Records are 80 bytes, so history + 80 is the record after MTZHIST; it becomes 40 blanks
  // followed by 40 non-blanks.
  indented.replace(history + 80, 80, std::string(40, ' ') + std::string(40, 'x'));
  ASSERT_EQ(readReflectionFile(indented, "i.mtz", {}, data, message), 0) << message;
  EXPECT_EQ(data.reflections.size(), 13u);

  EXPECT_EQ(readReflectionFile(original, "i.mtz", {false, "I", "NOPE"}, data, message), 1);
  EXPECT_EQ(message, "i.mtz: no column is labelled NOPE");
  // Half the file is cut away, which is refused with the general MTZ failure prefix.
  EXPECT_EQ(readReflectionFile(original.substr(0, original.size() / 2), "i.mtz", {}, data, message), 1);
  EXPECT_EQ(message.rfind("i.mtz: cannot be read as an MTZ file: ", 0), 0u) << message;
}

}  // namespace
