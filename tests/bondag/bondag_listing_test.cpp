// BONDAG's listing lines: the uncertainty notation of its four uses and the
// column layouts of the tables (expected strings checked against the Fortran
// edit descriptors the layouts are written with).
#include <gtest/gtest.h>

#include <limits>

#include "bondag/bondag_listing.hpp"

namespace {

// Each case pairs a value and its s.u. with one of four shared styles. The expected strings give
// distances 19 columns, angles 15 and coordinates 14, while fractions end without blanks. The s.u.
// picks the decimals: 0.0012 gives 4 decimals and (12), 0.35 gives 2 and (35), and 5.0 gives none
// and (5). An s.u. that would need three digits shows as (**). A zero s.u. falls back to the
// style's floor of 5, 3, 7 or 3 decimals.
TEST(EsdNotation, DecimalsDigitsAndFieldWidths) {
  struct Case {
    float value, sigma;
    const EsdStyle* style;
    // The whole field, leading and trailing blanks included, so the padding is checked as well as
    // the digits.
    const char* expected;
  } cases[] = {
      {1.5234f, 0.0012f, &kDistanceEsd, "   1.5234(12)      "},
      {1.5234f, 0.0f, &kDistanceEsd, "   1.52340(0)      "},  // unrefined: floor gives 5 decimals
      {2.0f, 0.00004f, &kDistanceEsd, "   2.00000(4)      "},
      {2.34567f, 0.01f, &kDistanceEsd, "   2.346(10)       "},
      {12.3456f, 0.35f, &kDistanceEsd, "  12.35(35)        "},
      {-0.000002f, 0.0f, &kDistanceEsd, "  -0.00000(0)      "},  // the sign of a value that rounds to 0
      {1234567.0f, 0.0012f, &kDistanceEsd, "*********(12)      "},
      {109.47f, 0.25f, &kAngleEsd, " 109.47(25)    "},
      {109.47f, 1.3f, &kAngleEsd, " 109.5(13)     "},
      {109.47f, 5.0f, &kAngleEsd, " 109.(5)       "},  // no decimals at all
      {180.0f, 0.0f, &kAngleEsd, " 180.000(0)    "},
      {95.123f, 0.0035f, &kAngleEsd, "  95.123(4)    "},
      {109.47f, 150.0f, &kAngleEsd, " 109.(**)      "},  // three digits do not fit
      {0.12345f, 0.0f, &kCoordinateEsd, " 0.1234500(0) "},
      {0.12345f, 0.00023f, &kCoordinateEsd, " 0.12345(23)  "},
      {-0.5f, 0.0000012f, &kCoordinateEsd, "-0.5000000(12)"},
      {0.25f, 0.000001f, &kCoordinateEsd, " 0.2500000(10)"},
      {0.333333f, 0.0095f, &kCoordinateEsd, " 0.333(10)    "},
      {1.0f, 0.0f, &kFractionEsd, " 1.000(0)"},  // no trailing blanks
      {0.875f, 0.012f, &kFractionEsd, " 0.875(12)"},
      {0.5f, 0.25f, &kFractionEsd, " 0.50(25)"},
      {0.5f, 12.0f, &kFractionEsd, " 0.5(**)"},
  };
  // The message carries value and s.u., since several cases share a value and differ only in the
  // s.u. or style.
  for (const Case& c : cases)
    EXPECT_EQ(esdNotation(c.value, c.sigma, *c.style), c.expected) << c.value << " " << c.sigma;
}

// The value keeps the zero-s.u. floor of 5 decimals and the field its 19 columns; only the digits
// in the brackets become asterisks.
TEST(EsdNotation, UncertaintyThatIsNotANumberPrintsAsterisks) {
  EXPECT_EQ(esdNotation(1.5f, std::numeric_limits<float>::quiet_NaN(), kDistanceEsd), "   1.50000(**)     ");
}

// The length runs to the first blank, but a blank in the first column does not give 0: a leading
// blank or an all-blank name counts all 8 characters. A name with no blank counts what it has, so
// "N" gives 1.
TEST(TrimmedName, LengthUpToFirstBlank) {
  struct Case {
    const char* name;
    int length;
  } cases[] = {{"O1      ", 2}, {"C12     ", 3}, {"Si1a_x12", 8}, {" O1     ", 8}, {"        ", 8}, {"N", 1}};
  for (const Case& c : cases) EXPECT_EQ(trimmedLength(c.name), c.length) << '"' << c.name << '"';
}

// The central name ends in column 9, followed by "_" and the neighbour from column 11; with the
// full flag a "*" stands just left of the name. Behind the label come the 19-column distance
// field, the 10-column symmetry text, two blanks, and three coordinates of 10 columns and 5
// decimals each.
TEST(DistanceLine, LabelAreaAndColumns) {
  const Vec3 position{0.12345f, -0.5f, 1.25f};
  struct Case {
    const char* central;
    const char* neighbour;
    bool full;
    const char* label;  // columns 1-19
  } cases[] = {
      {"O1      ", "C12     ", false, "       O1_C12      "},
      {"O1      ", "C12     ", true, "      *O1_C12      "},  // "*" one column further left
      {"Si1a_x12", "O1      ", false, " Si1a_x12_O1       "},
      {"Si1a_x12", "O1      ", true, "*Si1a_x12_O1       "},
      {" O1     ", "O2      ", false, "  O1     _O2       "},  // a leading blank: all 8 characters
  };
  for (const Case& c : cases) {
    const std::string line =
        distanceLine({c.central, c.neighbour, c.full, 1.5234f, 0.0012f, symmetryText(-102, 0, -1, 1), position});
    EXPECT_EQ(line, std::string(c.label) + "   1.5234(12)      " + "-102 0-1 1" + "  " +
                        "   0.12345  -0.50000   1.25000")
        << c.central;
  }
}

// The central name starts in column 15 minus half its length, halves rounded down: length 3 or 2
// starts at 14, "Zr12" at 13 and eight characters at 11. The first name ends just before the "_"
// on its left, and the third follows the "_" on its right.
TEST(AngleLine, CentralNameCentredAndColumns) {
  struct Case {
    const char* name1;
    const char* central;
    const char* name3;
    const char* label;  // columns 1-28
  } cases[] = {
      {"O1      ", "Si1     ", "O2      ", "          O1_Si1_O2         "},  // central starts in column 14
      {"O12     ", "C1      ", "N3      ", "         O12_C1_N3          "},  // central starts in column 14
      {"Ow1     ", "Fe      ", "Ow2     ", "         Ow1_Fe_Ow2         "},
      {"ABCDEFGH", "ABCDEFGH", "ABCDEFGH", " ABCDEFGH_ABCDEFGH_ABCDEFGH "},
      {"H", "Zr12    ", "O", "          H_Zr12_O          "},  // short names read as blank-padded
  };
  for (const Case& c : cases) {
    const std::string line =
        angleLine({c.name1, c.central, c.name3, 109.47f, 0.25f, symmetryText(1, 0, 0, 0), symmetryText(-2, 1, 0, -1)});
    // After the 28-column label comes the 15-column angle field, then two blanks before each of
    // the two symmetry texts.
    EXPECT_EQ(line, std::string(c.label) + " 109.47(25)    " + "  " + "   1 0 0 0" + "  " + "  -2 1 0-1") << c.central;
  }
}

// Each heading is an empty line followed by one line of texts; the expected line is rebuilt from
// the 1-based column where each text starts.
TEST(Headings, TextsStartInTheirColumns) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::pair<int, std::string>> texts;  // column, text of the second line
  } cases[] = {
      {atomHeading(), {{3, "Name"}, {16, "X"}, {30, "Y"}, {44, "Z"}, {53, "Site sym Type Seq"}, {70, " Fractn"}}},
      {distanceHeading(false), {{8, "Vector"}, {23, "Length"}, {40, "Optr Cell"}, {57, "Neighbor atom coordinates"}}},
      {distanceHeading(true), {{8, "Vector"}, {23, "Length"}, {40, "Optr Cell"}, {57, "ON Neighbor coord."}}},
      {angleHeading(), {{13, "Angle"}, {31, "Degrees"}, {47, "atom 1 loc"}, {59, "atom 3 loc"}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0], "");
    std::string expected;
    // resize pads with blanks to column - 1 characters before the text is appended; the columns in
    // each case rise, since a smaller one would cut earlier text instead of padding.
    for (const auto& [column, text] : c.texts) expected.resize(static_cast<std::size_t>(column - 1), ' '), expected += text;
    EXPECT_EQ(c.lines[1], expected);
  }
}

// The y coordinate has a zero s.u. and so keeps 7 decimals with (0), while z's 0.0012 brings it
// down to 4 decimals. The type name is cut to 4 columns and the sequence number is right-aligned
// in 5.
TEST(AtomLine, Columns) {
  const std::string line = atomLine({"O1      ", {0.12345f, 0.25f, -0.03125f}, {0.00023f, 0.0f, 0.0012f}, "2(010)  ",
                                     "O       ", 12, 0.875f, 0.012f});
  // 3-10 name, 11-24/25-38/39-52 x, y, z, 53-60 site, 63-66 type, 67-71 sequence, 72- fraction.
  EXPECT_EQ(line, std::string("  O1      ") + " 0.12345(23)  " + " 0.2500000(0) " + "-0.0312(12)   " + "2(010)  " +
                      "  " + "O   " + "   12" + " 0.875(12)");
}

// Type names take 6 columns, so the 8-character "OXYGEN_2" loses its last two; each radius fills
// 10 columns with 5 decimals.
TEST(PhaseTables, RadiiTableAndLatticeBlock) {
  EXPECT_EQ(radiiTable({{"SI      ", 1.2f, 1.1f}, {"OXYGEN_2", 0.8f, 0.85f}}),
            (std::vector<std::string>{" The atom type radii are", "", " TYPE     BOND      ANGLE",
                                      " SI       1.20000   1.10000", " OXYGEN   0.80000   0.85000"}));
  // cos 90 degrees in single precision is a small negative number: "-0.00000".
  const float cos90 = cosDeg(90.0f);
  // Lengths and their s.u.s take 10 columns and cosines and theirs take 8, all with 5 decimals.
  // The last two arguments fill DMAX and DAGL, and IAGL, which is not among the arguments, shows
  // as 0.
  const std::vector<std::string> block =
      latticeBlock({5.4307f, 5.4307f, 12.5f}, {cos90, cos90, -0.5f}, {0.0001f, 0.0001f, 0.002f, 0.0f, 0.0f, 0.0f}, 3.2f,
                   0.0f);
  EXPECT_EQ(block, (std::vector<std::string>{
                       "",
                       " Lattice constants are    5.43070   5.43070  12.50000-0.00000-0.00000-0.50000",
                       "   Standard deviations    0.00010   0.00010   0.00200 0.00000 0.00000 0.00000",
                       "",
                       " DMAX is    3.20000 DAGL is    0.00000 and IAGL is     0",
                       "",
                       " The atoms read in are",
                   }));
}

// Each atom number takes 3 columns. lsqRunLines keeps the first 50 characters of the stored value,
// blanks included, behind its prefix and adds an empty line, as missingCovarianceLines also does.
TEST(FixedLines, MessagesAndRunLines) {
  EXPECT_EQ(negativeVarianceLine(2, 11), " Negative SIGMA**2 for atoms  2 11");
  EXPECT_EQ(neighbourLimitLines(), (std::vector<std::string>{" **** More than 24 Interatomic distances found ****",
                                                             " Angles will be calculated between the nearest 25"}));
  const std::string value = "  Cycle  12 run on Fri Dec 11 05:51:43 2026    12   0.12345E+03 trailing";
  EXPECT_EQ(lsqRunLines(value),
            (std::vector<std::string>{" LSQREF was run   Cycle  12 run on Fri Dec 11 05:51:43 2026    12 ", ""}));
  EXPECT_EQ(missingCovarianceLines(), (std::vector<std::string>{" The CMT file for this cycle was not found.", ""}));
}

}  // namespace

namespace {

// Torsion lines: names from column 3, the angle in 39-53, four symmetry
// texts at 56, 68, 80, 92; a zero uncertainty prints blanks, not "(0)".
TEST(TorsionLine, Columns) {
  // The argument holds the four names, the angle, its s.u. and four symmetry texts, one per atom.
  const std::string line = torsionLine({{"O1      ", "C1      ", "C2      ", "C3      "},
                                        -156.43f,
                                        0.41f,
                                        {"   1 0 0 0", "   1 0 0 0", "  -1 1 0 0", "   2 0 1-1"}});
  EXPECT_EQ(line, "  O1_C1_C2_C3                         -156.4(4)           1 0 0 0     1 0 0 0    -1 1 0 0     2 0 1-1");
  // substr(38, 15) covers columns 39-53, and that range must equal the angle style's own field.
  EXPECT_EQ(line.substr(38, 15), esdNotation(-156.43f, 0.41f, kAngleEsd));
  // Names without padding and empty symmetry texts still leave the angle in the same columns.
  const std::string exact = torsionLine({{"N11", "N12", "C13", "C14"}, 180.0f, 0.0f, {"", "", "", ""}});
  // A zero s.u. keeps the style's 3 decimals; only the bracket part turns to blanks.
  EXPECT_EQ(exact.substr(38, 15), " 180.000       ");
  EXPECT_EQ(torsionHeading()[1], " Torsion angles (looking from atom 2 to atom 3, positive clockwise)");
  // find returns a 0-based offset, so 55 is column 56, where the first symmetry text starts.
  EXPECT_EQ(torsionHeading()[3].find("atom 1 loc"), 55u);
}

// Hydrogen-bond lines: D_H_A from column 3, three distances of 19 columns
// from 29, the angle in 86-100, A's symmetry at 103 and D's at 115; a riding
// hydrogen's D-H without its brackets.
TEST(HydrogenBondLine, Columns) {
  // The fields are the D, H and A names, three distances each with its s.u. in the order they are
  // printed, the angle with its s.u., and two symmetry texts.
  const std::string line = hydrogenBondLine({"O1      ", "H1      ", "O2      ", 0.945f, 0.0f, 1.6784f, 0.0029f, 2.6f,
                                             0.0029f, 164.05f, 0.14f, "   1 0 0 0", "   1 1 0 0"});
  EXPECT_EQ(line.substr(0, 28), "  O1_H1_O2                  ");
  // The zero-s.u. D-H keeps 5 decimals but, unlike the distance style's own zero case
  // "1.52340(0)", shows no brackets.
  EXPECT_EQ(line.substr(28, 19), "   0.94500         ");
  EXPECT_EQ(line.substr(47, 19), esdNotation(1.6784f, 0.0029f, kDistanceEsd));
  EXPECT_EQ(line.substr(66, 19), esdNotation(2.6f, 0.0029f, kDistanceEsd));
  EXPECT_EQ(line.substr(85, 15), esdNotation(164.05f, 0.14f, kAngleEsd));
  // From column 101 come two blanks, then the last symmetry text passed, starting at column 103,
  // then two blanks and the other text at 115.
  EXPECT_EQ(line.substr(100), "     1 1 0 0     1 0 0 0");
  // The 0-based offsets 102 and 114 are columns 103 and 115.
  EXPECT_EQ(hydrogenBondHeading()[3].find("A loc"), 102u);
  EXPECT_EQ(hydrogenBondHeading()[3].find("D loc"), 114u);
}

}  // namespace
