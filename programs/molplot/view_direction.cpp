// The view rule: least-squares plane normal or a cell direction, turned into a
// right-handed screen frame.
#include "view_direction.hpp"

#include <cmath>
#include <cstdlib>

namespace {

Vec3d cross(const Vec3d& a, const Vec3d& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A zero vector comes back unchanged rather than being divided by zero.
Vec3d unit(const Vec3d& a) {
  const double length = std::sqrt(dot(a, a));
  return length > 0.0 ? Vec3d{a[0] / length, a[1] / length, a[2] / length} : a;
}

// A cell direction in Cartesian angstrom: x A with A's rows the edges.
Vec3d cartesianOf(const Vec3d& uvw, const CellMetric& cell) {
  Vec3d r{};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) r[j] += uvw[i] * cell.toCartesian[i][j];
  return r;
}

// The sign that makes a vector's largest component positive: the same frame
// for the same molecule whatever order its atoms come in.
Vec3d signFixed(const Vec3d& v) {
  // The 1e-9 margin keeps the earlier component on near ties, so rounding does not flip the pick.
  // Example: (0.6, -0.8, 0) picks index 1 and becomes (-0.6, 0.8, 0).
  int largest = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(v[k]) > std::fabs(v[largest]) + 1.0e-9) largest = k;
  return v[largest] < 0.0 ? Vec3d{-v[0], -v[1], -v[2]} : v;
}

// The whole text must be consumed: "1x" and an empty field fail, and so do inf and nan through the
// finiteness test. strtod skips leading blanks, so " 1" reads but "1 " does not.
bool readNumber(std::string_view text, double& value) {
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(value);
}

}  // namespace

// Removing the component along z and taking y = z × x gives a right-handed orthonormal frame with
// rows x, y, z.
ViewFrame viewFrameOf(const Vec3d& towardViewer, const Vec3d& roughlyHorizontal) {
  const Vec3d z = unit(towardViewer);
  const double along = dot(roughlyHorizontal, z);
  const Vec3d x = unit({roughlyHorizontal[0] - along * z[0], roughlyHorizontal[1] - along * z[1],
                        roughlyHorizontal[2] - along * z[2]});
  return {x, cross(z, x), z};
}

int parseViewRequest(std::string_view text, ViewRequest& request, std::string& error) {
  request = ViewRequest{};
  if (text == "auto") return 0;
  request.kind = ViewRequest::Kind::Direction;
  if (text == "a" || text == "b" || text == "c") {
    request.direction[static_cast<std::size_t>(text[0] - 'a')] = 1.0;
    return 0;
  }
  std::size_t start = 0;
  // Exactly two commas are needed: "1,0" fails at the second field for lacking one, and "1,2,3,4"
  // fails at the third for having one.
  for (int k = 0; k < 3; ++k) {
    const std::size_t comma = text.find(',', start);
    const bool last = k == 2;
    if (last != (comma == std::string_view::npos) ||
        !readNumber(text.substr(start, last ? std::string_view::npos : comma - start), request.direction[k])) {
      error = "the view \"" + std::string(text) + "\" is not auto, a, b, c or three numbers U,V,W";
      return 1;
    }
    start = comma + 1;
  }
  if (request.direction == Vec3d{}) {
    error = "the view direction 0,0,0 has no direction";
    return 1;
  }
  return 0;
}

// In the scatter matrix about the centroid, the eigenvector of the smallest eigenvalue is normal
// to the best plane, and that of the largest lies along the greatest spread.
ViewFrame planeView(const std::vector<Vec3d>& points, const CellMetric& cell) {
  if (points.size() < 3) return directionView({0.0, 0.0, 1.0}, cell);
  Vec3d centre{};
  for (const Vec3d& p : points)
    for (int k = 0; k < 3; ++k) centre[k] += p[k] / static_cast<double>(points.size());
  Mat3d scatter{};
  for (const Vec3d& p : points)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) scatter[i][j] += (p[i] - centre[i]) * (p[j] - centre[j]);
  const SymmetricEigen eigen = symmetricEigen(scatter);
  // A middle eigenvalue not above 1e-6 of the largest means the points lie on a line or all
  // coincide, so no plane is defined.
  if (!(eigen.values[1] > 1.0e-6 * eigen.values[2])) return directionView({0.0, 0.0, 1.0}, cell);
  return viewFrameOf(signFixed(eigen.vectors[0]), signFixed(eigen.vectors[2]));
}

ViewFrame directionView(const Vec3d& uvw, const CellMetric& cell) {
  const Vec3d z = unit(cartesianOf(uvw, cell));
  // Down a cell axis the next one lies across; otherwise the axis least
  // parallel to the direction.
  const bool alongA = uvw[1] == 0.0 && uvw[2] == 0.0, alongB = uvw[0] == 0.0 && uvw[2] == 0.0,
             alongC = uvw[0] == 0.0 && uvw[1] == 0.0;
  // Looking down a puts b across and down b puts c across; the default a is the choice when
  // looking down c.
  int best = alongA ? 1 : alongB ? 2 : 0;
  // Example: in a cubic cell, 1,1,0 has cosines 0.707 with a and b and 0 with c, so c is
  // horizontal. The 1e-6 margin keeps the earliest axis on ties.
  if (!alongA && !alongB && !alongC) {
    double bestCosine = 2.0;
    for (int axis = 0; axis < 3; ++axis) {
      Vec3d edge{};
      edge[static_cast<std::size_t>(axis)] = 1.0;
      const double cosine = std::fabs(dot(unit(cartesianOf(edge, cell)), z));
      if (cosine < bestCosine - 1.0e-6) {
        bestCosine = cosine;
        best = axis;
      }
    }
  }
  Vec3d edge{};
  edge[static_cast<std::size_t>(best)] = 1.0;
  return viewFrameOf(z, cartesianOf(edge, cell));
}
