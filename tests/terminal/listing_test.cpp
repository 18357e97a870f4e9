// The listing: page length, banner box geometry, page breaks and headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "terminal/listing.hpp"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Captures what banner writes on unit 6 for program PKSHAR and splits it at newlines, which
// getline drops from each line.
std::vector<std::string> bannerLines(const std::string& description) {
  Listing listing;
  CaptureStdout();
  listing.banner(6, "PKSHAR", description);
  std::istringstream shown(GetCapturedStdout());
  std::vector<std::string> lines;
  for (std::string line; std::getline(shown, line);) lines.push_back(line);
  return lines;
}

// Only the first two characters count, so "100" gives 10; unset, non-numeric and zero values fall
// back to 60.
TEST(Listing, PageLengthComesFromTheFirstTwoCharactersOfLENPAGE) {
  const struct {
    const char* value;  // nullptr: unset
    int pageLength;
  } cases[] = {{nullptr, 60}, {"66", 66}, {"100", 10}, {"x9", 60}, {"0", 60}};
  for (const auto& c : cases) {
    if (c.value) setenv("LENPAGE", c.value, 1);
    else unsetenv("LENPAGE");
    Listing listing;
    CaptureStdout();
    listing.banner(6, "T", "d");
    GetCapturedStdout();
    EXPECT_EQ(listing.pageLength(), c.pageLength) << (c.value ? c.value : "unset");
  }
  // Unset again so that later tests in the process get the default length of 60.
  unsetenv("LENPAGE");
}

// A 44-character description gives a box 46 wide inside, with one blank on each side, indented 16.
// The heading fills the same 46 with 9 blanks, the 29-character program line and 8 blanks. The
// second box is indented 8 and is 63 wide, 73 columns in all.
TEST(Listing, BannerBoxFollowsTheLongestDescriptionLine) {
  std::vector<std::string> lines = bannerLines(std::string(44, 'x'));
  ASSERT_GE(lines.size(), 15u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(16, ' ') + "|" + std::string(46, '-') + "|");
  EXPECT_EQ(lines[2], std::string(16, ' ') + "|" + std::string(9, ' ') + "Program PKSHAR Version MacOSX" +
                          std::string(8, ' ') + "|");
  EXPECT_EQ(lines[3], std::string(16, ' ') + "| " + std::string(44, 'x') + " |");
  EXPECT_EQ(lines[4].substr(0, 35), std::string(16, ' ') + "|   Distributed on ");
  EXPECT_EQ(lines[4].size(), 16u + 48u);
  EXPECT_EQ(lines[7], std::string(8, ' ') + "|" + std::string(63, '-') + "|");
  EXPECT_EQ(lines[11], std::string(8, ' ') + "|" + std::string(63, ' ') + "|");
  EXPECT_EQ(lines[14], "");
  for (int i = 8; i <= 13; ++i) EXPECT_EQ(lines[i].size(), 73u);

  // An 86-character description widens the box to 77 inside at indent 1, 80 columns in all. The
  // text is cut to 76, so no blank comes before the closing bar.
  lines = bannerLines(std::string(80, 'y') + "|short");
  EXPECT_EQ(lines[1], " |" + std::string(77, '-') + "|");
  EXPECT_EQ(lines[3], " | " + std::string(76, 'y') + "|");  // cut to 76 columns
}

TEST(Listing, ReserveBreaksThePageWhenTheLinesWouldNotFit) {
  Listing listing;
  listing.setTitle("An experiment");
  listing.lineCount(6) = 59;
  CaptureStdout();
  EXPECT_TRUE(listing.reserve(6, 2));
  const std::string header = GetCapturedStdout();
  EXPECT_EQ(listing.lineCount(6), 4);
  EXPECT_FALSE(listing.reserve(6, 1));
  ASSERT_EQ(header.size(), 123u);  // 121 columns, then the empty line
  EXPECT_EQ(header.substr(0, 14), "1An experiment");
  EXPECT_EQ(header.substr(67, 25), std::string(10, ' ') + "Version " + std::string(7, ' '));
  EXPECT_EQ(header.substr(112, 9), " Page   1");
}

// Lines that just fill the page stay on it; one more starts a new page.
TEST(Listing, ReserveKeepsARowThatEndsExactlyOnTheLastLine) {
  // A row fits while lines used plus reserved stays within 60: 58 + 2 = 60 stays, while 59 + 2 =
  // 61 breaks and leaves 2 header lines plus the reserved ones.
  const struct {
    int linesUsed, reserved;
    bool newPage;
  } cases[] = {{58, 2, false}, {59, 1, false}, {60, 0, false}, {0, 60, false},
               {59, 2, true},  {60, 1, true},  {0, 61, true}};
  for (const auto& c : cases) {
    Listing listing;
    listing.setPageLength(60);
    listing.lineCount(6) = c.linesUsed;
    CaptureStdout();
    EXPECT_EQ(listing.reserve(6, c.reserved), c.newPage) << c.linesUsed << " + " << c.reserved;
    const std::string written = GetCapturedStdout();
    EXPECT_EQ(written.empty(), !c.newPage);
    EXPECT_EQ(listing.lineCount(6), c.newPage ? 2 + c.reserved : c.linesUsed + c.reserved);
  }
}

// An executable that cannot be found gives 24 blanks. A bare name is looked up through PATH, and
// its stamp starts with a non-blank and has a blank at index 19.
TEST(Listing, BuildDateIsTheExecutablesTimeStampOrBlank) {
  setProgramInvocation("/nonexistent/program");
  EXPECT_EQ(BuildDate(), std::string(24, ' '));
  setProgramInvocation("sh");  // a bare name found through PATH
  const std::string stamp = BuildDate();
  ASSERT_EQ(stamp.size(), 24u);
  EXPECT_NE(stamp[0], ' ');
  EXPECT_EQ(stamp.substr(19, 1), " ");
  EXPECT_EQ(CurrentDateTime().size(), 20u);
}

}  // namespace
