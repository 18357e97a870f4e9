// Atom-type names, the element table and the atomic data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "common/scratch_directory.hpp"
#include "cryst/atom_types.hpp"
#include "cryst/atomic_data.hpp"
#include "terminal/fortran_format.hpp"  // padRight

namespace {


// The fixture copy of the atomic data file; the tests below rely on its exact blocks: iron gives
// 12 lines, silver gives 33, and there are no lines for Z = 98.
const std::string kFixtureDataFile = std::string(TELK_TEST_DATA) + "/expmaint/telk/data/atmdata.dat";
// The data file that ships with the suite, checked only for coverage of the whole element table,
// not for particular values.
const std::string kSuiteDataFile = std::string(TELK_SOURCE_DIR) + "/data/atmdata.dat";

// Each case gives the status parseAtomTypeName returns (0 parsed, 1 malformed name, 2 unknown
// symbol), the atomic number, both 12-character keys and the exact message. A key is the atomic
// number in two columns, a blank, the symbol right-aligned in two, then the ion or isotope suffix,
// all blank-padded to 12: "FE+3" gives "26 FE+3     ".
TEST(AtomTypeName, ParsedIntoElementAndKeys) {
  const struct {
    const char* name;
    int status;
    int z;
    const char* ionKey;
    const char* isotopeKey;
    const char* message;
  } cases[] = {
      {"FE+3", 0, 26, "26 FE+3     ", "26 FE_      ", ""},
      {"C", 0, 6, " 6  C       ", " 6  C_      ", ""},
      {"SIV", 0, 14, "14 SIV      ", "14 SI_      ", ""},
      {"O-2", 0, 8, " 8  O-2     ", " 8  O_      ", ""},
      {"H", 0, 1, " 1  H       ", " 1  H_      ", ""},
      {"H-1", 0, 1, " 1  H-1     ", " 1  H_      ", ""},
      {"D", 0, 1, " 1  H       ", " 1  H_2     ", ""},  // deuterium searches hydrogen's block
      {"T", 0, 1, " 1  H       ", " 1  H_3     ", ""},
      {"FE_56", 0, 26, "26 FE       ", "26 FE_56    ", ""},
      {"FE+3_56", 0, 26, "26 FE+3     ", "26 FE_56    ", ""},
      {"CF", 0, 98, "98 CF       ", "98 CF_      ", ""},  // the last element of the table
      {"FE+3 ATOM", 0, 26, "26 FE+3     ", "26 FE_      ", ""},  // past the first blank: ignored
      // A letter after a one-letter symbol is part of the symbol.
      {"CV", 2, 0, "", "", " **** Unknown element symbol CV ****"},
      {"NV", 2, 0, "", "", " **** Unknown element symbol NV ****"},
      {"QQ", 2, 0, "", "", " **** Unknown element symbol QQ ****"},
      {"3FE", 1, 0, "", "", " **** Atom type 3FE  improperly given ****"},
      {"", 1, 0, "", "", " **** Atom type   improperly given ****"},
      {"FEX", 1, 0, "", "", " **** Atom type FEX  improperly given ****"},
      {"Fe", 1, 0, "", "", " **** Atom type Fe  improperly given ****"},  // lower case is not a symbol
      {"FEV", 1, 0, "", "", " **** Atom type FEV  improperly given ****"},  // only silicon has a valence form
      {"FE*3ABCD", 1, 0, "", "", " **** Atom type FE*3ABCD improperly given ****"},  // no blank in 8
  };
  // The message is compared in every case, so a parsed name must leave it empty; the keys are
  // compared only for names that parsed.
  for (const auto& c : cases) {
    AtomTypeKeys keys;
    std::string message;
    EXPECT_EQ(parseAtomTypeName(c.name, keys, message), c.status) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
    if (c.status != 0) continue;
    EXPECT_EQ(keys.atomicNumber, c.z) << c.name;
    EXPECT_EQ(keys.ionKey, c.ionKey) << c.name;
    EXPECT_EQ(keys.isotopeKey, c.isotopeKey) << c.name;
  }
}

// elementSymbol is indexed by table entry, not atomic number: entries 1 to 3 are H, D and T, so
// iron is entry 28 and the last entry, 100, is CF with Z = 98; atomicNumberOf maps an entry back
// to Z.
TEST(AtomTypeName, ElementTable) {
  EXPECT_EQ(elementSymbol(1), " H");
  EXPECT_EQ(elementSymbol(2), " D");
  EXPECT_EQ(elementSymbol(3), " T");
  EXPECT_EQ(elementSymbol(4), "HE");
  EXPECT_EQ(elementSymbol(28), "FE");
  EXPECT_EQ(elementSymbol(100), "CF");
  EXPECT_EQ(atomicNumberOf(3), 1);
  EXPECT_EQ(atomicNumberOf(28), 26);
  EXPECT_EQ(atomicNumberOf(100), 98);
  // Round trip over the whole table: findElement on each two-character symbol must give back the
  // entry it came from, so no symbol may appear under two entries.
  for (int entry = 1; entry <= kElementCount; ++entry) EXPECT_EQ(findElement(elementSymbol(entry)), entry);
}

// Reads the block for atomic number z; a nonzero status fails the calling test without stopping it
// and prints the fault text, and the lines are returned either way.
std::vector<std::string> block(const std::string& path, int z) {
  std::vector<std::string> lines;
  std::string fault;
  EXPECT_EQ(readElementBlock(path, z, lines, fault), 0) << fault;
  return lines;
}

TEST(AtomicDataFile, ReadsOneElementBlock) {
  const std::vector<std::string> iron = block(kFixtureDataFile, 26);
  // Twelve lines are the lines after iron's header, plus the first line of the following block
  // (silver's header, Z = 47).
  ASSERT_EQ(iron.size(), 12u) << "the lines after the header, and the next block's first line";
  EXPECT_EQ(iron.front().substr(0, 12), "26 FE       ");
  EXPECT_EQ(iron.back().substr(0, 14), "47          si");
  // Every returned line is 80 characters, so callers can cut fixed columns out of it.
  for (const std::string& line : iron) EXPECT_EQ(line.size(), 80u);

  // A block far longer than 25 lines is held whole: its last line is found.
  const std::vector<std::string> silver = block(kFixtureDataFile, 47);
  EXPECT_EQ(silver.size(), 33u);
  std::string data;
  // The key is looked up in the last line of the block, so this fails if a long block is cut
  // short.
  EXPECT_EQ(findDataLine(silver, "47 AG_SIZ", data), 0);
  EXPECT_EQ(data.substr(0, 10), "  107.8680");

  std::vector<std::string> lines;
  std::string fault;
  // Status 2 means the file opened but holds no block for that Z; status 1 means it could not be
  // opened. Both fault texts carry the path exactly as passed.
  EXPECT_EQ(readElementBlock(kFixtureDataFile, 98, lines, fault), 2);
  EXPECT_EQ(fault, "the atomic data file " + kFixtureDataFile + " has no lines for Z = 98");
  EXPECT_EQ(readElementBlock("/nonexistent/atmdata.dat", 26, lines, fault), 1);
  EXPECT_EQ(fault, "the atomic data file /nonexistent/atmdata.dat cannot be opened");
}

// The member makes and enters a fresh directory before each test, so the relative name
// "atmdata.dat" below names a file in that directory only.
class AtomicDataScratchTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch_{"atomic_data"};
};

TEST_F(AtomicDataScratchTest, LinesBeforeTheBlockMustCarryANumber) {
  writeTextFile("atmdata.dat", "  header\n 1          hydrogen\nXX bad line\n26          iron\n26 FE       data\n");
  std::vector<std::string> lines;
  std::string fault;
  EXPECT_EQ(readElementBlock("atmdata.dat", 1, lines, fault), 0) << "the bad line ends hydrogen's block";
  EXPECT_EQ(lines.size(), 1u);
  // Status 3 reports a malformed line met while looking for the block, with its 1-based line
  // number and the file name as passed.
  EXPECT_EQ(readElementBlock("atmdata.dat", 26, lines, fault), 3);
  EXPECT_EQ(fault, "line 3 of atmdata.dat: columns 1-2 are not an atomic number");
}

TEST(AtomicDataFile, FindDataLineTakesTheFirstMatch) {
  const std::vector<std::string> lines = {padRight("26 FE       first", 80), padRight("26 FE       second", 80)};
  std::string data;
  // The first line that matches the key wins, and its columns 13 to 80 (68 characters) are
  // returned. When no line matches, the status is 1 and data is set to 68 blanks.
  EXPECT_EQ(findDataLine(lines, "26 FE", data), 0);
  EXPECT_EQ(data, padRight("first", 68));
  EXPECT_EQ(findDataLine(lines, "26 FE+3", data), 1);
  EXPECT_EQ(data, std::string(68, ' '));
}

// The records an atom type takes from the fixture file (key, then the first
// data characters; "" for blank data).
TEST(ScatteringRecords, ChosenFromTheBlock) {
  // Each case holds the status of makeScatteringRecords, the expected records as key and leading
  // data characters, and the message.
  const struct {
    const char* name;
    int status;
    std::vector<std::pair<std::string, std::string>> records;
    const char* message;
  } cases[] = {
      {"FE+3", 0,
       {{" AFAC FE+3  ", " 11.176"}, {" AFAC FE_   ", "   9.45000"}, {" AFAC FE+3 M", "  0.3972"},
        {" AFAC FE+3 N", "  0.2500"}, {" AFAC FE_XAB", "    112.3767"}, {" AFAC FE_XF1", "     -1.3386"},
        {" AFAC FE_XF2", "      0.7620"}, {" AFAC FESIZ ", "   55.8470"}},
       ""},
      {"FE_56", 0,
       {{" AFAC FE    ", " 11.769"}, {" AFAC FE_56 ", "   9.94000"}, {" AFAC FE_XAB", "    112.3767"},
        {" AFAC FE_XF1", "     -1.3386"}, {" AFAC FE_XF2", "      0.7620"}, {" AFAC FESIZ ", "   55.8470"}},
       ""},
      // Deuterium's neutron record carries no isotope number; its X-ray data
      // are hydrogen's.
      {"D", 0,
       {{" AFAC  D    ", " 0.4930"}, {" AFAC  D_   ", "   6.67100"}, {" AFAC  D_XAB", "      0.4126"},
        {" AFAC  D_XF1", "      0.0000"}, {" AFAC  D_XF2", "      0.0000"}, {" AFAC  DSIZ ", "    1.0080"}},
       ""},
      {"T", 0,
       {{" AFAC  T    ", " 0.4930"}, {" AFAC  T_   ", "   4.79200"}, {" AFAC  T_XAB", "      0.4126"},
        {" AFAC  T_XF1", "      0.0000"}, {" AFAC  T_XF2", "      0.0000"}, {" AFAC  TSIZ ", "    1.0080"}},
       ""},
      {"T_3", 0,
       {{" AFAC  T    ", " 0.4930"}, {" AFAC  T_3  ", "   4.79200"}, {" AFAC  T_XAB", "      0.4126"},
        {" AFAC  T_XF1", "      0.0000"}, {" AFAC  T_XF2", "      0.0000"}, {" AFAC  TSIZ ", "    1.0080"}},
       ""},
      // A block without the element lines still gives their four records.
      {"C", 0,
       {{" AFAC  C    ", " 2.3100"}, {" AFAC  C_   ", "   6.64600"}, {" AFAC  C_XAB", ""}, {" AFAC  C_XF1", ""},
        {" AFAC  C_XF2", ""}, {" AFAC  CSIZ ", ""}},
       ""},
      {"FE+5", 1, {}, " **** No X-ray scattering factors available for FE+5****"},
      {"U", 1, {}, " **** No X-ray scattering factors available for  U  ****"},
      // The X-ray record is written before the neutron line is found missing.
      {"N", 1, {{" AFAC  N    ", " 12.213"}}, " **** No neutron data available for isotope  N_    ****"},
      {"FE_99", 1, {{" AFAC FE    ", " 11.769"}}, " **** No neutron data available for isotope FE_99  ****"},
  };
  for (const auto& c : cases) {
    AtomTypeKeys keys;
    std::string message;
    ASSERT_EQ(parseAtomTypeName(c.name, keys, message), 0) << c.name;
    ScatteringRecords made;
    // The records are built from the fixture block for the parsed atomic number, so each case
    // depends on the contents of that file.
    EXPECT_EQ(makeScatteringRecords(keys, block(kFixtureDataFile, keys.atomicNumber), made), c.status) << c.name;
    EXPECT_EQ(made.message, c.message) << c.name;
    ASSERT_EQ(made.records.size(), c.records.size()) << c.name;
    for (std::size_t r = 0; r < c.records.size(); ++r) {
      EXPECT_EQ(made.records[r].first, c.records[r].first) << c.name;
      const std::string& expected = c.records[r].second;
      // Each record's data is 68 characters, blank-padded, even when the line was missing.
      EXPECT_EQ(made.records[r].second.size(), 68u);
      if (expected.empty()) {
        EXPECT_EQ(made.records[r].second, std::string(68, ' ')) << c.name;
      } else {
        EXPECT_EQ(made.records[r].second.substr(0, expected.size()), expected) << c.name;
      }
    }
    if (c.status == 0) {
      // On success, sizeData is the first 53 data characters of the last record, the SIZ one.
      EXPECT_EQ(made.sizeData, made.records.back().second.substr(0, 53)) << c.name;
    }
  }
}

// The suite's own data file serves every element of the table: each neutral
// atom has its X-ray line, and its neutron line unless the tables lack one.
TEST(ScatteringRecords, SuiteDataFileCoversTheElementTable) {
  // Two-character table symbols for which the suite's file has no neutron line;
  // makeScatteringRecords must return 1 for exactly these.
  const std::vector<std::string> withoutNeutronData = {" T", "PO", "AT", "RN", "FR", "RA", "AC", "PA",
                                                       "NP", "PU", "AM", "CM", "BK", "CF"};
  for (int entry = 1; entry <= kElementCount; ++entry) {
    const std::string symbol(elementSymbol(entry));
    AtomTypeKeys keys;
    std::string message;
    // Table symbols are right-aligned in two columns; dropping the leading blank turns " H" into
    // the name "H".
    ASSERT_EQ(parseAtomTypeName(symbol.substr(symbol[0] == ' ' ? 1 : 0), keys, message), 0) << symbol;
    ScatteringRecords made;
    const int status = makeScatteringRecords(keys, block(kSuiteDataFile, keys.atomicNumber), made);
    const bool expectNeutron =
        std::find(withoutNeutronData.begin(), withoutNeutronData.end(), symbol) == withoutNeutronData.end();
    EXPECT_EQ(status, expectNeutron ? 0 : 1) << symbol << made.message;
    // The X-ray record is made before any neutron failure, so even a failing element must give at
    // least one record with non-blank data.
    ASSERT_GE(made.records.size(), 1u) << symbol;
    EXPECT_NE(made.records[0].second, std::string(68, ' ')) << symbol;
    if (expectNeutron) {
      // Only when every record was made is the last one the SIZ record.
      EXPECT_NE(made.records.back().second, std::string(68, ' ')) << symbol << ": SIZ data";
    }
  }
  // Every line of the file is 80 columns, and every line but the header
  // carries its atomic number.
  std::ifstream in(kSuiteDataFile);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_EQ(line.size(), 80u) << "line " << lines;
  }
  // A lower bound on the count keeps an empty or truncated file from passing the width check with
  // nothing checked.
  EXPECT_GT(lines, 700);
}

}  // namespace
