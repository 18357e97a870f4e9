// The view rule: the words and directions --view takes, the least-squares
// plane's normal toward the viewer with the longest extent across, and the
// views down the cell axes.
#include <gtest/gtest.h>

#include <cmath>

#include "view_direction.hpp"

namespace {

CellMetric cellOf(Vec3 lengths, Vec3 angles) {
  CellMetric cell;
  cell.lengths = lengths;
  cellToCartesian(lengths, angles, cell.toCartesian, cell.toFractional);
  return cell;
}

double dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3d edge(const CellMetric& cell, int axis) {
  Vec3d v{cell.toCartesian[axis][0], cell.toCartesian[axis][1], cell.toCartesian[axis][2]};
  const double length = std::sqrt(dot(v, v));
  return {v[0] / length, v[1] / length, v[2] / length};
}

// parseViewRequest returns 0 and fills the direction for the words auto, a and c and for exactly
// three comma-separated numbers. It returns 1 with a message for two or four numbers, an empty
// field, the zero vector, an unknown word or empty text. auto comes back as the zero direction.
TEST(ViewRequest, ReadsTheWordsAndDirectionsAndRefusesTheRest) {
  struct Case {
    const char* text;
    int status;
    Vec3d direction;
  };
  for (const Case& c : {Case{"auto", 0, {0, 0, 0}}, Case{"a", 0, {1, 0, 0}}, Case{"c", 0, {0, 0, 1}},
                        Case{"1,-2,0.5", 0, {1, -2, 0.5}}, Case{"1,2", 1, {}}, Case{"1,2,3,4", 1, {}},
                        Case{"1,,2", 1, {}}, Case{"0,0,0", 1, {}}, Case{"d", 1, {}}, Case{"", 1, {}}}) {
    ViewRequest request;
    std::string error;
    EXPECT_EQ(parseViewRequest(c.text, request, error), c.status) << c.text;
    if (c.status == 0) {
      // On success only the direction is compared; on refusal only the presence of a message is
      // checked, not its wording.
      EXPECT_EQ(request.direction, c.direction) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

TEST(ViewRule, LooksAlongThePlaneNormalWithTheLongestExtentAcross) {
  // Points in a plane whose normal is (1, 1, 1), spread most along (1, -1, 0).
  const Vec3d normal{1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)};
  const Vec3d longest{1 / std::sqrt(2.0), -1 / std::sqrt(2.0), 0};
  const Vec3d shorter{1 / std::sqrt(6.0), 1 / std::sqrt(6.0), -2 / std::sqrt(6.0)};
  // A 7 by 3 grid centred on (5, 5, 5): steps of 2 along longest (span 12 A) against steps of 1
  // along shorter (span 2 A), so the largest extent is unambiguous. Odd n lifts a row 0.01 off the
  // plane; n % 2 is -1 for negative odd n, so the lifts go both ways.
  std::vector<Vec3d> points;
  for (int n = -3; n <= 3; ++n)
    for (int m = -1; m <= 1; ++m)
      points.push_back({5 + 2.0 * n * longest[0] + m * shorter[0] + 0.01 * (n % 2) * normal[0],
                        5 + 2.0 * n * longest[1] + m * shorter[1] + 0.01 * (n % 2) * normal[1],
                        5 + 2.0 * n * longest[2] + m * shorter[2] + 0.01 * (n % 2) * normal[2]});
  // frame[2] is the view direction and frame[0] screen x. Only absolute dot products are tested,
  // so neither the normal's sign nor the direction of the long axis is pinned here.
  const ViewFrame frame = planeView(points, cellOf({10, 10, 10}, {90, 90, 90}));
  EXPECT_NEAR(std::fabs(dot(frame[2], normal)), 1.0, 1e-4);
  EXPECT_NEAR(std::fabs(dot(frame[0], longest)), 1.0, 1e-4);
  // Right-handed and orthonormal.
  EXPECT_NEAR(dot(frame[0], frame[1]), 0.0, 1e-12);
  // z = frame[0] x frame[1]; a dot product of 1 with frame[2] shows frame[2] is the unit
  // right-handed completion of the screen axes.
  const Vec3d z{frame[0][1] * frame[1][2] - frame[0][2] * frame[1][1], frame[0][2] * frame[1][0] - frame[0][0] * frame[1][2],
                frame[0][0] * frame[1][1] - frame[0][1] * frame[1][0]};
  EXPECT_NEAR(dot(z, frame[2]), 1.0, 1e-12);
}

// Two points, and three collinear ones, define no plane; both must fall back to looking straight
// down the c edge of a monoclinic cell.
TEST(ViewRule, AFewPointsOrALineFallBackToTheViewDownC) {
  const CellMetric cell = cellOf({7, 8, 9}, {90, 100, 90});
  for (const std::vector<Vec3d>& points :
       {std::vector<Vec3d>{{0, 0, 0}, {1, 0, 0}}, std::vector<Vec3d>{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}}) {
    const ViewFrame frame = planeView(points, cell);
    EXPECT_NEAR(dot(frame[2], edge(cell, 2)), 1.0, 1e-9);
  }
}

TEST(ViewRule, DownEachCellAxisTheNextAxisLiesAcross) {
  // beta = 104.5 makes a and c oblique, so the view down an axis and the next axis across it are
  // not perpendicular in general.
  const CellMetric cell = cellOf({7.3f, 9.1f, 12.4f}, {90, 104.5f, 90});
  for (int axis = 0; axis < 3; ++axis) {
    Vec3d uvw{};
    uvw[axis] = 1;
    const ViewFrame frame = directionView(uvw, cell);
    EXPECT_NEAR(dot(frame[2], edge(cell, axis)), 1.0, 1e-6) << axis;
    // Axes go cyclically: down a, b lies across; down b, c; down c, a.
    const Vec3d across = edge(cell, (axis + 1) % 3);
    // The next axis lies in the plane of screen x and z, toward +x.
    EXPECT_NEAR(dot(frame[1], across), 0.0, 1e-6) << axis;
    EXPECT_GT(dot(frame[0], across), 0.0) << axis;
  }
}

}  // namespace
