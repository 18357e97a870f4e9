// The per-phase control record: positional words, cut-offs present or absent,
// peak option and coordinate mode.
#include <gtest/gtest.h>

#include "geometry/control_record.hpp"

namespace {

// The key carries the phase number as its last character after a fixed prefix.
TEST(ControlRecord, Key) {
  EXPECT_EQ(controlRecordKey(1), "  BDAG CDAT1");
  EXPECT_EQ(controlRecordKey(9), "  BDAG CDAT9");
}

TEST(ControlRecord, PositionalWords) {
  // One record value and the control fields it must yield; an absent cut-off is expected to read
  // 0.
  struct Case {
    const char* value;
    bool dmaxAbsent;
    float dmax;
    bool daglAbsent;
    float dagl;
    const char* peakOption;
    const char* mode;
  } cases[] = {
      {"DMAX 3.2 DAGL 2.6 FORA ONCR", false, 3.2f, false, 2.6f, "FORA", "ONCR"},
      {"DMAX 3.0 DAGL 2.5", false, 3.0f, false, 2.5f, "    ", "DFLT"},
      {"", true, 0.0f, true, 0.0f, "    ", "DFLT"},
      // DAGL first: the DAGL test is made on the second word, so neither is set.
      {"DAGL 2.5 NONE ONCR", true, 0.0f, true, 0.0f, "NONE", "ONCR"},
      {"DMAX 2.8 NONE FORA XYZW", false, 2.8f, true, 0.0f, "FORA", "XYZW"},
      {"DMAXIMUM 3 DAGLE 2 FORAXYZ ONCRX", false, 3.0f, false, 2.0f, "FORA", "ONCR"},  // 4 characters compared
      {"dmax 3.5 dagl 2.4 fora oncr", false, 3.5f, false, 2.4f, "FORA", "ONCR"},
      {"DMAX,3.5,DAGL,2.4,,ONCR", false, 3.5f, false, 2.4f, "    ", "ONCR"},
      {"DMAX 3.5 DAGL 2.4 NONE OD", false, 3.5f, false, 2.4f, "NONE", "OD  "},
      {"DMAX 1/2 DAGL 2E-1", false, 0.5f, false, 0.2f, "    ", "DFLT"},
  };
  // Each value is padded with blanks to 68 characters before parsing, so the words are read from a
  // full-width record.
  for (const Case& c : cases) {
    DistAngleControl control;
    std::string badWord;
    ASSERT_EQ(parseControlRecord(std::string(c.value) + std::string(68 - std::string(c.value).size(), ' '), control,
                                 badWord),
              0)
        << c.value;
    EXPECT_EQ(control.dmaxAbsent, c.dmaxAbsent) << c.value;
    EXPECT_FLOAT_EQ(control.dmax, c.dmax) << c.value;
    EXPECT_EQ(control.daglAbsent, c.daglAbsent) << c.value;
    EXPECT_FLOAT_EQ(control.dagl, c.dagl) << c.value;
    EXPECT_EQ(control.peakOption, c.peakOption) << c.value;
    // An absent peak option reads as four blanks and an absent mode as DFLT; a shorter mode is
    // padded, as OD gives "OD  ".
    EXPECT_EQ(control.coordinateMode, c.mode) << c.value;
  }
}

// A cut-off whose value does not read returns status 1, puts the keyword and its word in badWord,
// and leaves that cut-off absent while the other is still read.
TEST(ControlRecord, UnreadableCutoffIsReported) {
  struct Case {
    const char* value;
    const char* badWord;
    bool dmaxAbsent, daglAbsent;
  } cases[] = {
      {"DMAX 3.2x DAGL 2.6", "DMAX 3.2x", true, false},
      {"DMAX 3.2 DAGL two FORA", "DAGL two", false, true},
  };
  for (const Case& c : cases) {
    DistAngleControl control;
    std::string badWord;
    // Here the value is passed without padding to 68 characters.
    EXPECT_EQ(parseControlRecord(c.value, control, badWord), 1) << c.value;
    EXPECT_EQ(badWord, c.badWord) << c.value;
    EXPECT_EQ(control.dmaxAbsent, c.dmaxAbsent) << c.value;
    EXPECT_EQ(control.daglAbsent, c.daglAbsent) << c.value;
  }
}

}  // namespace
