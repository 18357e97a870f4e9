// CHICVT's pieces: the name sequence, the fast field editing against the
// shared editing, and the CHI reader and FXYE records on small profiles.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "chi_sequence.hpp"
#include "fast_fields.hpp"
#include "fxye_conversion.hpp"
#include "two_column_profile.hpp"
#include "terminal/fixed_field.hpp"     // readRealField
#include "terminal/fortran_format.hpp"  // fmtE

namespace {

TEST(ChiSequence, NamesOfTheSequence) {
  struct Case {
    const char* first;
    const char* last;
    int firstNumber, lastNumber;
    int next;                // a later number of the sequence
    const char* nextName;    // its file name
  };
  const Case cases[] = {
      {"x_1.chi", "x_3.chi", 1, 3, 2, "x_2.chi"},
      {"scan_9.chi", "scan_12.chi", 9, 12, 10, "scan_10.chi"},      // a digit more
      {"scan_99.chi", "scan_101.chi", 99, 101, 100, "scan_100.chi"},
      {"scan_001.chi", "scan_120.chi", 1, 120, 2, "scan_002.chi"},  // padding kept
      {"scan_01.chi", "scan_120.chi", 1, 120, 100, "scan_100.chi"},
      {"my_run_7.chi", "my_run_8.chi", 7, 8, 8, "my_run_8.chi"},    // the last "_" counts
      {"data/run_1/a_5.chi", "data/run_1/a_6.chi", 5, 6, 6, "data/run_1/a_6.chi"},
      {"x_5.chi", "x_2.chi", 5, 2, 6, "x_6.chi"},
      {"x_1.chi", "x_1000.chi", 1, 1000, 2, "x_2.chi"},             // any number of digits
      {"run_0001.xy", "run_0010.xy", 1, 10, 10, "run_0010.xy"},     // four digits: the width kept
      {"s_000000000007.xy", "s_000000000009.xy", 7, 9, 8, "s_000000000008.xy"},
      {"x_123456789.chi", "x_123456790.chi", 123456789, 123456790, 123456790, "x_123456790.chi"},
      {"x_2.data.gz", "x_4.data.gz", 2, 4, 3, "x_3.data.gz"},       // the whole suffix follows
  };
  for (const Case& c : cases) {
    ChiSequence sequence;
    std::string message;
    ASSERT_EQ(parseFirstName(c.first, sequence, message), 0) << c.first;
    ASSERT_EQ(parseLastName(c.last, sequence, message), 0) << c.last;
    EXPECT_EQ(sequence.firstNumber, c.firstNumber) << c.first;
    EXPECT_EQ(sequence.lastNumber, c.lastNumber) << c.last;
    EXPECT_EQ(sequenceName(sequence, c.next), c.nextName) << c.first;
  }
}

TEST(ChiSequence, NamesThatAreNotASequence) {
  struct Case {
    const char* first;
    const char* last;  // null: the first name is already refused
    int lastStatus;
    const char* message;
  };
  const Case cases[] = {
      {"scan1", nullptr, 0, " ERROR - no '.' in the file name scan1"},
      {"scan1.chi", nullptr, 0, " ERROR - no '_' before the '.' in the file name scan1.chi"},
      {"a_b/scan.chi", nullptr, 0, " ERROR - no '_' before the '.' in the file name a_b/scan.chi"},
      {"scan_a1.chi", nullptr, 0, " ERROR - no data set number before the '.' in the file name scan_a1.chi"},
      // Letters after the "_" are no number, however many (five read as data set 0).
      {"scan_blank.xy", nullptr, 0, " ERROR - no data set number before the '.' in the file name scan_blank.xy"},
      {"x_.chi", nullptr, 0, " ERROR - no data set number before the '.' in the file name x_.chi"},
      // A number no sequence can count is refused, never read as 0.
      {"run_1234567890.xy", nullptr, 0,
       " ERROR - the data set number of run_1234567890.xy has more digits than a sequence can count"},
      {"run_1.xy", "run_99999999999.xy", 2,
       " ERROR - the data set number of run_99999999999.xy has more digits than a sequence can count"},
      {"x_1.chi", "y_3.chi", 1, " ERROR - first & last files not from sequence"},
      {"x_1.chi", "", 1, " ERROR - first & last files not from sequence"},
      {"x_1.chi", "x_3", 2, " ERROR - no '.' in the file name x_3"},
  };
  for (const Case& c : cases) {
    ChiSequence sequence;
    std::string message;
    if (!c.last) {
      EXPECT_NE(parseFirstName(c.first, sequence, message), 0) << c.first;
    } else {
      ASSERT_EQ(parseFirstName(c.first, sequence, message), 0) << c.first;
      EXPECT_EQ(parseLastName(c.last, sequence, message), c.lastStatus) << c.last;
    }
    EXPECT_EQ(message, c.message);
  }
}

TEST(ChiSequence, OutputNameEndsAtTheFirstDotOfTheFileName) {
  EXPECT_EQ(outputName("scan_1.chi"), "scan_1.TLK");
  EXPECT_EQ(outputName("x_2.data.gz   "), "x_2.TLK");
  EXPECT_EQ(outputName("../run.3/x_2.chi"), "../run.3/x_2.TLK");
}

float floatFromBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The fast writer must give exactly fmtE's text, rounding ties to even.
TEST(FastFields, E6MatchesTheSharedEditing) {
  std::vector<float> values = {0.0f, -0.0f, 1234.5f, -1234.5f, 123456.5f, 123457.5f, 0.5f, 1.0e-30f,
                               3.4e38f, 1.4e-45f, 999999.5f, 9999995.0f, 0.1f, -7.0e-8f};
  std::mt19937 random(12345);
  for (int i = 0; i < 200000; ++i) {
    const float value = floatFromBits(static_cast<std::uint32_t>(random()));
    if (std::isfinite(value)) values.push_back(value);
  }
  for (float value : values) {
    std::string fast;
    appendE6(fast, value, 15);
    ASSERT_EQ(fast, fmtE(value, 15, 6)) << value;
  }
  std::string infinite;
  appendE6(infinite, INFINITY, 15);
  EXPECT_EQ(infinite, fmtE(INFINITY, 15, 6));
}

// The fast reader must give exactly readRealField's value and status.
TEST(FastFields, RealReaderMatchesTheSharedReader) {
  const char* fields[] = {" 0.3000000E+01", "  -0.2039971E+02", "12.5", "  12", "1 2.5", "+2.5E+03", "4.5-1",
                          "1.0D2",          "-1.0e-2",          "",     "   ", ".",    "1.5e",     "nan",
                          "inf",            "1.5x",             "-.5",  "5.",  "1e5", "0x1p3",    "3.4e39"};
  for (const char* field : fields) {
    float fast = -1.0f, shared = -1.0f;
    const int fastStatus = readRealFieldFast(field, 7, fast);
    const int sharedStatus = readRealField(field, 7, shared);
    EXPECT_EQ(fastStatus, sharedStatus) << '"' << field << '"';
    if (sharedStatus == 0) {
      EXPECT_EQ(fast, shared) << '"' << field << '"';
    }
  }
  std::mt19937 random(54321);
  for (int i = 0; i < 20000; ++i) {
    const float value = floatFromBits(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(value)) continue;
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", static_cast<int>(random() % 9), static_cast<double>(value));
    float fast = 0.0f, shared = 0.0f;
    ASSERT_EQ(readRealFieldFast(text, 7, fast), readRealField(text, 7, shared)) << text;
    ASSERT_EQ(fast, shared) << text;
  }
}

// A CHI data line: 2-theta in columns 1-14, intensity in 15-29.
std::string point(const char* twoTheta, const char* intensity) {
  return fmtA(twoTheta, 14) + fmtA(intensity, 15) + "\n";
}

const std::string kHeader = "title\nh2\nh3\n";

// A header that fails is neither layout: the error says what each expects,
// naming the first line that is not blank.
std::string headerError(const char* error, int firstLine = 1) {
  return std::string(error) +
         "; neither layout fits: expected a CHI header's point count on line 4, or a comment or two numbers on line " +
         std::to_string(firstLine);
}

TEST(ChiProfileReader, BadInputNamesTheLine) {
  struct Case {
    std::string content;
    std::string error;
  };
  const Case cases[] = {
      {kHeader, headerError("end of file in the header, line 4")},
      {kHeader + "      x3\n", headerError("bad point count in line 4, columns 7-11")},
      {kHeader + "      -2\n", headerError("bad point count in line 4, columns 7-11")},
      {kHeader + "      3\n" + point("1.0", "5.0") + point("2.0", "6.0"),
       "end of file in line 7: 3 points expected, 2 found"},
      {kHeader + "      2\n" + point("1.0", "5.0") + point("2.0", "abc"), "bad real number in line 6"},
      {kHeader + "      2\n" + point("1.0", "5.0") + point("2.0.1", "6.0"), "bad real number in line 6"},
  };
  for (const Case& c : cases) {
    ChiProfile profile;
    std::string error;
    EXPECT_EQ(readChiProfile(c.content, profile, error), 1) << c.content;
    EXPECT_EQ(error, c.error);
  }
}

// Counts as writers lay them out: inside columns 7-11 they are read as the
// field; standing elsewhere, they are read whole.
TEST(ChiProfileReader, CountWhereverItStands) {
  struct Case {
    const char* countLine;
    int count;
  };
  const Case cases[] = {
      {"         12", 12},
      {"     12", 12},       // columns 6-7: crosses the field's start
      {"      1 2", 1},      // two words in the field: the first is the count
      {"       12000", 12000},  // 7 blanks and 5 digits: the field alone gives 1200
      {"        1200", 1200},   // 8 blanks and 4 digits: the field alone gives 120
      {"\t12", 12},          // after a TAB: the field alone is blank
      {"12", 12},            // from column 1
      {"  12   points", 12},
      {"   +7", 7},
  };
  for (const Case& c : cases) {
    std::string content = kHeader + c.countLine + "\n";
    for (int i = 0; i < c.count; ++i) content += point("10.0", "1.0");
    ChiProfile profile;
    std::string error;
    ASSERT_EQ(readChiProfile(content, profile, error), 0) << c.countLine << ": " << error;
    EXPECT_EQ(profile.twoTheta.size(), static_cast<std::size_t>(c.count)) << c.countLine;
  }
}

// Points as writers lay them out. Each number inside its field is read as the
// field (blanks ignored, 7 implied decimals); a line with a number outside its
// field, or two numbers in one field, is read as blank- or TAB-separated words.
TEST(ChiProfileReader, PointsWhereverTheyStand) {
  struct Case {
    const char* line;
    float twoTheta, intensity;
  };
  const Case cases[] = {
      {" 0.3000000E+01  0.2930960E+02", 3.0f, 29.3096f},       // Fit2D
      {" 0.3000000E+01  0.2930960E+02  0.1000000E+01", 3.0f, 29.3096f},  // a third column is not read
      {"         10.10", 10.1f, 0.0f},                          // an empty field reads as 0
      {"  1015.0000E-2             17", 10.15f, 17e-7f},        // in its field: implied decimals
      {" 3.0000000e+00   2.9309600e+01", 3.0f, 29.3096f},       // ' %.7e   %.7e': y in columns 18-30
      {"3\t29.3096", 3.0f, 29.3096f},                          // TAB-separated
      {"3 17", 3.0f, 17.0f},                                    // words: no implied decimals
      {"              3.0           17", 3.0f, 17.0f},          // 17 crosses column 29
      {"  123456789012.5 1", 123456789012.5f, 1.0f},           // 2-theta crosses column 14
  };
  for (const Case& c : cases) {
    const std::string content = kHeader + "          1\n" + c.line + "\n";
    ChiProfile profile;
    std::string error;
    ASSERT_EQ(readChiProfile(content, profile, error), 0) << c.line << ": " << error;
    EXPECT_EQ(profile.twoTheta[0], c.twoTheta) << c.line;
    EXPECT_EQ(profile.intensity[0], c.intensity) << c.line;
  }
}

TEST(ChiProfileReader, CountsAndPointsThatAreNotNumbers) {
  struct Case {
    std::string content;
    std::string error;
  };
  const Case cases[] = {
      {kHeader + "Points\n", headerError("bad point count in line 4, columns 1-6")},
      {kHeader + "\tx3\n", headerError("bad point count in line 4, columns 2-3")},
      {kHeader + "       -1200\n", headerError("bad point count in line 4, columns 8-12")},
      {kHeader + "       12.5\n", headerError("bad point count in line 4, columns 7-11")},  // inside the field
      {kHeader + "\n", headerError("no point count in line 4")},
      {kHeader + " \t \n", headerError("no point count in line 4")},
      {kHeader + "          1\n 1.0e39 5\n", "bad real number in line 5"},  // beyond single precision
      {kHeader + "          1\n 5 -1e40\n", "bad real number in line 5"},
      {kHeader + "          1\n 123456789012345\n", "bad real number in line 5"},  // one number only
      {kHeader + "          1\n 3.0 abc\n", "bad real number in line 5"},
  };
  for (const Case& c : cases) {
    ChiProfile profile;
    std::string error;
    EXPECT_EQ(readChiProfile(c.content, profile, error), 1) << c.content;
    EXPECT_EQ(error, c.error) << c.content;
  }
}

// An FXYE file holds no negative, infinite or NaN uncertainty: the magnitude
// above 90 degrees, the largest real where the tangent is 0 or the estimate
// overflows.
TEST(FxyeRecords, UncertaintyIsAFiniteMagnitude) {
  struct Case {
    float twoTheta, intensity, uncertainty;
  };
  const Case cases[] = {
      {45.0f, 2500.0f, 5.0f},
      {135.0f, 2500.0f, 5.0f},  // tan 135 = -1
      {-45.0f, -2500.0f, 5.0f},
      {0.0f, 0.0f, FLT_MAX},    // 0/0 otherwise
      {0.0f, 100.0f, FLT_MAX},  // infinite otherwise
      {-0.0f, 100.0f, FLT_MAX},
      {1.0e-38f, 1.0e30f, FLT_MAX},  // overflows single precision
      {30.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const float e = fxyeUncertainty(c.twoTheta, c.intensity);
    if (c.uncertainty == 5.0f) EXPECT_NEAR(e, c.uncertainty, 1e-5f) << c.twoTheta;
    else EXPECT_EQ(e, c.uncertainty) << c.twoTheta << " " << c.intensity;
  }
  for (float twoTheta = -360.0f; twoTheta <= 360.0f; twoTheta += 0.25f) {
    const float e = fxyeUncertainty(twoTheta, 1000.0f);
    EXPECT_TRUE(std::isfinite(e) && e > 0.0f) << twoTheta;
  }
}

// Every record is 80 columns and CR LF; with fewer than two points there is no
// step to compute, and 0 is written instead of a division by zero.
TEST(FxyeRecords, ShortProfilesHaveAZeroStep) {
  struct Case {
    std::string content;
    const char* bankLine;
  };
  const Case cases[] = {
      {kHeader + "      0\n", "BANK 1    0    0 CONS 0.000000E+00 0.000000E+00 0 0  FXYE"},
      {kHeader + "      1\n" + point("5.0", "250.0"), "BANK 1    1    1 CONS 5.000000E+02 0.000000E+00 0 0  FXYE"},
      {kHeader + "      2\n" + point("5.0", "250.0") + point("5.5", "-4.0"),
       "BANK 1    2    2 CONS 5.000000E+02 5.000000E+01 0 0  FXYE"},
  };
  for (const Case& c : cases) {
    ChiProfile profile;
    std::string error, records;
    ASSERT_EQ(readChiProfile(c.content, profile, error), 0) << error;
    fxyeRecords(profile, records);
    const std::size_t recordCount = profile.twoTheta.size() + 2;
    ASSERT_EQ(records.size(), 82 * recordCount);
    for (std::size_t r = 0; r < recordCount; ++r) EXPECT_EQ(records.substr(82 * r + 80, 2), "\r\n");
    EXPECT_EQ(records.substr(82, 80), padRight(c.bankLine, 80));
    EXPECT_EQ(records.find("NaN"), std::string::npos);
  }
}

// Two-column profiles as integration software writes them: the first line
// that is not blank decides the layout; the first comment with text before
// the points is the title, else the file name; a third column is the
// uncertainty.
TEST(TwoColumnProfile, LayoutsOfOtherWriters) {
  struct Case {
    std::string content;
    const char* title;
    float lastTwoTheta, lastIntensity;
    float lastUncertainty;  // -1: estimated
  };
  const Case cases[] = {
      {"# run 7\n# 2theta I\n10.00 5\n10.01 6.5\n", "run 7", 10.01f, 6.5f, -1.0f},
      // Headers of column names, bare or as comments, and rules of "=" signs make no title.
      {"2Theta Intensity\n10.00 5\n10.01 6.5\n", "pattern.xy", 10.01f, 6.5f, -1.0f},
      {"# 2theta I sigma\n10.00 5 1\n10.01 6.5 2\n", "pattern.xy", 10.01f, 6.5f, 2.0f},
      {"# ======\n#\n# LaB6, 25 C\n# ======\n#  2th_deg  I\n10.00 5\n10.01 6.5\n", "LaB6, 25 C", 10.01f, 6.5f,
       -1.0f},
      {"\n  ! tab separated\n10.00\t5\n10.01\t\t6.5\n", "tab separated", 10.01f, 6.5f, -1.0f},
      {";\n; first comment with text\r\n10.00,5\r\n10.01 , 6.5\r\n", "first comment with text", 10.01f, 6.5f, -1.0f},
      {"10.00 5 1.5\n# a comment between\n\n10.01 6.5 2.5\n", "pattern.xy", 10.01f, 6.5f, 2.5f},
      {"#\n1.0e1, -5.0e0, 0.5\n10.01, 6.5, 0.25\n", "pattern.xy", 10.01f, 6.5f, 0.25f},
      {"10 5\n11 6\n12 7\n", "pattern.xy", 12.0f, 7.0f, -1.0f},  // integers: line 4 is no count
  };
  for (const Case& c : cases) {
    ChiProfile profile;
    std::string error;
    ASSERT_EQ(readChiProfile(c.content, profile, error, "pattern.xy"), 0) << c.content << ": " << error;
    EXPECT_EQ(profile.title, padRight(c.title, 80)) << c.content;
    EXPECT_EQ(profile.twoTheta.back(), c.lastTwoTheta) << c.content;
    EXPECT_EQ(profile.intensity.back(), c.lastIntensity) << c.content;
    if (c.lastUncertainty < 0.0f) EXPECT_TRUE(profile.uncertainty.empty()) << c.content;
    else EXPECT_EQ(profile.uncertainty.back(), c.lastUncertainty) << c.content;
  }
}

TEST(TwoColumnProfile, BadInputNamesTheLineAndWhatWasExpected) {
  const std::string kPointExpected =
      ": expected 2-theta and intensity (and an uncertainty), separated by blanks, TABs or a comma";
  struct Case {
    std::string content;
    std::string error;
  };
  const Case cases[] = {
      {"# t\n10.0 5\n10.1 abc\n", "bad point in line 3" + kPointExpected},
      {"# t\n10.0 5\n10.1\n", "bad point in line 3" + kPointExpected},
      {"# t\n10.0 5\n10.1 5 1 7\n", "bad point in line 3" + kPointExpected},  // a fourth column
      {"# t\n10.0,,5\n", "bad point in line 2" + kPointExpected},
      {"# t\n10.0 5,\n", "bad point in line 2" + kPointExpected},
      {"# t\n10.0 1e39\n", "bad point in line 2" + kPointExpected},  // beyond single precision
      {"# t\n10.0 5 1\n10.1 6\n", "bad point in line 3: expected 3 numbers, as on line 2"},
      {"# t\n10.0 5\n10.1 6 1\n", "bad point in line 3: expected 2 numbers, as on line 2"},
      {"# t\n10.0 5 -1\n", "negative uncertainty in line 2"},
      // A weight of 1/uncertainty**2 would be infinite.
      {"# t\n10.0 5 1\n10.1 5 0\n",
       "uncertainty 0 in line 3: the point would have an infinite weight; give each point an uncertainty above 0"},
      // 2-theta that does not rise, each fault named.
      {"# t\n12.0 5\n11.9 5\n11.8 5\n",
       "2-theta falls from 12 to 11.9 (line 2 to line 3); the FXYE file needs 2-theta rising by one constant step"},
      {"# t\n12.0 5\n12.0 6\n12.0 7\n",
       "line 3 repeats the 2-theta 12 of line 2; the FXYE file needs 2-theta rising by one constant step"},
      {"# t\n12,50 5\n12,55 6\n12,60 7\n",
       "2-theta does not rise from line 2 to line 3 (12, then 12): line 2 writes a decimal comma, which reads as a "
       "separator; write numbers with a decimal point"},
      {"# t\n# nothing else\n", "no point (2-theta and intensity) after the comments, line 2"},
      // Neither layout: a heading without a comment mark that names no columns.
      {"Profile 7\n10.0 5\n10.5 6\n11.0 7\n", headerError("bad point count in line 4, columns 1-4")},
      // Column names after the first point are no header.
      {"# t\n10.0 5\n2theta I\n", "bad point in line 3: expected 2-theta and intensity (and an uncertainty), "
                                    "separated by blanks, TABs or a comma"},
      {"\n\nPoints\n", headerError("end of file in the header, line 4", 3)},
  };
  for (const Case& c : cases) {
    ChiProfile profile;
    std::string error;
    EXPECT_EQ(readChiProfile(c.content, profile, error, "pattern.xy"), 1) << c.content;
    EXPECT_EQ(error, c.error) << c.content;
  }
}

// The FXYE file bins the profile with one step: a spread of the steps above
// 1e-4 of the mean step is refused with the range found. The check reads
// 2-theta as written: in single precision a step of 0.01 at 100 degrees
// would already spread by 1e-3.
TEST(TwoColumnProfile, StepsMustBeConstant) {
  auto profileOf = [](double start, double step, int count, int skipped) {
    std::string content = "# t\n";
    char line[64];
    for (int i = 0; i < count; ++i) {
      if (i == skipped) continue;
      std::snprintf(line, sizeof line, "%.5f 100\n", start + step * i);
      content += line;
    }
    return content;
  };
  struct Case {
    std::string content;
    const char* error;  // null: read
  };
  const Case cases[] = {
      {profileOf(100.0, 0.01, 500, -1), nullptr},
      {profileOf(150.0, -0.02, 100, -1),  // falling 2-theta: the FXYE file's step is positive
       "2-theta falls from 150 to 149.98 (line 2 to line 3); the FXYE file needs 2-theta rising by one constant step"},
      {profileOf(10.0, 0.01, 2, -1), nullptr},
      {profileOf(100.0, 0.01, 500, 250),
       "2-theta steps are not constant: from 0.01 to 0.02 degrees; the FXYE file needs one constant step"},
      {"# t\n10.0 1\n10.0 1\n10.0 1\n",
       "line 3 repeats the 2-theta 10 of line 2; the FXYE file needs 2-theta rising by one constant step"},
      {"# t\n10.0 1\n10.01 1\n10.020002 1\n",  // spread 2e-4
       "2-theta steps are not constant: from 0.01 to 0.010002 degrees; the FXYE file needs one constant step"},
  };
  for (const Case& c : cases) {
    ChiProfile profile;
    std::string error;
    const int status = readChiProfile(c.content, profile, error, "p.xy");
    if (!c.error) {
      EXPECT_EQ(status, 0) << error;
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(error, c.error);
    }
  }
}

// A given uncertainty is written as it stands, also where the estimate would
// be the largest real (2-theta = 0).
TEST(TwoColumnProfile, GivenUncertaintyReplacesTheEstimate) {
  ChiProfile profile;
  std::string error, records;
  ASSERT_EQ(readChiProfile("0 100 2.5\n1 400 0.5\n", profile, error, "p.xy"), 0) << error;
  fxyeRecords(profile, records);
  EXPECT_EQ(records.substr(2 * 82, 45), "   0.000000E+00   0.100000E+03   0.250000E+01");
  EXPECT_EQ(records.substr(3 * 82, 45), "   0.100000E+03   0.400000E+03   0.500000E+00");
}

// The file written block by block holds the bytes fxyeRecords makes, over
// several blocks and a partial last one; no temporary is left beside it.
TEST(FxyeFile, WrittenAsMadeEqualsTheWholeRecords) {
  ChiProfile profile;
  profile.title = std::string("streamed").append(72, ' ');
  for (int i = 0; i < 10000; ++i) {
    profile.twoTheta.push_back(2.0f + 0.01f * static_cast<float>(i));
    profile.intensity.push_back(static_cast<float>(i % 977) - 100.0f);
  }
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / "chicvt-stream-test";
  std::filesystem::remove_all(directory);
  std::filesystem::create_directory(directory);
  const std::string path = (directory / "scan_1.TLK").string();
  std::string error, records;
  ASSERT_EQ(writeFxyeFile(path, profile, error), 0) << error;
  fxyeRecords(profile, records);
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.size(), 82u * 10002u);
  EXPECT_TRUE(written == records);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(directory);
}

}  // namespace
