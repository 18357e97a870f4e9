// The covariance work matrix: the cell-tie rule of every kind of lattice and
// the variance of a gradient through the cell block and the covariance file.
#include "phase/covariance_work.hpp"

#include <gtest/gtest.h>

#include "phase_test_files.hpp"

namespace {

using Sigmas = std::array<float, 6>;  // a, b, c, cos alpha, cos beta, cos gamma

CellMetric cellWithSigmas(const Sigmas& s) {
  CellMetric cell;
  cell.lengthSigmas = {s[0], s[1], s[2]};
  cell.cosineSigmas = {s[3], s[4], s[5]};
  return cell;
}

TEST(CellBlock, TiesFollowTheLaueClass) {
  const Sigmas read = {0.001f, 0.002f, 0.003f, 0.0004f, 0.0005f, 0.0006f};
  const float a2 = 0.001f * 0.001f, cosA2 = 0.0004f * 0.0004f;
  struct Case {
    int laueClass;
    Sigmas tied;
    float ab, ac, bc, cosines;  // covariances (a,b), (a,c), (b,c), of the cosines
    const char* why;
  };
  const Case cases[] = {
      {1, read, 0, 0, 0, 0, "triclinic: as read"},
      {3, read, 0, 0, 0, 0, "orthorhombic: as read"},
      {4, {0.001f, 0.001f, 0.003f, 0.0004f, 0.0005f, 0.0006f}, a2, 0, 0, 0, "tetragonal: b tied to a"},
      {5, {0.001f, 0.001f, 0.003f, 0.0004f, 0.0005f, 0.0006f}, a2, 0, 0, 0, "tetragonal"},
      {6, {0.001f, 0.001f, 0.001f, 0.0004f, 0.0004f, 0.0004f}, a2, a2, a2, cosA2, "rhombohedral: a = b = c, angles equal"},
      {7, {0.001f, 0.001f, 0.001f, 0.0004f, 0.0004f, 0.0004f}, a2, a2, a2, cosA2, "rhombohedral"},
      {8, {0.001f, 0.001f, 0.003f, 0, 0, 0}, a2, 0, 0, 0, "trigonal on hexagonal axes: angles fixed"},
      {12, {0.001f, 0.001f, 0.003f, 0, 0, 0}, a2, 0, 0, 0, "hexagonal"},
      {13, {0.001f, 0.001f, 0.001f, 0.0004f, 0.0005f, 0.0006f}, a2, a2, a2, 0, "cubic: c tied to a as well"},
      {14, {0.001f, 0.001f, 0.001f, 0.0004f, 0.0005f, 0.0006f}, a2, a2, a2, 0, "cubic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CellMetric cell = cellWithSigmas(read);
    CovarianceWork work;
    work.v[0][3] = work.v[7][7] = 5.0f;  // stale values: the cell block is rebuilt, the rest left
    cellBlock(c.laueClass, cell, work);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(cell.lengthSigmas[k], c.tied[k]) << "length " << k;
      EXPECT_EQ(cell.cosineSigmas[k], c.tied[k + 3]) << "cosine " << k;
    }
    for (int k = 0; k < 6; ++k) EXPECT_EQ(work.v[k][k], c.tied[k] * c.tied[k]) << "diagonal " << k;
    EXPECT_EQ(work.v[0][1], c.ab);
    EXPECT_EQ(work.v[0][2], c.ac);
    EXPECT_EQ(work.v[1][2], c.bc);
    EXPECT_EQ(work.v[3][4], c.cosines);
    EXPECT_EQ(work.v[3][5], c.cosines);
    EXPECT_EQ(work.v[4][5], c.cosines);
    EXPECT_EQ(work.v[0][3], 0.0f);
    EXPECT_EQ(work.v[7][7], 5.0f);
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) EXPECT_EQ(work.v[i][j], work.v[j][i]);
  }
}

TEST(CellBlock, TetragonalTieOfTheSecondLength) {
  CellMetric cell = cellWithSigmas({0.001f, 0.002f, 0, 0, 0, 0});
  CovarianceWork work;
  cellBlock(4, cell, work);
  EXPECT_EQ(cell.lengthSigmas[1], 0.001f);
  EXPECT_FLOAT_EQ(work.v[0][1], 1.0e-6f);
}

// File with two parameters on two variables: M = [[0.04, 0.01], [0.01, 0.09]];
// parameter 1 = variable 1, parameter 2 = variable 2.
CovarianceFile twoParameterFile() {
  CovarianceFile file;
  file.variableCount = 2;
  file.matrix = {0.04f, 0.01f, 0.09f};
  file.terms = {{1, 1, 1.0f}, {2, 2, 1.0f}};
  std::string fault;
  EXPECT_EQ(indexCovarianceFile(file, fault), 0) << fault;
  return file;
}

TEST(GradientVariance, CellAndAtomParts) {
  const CovarianceFile file = twoParameterFile();
  CovarianceWork work;
  CellMetric cell = cellWithSigmas({0.01f, 0.02f, 0.03f, 0, 0, 0});
  cellBlock(1, cell, work);
  std::array<float, 12> gradient{};
  gradient[0] = 2.0f;   // a
  gradient[2] = 1.0f;   // c
  gradient[6] = 3.0f;   // central x: parameter 1
  gradient[9] = -1.0f;  // neighbour x: parameter 2
  struct Case {
    std::array<int, 12> codes;
    float expected;
    const char* why;
  };
  const float cellPart = 4 * 0.0001f + 0.0009f;
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0}, cellPart + 9 * 0.04f + 0.09f - 2 * 3 * 0.01f, "both refined"},
      {{0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0}, cellPart + (3 - 1) * (3 - 1) * 0.04f, "the same parameter twice"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, cellPart, "nothing refined: the cell alone"},
      {{0, 0, 0, 0, 0, 0, 7, 0, 0, 8, 0, 0}, cellPart, "parameters without terms: the cell alone"},
      {{5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0}, cellPart, "codes of the cell entries are not used"},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(gradientVariance(work, file, gradient, c.codes), c.expected) << c.why;
}

TEST(GradientVariance, FifteenEntriesOfAnAngle) {
  const CovarianceFile file = twoParameterFile();
  CovarianceWork work;
  std::array<float, 15> gradient{};
  std::array<int, 15> codes{};
  gradient[14] = 2.0f;
  codes[14] = 2;
  gradient[7] = 1.0f;
  codes[7] = 1;
  EXPECT_FLOAT_EQ(gradientVariance(work, file, gradient, codes), 0.04f + 4 * 0.09f + 2 * 2 * 0.01f);
}

TEST(GradientVarianceDeathTest, MismatchedSizesAreAProgrammingError) {
  const CovarianceFile file = twoParameterFile();
  CovarianceWork work;
  std::array<float, 12> gradient{};
  std::array<int, 11> codes{};
  EXPECT_EXIT(gradientVariance(work, file, gradient, codes), testing::ExitedWithCode(3), "gradientVariance");
}

}  // namespace

// A parent's x, y, z on variables 1-3 and its rider's x, y, z on the same
// ones; a third atom's x on variable 4.
CovarianceFile riderFile() {
  CovarianceFile file;
  file.names = {"1  1X   ", "1  1Y   ", "1  1Z   ", "1  2X   ", "1  2Y   ", "1  2Z   ", "1  3X   "};
  file.nameCount = 7;
  file.variableCount = 4;
  file.bandwidth = 0;
  file.matrix = {1.0e-6f, 0.0f, 0.0f, 0.0f, 1.0e-6f, 0.0f, 0.0f, 1.0e-6f, 0.0f, 1.0e-6f};  // the upper triangle
  for (int p = 1; p <= 7; ++p) file.terms.push_back({p, p <= 3 ? p : p <= 6 ? p - 3 : 4, 1.0f});
  std::string fault;
  EXPECT_EQ(indexCovarianceFile(file, fault), 0) << fault;
  return file;
}

TEST(CoordinatesMoveTogether, RiderAndParentOnly) {
  const CovarianceFile file = riderFile();
  const std::vector<float> cell(6, 0.3f);
  auto distance = [&cell](std::array<float, 3> central, std::array<float, 3> neighbour) {
    std::vector<float> g = cell;
    g.insert(g.end(), central.begin(), central.end());
    g.insert(g.end(), neighbour.begin(), neighbour.end());
    return g;
  };
  const std::vector<float> opposite = distance({0.8f, -0.5f, 0.33f}, {-0.8f, 0.5f, -0.33f});
  EXPECT_TRUE(coordinatesMoveTogether(file, opposite, std::vector<int>{0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}));
  // The rider against the third atom, or a gradient that does not cancel.
  EXPECT_FALSE(coordinatesMoveTogether(file, opposite, std::vector<int>{0, 0, 0, 0, 0, 0, 4, 5, 6, 7, 0, 0}));
  EXPECT_FALSE(coordinatesMoveTogether(file, distance({0.8f, -0.5f, 0.33f}, {-0.8f, 0.5f, -0.32f}),
                                       std::vector<int>{0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}));
  // Coordinates not refined, or a gradient of zero (a lattice translation
  // apart): no riding, the s.u. stays as it is.
  EXPECT_FALSE(coordinatesMoveTogether(file, opposite, std::vector<int>(12, 0)));
  EXPECT_FALSE(coordinatesMoveTogether(file, distance({0, 0, 0}, {0, 0, 0}),
                                       std::vector<int>{0, 0, 0, 0, 0, 0, 1, 2, 3, 1, 2, 3}));
  // An angle of two riders at their parent: three gradients summing to zero
  // within rounding.
  std::vector<float> angle = cell;
  for (float v : {0.7f, -1.1f, 0.4f, -0.3f, 0.6f, -0.1f, -0.4f, 0.5f, -0.3f}) angle.push_back(v);
  EXPECT_TRUE(coordinatesMoveTogether(file, angle, std::vector<int>{0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5, 6}));
}
