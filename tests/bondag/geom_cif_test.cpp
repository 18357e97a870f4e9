// The geometry CIF: numbers with s.u.s, symmetry operations and codes, the
// H-M name's qualifier, U_eq, whole data blocks and the file.
#include "bondag/geom_cif.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "../common/scratch_directory.hpp"
#include "geometry/search_fixture.hpp"
#include "terminal/unit_table.hpp"

namespace {

using bondag_test::makePhase;

// One quiet NaN serves both as an s.u. and as a value in the cases below.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// --- Numbers -----------------------------------------------------------------

struct NumberCase {
  float value, sigma;
  const EsdStyle* style;
  const char* expected;
  // Printed with a failing case, to tell apart cases that share a value.
  const char* why;
};

// cifNumber takes the decimals the listing would choose but drops the padding. A zero, negative,
// not-a-number or vanishing s.u. leaves the value with the style's zero-s.u. decimals and no
// brackets; three s.u. digits print in full where the listing shows **, and a not-a-number value
// becomes "?". For example, 1.0e-6 on a distance is 0 at 5 decimals, so only 1.52340 is written.
TEST(GeomCifNumber, DigitsAsTheListingChoosesThem) {
  const NumberCase cases[] = {
      {1.5234f, 0.0012f, &kDistanceEsd, "1.5234(12)", "the listing's own example"},
      {1.5234f, 0.0f, &kDistanceEsd, "1.52340", "no s.u.: the listing's (0) is left out"},
      {1.5234f, 1.0e-6f, &kDistanceEsd, "1.52340", "an s.u. that rounds to 0"},
      {109.47f, 5.0f, &kAngleEsd, "109(5)", "no decimals: no bare decimal point"},
      {109.47f, 0.25f, &kAngleEsd, "109.47(25)", ""},
      {109.47f, 1.3f, &kAngleEsd, "109.5(13)", ""},
      {0.25f, 0.0f, &kCoordinateEsd, "0.2500000", ""},
      {-12.5f, 0.0f, &kCoordinateEsd, "-12.5000000", "too wide for the listing's field (asterisks there)"},
      {-0.12347f, 0.0005f, &kCoordinateEsd, "-0.1235(5)", ""},
      {1.0f, 0.0f, &kFractionEsd, "1.000", ""},
      {0.5f, 0.012f, &kFractionEsd, "0.500(12)", ""},
      {3.21f, 15.0f, &kDistanceEsd, "3.2(150)", "three digits: the listing shows **"},
      {1.5234f, kNaN, &kDistanceEsd, "1.52340", "an s.u. that is not a number"},
      {1.5234f, -0.0012f, &kDistanceEsd, "1.52340", "a negative s.u."},
      {kNaN, 0.001f, &kDistanceEsd, "?", "a value that is not a number"},
  };
  for (const NumberCase& c : cases)
    EXPECT_EQ(cifNumber(c.value, c.sigma, *c.style), c.expected) << c.value << " " << c.sigma << " " << c.why;
}

// Plain tokens stay as they are, and an empty text becomes "?". A text that starts like a CIF mark
// or reserved word (?, ., _, #, data_, loop_ in any case) or holds a blank is single-quoted, and
// one starting with a single quote is double-quoted. When both quote kinds appear, the single
// quote becomes "_" before quoting.
TEST(GeomCifNumber, TextValues) {
  const std::pair<const char*, const char*> cases[] = {
      {"C1", "C1"},           {"C'1", "C'1"},          {"", "?"},
      {"?", "'?'"},           {".", "'.'"},            {"_X", "'_X'"},
      {"#1", "'#1'"},         {"data_1", "'data_1'"},  {"LOOP_a", "'LOOP_a'"},
      {"two words", "'two words'"}, {"'q", "\"'q\""},  {"a'b \"c", "'a_b \"c'"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(cifValue(text), expected) << text;
}

// --- Symmetry ----------------------------------------------------------------

struct SymopCase {
  const char* symbol;
  // The sign marks the inverted operator and the hundreds digit a centring vector; 0, or a part
  // the group lacks, names nothing.
  int operatorCode;
  std::array<int, 3> translation;
  const char* text;  // "" when the code names nothing
  int id;
  // "n_klm" with k, l and m equal to 5 plus the cell translation; "." for the identity in the home
  // cell; "" when a translation leaves -4..4.
  const char* siteCode;
};

// For a group of N operators before inversion and centring, code ±(100c + n) gets id n, plus N
// when negative, plus 2Nc. In C 2/c (N = 2), -101 gives 1 + 2 + 4 = 7; in R -3 c (N = 6), -204
// gives 4 + 6 + 24 = 34. The site code adds 5 to each translation, so (1, 0, -1) becomes 654 and
// (-4, 4, 0) becomes 195.
TEST(GeomCifSymmetry, OperationIdAndSiteCodeOfAnOperatorCode) {
  const SymopCase cases[] = {
      {"P 21/c", 1, {0, 0, 0}, "x,y,z", 1, "."},
      {"P 21/c", 1, {0, 0, 1}, "x,y,z", 1, "1_556"},
      {"P 21/c", 2, {1, 0, -1}, "-x,y+1/2,-z+1/2", 2, "2_654"},
      {"P 21/c", -1, {0, 0, 0}, "-x,-y,-z", 3, "3_555"},
      // the inverted image keeps its unreduced translation
      {"P 21/c", -2, {-4, 4, 0}, "x,-y-1/2,z-1/2", 4, "4_195"},
      {"P 21/c", 2, {5, 0, 0}, "-x,y+1/2,-z+1/2", 2, ""},
      {"P 21/c", 2, {0, -5, 0}, "-x,y+1/2,-z+1/2", 2, ""},
      {"C 2/c", 102, {0, 0, 0}, "-x+1/2,y+1/2,-z+1/2", 6, "6_555"},
      {"C 2/c", -101, {0, 0, 0}, "-x+1/2,-y+1/2,-z", 7, "7_555"},
      {"C 2/c", -102, {0, 0, 0}, "x+1/2,-y+1/2,z-1/2", 8, "8_555"},
      {"R -3 c", 202, {0, 0, 0}, "-y+2/3,x-y+1/3,z+1/3", 26, "26_555"},
      // -(z + 1/2) + 1/3: a sixth, below zero
      {"R -3 c", -204, {0, 0, 0}, "x-y+2/3,-y+1/3,-z-1/6", 34, "34_555"},
      {"P 43 21 2", 2, {0, 0, 0}, "-y+1/2,x+1/2,z+3/4", 2, "2_555"},
      // operator 4 (y+3/4, -x+3/4, z+3/4) and the centring: translations beyond 1
      {"I 41/a", 104, {0, 0, 0}, "y+5/4,-x+5/4,z+5/4", 12, "12_555"},
      {"P 21 21 21", -1, {0, 0, 0}, "", 0, ""},  // no inversion in the group
      {"P 21/c", 3, {0, 0, 0}, "", 0, ""},       // two operators only
      {"P 21/c", 100, {0, 0, 0}, "", 0, ""},     // operator 0
      {"P 21/c", 101, {0, 0, 0}, "", 0, ""},     // no centring vector 2
      {"P 21/c", 0, {0, 0, 0}, "", 0, ""},
  };
  for (const SymopCase& c : cases) {
    SpaceGroupInfo group;
    // interpretSpaceGroup returns 0 on success; without a group read from the symbol the three
    // checks below have nothing to test.
    ASSERT_EQ(interpretSpaceGroup(c.symbol, group), 0) << c.symbol;
    EXPECT_EQ(symopText(group, c.operatorCode), c.text) << c.symbol << " " << c.operatorCode;
    EXPECT_EQ(symopId(group, c.operatorCode), c.id) << c.symbol << " " << c.operatorCode;
    EXPECT_EQ(siteSymmetryCode(group, c.operatorCode, c.translation), c.siteCode) << c.symbol << " " << c.operatorCode;
  }
}

// Centrosymmetric groups whose listed origin is the inversion centre, with a site of higher
// symmetry elsewhere, get ":2"; those where the centre is already among the highest sites get
// nothing. Rhombohedral groups get ":H" or ":R": a trailing axes word of either case is replaced,
// and no word means hexagonal axes. The stored symbol keeps its case but loses the blanks around
// it.
TEST(GeomCifSymmetry, HermannMauguinWithTheQualifierACifReaderNeeds) {
  const std::pair<const char*, const char*> cases[] = {
      {"P 21/c", "P 21/c"},
      {"  p 21/c", "p 21/c"},  // as stored, without the blanks around it
      {"P 21 21 21", "P 21 21 21"},
      // inversion centre at the origin, a site of higher symmetry elsewhere
      {"P n n n", "P n n n:2"},
      {"P b a n", "P b a n:2"},
      {"P m m n", "P m m n:2"},
      {"C c c a", "C c c a:2"},
      {"F d d d", "F d d d:2"},
      {"P 4/n", "P 4/n:2"},
      {"P 42/n", "P 42/n:2"},
      {"I 41/a", "I 41/a:2"},
      {"P 4/n m m", "P 4/n m m:2"},
      {"P 42/n c m", "P 42/n c m:2"},
      {"I 41/a m d", "I 41/a m d:2"},
      {"P n -3", "P n -3:2"},
      {"P n -3 n", "P n -3 n:2"},
      {"F d -3 m", "F d -3 m:2"},
      {"F d -3 c", "F d -3 c:2"},
      // one origin: the inversion centre is (one of) the highest sites
      {"P n m a", "P n m a"},
      {"C m m a", "C m m a"},
      {"P c c a", "P c c a"},
      {"P 4/m m m", "P 4/m m m"},
      {"P 42/m n m", "P 42/m n m"},
      {"P m -3 n", "P m -3 n"},
      {"I a -3 d", "I a -3 d"},
      {"F m -3 m", "F m -3 m"},
      {"P -1", "P -1"},
      {"P 6/m m m", "P 6/m m m"},
      // rhombohedral groups: the axes word gives way to the qualifier
      {"R -3 c", "R -3 c:H"},
      {"R 3 H", "R 3:H"},
      {"R -3 c R", "R -3 c:R"},
      {"R -3 m r", "R -3 m:R"},
  };
  for (const auto& [symbol, expected] : cases) {
    SpaceGroupInfo group;
    ASSERT_EQ(interpretSpaceGroup(symbol, group), 0) << symbol;
    EXPECT_EQ(hermannMauguinAlt(group), expected) << symbol;
  }
}

// --- U_eq --------------------------------------------------------------------

// U_eq as the trace of the Cartesian tensor A^T N U N A / 3, N = diag(a*).
double traceUeq(const CellMetric& cell, const std::array<float, 6>& u) {
  const int pair[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
  double star[3];
  for (int k = 0; k < 3; ++k) {
    double sum = 0.0;
    // star[k] is the length of column k of toFractional, the factor N applies along axis k.
    for (int r = 0; r < 3; ++r) sum += double(cell.toFractional[r][k]) * cell.toFractional[r][k];
    star[k] = std::sqrt(sum);
  }
  double trace = 0.0;
  // Sums the diagonal of A^T N U N A over x, with A being toCartesian indexed [i][x]. In the cube
  // of edge 6, N is 1/6 and A is 6, so only U11 + U22 + U33 remain and the result is 0.06 / 3 =
  // 0.02.
  for (int x = 0; x < 3; ++x)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        trace += cell.toCartesian[i][x] * star[i] * u[pair[i][j]] * star[j] * cell.toCartesian[j][x];
  return trace / 3.0;
}

// Cubic, monoclinic, triclinic and hexagonal cells, each with off-diagonal U terms, are checked
// against the trace above to within 2e-7.
TEST(GeomCifEquivalentU, AgreesWithTheCartesianTrace) {
  struct Case {
    Vec3 lengths, angles;
    std::array<float, 6> u;
  } cases[] = {
      {{6.0f, 6.0f, 6.0f}, {90.0f, 90.0f, 90.0f}, {0.01f, 0.02f, 0.03f, 0.004f, 0.0f, -0.002f}},
      {{7.1234f, 9.4561f, 10.2345f}, {90.0f, 105.123f, 90.0f}, {0.021f, 0.034f, 0.027f, 0.0f, 0.006f, 0.0f}},
      {{5.9f, 6.3f, 7.1f}, {95.5f, 101.25f, 88.75f}, {0.015f, 0.022f, 0.031f, 0.003f, -0.004f, 0.005f}},
      {{5.4f, 5.4f, 6.3f}, {90.0f, 90.0f, 120.0f}, {0.02f, 0.02f, 0.03f, 0.01f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    CellMetric cell;
    cell.lengths = c.lengths;
    cellToCartesian(c.lengths, c.angles, cell.toCartesian, cell.toFractional);
    for (int k = 0; k < 3; ++k) cell.angleCosines[k] = cosDeg(c.angles[k]);
    EXPECT_NEAR(equivalentU(cell, c.u), traceUeq(cell, c.u), 2e-7) << c.angles[0] << " " << c.angles[2];
  }
  // Monoclinic: 1/3 (U22 + (U11 + U33 + 2 U13 cos beta) / sin^2 beta).
  CellMetric cell;
  // Only lengths and cosines are set here, with no conversion matrices, so this check holds only
  // if equivalentU works from those two alone.
  cell.lengths = {7.1234f, 9.4561f, 10.2345f};
  cell.angleCosines = {0.0f, cosDeg(105.123f), 0.0f};
  const std::array<float, 6> u = {0.021f, 0.034f, 0.027f, 0.0f, 0.006f, 0.0f};
  const double cb = cosDeg(105.123f);
  // cos beta is about -0.2609 and sin^2 beta about 0.9319, so (0.048 - 0.0031) / 0.9319 + 0.034 =
  // 0.0822 and U_eq = 0.02738, the value C1 gets in the expected block.
  EXPECT_NEAR(equivalentU(cell, u), (0.034 + (0.021 + 0.027 + 2 * 0.006 * cb) / (1 - cb * cb)) / 3, 1e-7);
}

// --- Blocks ------------------------------------------------------------------

// Every loop of a block has its names and at least one row: a loop without
// rows is not CIF.
void expectNoEmptyLoop(const std::string& text) {
  // A small state machine: "loop_" opens a header, and lines starting with "_" are names. The
  // first other line must follow at least one name and must not be empty, that is, it must be a
  // row.
  std::istringstream lines(text);
  std::string line;
  bool inHeader = false, sawName = false;
  while (std::getline(lines, line)) {
    if (line == "loop_") {
      inHeader = true;
      sawName = false;
      continue;
    }
    // Lines outside a loop header are not checked.
    if (!inHeader) continue;
    if (!line.empty() && line.front() == '_') {
      sawName = true;
      continue;
    }
    EXPECT_TRUE(sawName && !line.empty()) << "a loop without names or rows in\n" << text;
    inHeader = false;
  }
  // A text that stops right after a loop's names has a loop with no rows as well.
  EXPECT_FALSE(inHeader) << "the text ends in a loop header\n" << text;
}

// A P 21/c phase: C1 refined and anisotropic, O1 isotropic, N1 on the
// inversion centre, and a Fourier peak.
PhaseModel moleculePhase() {
  PhaseModel phase = makePhase("P 21/c", {7.1234f, 9.4561f, 10.2345f}, {90.0f, 105.123f, 90.0f},
                               {{0.8f, 0.8f}, {0.7f, 0.7f}, {0.7f, 0.7f}, {0.5f, 0.5f}},
                               {{{0.22916f, 0.30668f, 0.16194f}, 1},
                                {{0.57503f, 0.39636f, 0.29069f}, 2},
                                {{0.0f, 0.5f, 0.5f}, 3},
                                {{0.4f, 0.3f, 0.2f}, 4}});
  phase.types[3].name = "FrPk    ";
  // 53 trailing blanks: the block's phase name shows them removed, and the rest is quoted because
  // of its inner blank.
  phase.name = std::string("Test molecule") + std::string(53, ' ');
  phase.cell.lengthSigmas = {0.0011f, 0.0013f, 0.0015f};
  // Turns the 0.012-degree s.u. of beta into one of its cosine, sin beta times that angle in
  // radians; the block turns it back and prints 105.123(12).
  phase.cell.cosineSigmas = {0.0f, sinDeg(105.123f) * 0.012f / kRadiansToDegrees, 0.0f};
  const char* labels[] = {"C1      ", "O1      ", "N1      ", "Q1      "};
  for (std::size_t k = 0; k < 4; ++k) phase.atoms[k].label = labels[k];
  AtomEntry& carbon = phase.atoms[0];
  carbon.typeName = "C       ";
  // With an s.u. of 0.0021 the coordinate drops to 4 decimals, 0.2292(21); O1 has no s.u. and
  // keeps 7 decimals, 0.5750300.
  carbon.xyzSigma = {0.0021f, 0.0025f, 0.0019f};
  carbon.u = {0.021f, 0.034f, 0.027f, 0.0f, 0.006f, 0.0f};
  carbon.uSigma = {0.0012f, 0.0015f, 0.0013f, 0.0f, 0.0011f, 0.0f};
  // "A" makes C1 Uani, with a row in the aniso loop where U12 and U23, which have zero s.u.s,
  // print as 0.00000; the "I" atoms are Uiso.
  carbon.uFlags = "A   ";
  // Printed as 0.950(12); atoms without an occupancy s.u. print 1.000.
  carbon.fractionSigma = 0.012f;
  carbon.fraction = 0.95f;
  AtomEntry& oxygen = phase.atoms[1];
  oxygen.typeName = "O       ";
  oxygen.u = {0.025f, 0.025f, 0.025f, 0.0f, 0.0f, 0.0f};
  oxygen.uFlags = "I   ";
  AtomEntry& nitrogen = phase.atoms[2];
  nitrogen.typeName = "N       ";
  nitrogen.u = {0.031f, 0.031f, 0.031f, 0.0f, 0.0f, 0.0f};
  // Only U11's s.u. is set for this isotropic atom, and the block shows U_iso 0.0310(21) from it.
  nitrogen.uSigma = {0.0021f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  nitrogen.uFlags = "I   ";
  AtomEntry& peak = phase.atoms[3];
  // Q1 has record number 0 and the type named FrPk. The expected block has no Q1 row, and its bond
  // and angle lines are neither written nor counted as left out.
  peak.recordNumber = 0;
  return phase;
}

PhaseGeometry moleculeGeometry() {
  PhaseGeometry geometry;
  // Each bond holds the central atom; the neighbour as atom, operator code and cell translation;
  // the distance and its s.u.; the publication flag; and whether it is a bond rather than a
  // contact, which picks the bond or contact loop. Copies seen from the other end are dropped, but
  // a "yes" on any copy sets the flag.
  geometry.bonds = {
      {1, {2, 1, {0, 0, 0}}, 2.6137f, 0.0222f, true, true},
      {1, {3, -2, {-1, 1, 0}}, 2.9512f, 0.0031f, false, false},  // beyond DAGL: a contact
      {1, {1, 2, {0, -5, 1}}, 3.1f, 0.004f, false, false},       // translation beyond the codes
      {1, {4, 1, {0, 0, 0}}, 1.2f, 0.0f, false, true},           // to the peak
      {4, {1, 1, {0, 0, 0}}, 1.2f, 0.0f, false, true},           // from the peak
      {2, {1, 1, {0, 0, 0}}, 2.6137f, 0.0222f, false, true},     // C1-O1 from O1: left out, its flag "no"
      // C1-N1 from N1 (on an inversion centre), at the position of the first
      // line's C1 and at the inverted one: left out, the flag "yes" counts.
      {3, {1, -2, {1, 1, 1}}, 2.9512f, 0.0031f, true, false},
      {3, {1, 2, {-1, 0, 0}}, 2.9512f, 0.0031f, false, false},
  };
  // Each angle holds the first neighbour, the central atom, the third neighbour, the degrees, the
  // s.u. and the publication flag. The 180-degree angle has a zero s.u. and prints 180.000; its N1
  // image under -1, shifted by (1, 0, 0), reads 3_655.
  geometry.angles = {
      {{2, 1, {0, 0, 0}}, 1, {3, -2, {-1, 1, 0}}, 112.71f, 1.83f, false},
      {{3, -2, {-1, 1, 0}}, 1, {1, 2, {0, -5, 1}}, 99.0f, 0.5f, true},  // neighbour beyond the codes
      {{2, 1, {0, 0, 0}}, 1, {4, 1, {0, 0, 0}}, 50.0f, 0.5f, false},    // with the peak
      {{3, 1, {0, 0, 0}}, 2, {3, -1, {1, 0, 0}}, 180.0f, 0.0f, true},
  };
  return geometry;
}

// The expected block opens with a newline, and alpha and gamma carry no s.u. The C1-O1 distance
// 2.6137(222) rounds to 2.614(22), and the contact's 4_465 comes from code -2 (id 4) with
// translation (-1, 1, 0).
const char* const kMoleculeBlock = R"(
data_TEST_phase1
_pd_phase_name                    'Test molecule'
_cell_length_a                    7.1234(11)
_cell_length_b                    9.4561(13)
_cell_length_c                    10.2345(15)
_cell_angle_alpha                 90.0000
_cell_angle_beta                  105.123(12)
_cell_angle_gamma                 90.0000
_space_group_crystal_system       monoclinic
_space_group_name_H-M_alt         'P 21/c'

loop_
_space_group_symop_id
_space_group_symop_operation_xyz
1 x,y,z
2 -x,y+1/2,-z+1/2
3 -x,-y,-z
4 x,-y-1/2,z-1/2

loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
_atom_site_adp_type
_atom_site_occupancy
C1 C 0.2292(21) 0.3067(25) 0.1619(19) 0.02738 Uani 0.950(12)
O1 O 0.5750300 0.3963600 0.2906900 0.02500 Uiso 1.000
N1 N 0.0000000 0.5000000 0.5000000 0.0310(21) Uiso 1.000

loop_
_atom_site_aniso_label
_atom_site_aniso_U_11
_atom_site_aniso_U_22
_atom_site_aniso_U_33
_atom_site_aniso_U_12
_atom_site_aniso_U_13
_atom_site_aniso_U_23
C1 0.0210(12) 0.0340(15) 0.0270(13) 0.00000 0.0060(11) 0.00000

loop_
_geom_bond_atom_site_label_1
_geom_bond_atom_site_label_2
_geom_bond_distance
_geom_bond_site_symmetry_2
_geom_bond_publ_flag
C1 O1 2.614(22) . yes

loop_
_geom_contact_atom_site_label_1
_geom_contact_atom_site_label_2
_geom_contact_distance
_geom_contact_site_symmetry_1
_geom_contact_site_symmetry_2
_geom_contact_publ_flag
C1 N1 2.9512(31) . 4_465 yes

loop_
_geom_angle_atom_site_label_1
_geom_angle_atom_site_label_2
_geom_angle_atom_site_label_3
_geom_angle
_geom_angle_site_symmetry_1
_geom_angle_site_symmetry_3
_geom_angle_publ_flag
O1 C1 N1 112.7(18) . 4_465 no
N1 O1 N1 180.000 . 3_655 yes
)";

TEST(GeomCifBlock, WholeBlockOfAPhase) {
  // Only the last part of the path, TEST, reaches the block's data_ name.
  const GeomCifBlock block = geomCifBlock("/some/where/TEST", 1, moleculePhase(), moleculeGeometry());
  EXPECT_EQ(block.text, kMoleculeBlock);
  EXPECT_EQ(block.bondsLeftOut, 1);   // the translation -5; the peak's are not counted
  EXPECT_EQ(block.anglesLeftOut, 1);
  expectNoEmptyLoop(block.text);
  EXPECT_EQ(geomCifLeftOutLine(block), " Not in the CIF (a cell translation outside -4..4):     1 distances,      1 angles");
}

// Without a covariance file: the reason at the top of the block, the
// distances and angles without s.u.s; the cell and the atom sites keep theirs.
TEST(GeomCifBlock, CellOnlyUncertaintiesAreNotWritten) {
  PhaseGeometry geometry = moleculeGeometry();
  // The reason is written as a comment line right after the data_ line. Distances and angles then
  // keep the zero-s.u. decimals, 2.61370 and 112.710, while flags and symmetry codes are
  // unchanged.
  geometry.cellOnlyUncertainties = true;
  const std::string text = geomCifBlock("TEST", 1, moleculePhase(), geometry).text;
  const std::string top = "\ndata_TEST_phase1\n# No covariance file was used: the atom coordinates carried no uncertainties\n";
  EXPECT_EQ(text.substr(0, top.size()), top);
  for (const char* row : {"\n_cell_length_a                    7.1234(11)\n", "\nC1 C 0.2292(21) ",
                          "\nC1 O1 2.61370 . yes\n", "\nC1 N1 2.95120 . 4_465 yes\n",
                          "\nO1 C1 N1 112.710 . 4_465 no\n", "\nN1 O1 N1 180.000 . 3_655 yes\n"})
    EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
}

// A distance line against an earlier one seen from its other end, in the
// P 21/c molecule (N1 on the inversion centre at 0, 1/2, 1/2).
TEST(GeomCifBlock, SameBondFromTheOtherEnd) {
  struct Case {
    GeomBond earlier, later;
    bool same;
    const char* why;
  };
  // The cases use the P 21/c molecule: the later line must be a symmetry copy of the earlier one
  // read from its other end, with an equal distance. A cell shift one short, another image of the
  // same atom, the same end twice or a changed distance each give false.
  const Case cases[] = {
      {{1, {2, 1, {0, 0, 0}}, 2.0f}, {2, {1, 1, {0, 0, 0}}, 2.0f}, true, "both atoms as stored"},
      {{1, {3, -2, {-1, 1, 0}}, 2.0f}, {3, {1, -2, {1, 1, 1}}, 2.0f}, true, "the glide's inverse, other cell"},
      {{1, {3, -2, {-1, 1, 0}}, 2.0f}, {3, {1, 2, {-1, 0, 0}}, 2.0f}, true, "and inverted through N1"},
      {{1, {3, -2, {-1, 1, 0}}, 2.0f}, {3, {1, -2, {1, 1, 0}}, 2.0f}, false, "a cell too few"},
      {{1, {2, 1, {0, 0, 0}}, 2.0f}, {2, {1, -1, {1, 1, 0}}, 2.0f}, false, "another C1 image"},
      {{1, {2, 1, {0, 0, 0}}, 2.0f}, {1, {2, 1, {0, 0, 0}}, 2.0f}, false, "the same end"},
      {{1, {2, 1, {0, 0, 0}}, 2.0f}, {2, {1, 1, {0, 0, 0}}, 2.1f}, false, "another distance"},
      {{2, {2, 2, {0, 0, 0}}, 2.0f}, {2, {2, 2, {0, -1, 0}}, 2.0f}, true, "O1 to its screw image and back"},
      {{2, {2, 2, {0, 0, 0}}, 2.0f}, {2, {2, 2, {1, 0, 0}}, 2.0f}, false, "O1 to another screw image"},
  };
  const PhaseModel phase = moleculePhase();
  // The phase supplies the symmetry and the atom positions the comparison depends on.
  for (const Case& c : cases) EXPECT_EQ(sameBondFromOtherEnd(phase, c.earlier, c.later), c.same) << c.why;
}

TEST(GeomCifBlock, NothingLeftOutGivesNoListingLine) {
  PhaseGeometry geometry = moleculeGeometry();
  // Removing the bond and the angle with translation -5 leaves nothing outside the codes, so the
  // listing line is empty.
  geometry.bonds.erase(geometry.bonds.begin() + 2);
  geometry.angles.erase(geometry.angles.begin() + 1);
  const GeomCifBlock block = geomCifBlock("TEST", 1, moleculePhase(), geometry);
  EXPECT_EQ(block.bondsLeftOut + block.anglesLeftOut, 0);
  EXPECT_EQ(geomCifLeftOutLine(block), "");
}

TEST(GeomCifBlock, CompactAtomRecordsAreIsotropic) {
  // The fifth argument switches the atom records: C1 is then written Uiso with U11 and its s.u. in
  // place of U_eq, and no aniso loop follows.
  const GeomCifBlock block = geomCifBlock("TEST", 1, moleculePhase(), {}, true);
  EXPECT_NE(block.text.find("C1 C 0.2292(21) 0.3067(25) 0.1619(19) 0.0210(12) Uiso 0.950(12)\n"), std::string::npos)
      << block.text;
  EXPECT_EQ(block.text.find("_atom_site_aniso"), std::string::npos);
}

// Labels a CIF can refer to: unique, one token each.
TEST(GeomCifBlock, AtomLabelsAreUniqueTokens) {
  PhaseModel phase = makePhase("P -1", {5.0f, 6.0f, 7.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}},
                               {{{0.1f, 0.1f, 0.1f}}, {{0.2f, 0.2f, 0.2f}}, {{0.3f, 0.3f, 0.3f}},
                                {{0.4f, 0.4f, 0.4f}}, {{0.5f, 0.1f, 0.1f}}, {{0.6f, 0.1f, 0.1f}}});
  // The labels are two equal ones, an all-blank one, one starting with "_", one with a leading and
  // an inner blank, and one equal to the name the second O1 will be given.
  const char* labels[] = {"O1      ", "O1      ", "        ", "_X      ", " C 2    ", "O1_2    "};
  for (std::size_t k = 0; k < 6; ++k) {
    phase.atoms[k].label = labels[k];
    phase.atoms[k].uFlags = "I   ";
  }
  PhaseGeometry geometry;
  // Bonds 2-4 and 6-3 check that geometry lines use the new labels; their false flag prints "no".
  geometry.bonds = {{2, {4, 1, {0, 0, 0}}, 2.0f, 0.0f, false, true}, {6, {3, 1, {0, 0, 0}}, 2.0f, 0.0f, false, true}};
  // A blank label becomes "atom" with the atom's number, a leading blank is dropped and an inner
  // blank becomes "_".
  const std::string text = geomCifBlock("TEST", 2, phase, geometry).text;
  // O1 twice: the second becomes O1_2; the atom really named O1_2 then O1_2_6.
  for (const char* row : {"\nO1 ", "\nO1_2 ", "\natom3 ", "\n'_X' ", "\nC_2 ", "\nO1_2_6 ", "\nO1_2 '_X' 2.00000 . no\n",
                          "\nO1_2_6 atom3 2.00000 . no\n"})
    EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
}

TEST(GeomCifBlock, NoEmptyLoops) {
  // No atoms, no geometry.
  PhaseModel empty = makePhase("P 21/c", {5.0f, 6.0f, 7.0f}, {90.0f, 95.0f, 90.0f}, {{1.0f, 1.0f}}, {});
  // With no atoms and no geometry, the atom-site loop and every geom loop are left out rather than
  // written empty.
  std::string text = geomCifBlock("TEST", 1, empty, {}).text;
  expectNoEmptyLoop(text);
  EXPECT_EQ(text.find("_atom_site_label"), std::string::npos);
  EXPECT_EQ(text.find("_geom_"), std::string::npos);
  // Only a peak, and a distance from it.
  PhaseModel peaks = moleculePhase();
  // Only Q1 remains, now atom 1, so the bond from it to its own inverted image has no written end
  // and gives no bond loop.
  peaks.atoms.erase(peaks.atoms.begin(), peaks.atoms.begin() + 3);
  PhaseGeometry geometry;
  geometry.bonds = {{1, {1, -1, {0, 0, 0}}, 1.5f, 0.0f, false}};
  text = geomCifBlock("TEST", 1, peaks, geometry).text;
  expectNoEmptyLoop(text);
  EXPECT_EQ(text.find("_atom_site_label"), std::string::npos);
  EXPECT_EQ(text.find("_geom_bond"), std::string::npos);
  // A symbol that could not be interpreted: no operations to list.
  PhaseModel failed = empty;
  failed.spaceGroup = SpaceGroupInfo{};
  // uniqueAxis set to kFailed marks a group that could not be interpreted; the block must then
  // list no symmetry operations.
  failed.spaceGroup.uniqueAxis = SpaceGroupInfo::kFailed;
  text = geomCifBlock("TEST", 1, failed, {}).text;
  expectNoEmptyLoop(text);
  EXPECT_EQ(text.find("_space_group_symop"), std::string::npos);
}

// The block name keeps the last path part, turns blanks into "_" and uses "bondag" when the name
// is empty. It is cut so that at most 75 characters follow "data_": 68 Ns plus "_phase3".
TEST(GeomCifBlock, BlockNames) {
  const PhaseModel phase = makePhase("P 1", {5.0f, 6.0f, 7.0f}, {90.0f, 90.0f, 90.0f}, {{1.0f, 1.0f}}, {});
  const std::pair<std::string, std::string> cases[] = {
      {"TWO", "\ndata_TWO_phase3\n"},
      {"../runs/MY EXP", "\ndata_MY_EXP_phase3\n"},
      {"", "\ndata_bondag_phase3\n"},
      // 75 characters after "data_" at most
      {std::string(90, 'N'), "\ndata_" + std::string(75 - 7, 'N') + "_phase3\n"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(geomCifBlock(name, 3, phase, {}).text.rfind(expected, 0), 0u) << name;
}

// --- The file ------------------------------------------------------------------

class GeomCifFile : public ScratchTest {
 protected:
  GeomCifFile() : ScratchTest("geom_cif") {}
};

TEST_F(GeomCifFile, ReplacesTheOldFileOnlyWhenCommitted) {
  writeTextFile("RUN_geom.cif", "old\n");
  const GeomCifBlock block = geomCifBlock("RUN", 1, moleculePhase(), moleculeGeometry());

  // The unit number asked for the file; it is set again before the second open so that both opens
  // start alike.
  int unit = 20;
  ASSERT_EQ(openGeomCif("RUN", unit), 0);
  writeGeomCifBlock(unit, block);
  // Closing without a commit stands for a run that stopped: the old file stays and the temporary
  // is gone.
  unitTable().close(unit);  // the run ended before completing
  EXPECT_EQ(readTextFile("RUN_geom.cif"), "old\n");
  EXPECT_FALSE(std::filesystem::exists(runTemporaryPath("RUN_geom.cif")));

  unit = 20;
  ASSERT_EQ(openGeomCif("RUN", unit), 0);
  writeGeomCifBlock(unit, block);
  // The commit puts the header and the block in place of the old file and leaves no temporary
  // behind.
  ASSERT_EQ(unitTable().commit(unit), 0);
  EXPECT_EQ(readTextFile("RUN_geom.cif"), geomCifHeader("RUN") + block.text);
  // The file's first line is the CIF 1.1 magic comment.
  EXPECT_EQ(readTextFile("RUN_geom.cif").rfind("#\\#CIF_1.1\n", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(runTemporaryPath("RUN_geom.cif")));
}

// The temporary is the run's own (concurrent runs each write theirs, the
// last to finish leaves a whole CIF), and those of runs that were killed
// are removed when the next run opens the CIF.
TEST_F(GeomCifFile, TemporaryIsTheRunsOwnAndKilledRunsLeaveNone) {
  // The child exits at once and is reaped, so its process id names a run that no longer exists, as
  // a killed run's would.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string stale = "RUN_geom.cif." + std::to_string(ended) + ".tmp";
  writeTextFile(stale, "left by a killed run\n");
  int unit = 20;
  ASSERT_EQ(openGeomCif("RUN", unit), 0);
  // The open file is the temporary named with this process's id.
  EXPECT_EQ(unitTable().name(unit), "RUN_geom.cif." + std::to_string(getpid()) + ".tmp");
  EXPECT_FALSE(std::filesystem::exists(stale));
  unitTable().close(unit);
}

TEST_F(GeomCifFile, UnwritableDirectoryIsReported) {
  int unit = 20;
  // Opening inside a directory that does not exist returns nonzero.
  EXPECT_NE(openGeomCif("no/such/directory/RUN", unit), 0);
}

}  // namespace
