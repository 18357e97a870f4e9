// The publication file: its lines (checked against the Fortran edit
// descriptors they are written with), the input layout read back, the saved
// selection with its capacities, and the flag matching of new lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "common/scratch_directory.hpp"
#include "bondag/publication_file.hpp"
#include "terminal/unit_table.hpp"

namespace {

TEST(PublicationLines, HeaderInGeneralForm) {
  struct Case {
    float runValue;
    const char* expected;
  } cases[] = {
      {0.0f, "       12          0.0000    "},
      {0.1f, "       12         0.10000    "},
      {12345.6f, "       12          12346.    "},
      {99999.4f, "       12          99999.    "},
      {123456.0f, "       12         0.12346E+06"},
      {0.01f, "       12         0.10000E-01"},
      {-3.25f, "       12         -3.2500    "},
      {1.0e20f, "       12         0.10000E+21"},
  };
  for (const Case& c : cases) EXPECT_EQ(publicationHeader(12, c.runValue), c.expected) << c.runValue;
}

TEST(PublicationLines, DistanceAngleAndEndMarker) {
  EXPECT_EQ(publicationDistanceLine(true, {1, 1, 12, -102, 565}, 1.52345f, 0.00123f),
            "Y 1 0   1.52345   0.00123    1   12 -102  565");
  EXPECT_EQ(publicationAngleLine(false, {2, 3, 1, 12, 1, 555, -2, 545}, 109.4712f, 0.0123f),
            "N 2 1  109.4712    0.0123    3    1   12    1  555   -2  545");
  EXPECT_EQ(kPublicationEndMarker, "99999");
}

TEST(PublicationRecord, InputLayout) {
  struct Case {
    const char* line;
    int status;
    char flag;
    int phase, kind;
    std::array<int, 7> values;
  } cases[] = {
      {"Y 1 0   1.52345   0.00123    1   12 -102  565", 0, 'Y', 1, 0, {1, 12, -102, 565, 0, 0, 0}},
      {"y 2 1  109.4712    0.0123    3    1   12    1  555   -2  545", 0, 'y', 2, 1, {3, 1, 12, 1, 555, -2, 545}},
      {"99999", 0, '9', 99, 99, {}},
      {"", 0, ' ', 0, 0, {}},
      {"N 1", 0, 'N', 1, 0, {}},                                            // short line: blanks
      {"       12          0.0000    ", 0, ' ', 0, 0, {0, 0, 0, 0, 0, 0, 0}},  // the header reads, flag blank
      {"       12         0.12346E+06", 1, ' ', 0, 0, {}},                  // its exponent does not
      {"Y 1 0   1.52345   0.00123    1   1x -102  565", 1, ' ', 0, 0, {}},  // damaged digit
      {"Y 1 0   1.52345   0.00123    1   1240000  565", 1, ' ', 0, 0, {}}, // beyond 16 bits
      {"Y 1 0   1.52345   0.00123    1 1 2 -102  565", 0, 'Y', 1, 0, {1, 12, -102, 565, 0, 0, 0}},  // inner blank ignored
      {"Y 1 0   1.52345   0.00123\t   1   12 -102  565", 0, 'Y', 1, 0, {1, 12, -102, 565, 0, 0, 0}},
      {"Y-1 0", 0, 'Y', -1, 0, {}},
      {"YA1 0", 1, ' ', 0, 0, {}},
  };
  for (const Case& c : cases) {
    PublicationRecord record;
    ASSERT_EQ(readPublicationRecord(c.line, record), c.status) << c.line;
    if (c.status != 0) continue;
    EXPECT_EQ(record.flag, c.flag) << c.line;
    EXPECT_EQ(record.phase, c.phase) << c.line;
    EXPECT_EQ(record.kind, c.kind) << c.line;
    EXPECT_EQ(record.values, c.values) << c.line;
  }
}

TEST(SavedSelection, MatchesOnEveryKeyField) {
  SavedSelection saved;
  ASSERT_EQ(saved.addDistance({1, 3, 12, -102, 565}), 0);
  ASSERT_EQ(saved.addAngle({2, 3, 1, 12, 1, 555, -2, 545}), 0);
  EXPECT_TRUE(saved.hasDistance({1, 3, 12, -102, 565}));
  const DistanceKey otherDistances[] = {
      {2, 3, 12, -102, 565}, {1, 4, 12, -102, 565}, {1, 3, 11, -102, 565}, {1, 3, 12, 102, 565}, {1, 3, 12, -102, 555}};
  for (const DistanceKey& key : otherDistances) EXPECT_FALSE(saved.hasDistance(key)) << key.central;
  EXPECT_TRUE(saved.hasAngle({2, 3, 1, 12, 1, 555, -2, 545}));
  // Atoms 1 and 3 swapped is another line of the file.
  EXPECT_FALSE(saved.hasAngle({2, 12, 1, 3, -2, 545, 1, 555}));
  EXPECT_FALSE(saved.hasAngle({2, 3, 1, 12, 1, 555, -2, 546}));
  EXPECT_FALSE(saved.hasDistance({2, 3, 1, 12, 1}));  // kinds do not mix
}

class SavedSelectionFile : public ScratchTest {
 protected:
  SavedSelectionFile() : ScratchTest("bondag_selection") {}

  // Reads the file's text through a unit; returns what went to the message unit.
  std::string readSelection(const std::string& text, SavedSelection& saved) {
    writeTextFile("OLD.BONDAG", text);
    EXPECT_EQ(unitTable().open(kUnit, "OLD.BONDAG", "r"), 0);
    EXPECT_EQ(unitTable().open(kMessages, "messages.txt", "w"), 0);
    readSavedSelection(kUnit, saved, kMessages);
    unitTable().close(kUnit);
    unitTable().close(kMessages);
    return readTextFile("messages.txt");
  }

  static constexpr int kUnit = 31;
  static constexpr int kMessages = 32;
};

TEST_F(SavedSelectionFile, FlagsInEitherCaseDamagedLinesSkippedEndMarkerEnds) {
  const std::string text =
      "       12          0.0000    \n"
      "Y 1 0   1.52345   0.00123    1    2    1  555\n"
      "y 1 0   1.52345   0.00123    2    1    1  555\n"
      "N 1 0   1.52345   0.00123    1    3    1  555\n"
      "Y 1 0   1.5#345   0.00123    1    4 ####  555\n"  // damaged numbers: skipped
      "\x01\xff garbage\n"
      "Y 1 1  109.4712    0.0123    2    1    3    1  555   -1  555\n"
      "Y 1 7  109.4712    0.0123    2    1    3    1  555   -1  555\n"  // unknown kind: ignored
      "99999\n"
      "Y 1 0   1.52345   0.00123    1    5    1  555\n";  // after the end marker
  SavedSelection saved;
  EXPECT_EQ(readSelection(text, saved), "");
  EXPECT_EQ(saved.distanceCount(), 2);
  EXPECT_EQ(saved.angleCount(), 1);
  EXPECT_TRUE(saved.hasDistance({1, 1, 2, 1, 555}));
  EXPECT_TRUE(saved.hasDistance({1, 2, 1, 1, 555}));
  EXPECT_FALSE(saved.hasDistance({1, 1, 3, 1, 555}));
  EXPECT_FALSE(saved.hasDistance({1, 1, 5, 1, 555}));
  EXPECT_TRUE(saved.hasAngle({1, 2, 1, 3, 1, 555, -1, 555}));
}

// Translations beyond -5..4 make the code 100*t1 + 10*t2 + t3 + 555
// ambiguous: t = (0,0,0) at 9.5 A and (1,-10,0) at 70 A share 555. Only the
// line the user marked is flagged again: a line of a shared code must agree
// in its printed value; a line whose code is unique keeps its flag on the key
// alone (a refinement moves its value) unless another line with that key
// agrees. Before, every line sharing the code was flagged.
TEST_F(SavedSelectionFile, SharedTranslationCodesFlagOnlyTheMarkedLine) {
  const std::string near = "Y 1 0   9.50000   0.00100    1    2    1  555\n";
  const std::string far = "Y 1 0  70.12345   0.00300    1    2    1  555\n";
  const std::string moved = "Y 1 0   9.49000   0.00100    1    2    1  555\n";
  const DistanceKey key{1, 1, 2, 1, 555};
  const std::vector<DistanceLine> lines = {
      {key, printedDistance(9.5f), true},       // t = (0, 0, 0)
      {key, printedDistance(70.12345f), false},  // t = (1, -10, 0)
      {key, printedDistance(70.54321f), false},  // t = (-1, 10, 0)
      {{1, 1, 3, 1, 555}, printedDistance(9.5f), true},  // another neighbour: never flagged
  };
  const struct {
    std::string file;
    std::vector<bool> flags;
    const char* why;
  } cases[] = {
      {near, {true, false, false, false}, "the 9.5 A line marked"},
      {far, {false, true, false, false}, "a 70 A line marked"},
      {moved, {true, false, false, false}, "the 9.5 A line marked, its value moved since"},
      {near + far, {true, true, false, false}, "both marked"},
      {"", {false, false, false, false}, "nothing marked"},
  };
  for (const auto& c : cases) {
    SavedSelection saved;
    EXPECT_EQ(readSelection("       12          0.0000    \n" + c.file, saved), "");
    EXPECT_EQ(savedFlags(saved, lines), c.flags) << c.why;
  }
  // Angles alike, with the printed angle.
  SavedSelection saved;
  EXPECT_EQ(readSelection("Y 1 1   88.1234    0.0123    2    1    3    1  555    1 1555\n", saved), "");
  const AngleKey angleKey{1, 2, 1, 3, 1, 555, 1, 1555};
  const std::vector<AngleLine> angles = {{angleKey, printedAngle(12.5f), false},
                                         {angleKey, printedAngle(88.1234f), false}};
  EXPECT_EQ(savedFlags(saved, angles), (std::vector<bool>{false, true}));
}

TEST_F(SavedSelectionFile, CapacitiesKeepTheFirstAndReportOnce) {
  std::string text;
  char line[80];
  for (int k = 1; k <= 1200; ++k) {
    std::snprintf(line, sizeof line, "Y 1 0   1.52345   0.00123%5d%5d    1  555\n", k, k + 1);
    text += line;
  }
  for (int k = 1; k <= 5003; ++k) {
    std::snprintf(line, sizeof line, "Y 1 1  109.4712    0.0123%5d    1%5d    1  555   -1  555\n", k, k + 1);
    text += line;
  }
  text += "99999\n";
  SavedSelection saved;
  EXPECT_EQ(readSelection(text, saved),
            "Too many distances to publish, saving only first 1000 distances\n"
            "Too many angles to publish, saving only first 5000 angles\n");
  EXPECT_EQ(saved.distanceCount(), kMaxSavedDistances);
  EXPECT_EQ(saved.angleCount(), kMaxSavedAngles);
  EXPECT_TRUE(saved.hasDistance({1, 1000, 1001, 1, 555}));
  EXPECT_FALSE(saved.hasDistance({1, 1001, 1002, 1, 555}));
  EXPECT_TRUE(saved.hasAngle({1, 5000, 1, 5001, 1, 555, -1, 555}));
  EXPECT_FALSE(saved.hasAngle({1, 5001, 1, 5002, 1, 555, -1, 555}));
}

}  // namespace
