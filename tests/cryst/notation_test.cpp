// Space-group notations against gemmi's space-group table: every entry of the
// table, written as a qualified or compact name and as its operator list,
// must come out as an interpreter symbol with the entry's operators, or as
// the nearest symbol whose operators are the entry's after the origin shift
// given. The interpreter's operators are checked here against gemmi's own.
#include <gtest/gtest.h>

#include <gemmi/symmetry.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cryst/space_group.hpp"
#include "cryst/space_group_notation.hpp"

namespace {

constexpr int kDen = gemmi::Op::DEN;

int wrap(int t) { return ((t % kDen) + kDen) % kDen; }

using Tran = std::array<int, 3>;

// One operation as "rotation rows:translation", the translation the smallest
// over the centring vectors; all in 24ths.
std::string canonical(const std::array<int, 9>& rotation, const Tran& t, const std::vector<Tran>& centring) {
  std::string text;
  for (int v : rotation) text += "-0+"[v + 1];
  Tran best{kDen, kDen, kDen};
  for (const Tran& c : centring) best = std::min(best, Tran{wrap(t[0] + c[0]), wrap(t[1] + c[1]), wrap(t[2] + c[2])});
  return text + ":" + std::to_string(best[0]) + "," + std::to_string(best[1]) + "," + std::to_string(best[2]);
}

struct CompleteSet {
  std::set<Tran> centring;
  std::set<std::string> operations;
  int counted = 0;  // operations times centring vectors, repeats included
  bool operator==(const CompleteSet& o) const {
    return centring == o.centring && operations == o.operations && counted == o.counted;
  }
};

// gemmi's own operators of a group.
CompleteSet gemmiSet(const gemmi::GroupOps& group) {
  CompleteSet set;
  std::vector<Tran> centring;
  for (const auto& c : group.cen_ops) {
    centring.push_back({wrap(c[0]), wrap(c[1]), wrap(c[2])});
    set.centring.insert(centring.back());
  }
  for (const gemmi::Op& op : group.sym_ops) {
    std::array<int, 9> rotation;
    for (int i = 0; i < 9; ++i) rotation[i] = op.rot[i / 3][i % 3] / kDen;
    set.operations.insert(canonical(rotation, {op.tran[0], op.tran[1], op.tran[2]}, centring));
  }
  set.counted = static_cast<int>(group.sym_ops.size() * group.cen_ops.size());
  return set;
}

// The interpreter's operators of a symbol, seen from the setting in which the
// symbol's origin lies at shift (24ths): (R, t) there is (R, t + o - R o).
CompleteSet interpreterSet(const std::string& symbol, const OriginShift& o) {
  SpaceGroupInfo info;
  EXPECT_EQ(interpretSpaceGroup(symbol, info), 0) << symbol;
  CompleteSet set;
  std::vector<Tran> centring;
  for (int c = 0; c < info.centringCount; ++c) {
    Tran t;
    for (int i = 0; i < 3; ++i) t[i] = wrap(static_cast<int>(std::lround(kDen * info.centring[c][i])));
    centring.push_back(t);
    set.centring.insert(t);
  }
  for (int k = 0; k < info.operatorCount; ++k)
    for (int sigma : {1, -1}) {
      if (sigma < 0 && !info.centric) continue;
      std::array<int, 9> rotation;
      Tran t;
      for (int i = 0; i < 3; ++i) {
        int ro = 0;
        for (int j = 0; j < 3; ++j) {
          rotation[3 * i + j] = sigma * info.operators[k].rotation[i][j];
          ro += rotation[3 * i + j] * o[j];
        }
        t[i] = sigma * 2 * info.operators[k].translation[i] + o[i] - ro;
      }
      set.operations.insert(canonical(rotation, t, centring));
    }
  set.counted = (info.centric ? 2 : 1) * info.operatorCount * info.centringCount;
  return set;
}

std::vector<SymmetryOperation> entryOperations(const gemmi::SpaceGroup& entry) {
  std::vector<SymmetryOperation> operations;
  for (const gemmi::Op& op : entry.operations().all_ops_sorted()) {
    SymmetryOperation s;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) s.rotation[i][j] = op.rot[i][j] / kDen;
      s.translation[i] = op.tran[i];
    }
    operations.push_back(s);
  }
  return operations;
}

std::string withoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// An entry as users write it: its qualified name ("P 1 21/c 1", "P b a n:1",
// "R 3:H"), the same without blanks ("P121/c1", "Pban:1"), and the short
// name ("P21/c", "H3:H").
std::vector<std::string> spellings(const gemmi::SpaceGroup& entry) {
  std::string shortName = entry.short_name();
  if (entry.ext) shortName += std::string(":") + entry.ext;
  std::vector<std::string> texts{entry.xhm(), withoutBlanks(entry.xhm())};
  if (shortName != texts[1]) texts.push_back(shortName);
  return texts;
}

// Spaced symbols the interpreter reads as written although the table reads
// them at another origin: the construction rules place these settings there
// (the same two the reference table knows).
const std::set<std::string> kSpacedAtAnotherOrigin = {"P 21 n m", "A b a m"};

// The entries no interpreter symbol gives at their origin: the origin
// choices 1 (the interpreter puts every centrosymmetric group's inversion
// centre at the origin), the -cba setting of Pmn21, and the table's extra
// settings at other origins (P 21212(a), C 2 2 21a), C 2 2 2a, F 2 2 2a,
// I 2 2 2a, P 42 21 2a, I 2 3a).
bool atAnotherOrigin(const gemmi::SpaceGroup& entry) {
  const std::size_t index = &entry - gemmi::spacegroup_tables::main;
  return entry.ext == '1' || std::string_view(entry.hm) == "P 21 n m" || (index >= 532 && index <= 538);
}

// Every entry as users write it: the interpreter symbol read has the entry's
// operators, or has them after the shift the reading gives.
TEST(NotationTable, EveryEntryOfTheTableAsAName) {
  std::map<std::string, std::string> nearest;  // text -> its two lines
  int entries = 0;
  for (const gemmi::SpaceGroup& entry : gemmi::spacegroup_tables::main) {
    ++entries;
    const CompleteSet wanted = gemmiSet(entry.operations());
    for (const std::string& text : spellings(entry)) {
      SCOPED_TRACE(text);
      NotationReading reading;
      std::string error;
      ASSERT_EQ(readSpaceGroupNotation(text, reading, error), 0) << error;
      if (reading.lines.empty()) {
        // Kept as written: only a symbol the interpreter reads right, or one
        // of the spaced symbols it places at another origin.
        EXPECT_EQ(reading.symbol, text);
        if (!(interpreterSet(text, {0, 0, 0}) == wanted)) {
          EXPECT_TRUE(kSpacedAtAnotherOrigin.count(text)) << "kept, but read as another group";
        }
        continue;
      }
      EXPECT_EQ(interpreterSet(reading.symbol, reading.originShift), wanted) << reading.lines[0];
      if (reading.originShift == OriginShift{0, 0, 0}) {
        EXPECT_EQ(reading.lines.size(), 1u);
        EXPECT_EQ(reading.lines[0].find(" " + text + " read as " + reading.symbol), 0u) << reading.lines[0];
      } else {
        ASSERT_EQ(reading.lines.size(), 2u);
        EXPECT_NE(reading.lines[0].find("no symbol the suite reads has these operators at this origin"),
                  std::string::npos);
        EXPECT_EQ(reading.lines[1].find(" Nearest symbol: " + reading.symbol + ", whose origin is at " +
                                        originShiftText(reading.originShift) + " here"),
                  0u)
            << reading.lines[1];
        nearest[text] = reading.lines[0] + "\n" + reading.lines[1];
      }
    }
  }
  EXPECT_EQ(entries, 559);
  // Both spellings of each entry at another origin, but the spaced P 21 n m.
  std::set<std::string> expected;
  for (const gemmi::SpaceGroup& entry : gemmi::spacegroup_tables::main)
    if (atAnotherOrigin(entry))
      for (const std::string& text : spellings(entry))
        if (!kSpacedAtAnotherOrigin.count(text)) expected.insert(text);
  std::set<std::string> found;
  for (const auto& entry : nearest) found.insert(entry.first);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(found.size(), 81u);
}

// The same with the complete operator list of every entry, as a CIF gives it
// (the routine the CIF import uses), the candidates interpreted once.
TEST(NotationTable, EveryEntryOfTheTableAsAnOperatorList) {
  const InterpretedSymbolTable table;
  int exact = 0, shifted = 0;
  for (const gemmi::SpaceGroup& entry : gemmi::spacegroup_tables::main) {
    SCOPED_TRACE(entry.xhm());
    SymbolMatch match;
    std::string error;
    const int status = symbolForOperators(entryOperations(entry), match, error, {}, table);
    ASSERT_TRUE(status == 0 || status == 1) << status << " " << error;
    EXPECT_EQ(match.exact, status == 0);
    EXPECT_EQ(interpreterSet(match.symbol, match.originShift), gemmiSet(entry.operations()));
    EXPECT_EQ(status == 1, atAnotherOrigin(entry));
    (status == 0 ? exact : shifted) += 1;
  }
  EXPECT_EQ(exact, 518);
  EXPECT_EQ(shifted, 41);
}

// The notations users write, with the first lines they get.
TEST(Notation, NotationsAsUsersWriteThem) {
  struct Case {
    const char* text;
    const char* symbol;     // the interpreter's symbol
    const char* firstLine;  // "": kept as written
  };
  const Case cases[] = {
      {"P212121", "P 21 21 21", " P212121 read as P 21 21 21"},
      {"P21/c", "P21/c", ""},  // read right today: kept
      {"Pnma", "Pnma", ""},
      {"P 21/c", "P 21/c", ""},
      {"P 1 21/n 1", "P 1 21/n 1", ""},
      {"P 21 n m", "P 21 n m", ""},  // spaced: the interpreter's, at its origin
      {"P2(1)/n", "P 21/n", " P2(1)/n read as P 21/n"},
      {"P 2(1)/n", "P 21/n", " P 2(1)/n read as P 21/n"},
      {"P2(1)2(1)2(1)", "P 21 21 21", " P2(1)2(1)2(1) read as P 21 21 21"},
      {"Fd-3m", "F d -3 m", " Fd-3m read as F d -3 m (origin choice 2)"},
      {"R-3c:H", "R -3 c", " R-3c:H read as R -3 c (hexagonal axes)"},
      {"R-3c:R", "R -3 c R", " R-3c:R read as R -3 c R (rhombohedral axes)"},
      {"P4/nmm:2", "P 4/n m m", " P4/nmm:2 read as P 4/n m m (origin choice 2)"},
      // Read right today: kept, with the origin choice the interpreter takes named.
      {"P 4/nmm", "P 4/nmm", " P 4/nmm read with origin choice 2 (129:1 gives origin choice 1)"},
      {"F d -3 m", "F d -3 m", " F d -3 m read with origin choice 2 (227:1 gives origin choice 1)"},
      // As typed: subscript marks, short cubic symbols without the bar, a bare operator list.
      {"P2_1/c", "P 21/c", " P2_1/c read as P 21/c"},
      {"P6_3/mmc", "P 63/m m c", " P6_3/mmc read as P 63/m m c"},
      {"Fm3m", "F m -3 m", " Fm3m read as F m -3 m"},
      {"Ia3d", "I a -3 d", " Ia3d read as I a -3 d"},
      {"x,y,z;-x,-y,-z", "P -1", " x,y,z;-x,-y,-z read as P -1"},
      {"P422", "P 4 2 2", " P422 read as P 4 2 2"},
      {"P321", "P 3 2 1", " P321 read as P 3 2 1"},
      {"R32", "R 3 2", " R32 read as R 3 2 (hexagonal axes)"},
      {"Cmce", "C m c a", " Cmce read as C m c a"},
      {"14", "P 21/c", " 14 read as P 21/c"},
      {"227", "F d -3 m", " 227 read as F d -3 m (origin choice 2)"},
      {"146:R", "R 3 R", " 146:R read as R 3 R (rhombohedral axes)"},
      {"14:c1", "P 1 1 21/a", " 14:c1 read as P 1 1 21/a"},
      {"hall:-P 2yn", "P 21/n", " hall:-P 2yn read as P 21/n"},
      {"HALL: P 2ac 2ab", "P 21 21 21", " HALL: P 2ac 2ab read as P 21 21 21"},
      {"ops:x,y,z;-x,y+1/2,-z+1/2;-x,-y,-z;x,-y+1/2,z+1/2", "P 21/c",
       " ops:x,y,z;-x,y+1/2,-z+1/2;-x,-y,-z;x,-y+1/2,z+1/2 read as P 21/c"},
      // Centring copies listed as a CIF lists them, in another order, repeats.
      {"ops: x,y,z ; x+1/2,y+1/2,z; -x,y,-z; -x+1/2,y+1/2,-z; x,y,z", "C 2", " ops: x,y,z ; x+1/2,y+1/2,z; -x,y,-z; "
                                                                          "-x+1/2,y+1/2,-z; x,y,z read as C 2"},
      {"P 1", "P 1", ""},
      {"P -3 c 1", "P -3 c 1", ""},
      {"X 2 2 2", "X 2 2 2", ""},  // no notation: the interpreter's own report
  };
  for (const Case& c : cases) {
    NotationReading reading;
    std::string error;
    ASSERT_EQ(readSpaceGroupNotation(c.text, reading, error), 0) << c.text << ": " << error;
    EXPECT_EQ(reading.symbol, c.symbol) << c.text;
    if (*c.firstLine == '\0') EXPECT_TRUE(reading.lines.empty()) << c.text << ": " << reading.lines[0];
    else {
      ASSERT_FALSE(reading.lines.empty()) << c.text;
      EXPECT_EQ(reading.lines[0], c.firstLine);
    }
  }
}

// Settings the interpreter's symbols place at another origin: the nearest
// symbol, and the shift that moves points to it.
TEST(Notation, SettingsAtAnotherOriginNameTheNearestSymbolAndTheShift) {
  struct Case {
    const char* text;
    const char* lines;
  };
  const Case cases[] = {
      {"Pban:1",
       " Pban:1 read as P b a n (origin choice 1): no symbol the suite reads has these operators at this origin\n"
       " Nearest symbol: P b a n, whose origin is at 1/4,1/4,0 here; points given are moved by -1/4,-1/4,0"},
      {"227:1",
       " 227:1 read as F d -3 m (origin choice 1): no symbol the suite reads has these operators at this origin\n"
       " Nearest symbol: F d -3 m, whose origin is at 1/8,1/8,1/8 here; points given are moved by -1/8,-1/8,-1/8"},
      {"hall: P 2 2 -1n",
       " hall: P 2 2 -1n read as the Hall symbol P 2 2 -1n: no symbol the suite reads has these operators at this "
       "origin\n"
       " Nearest symbol: P n n n, whose origin is at 1/4,1/4,1/4 here; points given are moved by -1/4,-1/4,-1/4"},
      {"ops:x,y,z;-x+1/2,-y,z+1/2",
       " ops:x,y,z;-x+1/2,-y,z+1/2 read as the operator list: no symbol the suite reads has these operators at this "
       "origin\n"
       " Nearest symbol: P 1 1 21, whose origin is at 1/4,0,0 here; points given are moved by -1/4,0,0"},
  };
  for (const Case& c : cases) {
    NotationReading reading;
    std::string error;
    ASSERT_EQ(readSpaceGroupNotation(c.text, reading, error), 0) << c.text << ": " << error;
    ASSERT_EQ(reading.lines.size(), 2u) << c.text;
    EXPECT_EQ(reading.lines[0] + "\n" + reading.lines[1], c.lines);
  }
}

TEST(Notation, TextsThatAreNoNotationSayWhy) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"231", "231: no space group of that number and setting"},
      {"0", "0: no space group of that number and setting"},
      {"14:z9", "14:z9: no space group of that number and setting"},
      {"hall:-Q 2", "hall:-Q 2: not a Hall symbol ("},
      {"ops:", "ops: no operator in the list"},
      {"ops:x,y", "ops: not an operator: x,y ("},
      {"ops:x,y,z+0.5", "ops: not an operator: x,y,z+0.5 ("},
      {"ops:x,y,z;2*x,y,z", "ops: not an operator: 2*x,y,z (a rotation element other than -1, 0 or 1)"},
      {"ops:x,y,z;x,x,z", "ops: not an operator: x,x,z (no rotation)"},
      // A 20-digit number overflowed gemmi's triplet parser (found by fuzzing).
      {"ops:x,y,z;-x,-y,-z+55555555555555555550/2",
       "ops: not an operator: -x,-y,-z+55555555555555555550/2 (a number of more than 6 digits)"},
      {"ops:x,y,z;-x,-y,-z+1234567/2", "ops: not an operator: -x,-y,-z+1234567/2 (a number of more than 6 digits)"},
      {"ops:-x,-y,-z", "ops:-x,-y,-z: the operators do not include the identity x,y,z"},
      {"ops:x,y,z;-y,x,z", "ops:x,y,z;-y,x,z: the operators are not a group: -y,x,z after -y,x,z gives -x,-y,z, "
                           "which is not among them"},
      {"ops:x,y,z;x+1/3,y,z", "ops:x,y,z;x+1/3,y,z read as the operator list: no symbol the suite reads has these "
                              "operators, at any origin"},
  };
  for (const Case& c : cases) {
    NotationReading reading;
    std::string error;
    EXPECT_EQ(readSpaceGroupNotation(c.text, reading, error), 1) << c.text;
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.text;
  }
}

TEST(Notation, OperatorsAsCifFilesWriteThem) {
  struct Case {
    const char* text;
    SymmetryOperation operation;
  };
  const Case cases[] = {
      {"x,y,z", {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}}},
      {"-x+1/2, y, 1/2-z", {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {12, 0, 12}}},
      {"x-y,x,z+1/6", {{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 4}}},
      {"X,Y-1/4,Z+3/4", {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 18, 18}}},  // wrapped into the cell
      {"x,y+000001/2,z", {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 12, 0}}},  // 6 digits are still read
  };
  for (const Case& c : cases) {
    SymmetryOperation op;
    std::string error;
    ASSERT_EQ(readSymmetryOperation(c.text, op, error), 0) << c.text << ": " << error;
    EXPECT_EQ(op, c.operation) << c.text;
  }
}

}  // namespace
