// The CIF import: numbers with their s.u.s, atom-type names, the refusals of
// bad input (naming file, block and item, leaving no file), and the
// parameters the site symmetry ties or fixes.
#include <filesystem>
#include <string>
#include <vector>

#include "expwrite_test_files.hpp"
#include "expwrite/cif_import.hpp"
#include "expwrite/cif_number.hpp"
#include "expwrite/cif_structure.hpp"

namespace {

TEST(CifNumber, ValueAndSuOfTheLastDigit) {
  const struct {
    const char* text;
    int status;
    double value, su;
    bool hasSu;
  } cases[] = {
      {"0.07872(29)", kCifNumberRead, 0.07872, 0.00029, true},
      {"-0.5", kCifNumberRead, -0.5, 0.0, false},
      {"5.68021(13)", kCifNumberRead, 5.68021, 0.00013, true},
      {"118.4837(12)", kCifNumberRead, 118.4837, 0.0012, true},
      {"12(3)", kCifNumberRead, 12.0, 3.0, true},      // no decimals: s.u. in units
      {"1.2E-3(4)", kCifNumberRead, 0.0012, 0.0004, true},  // scaled by the exponent
      {".5", kCifNumberRead, 0.5, 0.0, false},
      {"+3.", kCifNumberRead, 3.0, 0.0, false},
      {"?", kCifNumberPlaceholder, 0.0, 0.0, false},
      {".", kCifNumberPlaceholder, 0.0, 0.0, false},
      {"", kCifNumberInvalid, 0.0, 0.0, false},
      {"0.5(", kCifNumberInvalid, 0.0, 0.0, false},
      {"0.5()", kCifNumberInvalid, 0.0, 0.0, false},
      {"0.5(2)x", kCifNumberInvalid, 0.0, 0.0, false},
      {"abc", kCifNumberInvalid, 0.0, 0.0, false},
      {"1e999", kCifNumberInvalid, 0.0, 0.0, false},  // not finite
      {"-", kCifNumberInvalid, 0.0, 0.0, false},
  };
  for (const auto& c : cases) {
    CifNumber number;
    EXPECT_EQ(readCifNumber(c.text, number), c.status) << c.text;
    EXPECT_NEAR(number.value, c.value, 1e-12) << c.text;
    EXPECT_NEAR(number.su, c.su, 1e-12) << c.text;
    EXPECT_EQ(number.hasSu, c.hasSu) << c.text;
  }
}

TEST(CifTypeName, FromTheTypeSymbolElseTheLabel) {
  const struct {
    const char* symbol;
    const char* label;
    int status;
    const char* type;
  } cases[] = {
      {"Fe2+", "Fe1", 0, "FE+2"}, {"O2-", "O1", 0, "O-2"},  {"C", "C12a", 0, "C"},
      {"Cl1-", "Cl1", 0, "CL-1"}, {"FE+3", "X", 0, "FE+3"}, // as the geometry CIF writes it
      {"Na+", "Na1", 0, "NA+1"},  {"", "Ca1", 0, "CA"},     {"", "C12a", 0, "C"},
      {"", "H6", 0, "H"},         {"", "O-H3", 0, "O"},     {"D", "D1", 0, "D"},
      {"", "1A", 1, ""},          {"Qq", "Q1", 1, ""},  // no element
  };
  for (const auto& c : cases) {
    std::string type, fault;
    EXPECT_EQ(suiteTypeName(c.symbol, c.label, type, fault), c.status) << c.symbol << " " << c.label;
    EXPECT_EQ(type, c.type) << c.symbol << " " << c.label;
  }
}

// A block around atom rows: P -1 unless the operators are replaced.
std::string cif(const std::string& atoms, const std::string& cell = "5 6 7 90 100 90",
                const std::string& operators = "'x,y,z' '-x,-y,-z'") {
  std::string text = "data_test\n";
  const char* names[6] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};
  std::size_t at = 0;
  for (const char* name : names) {
    const std::size_t end = cell.find(' ', at);
    text += std::string("_cell_") + name + " " + cell.substr(at, end - at) + "\n";
    at = end == std::string::npos ? end : end + 1;
  }
  text += "loop_ _symmetry_equiv_pos_as_xyz " + operators + "\n";
  text += "loop_ _atom_site_label _atom_site_type_symbol _atom_site_fract_x _atom_site_fract_y _atom_site_fract_z "
          "_atom_site_occupancy\n" + atoms + "\n";
  return text;
}

TEST(CifImport, BadInputIsRefusedNamingFileBlockAndItem) {
  const struct {
    std::string text;
    const char* fault;
  } cases[] = {
      {"data_a\n_cell_length_a 'unclosed\n", "file bad.cif: the CIF syntax cannot be read"},
      {"data_test\n_cell_length_a 5\n", "file bad.cif: no data block has atom sites"},
      {"data_test\n_cell_length_a 5\nloop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y _atom_site_fract_z\n"
       "C1 0 0 0\n",
       "block test, item _cell_length_b: missing"},
      {"data_test\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
       "_cell_angle_gamma 90\nloop_ _atom_site_label _atom_site_U_iso_or_equiv\nC1 0.01\n",
       "block test, item _atom_site_label: atom sites without fractional coordinates"},
      {cif("C1 C 0.1 abc 0.3 1"), "item _atom_site_fract_y: \"abc\" is not a number (atom C1)"},
      {cif("C1 C 0.1 ? 0.3 1"), "item _atom_site_fract_y: \"?\" where a number is needed (atom C1)"},
      {cif("C1 C 0.1 0.2 0.3 1", "? 6 7 90 100 90"), "item _cell_length_a: \"?\" where a number is needed"},
      // An s.u. whose square single precision cannot hold (found by fuzzing).
      {cif("C1 C 0.1 0.2 0.30000000000000000000000000(1) 1"),
       "item _atom_site_fract_z: the s.u. of atom C1 is beyond what single precision holds"},
      {cif("C1 C 0.1 0.2 0.3 1.2"), "item _atom_site_occupancy: occupancy 1.2 of atom C1 is outside 0 to 1"},
      {cif("C1 C 0.1 0.2 0.3 -0.1"), "occupancy -0.1 of atom C1 is outside 0 to 1"},
      {cif("C1 C 0.1 0.2 0.3 1", "5 6 7 90 100 90", "'x,y,z' 'y,-x,z'"), "the operators are no space group"},
      {cif("C1 C 0.1 0.2 0.3 1", "5 6 7 90 100 90", "'x,y,z' 'x,q,z'"), "\"x,q,z\" is not a symmetry operator"},
      // A number of 20 digits overflowed the triplet reader (found by fuzzing).
      {cif("C1 C 0.1 0.2 0.3 1", "5 6 7 90 100 90", "'x,y,z' '-x,-y,-z+55555555555555555550/2'"),
       "is not a symmetry operator: not an operator: -x,-y,-z+55555555555555555550/2 (a number of more than 6 digits)"},
      {cif("C1 C 0.1 0.2 0.3 1", "5 6 7 120 120 120"), "item _cell_length_a: the cell (5.0000, 6.0000, 7.0000"},
      {cif("Carbon123 C 0.1 0.2 0.3 1"), "item _atom_site_label: the label \"Carbon123\" cannot be stored"},
      {cif("'C 1' C 0.1 0.2 0.3 1"), "the label \"C 1\" cannot be stored"},
      {cif("C1 C 0.1 0.2 0.3 1\nC1 C 0.2 0.2 0.3 1"), "item _atom_site_label: the label C1 names two atom sites"},
      // P 21/n at an origin shifted by (1/4, 1/4, 1/4): the CIF's setting is named.
      {cif("C1 C 0.1 0.2 0.3 1", "5 6 7 90 100 90",
           "'x,y,z' '-x+1/2,y+1/2,-z+1/2' '-x+1/2,-y+1/2,-z+1/2' 'x,-y,z'"),
       "at the CIF's origin (no H-M name, 4 operators)"},
  };
  for (const auto& c : cases) {
    CifReading reading;
    ImportPlan plan;
    std::string fault;
    const bool refused = readCifText(c.text, "bad.cif", reading, fault) != 0 || planImport(reading, "bad.cif", plan, fault) != 0;
    EXPECT_TRUE(refused) << c.text;
    EXPECT_NE(fault.find(c.fault), std::string::npos) << "fault: " << fault << "\nexpected: " << c.fault;
    EXPECT_EQ(fault.rfind("file bad.cif", 0), 0u) << fault;
  }
}

TEST(CifImport, MoreThanNinePhasesAreRefusedNamingTheCount) {
  std::string text;
  for (int block = 1; block <= 10; ++block) {
    std::string one = cif("C1 C 0.1 0.2 0.3 1");
    one.replace(0, 9, "data_b" + std::to_string(block));
    text += one;
  }
  CifReading reading;
  ImportPlan plan;
  std::string fault;
  ASSERT_EQ(readCifText(text, "ten.cif", reading, fault), 0) << fault;
  EXPECT_EQ(planImport(reading, "ten.cif", plan, fault), 1);
  EXPECT_NE(fault.find("10 data blocks have atom sites; an experiment holds at most 9 phases"), std::string::npos)
      << fault;
}

// The parameters of one atom: (name, variable, coefficient) of its terms.
struct Planned {
  std::vector<std::string> names;
  std::vector<float> variances;
  std::vector<CovariancePlan::Term> terms;
  int multiplicity;
  int fixedBySite;
};

Planned planOne(const std::string& text) {
  CifReading reading;
  ImportPlan plan;
  std::string fault;
  EXPECT_EQ(readCifText(text, "one.cif", reading, fault), 0) << fault;
  EXPECT_EQ(planImport(reading, "one.cif", plan, fault), 0) << fault;
  if (plan.phases.empty()) return {};
  return {plan.covariance.names, plan.covariance.variances, plan.covariance.terms,
          plan.phases[0].atoms.back().multiplicity, plan.phases[0].fixedBySite};
}

TEST(CifImport, SiteSymmetryTiesAndFixesCoordinates) {
  // P m -3 m operators are many: the cubic case uses the BONDAG example's
  // pyrite (P a -3), S on x, x, x with an s.u. printed on all three.
  const std::string pyrite = readTextFile(std::string(TELK_TEST_DATA) + "/expmaint/cif/pyrite.cif");
  Planned p = planOne(pyrite);
  ASSERT_EQ(p.names.size(), 3u);  // Fe1 at 0, 0, 0 has none
  EXPECT_EQ(p.names[0], "1  2X   ");
  EXPECT_EQ(p.names[2], "1  2Z   ");
  ASSERT_EQ(p.variances.size(), 1u);
  EXPECT_FLOAT_EQ(p.variances[0], 0.0005f * 0.0005f);
  ASSERT_EQ(p.terms.size(), 3u);  // one term per parameter, all on variable 1
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(p.terms[k].parameter, k + 1);
    EXPECT_EQ(p.terms[k].variable, 1);
    EXPECT_FLOAT_EQ(p.terms[k].coefficient, 1.0f);
  }
  EXPECT_EQ(p.multiplicity, 8);

  // P -3 m 1, 6i: x, -x, z (y tied with -1); z free.
  const std::string p3m1 = "'x,y,z' '-y,x-y,z' '-x+y,-x,z' 'y,x,-z' 'x-y,-y,-z' '-x,-x+y,-z' "
                           "'-x,-y,-z' 'y,-x+y,-z' 'x-y,x,-z' '-y,-x,z' '-x+y,y,z' 'x,x-y,z'";
  p = planOne(cif("O1 O 0.1700(3) -0.1700(3) 0.2500(4) 1", "5 5 7 90 90 120", p3m1));
  ASSERT_EQ(p.terms.size(), 3u);
  EXPECT_EQ(p.variances.size(), 2u);
  EXPECT_EQ(p.terms[1].variable, 1);
  EXPECT_FLOAT_EQ(p.terms[1].coefficient, -1.0f);
  EXPECT_EQ(p.terms[2].variable, 2);
  EXPECT_EQ(p.multiplicity, 6);

  // The same group, 2d: 1/3, 2/3, z. An s.u. printed on the fixed x and y
  // gives no variable; z keeps its own.
  p = planOne(cif("O1 O 0.33333(2) 0.66667(2) 0.2500(4) 1", "5 5 7 90 90 120", p3m1));
  ASSERT_EQ(p.names.size(), 1u);
  EXPECT_EQ(p.names[0], "1  1Z   ");
  EXPECT_EQ(p.fixedBySite, 2);
  EXPECT_EQ(p.multiplicity, 2);

  // P 63/m m c, 12k: x, 2x, z (y = 2x).
  const std::string p63mmc =
      "'x,y,z' '-y,x-y,z' '-x+y,-x,z' '-x,-y,z+1/2' 'y,-x+y,z+1/2' 'x-y,x,z+1/2' 'y,x,-z' 'x-y,-y,-z' "
      "'-x,-x+y,-z' '-y,-x,-z+1/2' '-x+y,y,-z+1/2' 'x,x-y,-z+1/2' '-x,-y,-z' 'y,-x+y,-z' 'x-y,x,-z' "
      "'x,y,-z+1/2' '-y,x-y,-z+1/2' '-x+y,-x,-z+1/2' '-y,-x,z' '-x+y,y,z' 'x,x-y,z' 'y,x,z+1/2' "
      "'x-y,-y,z+1/2' '-x,-x+y,z+1/2'";
  p = planOne(cif("C1 C 0.1600(3) 0.3200(6) 0.0600(2) 1", "5 5 7 90 90 120", p63mmc));
  ASSERT_EQ(p.terms.size(), 3u);
  EXPECT_EQ(p.terms[1].variable, 1);
  EXPECT_FLOAT_EQ(p.terms[1].coefficient, 2.0f);
  EXPECT_EQ(p.multiplicity, 12);

  // A coordinate printed without an s.u. is fixed.
  p = planOne(cif("C1 C 0.1(2) 0.2 0.3(1) 1"));
  ASSERT_EQ(p.names.size(), 2u);
  EXPECT_EQ(p.names[1], "1  1Z   ");
}

// Atom rows with disorder and riding columns, P -1 as cif() makes it.
std::string cifWithSites(const std::string& atoms) {
  std::string text = cif("");
  text.replace(text.find("_atom_site_occupancy\n"), 21,
               "_atom_site_occupancy _atom_site_calc_flag _atom_site_disorder_assembly _atom_site_disorder_group\n");
  return text + atoms + "\n";
}

ImportPlan planText(const std::string& text, double hydrogenRadius = 0.31, double otherRadius = 0.76) {
  CifReading reading;
  ImportPlan plan;
  std::string fault;
  EXPECT_EQ(readCifText(text, "sites.cif", reading, fault), 0) << fault;
  EXPECT_EQ(planImport(reading, "sites.cif", plan, fault), 0) << fault;
  planRidingHydrogens(reading, plan, [=](const std::string& type) { return type == "H" ? hydrogenRadius : otherRadius; });
  return plan;
}

TEST(CifImport, DisorderPartsAreKeptAndBadGroupsRefused) {
  const ImportPlan plan = planText(cifWithSites("C1 C 0.1(1) 0.2(1) 0.3(1) 1 d . .\n"
                                                "C2A C 0.3(1) 0.2(1) 0.3(1) 0.6 d S 1\n"
                                                "C2B C 0.31(1) 0.2(1) 0.3(1) 0.4 d S 2\n"
                                                "C3 C 0.6(1) 0.2(1) 0.3(1) 0.5 d . -1"));
  const auto& atoms = plan.phases.at(0).atoms;
  EXPECT_FALSE(atoms[0].hasSiteRecord());
  EXPECT_EQ(atoms[1].assembly, "S");
  EXPECT_EQ(atoms[2].group, 2);
  EXPECT_EQ(atoms[3].group, -1);
  EXPECT_EQ(atoms[3].assembly, "");
  EXPECT_EQ(plan.phases[0].disordered, 3);
  for (const char* group : {"1.5", "A", "12345"}) {
    CifReading reading;
    std::string fault;
    EXPECT_EQ(readCifText(cifWithSites(std::string("C1 C 0.1 0.2 0.3 1 d . ") + group), "bad.cif", reading, fault), 2);
    EXPECT_NE(fault.find("item _atom_site_disorder_group: \"" + std::string(group) + "\" is not a disorder group"),
              std::string::npos)
        << fault;
  }
  CifReading reading;
  ImportPlan refused;
  std::string fault;
  ASSERT_EQ(readCifText(cifWithSites("C1 C 0.1 0.2 0.3 1 d ASSEMBLY9 1"), "bad.cif", reading, fault), 0);
  EXPECT_EQ(planImport(reading, "bad.cif", refused, fault), 1);
  EXPECT_NE(fault.find("the assembly \"ASSEMBLY9\" cannot be stored"), std::string::npos) << fault;
}

TEST(CifImport, RidingHydrogensTakeTheirParentsVariables) {
  // H1 rides on C1 (calc), H2 (no s.u.s) on the inverted image of C1 at
  // -x, -y, -z; H3 on the nearer of C1 and C2; H4 has nobody within bonding
  // distance and stays fixed; H5 has s.u.s and no flag: variables of its own.
  const ImportPlan plan = planText(cifWithSites("C1 C 0.1000(1) 0.2000(2) 0.3000(3) 1 d . .\n"
                                                "C2 C 0.3000(1) 0.2000(2) 0.3000(3) 1 d . .\n"
                                                "H1 H 0.1000(9) 0.3600(9) 0.3000(9) 1 calc . .\n"
                                                "H2 H -0.1000 -0.3600 -0.2000 1 d . .\n"
                                                "H3 H 0.1900 0.2000 0.3000 1 calc . .\n"
                                                "H4 H 0.5500 0.5000 0.5000 1 calc . .\n"
                                                "H5 H 0.1000(9) 0.2000(9) 0.4400(9) 1 d . ."));
  const CovariancePlan& covariance = plan.covariance;
  const auto& atoms = plan.phases.at(0).atoms;
  auto termsOf = [&covariance](int parameter) {
    std::vector<std::pair<int, float>> terms;
    for (const auto& term : covariance.terms)
      if (term.parameter == parameter) terms.emplace_back(term.variable, term.coefficient);
    return terms;
  };
  using Terms = std::vector<std::pair<int, float>>;
  EXPECT_EQ(atoms[2].parent, "C1");
  for (int axis = 0; axis < 3; ++axis)
    EXPECT_EQ(termsOf(atoms[2].parameter[axis]), (Terms{{axis + 1, 1.0f}})) << axis;
  EXPECT_EQ(atoms[3].parent, "C1");
  for (int axis = 0; axis < 3; ++axis)
    EXPECT_EQ(termsOf(atoms[3].parameter[axis]), (Terms{{axis + 1, -1.0f}})) << axis;
  EXPECT_EQ(atoms[4].parent, "C1");  // the nearest: 0.45 A against 0.55 A
  EXPECT_EQ(atoms[5].parent, "");
  EXPECT_EQ(atoms[5].parameter, (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(atoms[6].parent, "");
  EXPECT_EQ(termsOf(atoms[6].parameter[2]).size(), 1u);
  EXPECT_GT(termsOf(atoms[6].parameter[2])[0].first, 6);  // a variable of its own
  EXPECT_EQ(plan.phases[0].riders, 3);
  // Terms stay sorted by parameter, as the covariance reader requires.
  for (std::size_t k = 1; k < covariance.terms.size(); ++k)
    EXPECT_LE(covariance.terms[k - 1].parameter, covariance.terms[k].parameter);
}

TEST(CifImport, NamedParentAndPhasesFixedBySymmetry) {
  std::string text = cifWithSites("C1 C 0.1000(1) 0.2000(2) 0.3000(3) 1 d . .\n"
                                  "C2 C 0.3000(1) 0.2000(2) 0.3000(3) 1 d . .\n"
                                  "H3 H 0.1900 0.2000 0.3000 1 calc . .");
  text.replace(text.find("_atom_site_disorder_group"), 25, "_atom_site_calc_attached_atom");
  text.replace(text.rfind(". ."), 3, ". C2");
  EXPECT_EQ(planText(text).phases.at(0).atoms[2].parent, "C2");

  // Rock salt: no free coordinate, every one named without a term.
  const ImportPlan salt = planText(readTextFile(std::string(TELK_TEST_DATA) + "/expmaint/cif/nacl.cif"));
  EXPECT_TRUE(salt.phases.at(0).allFixedBySite);
  EXPECT_EQ(salt.covariance.names.size(), 6u);
  EXPECT_TRUE(salt.covariance.terms.empty());
  EXPECT_TRUE(salt.covariance.variances.empty());
  // A free coordinate without an s.u. is not fixed by symmetry: no names.
  EXPECT_TRUE(planText(cif("C1 C 0.1 0.2 0.3 1")).covariance.names.empty());
}

TEST(CifImport, MetalsReachTheirFirstShell) {
  struct Case {
    const char* file;
    std::vector<double> radii;  // per type, covalent + 0.2
    std::vector<double> raised;
  } cases[] = {
      {"nacl", {1.86, 1.22}, {1.86, 1.22}},           // Na-Cl 2.820 within 3.08: unchanged
      {"cscl", {2.64, 1.22}, {1.1 * 3.93089 - 1.22, 1.22}},  // Cs-Cl 3.931 beyond 3.86
      {"potassium", {2.23}, {1.1 * 4.61418 / 2.0}},    // K-K 4.614 beyond 4.46: half each
  };
  for (const Case& c : cases) {
    const ImportPlan plan = planText(readTextFile(std::string(TELK_TEST_DATA) + "/expmaint/cif/" + c.file + ".cif"));
    std::vector<double> radii = c.radii;
    raiseToFirstShells(plan, radii);
    ASSERT_EQ(radii.size(), c.raised.size()) << c.file;
    for (std::size_t t = 0; t < radii.size(); ++t) EXPECT_NEAR(radii[t], c.raised[t], 1e-4) << c.file << " " << t;
  }
}

class CifImportFiles : public FixtureInstallationTest {};

// A refused import leaves nothing behind; an existing experiment or
// covariance file is never replaced.
TEST_F(CifImportFiles, RefusalLeavesNoFile) {
  writeTextFile("bad.cif", cif("C1 C 0.1 0.2 0.3 2"));
  EXPECT_EQ(importCif("NEWEXP", "bad.cif", {}), 1);
  writeTextFile("good.cif", cif("C1 C 0.1(1) 0.2 0.3 1"));
  writeTextFile("OLD.CMT", "kept");
  EXPECT_EQ(importCif("OLD", "good.cif", {}), 1);
  EXPECT_EQ(importCif("MISSING", "none.cif", {}), 1);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"OLD.CMT", "bad.cif", "good.cif"}));
  EXPECT_EQ(readTextFile("OLD.CMT"), "kept");
}

TEST_F(CifImportFiles, ImportWritesTheExperimentAndItsCovarianceFile) {
  writeTextFile("good.cif", cif("C1 C 0.1(1) 0.2 0.3 1\nO1 O 0.4 0.5(2) 0.6 0.5"));
  ImportCutoffs cutoffs;
  cutoffs.hasDagl = true;
  cutoffs.dagl = 1.8f;
  ASSERT_EQ(importCif("NEWEXP", "good.cif", cutoffs), 0);
  const RecordList records = fileRecords("NEWEXP.EXP");
  auto value = [&](const std::string& key) {
    for (const auto& [k, v] : records)
      if (k == key) return v;
    return std::string("(missing)");
  };
  EXPECT_EQ(value("  BDAG CDAT1").substr(0, 16), "  NONE DAGL 1.80");  // DMAX from the radii
  EXPECT_EQ(value("CRS1  SG SYM").substr(0, 6), "  P -1");
  EXPECT_EQ(value("CRS1  AT  2A"),
            padRight("  O         0.400000  0.500000  0.600000  0.500000O1         2 X  ", 68));
  EXPECT_EQ(value("  LSQR  RUN ").substr(43, 4), "   1");
  EXPECT_TRUE(std::filesystem::exists("NEWEXP.CMT"));
  EXPECT_FALSE(std::filesystem::exists("NEWEXP.NEW"));
  EXPECT_FALSE(std::filesystem::exists("NEWEXP.CMT.NEW"));
  // A second import under the same name is refused and changes nothing.
  const std::string before = readTextFile("NEWEXP.EXP");
  EXPECT_EQ(importCif("NEWEXP", "good.cif", {}), 1);
  EXPECT_EQ(readTextFile("NEWEXP.EXP"), before);
}

}  // namespace
