// The space-group interpreter: classification, operators, error codes and the
// reports it writes on its message unit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cryst/space_group.hpp"
#include "interpret_capture.hpp"
#include "terminal/unit_table.hpp"

namespace {

// An operator as "(-x,y+6,-z+6)": rotation images with translations in twelfths.
std::string opText(const SymOp& op) {
  // Each row of the rotation becomes one comma-separated field, and the third field closes the
  // bracket, so the identity prints as "(x,y,z)".
  std::string text = "(";
  for (int i = 0; i < 3; ++i) {
    std::string row;
    for (int j = 0; j < 3; ++j) {
      // Zero entries add nothing, so an all-zero row with no translation leaves its field empty.
      if (op.rotation[i][j] == 0) continue;
      // A minus goes before any negative term, and a plus only between terms, so the row (1,-1,0)
      // prints as "x-y" and (-1,1,0) as "-x+y".
      if (op.rotation[i][j] < 0) row += '-';
      else if (!row.empty()) row += '+';
      row += "xyz"[j];
    }
    // The translation is printed as the raw integer in twelfths with a leading '+', so a half
    // shows as "+6" and a quarter as "+3".
    if (op.translation[i] != 0) row += "+" + std::to_string(op.translation[i]);
    text += row + (i < 2 ? "," : ")");
  }
  return text;
}

// The list keeps the interpreter's storage order, so comparisons against it check the order of
// generation as well as the set.
std::vector<std::string> operators(const SpaceGroupInfo& info) {
  std::vector<std::string> list;
  for (int k = 0; k < info.operatorCount; ++k) list.push_back(opText(info.operators[k]));
  return list;
}


// Every symbol here must interpret with status 0. For a centric group operatorCount leaves out the
// inversion images: P 21/c is centric with 2 operators, yet its listing gives a general-site
// multiplicity of 4. "R -3 c R" reports lattice 1 with one centring vector, while "R -3 c" and "R
// -3 c H" give 7 and 3.
TEST(Interpreter, ClassifiesLatticeCentringLaueClassAndUniqueAxis) {
  struct Case {
    const char* symbol;
    int lattice, centringCount, laueClass, uniqueAxis, centric, operatorCount;
  };
  const Case cases[] = {
      {"P 21/c", 1, 1, 2, 2, 1, 2},
      {"P21/c", 1, 1, 2, 2, 1, 2},  // letters end a field by themselves
      {"p 21/c", 1, 1, 2, 2, 1, 2},
      {"P 1 1 21/b", 1, 1, 2, 3, 1, 2},
      {"P 21 1 1", 1, 1, 2, 1, 0, 2},
      {"P 1", 1, 1, 1, 0, 0, 1},
      {"P -1", 1, 1, 1, 0, 1, 1},
      {"Pnma", 1, 1, 3, 0, 1, 4},
      {"R -3 c", 7, 3, 9, -1, 1, 6},
      {"R -3 c H", 7, 3, 9, -1, 1, 6},  // hexagonal axes said explicitly
      {"R 3", 7, 3, 8, -1, 0, 3},
      {"R -3 c R", 1, 1, 7, 0, 1, 6},
      {"r 3 r", 1, 1, 6, 0, 0, 3},
      {"F d -3 m", 6, 4, 14, 0, 1, 24},
      {"I a -3 d", 5, 2, 14, 0, 1, 24},
      {"P 63/m m c", 1, 1, 12, 0, 1, 12},
      {"P 2 2 2 2", 1, 1, 3, 0, 0, 4},  // a fifth field is never read
      {"C 4 2 2", 4, 2, 5, 0, 0, 8},
  };
  for (const Case& c : cases) {
    // Failures inside the loop are labelled with the symbol being checked.
    SCOPED_TRACE(c.symbol);
    SpaceGroupInfo info;
    // A symbol that fails to interpret stops the whole test, because the field checks below would
    // be meaningless.
    ASSERT_EQ(interpretSpaceGroup(c.symbol, info), 0);
    EXPECT_EQ(info.lattice, c.lattice);
    EXPECT_EQ(info.centringCount, c.centringCount);
    EXPECT_EQ(info.laueClass, c.laueClass);
    EXPECT_EQ(info.uniqueAxis, c.uniqueAxis);
    EXPECT_EQ(info.centric, c.centric != 0);
    EXPECT_EQ(info.operatorCount, c.operatorCount);
  }
}

// The expected lists fix the exact order the interpreter generates, starting with the identity.
TEST(Interpreter, GeneratesTheOperatorsInOrder) {
  struct Case {
    const char* symbol;
    std::vector<std::string> operators;
  };
  const Case cases[] = {
      {"P 21/c", {"(x,y,z)", "(-x,y+6,-z+6)"}},
      {"P 1 1 21/b", {"(x,y,z)", "(-x,-y+6,z+6)"}},
      {"C 2/c", {"(x,y,z)", "(-x,y,-z+6)"}},
      {"P n m a", {"(x,y,z)", "(-x+6,y+6,z+6)", "(x,-y+6,z)", "(-x+6,-y,z+6)"}},
      {"P 21 21 21", {"(x,y,z)", "(x+6,-y+6,-z)", "(-x,y+6,-z+6)", "(-x+6,-y,z+6)"}},
      {"P 4/n", {"(x,y,z)", "(-y+6,x,z)", "(-x+6,-y+6,z)", "(y,-x+6,z)"}},
      {"R -3 c",
       {"(x,y,z)", "(-y,x-y,z)", "(-x+y,-x,z)", "(-x+y,y,z+6)", "(-y,-x,z+6)", "(x,x-y,z+6)"}},
      {"R -3 c R", {"(x,y,z)", "(z,x,y)", "(y,z,x)", "(y+6,x+6,z+6)", "(z+6,y+6,x+6)", "(x+6,z+6,y+6)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    SpaceGroupInfo info;
    ASSERT_EQ(interpretSpaceGroup(c.symbol, info), 0);
    EXPECT_EQ(operators(info), c.operators);
  }

  // These spot checks reuse one info object. In P 43 21 2 a translation of 9 twelfths is three
  // quarters, and in the cubic groups 3 is a quarter.
  SpaceGroupInfo info;
  ASSERT_EQ(interpretSpaceGroup("P 43 21 2", info), 0);
  EXPECT_EQ(info.operatorCount, 8);
  EXPECT_EQ(opText(info.operators[1]), "(-y+6,x+6,z+9)");
  ASSERT_EQ(interpretSpaceGroup("F d -3 m", info), 0);
  EXPECT_EQ(opText(info.operators[3]), "(x+3,y+3,-z)");
  ASSERT_EQ(interpretSpaceGroup("I a -3 d", info), 0);
  EXPECT_EQ(opText(info.operators[3]), "(x+6,y,-z+6)");
  EXPECT_EQ(opText(info.operators[12]), "(y+3,x+3,z+3)");
}

// Comparing the whole operator lists shows that the bar only changes how the symbol is written,
// not the operators the interpreter produces.
TEST(Interpreter, CentricGroupWithoutItsBarIsFoundCentric) {
  // The d-glide and the mirror generate the inversion.
  SpaceGroupInfo withBar, withoutBar;
  ASSERT_EQ(interpretSpaceGroup("F d -3 m", withBar), 0);
  ASSERT_EQ(interpretSpaceGroup("F d 3 m", withoutBar), 0);
  EXPECT_TRUE(withoutBar.centric);
  EXPECT_EQ(operators(withoutBar), operators(withBar));
}

TEST(Interpreter, DeliversCodesAndClassesOfEachOperator) {
  SpaceGroupInfo info;
  ASSERT_EQ(interpretSpaceGroup("P 21/c", info), 0);
  const SymOp& identity = info.operators[0];
  // The rotation code is checked only as a number and is not decoded here.
  EXPECT_EQ(identity.rotationCode, 193);
  EXPECT_EQ(identity.translationCode, 0);
  EXPECT_EQ(identity.operatorClass, 0);
  const SymOp& screw = info.operators[1];  // (-x, y+1/2, -z+1/2)
  EXPECT_EQ(screw.rotationCode, -139);
  // The expected values fit 144*tx + 12*ty + tz in twelfths: (0,6,6) gives 78 here, and (0,0,6)
  // gives 6 below.
  EXPECT_EQ(screw.translationCode, 12 * 6 + 6);
  EXPECT_EQ(screw.operatorClass, 5);  // two-fold along y

  ASSERT_EQ(interpretSpaceGroup("P 63/m m c", info), 0);
  // The value -1 in operatorClass is treated as a failed classification, so every operator of this
  // hexagonal group must get a real class.
  for (int k = 0; k < info.operatorCount; ++k) EXPECT_NE(info.operators[k].operatorClass, -1) << k;
  EXPECT_EQ(info.operators[1].translationCode, 6);  // (x-y, x, z+1/2)
}

// Each symbol is paired with the first rule it breaks, and several different faults share
// kTranslationConflict.
TEST(Interpreter, ReportsEveryErrorWithItsCode) {
  struct Case {
    const char* symbol;
    int error;
  };
  const Case cases[] = {
      {"P", kFewerThanTwoFields},
      {"M 2", kIllegalLattice},
      {"R 2", kRhombohedralWithoutThreeAxis},
      {"P -m", kMinusWithoutDigit},
      {"P .", kNotAnOperator},
      {"P a 2 2", kAGlideNormalToA},
      {"P 2/b", kBGlideNormalToB},
      {"P 2 2 c", kCGlideNormalToC},
      {"P d", kDGlideInPrimitive},
      {"P 2 4 2", kFourAxisOutOfPlace},
      {"P 2 6 2", kSixAxisOutOfPlace},
      {"P 3 3", kTooManyProducts},
      {"P 2m", kLetterInRotation},
      {"P 21/", kNoMirrorAfterSlash},
      {"P 4/n 21/c 2", kTranslationConflict},
      {"P -4 2 21", kTranslationConflict},
      {"P -2", kTwoBar},
      {"P 2/m/m", kThreeFieldsNotCubic},
      {"P 2 -2", kThreeFieldsNotCubic},
      {"P -4 3 d", kExpectedIBar43d},
      {"A 4 m m", kCentredTetragonalAB},
      {"P 6 2 3", kThreeAxisOutOfPlace},
      {"P 2 x", kIllegalCharacter},
      {"P 2 e", kIllegalCharacter},  // only the symbol's letters fold from lower case
      // Characters with no generator rule are rejected, not stored as a stale matrix.
      {"P 5", kNoOperatorRule},
      {"P -5", kNoOperatorRule},
      {"P 2 2 /m", kNoOperatorRule},
      {"P 2 2 H", kNoOperatorRule},
      {"P 2/-1", kNoOperatorRule},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    SpaceGroupInfo info;
    EXPECT_EQ(interpretSpaceGroup(c.symbol, info), c.error);
    // Every failure, whatever its code, leaves uniqueAxis at kFailed, which lets callers detect
    // failure from the info object alone.
    EXPECT_EQ(info.uniqueAxis, SpaceGroupInfo::kFailed);
  }
}

// The report is two fixed-width lines: the symbol padded to a set width, then the text for the
// error code.
TEST(Interpreter, WritesTheTwoLineErrorReport) {
  SpaceGroupInfo info;
  int status = 0;
  // interpretAndReport interprets first and then formats the lines from the info object, so the
  // report reflects the error just set.
  std::vector<std::string> lines = interpretAndReport("P 6 2 3", info, status);
  EXPECT_EQ(status, kThreeAxisOutOfPlace);
  EXPECT_EQ(lines, (std::vector<std::string>{" ****** Error processing symbol P 6 2 3             ",
                                             " Either a 5-axis anywhere or a 3-axis in field   "}));
  lines = interpretAndReport("P 2 x", info, status);
  EXPECT_EQ(lines[1], " Illegal character in the space group symbol     ");
}

// When a translation conflict occurs, the conflict lines and the listing come first, and the
// two-line error report comes last.
TEST(Interpreter, TranslationConflictIsReportedAfterTheListing) {
  SpaceGroupInfo info;
  int status = 0;
  std::vector<std::string> lines = interpretAndReport("P -4 2 21", info, status);
  EXPECT_EQ(status, kTranslationConflict);
  EXPECT_EQ(info.uniqueAxis, SpaceGroupInfo::kFailed);
  const std::vector<std::string> expected = {
      " Operator  4 generates Matrix  9 which has a translation conflict with matrix  8",
      "  Matrix  9 is   0  1  0   1  0  0   0  0 -1 0.50 0.00 0.00   864.0",
      "  Matrix  8 is   0 -1  0  -1  0  0   0  0  1 0.00 0.00 0.00     0.0",
      "",
      " Space group P -4 2 21           ",
  };
  // The output needs room for the expected prefix, the listing's closing line and the two error
  // lines.
  ASSERT_GE(lines.size(), expected.size() + 2);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
  EXPECT_EQ(lines[lines.size() - 3], " ");  // the listing's last line
  EXPECT_EQ(lines[lines.size() - 2], " ****** Error processing symbol P -4 2 21           ");
  EXPECT_EQ(lines[lines.size() - 1], " A translation conflict between operators        ");
}

// The message units are checked here only on stdout; a report or listing on unit 0 or -1 must
// print nothing.
TEST(Interpreter, InterpretingWritesNothingAndUnitZeroIsSilent) {
  // Nothing reaches standard output: the interpreter only computes, and a
  // report on a unit of 0 or less is silent.
  ::testing::internal::CaptureStdout();
  SpaceGroupInfo info;
  EXPECT_EQ(interpretSpaceGroup("P 21/c", info), 0);
  writeSpaceGroupReport(0, info);
  EXPECT_EQ(interpretSpaceGroup("P 4/n 21/c 2", info), kTranslationConflict);
  EXPECT_FALSE(info.conflicts.empty());
  writeSpaceGroupReport(-1, info);
  EXPECT_EQ(interpretSpaceGroup("M 2", info), kIllegalLattice);
  EXPECT_EQ(info.error, kIllegalLattice);
  writeSpaceGroupReport(0, info);
  writeSymmetryListing(0, info);
  // Flushing before reading the capture makes sure any buffered output is counted.
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// Interpreting the cubic group first shows that no centric flag, operators or centring vectors
// carry over. The stored symbol is padded to twenty columns.
TEST(Interpreter, StartsEveryInterpretationAfresh) {
  SpaceGroupInfo info;
  ASSERT_EQ(interpretSpaceGroup("F d -3 m", info), 0);
  ASSERT_EQ(interpretSpaceGroup("P 1", info), 0);
  EXPECT_FALSE(info.centric);
  EXPECT_EQ(info.operatorCount, 1);
  EXPECT_EQ(info.centringCount, 1);
  EXPECT_EQ(info.symbol, "P 1                 ");
}

// The first symbol ends in column twenty with no trailing blank, so its last field has to be
// closed when the input runs out.
TEST(Interpreter, SymbolFillingAllTwentyColumnsKeepsItsLastField) {
  // Twenty characters with the last field still open when the symbol ends.
  SpaceGroupInfo full, shortForm;
  ASSERT_EQ(interpretSpaceGroup("P    21    21     21", full), 0);
  ASSERT_EQ(interpretSpaceGroup("P 21 21 21", shortForm), 0);
  EXPECT_EQ(operators(full), operators(shortForm));
}

}  // namespace
