// Cell matrices, the singular-matrix path and the vector helpers.
#include "cryst/cell_metric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Compares element by element, so a failure names its row and column.
void expectMatrixNear(const Mat3& actual, const Mat3& expected, float tolerance) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "element " << i << "," << j;
}

// Computed in double from the dot product over the product of the lengths, so the check does not
// share the single-precision path of the code under test.
float angleBetweenDegrees(const Vec3& u, const Vec3& v) {
  const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  const double lengths = std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  return static_cast<float>(std::acos(dot / lengths) * 180.0 / M_PI);
}

// Exact equality is intended: these values depend on the single-precision radian factor, so any
// change to that factor shows up here.
TEST(DegreeFunctions, UseTheSinglePrecisionRadianFactor) {
  EXPECT_EQ(sinDeg(30.0f), 0.5f);
  EXPECT_EQ(tanDeg(45.0f), 1.0f);
  // 60 * 0.017453292 rounds below pi/3, so the cosine falls just short of 0.5.
  EXPECT_EQ(cosDeg(60.0f), 0.49999997f);
}

// For a right-angled cell the rows are a along x, b along y and c along z, and the fractional
// matrix holds the reciprocals 1/5, 1/6 and 1/8.
TEST(CellToCartesian, RightAnglesGiveDiagonalMatrices) {
  Mat3 toCartesian, toFractional;
  cellToCartesian({5.0f, 6.0f, 8.0f}, {90.0f, 90.0f, 90.0f}, toCartesian, toFractional);
  expectMatrixNear(toCartesian, {{{5, 0, 0}, {0, 6, 0}, {0, 0, 8}}}, 2e-6f);
  expectMatrixNear(toFractional, {{{0.2f, 0, 0}, {0, 1.0f / 6, 0}, {0, 0, 0.125f}}}, 1e-7f);
}

// The inputs 0 and -0.5 are read as cosines (of 90 and 120 degrees), so both inputs must give the
// same matrix.
TEST(CellToCartesian, HexagonalCellFromDegreesOrCosines) {
  // Rows are a, b and c: b = (4 cos 120°, 4 sin 120°, 0) = (-2, 3.464, 0), and c lies along z.
  const Mat3 expected = {{{4, 0, 0}, {-2, 4 * 0.8660254f, 0}, {0, 0, 7}}};
  for (const Vec3& angles : {Vec3{90.0f, 90.0f, 120.0f}, Vec3{0.0f, 0.0f, -0.5f}}) {
    Mat3 toCartesian, toFractional;
    cellToCartesian({4.0f, 4.0f, 7.0f}, angles, toCartesian, toFractional);
    expectMatrixNear(toCartesian, expected, 2e-6f);
    EXPECT_NEAR(angleBetweenDegrees(toCartesian[0], toCartesian[1]), 120.0f, 1e-4f);
    Mat3 identity;
    // Multiplying the two results must give the identity, so each matrix is the inverse of the
    // other.
    matMul3(toCartesian, toFractional, identity);
    expectMatrixNear(identity, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1e-6f);
  }
}

TEST(CellToCartesian, TriclinicCellKeepsItsLengthsAndAngles) {
  Mat3 toCartesian, toFractional;
  cellToCartesian({5.1f, 6.2f, 7.3f}, {81.0f, 97.5f, 104.0f}, toCartesian, toFractional);
  // Each row's length recovers a cell edge, and the pairwise angles recover alpha (b,c), beta
  // (a,c) and gamma (a,b).
  for (int i = 0; i < 3; ++i) {
    Vec3 edge = toCartesian[i];
    float length;
    normalise(edge, length);
    EXPECT_NEAR(length, (Vec3{5.1f, 6.2f, 7.3f}[i]), 1e-5f);
  }
  EXPECT_NEAR(angleBetweenDegrees(toCartesian[1], toCartesian[2]), 81.0f, 1e-3f);
  EXPECT_NEAR(angleBetweenDegrees(toCartesian[0], toCartesian[2]), 97.5f, 1e-3f);
  EXPECT_NEAR(angleBetweenDegrees(toCartesian[0], toCartesian[1]), 104.0f, 1e-3f);
  EXPECT_EQ(toCartesian[2][1], 0.0f);  // c lies in the x-z plane
}

// An angle of 1.0 is read as the cosine 1 (0 degrees): the cell is flat.
// Degenerate beta or gamma must not fill the matrices with NaNs either.
TEST(CellToCartesian, DegenerateCellsReportASingularMatrixAndGoOn) {
  EXPECT_STREQ(kSingularMatrixLine, " Matrix is SINGULAR.  Determinant set to 1.0E-30");
  for (const Vec3& angles : {Vec3{1.0f, 90.0f, 90.0f}, Vec3{90.0f, 90.0f, 1.0f}, Vec3{90.0f, 1.0f, 90.0f}}) {
    Mat3 toCartesian, toFractional;
    testing::internal::CaptureStdout();
    EXPECT_EQ(cellToCartesian({3.0f, 4.0f, 5.0f}, angles, toCartesian, toFractional), kSingularMatrix);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the caller writes the line
    // Besides returning kSingularMatrix, the call must leave every element of the fractional
    // matrix finite.
    for (const Vec3& row : toFractional)
      for (float element : row) EXPECT_FALSE(std::isnan(element));
  }
}

TEST(Invert3, TinyDeterminantsAreReplacedKeepingTheirSign) {
  for (float scale : {1.0f, -1.0f}) {  // determinant +1.0E-35, then -1.0E-35
    const Mat3 m = {{{scale, 0, 0}, {0, 1.0e-20f, 0}, {0, 0, 1.0e-15f}}};
    // The determinant is 1 × 1e-20 × 1e-15 = 1e-35, carrying the sign of the first diagonal
    // element.
    EXPECT_FLOAT_EQ(det3(m), scale * 1.0e-35f);
    Mat3 inverse;
    EXPECT_EQ(invert3(m, inverse), 0);  // singular only when exactly zero
    // N(1,1) = (1e-20 * 1e-15) / d: the substitute carries d's sign.
    EXPECT_FLOAT_EQ(inverse[0][0], scale * 1.0e-5f);
  }
}

// The output may be the input matrix itself. Here det = 2(3·4 − 1·0) − 1(0·4 − 1·1) = 25.
TEST(Invert3, InvertsInPlace) {
  Mat3 m = {{{2, 1, 0}, {0, 3, 1}, {1, 0, 4}}};
  EXPECT_FLOAT_EQ(det3(m), 25.0f);
  const Mat3 original = m;
  invert3(m, m);
  Mat3 identity;
  matMul3(original, m, identity);
  expectMatrixNear(identity, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1e-6f);
}

// Passing one factor as the result must still give the full product, e.g. the first row is
// (1,2,3)·q = (0+2+6, 1, 3) = (8, 1, 3).
TEST(MatMul3, ResultMayAliasEitherFactor) {
  const Mat3 p = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}};
  const Mat3 q = {{{0, 1, 0}, {1, 0, 0}, {2, 0, 1}}};
  const Mat3 product = {{{8, 1, 3}, {17, 4, 6}, {28, 7, 10}}};
  Mat3 left = p, right = q;
  matMul3(left, q, left);
  matMul3(p, right, right);
  EXPECT_EQ(left, product);
  EXPECT_EQ(right, product);
}

TEST(VectorHelpers, RowVectorTimesMatrixSumsOverRows) {
  const Mat3 m = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  Vec3 w;
  // The result sums the matrix rows weighted by the vector: 1·(1,2,3) + 2·(7,8,9) = (15,18,21).
  rowTimesMatrix({1, 0, 2}, m, w);
  EXPECT_EQ(w, (Vec3{15, 18, 21}));
  Vec3 sum, difference, scaled{1, -2, 3};
  vecAdd({1, 2, 3}, {0.5f, 0.5f, -3}, sum);
  vecSub({1, 2, 3}, {0.5f, 0.5f, -3}, difference);
  // Scaling in place, with input and output the same vector, must also work.
  vecScale(scaled, -2.0f, scaled);
  EXPECT_EQ(sum, (Vec3{1.5f, 2.5f, 0}));
  EXPECT_EQ(difference, (Vec3{0.5f, 1.5f, 6}));
  EXPECT_EQ(scaled, (Vec3{-2, 4, -6}));
}

// A cell exists when its metric is positive definite: every length positive
// and the angles such that each lies below the sum of the other two and all
// three below 360 degrees (with a margin for flat cells).
TEST(CellMetricCheck, OnlyCellsThatCanExistPass) {
  // A NaN fails every comparison, so the NaN cases require the checks to reject any value that is
  // not shown positive or in range.
  const float nan = std::nanf("");
  const struct {
    Vec3 lengths;
    Vec3 angles;
    int status;
    const char* why;
  } cases[] = {
      {{4.9f, 4.9f, 5.4f}, {90.0f, 90.0f, 120.0f}, kCellExists, "hexagonal"},
      {{5.0f, 6.0f, 7.0f}, {60.0f, 70.0f, 80.0f}, kCellExists, "triclinic"},
      {{5.0f, 5.0f, 5.0f}, {109.47f, 109.47f, 109.47f}, kCellExists, "rhombohedral, body-centred cubic setting"},
      {{5.0f, 5.0f, 5.0f}, {119.0f, 119.0f, 119.0f}, kCellExists, "close to flat, still a cell"},
      {{5.0f, 5.0f, 5.0f}, {30.0f, 30.0f, 120.0f}, kCellAnglesImpossible, "gamma above alpha + beta"},
      {{5.0f, 5.0f, 5.0f}, {30.0f, 30.0f, 60.0f}, kCellAnglesImpossible, "gamma = alpha + beta: flat"},
      {{5.0f, 5.0f, 5.0f}, {120.0f, 120.0f, 120.0f}, kCellAnglesImpossible, "sum 360: flat"},
      {{5.0f, 5.0f, 5.0f}, {130.0f, 130.0f, 130.0f}, kCellAnglesImpossible, "sum above 360"},
      {{5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 0.0f}, kCellAnglesImpossible, "a zero angle"},
      {{5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 180.0f}, kCellAnglesImpossible, "a straight angle"},
      {{5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 250.0f}, kCellAnglesImpossible, "beyond 180 degrees"},
      {{5.0f, 5.0f, 5.0f}, {90.0f, nan, 90.0f}, kCellAnglesImpossible, "an angle not a number"},
      {{5.0f, 0.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, kCellLengthNotPositive, "a zero length"},
      {{5.0f, 5.0f, -5.0f}, {90.0f, 90.0f, 90.0f}, kCellLengthNotPositive, "a negative length"},
      {{nan, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, kCellLengthNotPositive, "a length not a number"},
  };
  for (const auto& c : cases) EXPECT_EQ(checkCellMetric(c.lengths, c.angles), c.status) << c.why;
}

// The length is returned through the second argument. A zero vector gets length 0 and is left
// unchanged rather than divided by zero.
TEST(VectorHelpers, NormaliseLeavesTheZeroVectorAlone) {
  Vec3 v{3, 0, 4};
  float length = -1;
  normalise(v, length);
  EXPECT_EQ(length, 5.0f);
  EXPECT_EQ(v, (Vec3{0.6f, 0, 0.8f}));
  Vec3 zero{0, 0, 0};
  normalise(zero, length);
  EXPECT_EQ(length, 0.0f);
  EXPECT_EQ(zero, (Vec3{0, 0, 0}));
}

TEST(VectorHelpers, ReduceToCell) {
  Vec3 x{-0.25f, 1.0f, 2.3f};
  reduceToCell(x);
  EXPECT_FLOAT_EQ(x[0], 0.75f);
  EXPECT_EQ(x[1], 0.0f);
  EXPECT_NEAR(x[2], 0.3f, 1e-6f);
  Vec3 y;
  reduceToCellSnap({0.99995f, -1.00001f, -0.5f}, y);
  // -1.00001 reduces to 0.99999..., which is snapped as well.
  EXPECT_EQ(y, (Vec3{0.0f, 0.0f, 0.5f}));
}

}  // namespace
