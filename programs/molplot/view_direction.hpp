// The direction a molecule is seen along: the normal of the least-squares
// plane through its atoms with its longest extent horizontal, or a cell axis,
// or a direction in cell coordinates.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cryst/cell_metric.hpp"
#include "thermal_ellipse.hpp"  // Vec3d, ViewFrame

struct ViewRequest {
  enum class Kind { Automatic, Direction } kind = Kind::Automatic;
  Vec3d direction{};  // in cell coordinates (u, v, w) for Kind::Direction
};

// "auto", "a", "b", "c" or "U,V,W" (three numbers, not all zero).
// 0: read; 1: not a view (error says why).
int parseViewRequest(std::string_view text, ViewRequest& request, std::string& error);

// Along the normal of the least-squares plane through the points (Cartesian),
// its in-plane direction of largest spread horizontal. Fewer than three points
// or points on a line: along the cell's c with a horizontal.
ViewFrame planeView(const std::vector<Vec3d>& points, const CellMetric& cell);

// The frame looking down towardViewer (Cartesian) with roughlyHorizontal,
// made perpendicular to it, across.
ViewFrame viewFrameOf(const Vec3d& towardViewer, const Vec3d& roughlyHorizontal);

// Looking down the direction u a + v b + w c (it points toward the viewer);
// across, made perpendicular to it, the next cell axis when it is a cell axis
// (down a: b; down b: c; down c: a), else the axis most nearly perpendicular.
ViewFrame directionView(const Vec3d& uvw, const CellMetric& cell);
