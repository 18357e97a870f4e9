// Building the molecule picture from the completed structure, and painting it:
// atoms far to near, each after the bonds that reach it from behind, so that
// nearer atoms hide what lies behind them; labels placed where they overlap
// least.
#include "molecule_picture.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>

#include "terminal/fortran_format.hpp"  // trimRight

namespace {

constexpr int kOutlinePoints = 72;
constexpr int kHydrogenPoints = 24;
constexpr int kPrincipalPoints = 96;
constexpr float kLabelHeight = 0.019f;  // of the page height
constexpr float kCaptionHeight = 0.018f;
constexpr double kMarginAngstrom = 0.4;

// Light fills by element, so that the outlines and labels stay legible.
struct ElementColour {
  const char* symbol;
  Colour fill;
};
// Symbols are upper case and at most two letters, matching what elementOf returns.
constexpr ElementColour kElementColours[] = {
    {"C", {0.72f, 0.72f, 0.72f}}, {"N", {0.60f, 0.70f, 1.00f}}, {"O", {1.00f, 0.55f, 0.55f}},
    {"S", {1.00f, 0.90f, 0.45f}}, {"P", {1.00f, 0.70f, 0.40f}}, {"F", {0.70f, 1.00f, 0.60f}},
    {"CL", {0.55f, 0.95f, 0.55f}}, {"BR", {0.85f, 0.55f, 0.45f}}, {"I", {0.80f, 0.55f, 0.90f}},
    {"SI", {0.95f, 0.80f, 0.60f}}, {"B", {1.00f, 0.75f, 0.75f}}, {"FE", {0.95f, 0.60f, 0.35f}},
    {"CU", {0.85f, 0.65f, 0.45f}}, {"ZN", {0.65f, 0.65f, 0.85f}}, {"CA", {0.60f, 0.95f, 0.70f}},
    {"NA", {0.75f, 0.65f, 0.95f}}, {"K", {0.75f, 0.60f, 0.90f}},  {"MG", {0.65f, 0.90f, 0.55f}},
};
// Used for any symbol not in the table, e.g. "OW" from a type named "Ow".
constexpr Colour kOtherElement{0.80f, 0.85f, 0.95f};
constexpr Colour kBondColour{0.55f, 0.55f, 0.55f};
constexpr double kBondHalfWidth = 0.045;  // angstrom
constexpr double kHydrogenBondHalfWidth = 0.02;

// Takes the leading letters, at most two, upper-cased. "Cl1" gives "CL", "Fe3+" gives "FE", "C12"
// gives "C". A name starting with a digit gives an empty symbol, which matches no table entry.
std::string elementOf(const std::string& typeName) {
  std::string symbol;
  for (char c : typeName) {
    if (!std::isalpha(static_cast<unsigned char>(c)) || symbol.size() == 2) break;
    symbol += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return symbol;
}

// Hydrogen atoms are white whatever their type name; other elements use the table's fill, else
// kOtherElement.
Colour fillOf(const std::string& typeName, bool hydrogen) {
  if (hydrogen) return kWhite;
  const std::string symbol = elementOf(typeName);
  for (const ElementColour& entry : kElementColours)
    if (symbol == entry.symbol) return entry.fill;
  return kOtherElement;
}

// The fractional position as a row vector times toCartesian: r[j] is the sum over i of x[i] times
// A[i][j].
Vec3d cartesianOf(const PhaseModel& phase, const Position& x) {
  Vec3d r{};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) r[j] += x[i] * phase.cell.toCartesian[i][j];
  return r;
}

// placed.atom counts from 1, so atom 1 is phase.atoms[0].
const AtomEntry& entryOf(const PhaseModel& phase, const PlacedAtom& placed) {
  return phase.atoms[static_cast<std::size_t>(placed.atom - 1)];
}

// The displacement tensor of a copy: the asymmetric atom's, turned by the
// operation's rotation (R in fractional coordinates: A^T R^T A^-T on the
// Cartesian tensor, so U' = M U M^T with M = A^T R A^-T).
Mat3d rotatedU(const PhaseModel& phase, const Mat3d& u, const IntMat3& rotation) {
  Mat3d m{};
  // M[i][j] = sum_k,l A[k][i] R[k][l] Ainv[j][l] (Ainv = toFractional; X = x A).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l)
          m[i][j] += static_cast<double>(phase.cell.toCartesian[k][i]) * rotation[k][l] * phase.cell.toFractional[j][l];
  Mat3d mu{}, result{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) mu[i][j] += m[i][k] * u[k][j];
  // The second product uses m[j][k], that is M transposed, so result = (M U) M^T and stays
  // symmetric.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) result[i][j] += mu[i][k] * m[j][k];
  return result;
}

// --- Labels ---------------------------------------------------------------

struct Box {
  // Edges in the figure's data units, the same units as the atoms' screen positions.
  double left, right, bottom, top;
  // Area of the intersection, zero when the boxes only touch or are apart; e.g. [0,2]x[0,2] and
  // [1,3]x[1,3] overlap by 1.
  double overlap(const Box& other) const {
    const double w = std::min(right, other.right) - std::max(left, other.left);
    const double h = std::min(top, other.top) - std::max(bottom, other.bottom);
    return w > 0.0 && h > 0.0 ? w * h : 0.0;
  }
};

// A square as wide as the outline's major axis, so it holds the ellipse whatever its turn.
Box boxOfAtom(const PictureAtom& atom) {
  const double r = atom.outline.major;
  return {atom.screen[0] - r, atom.screen[0] + r, atom.screen[1] - r, atom.screen[1] + r};
}

struct PlacedLabel {
  Box box;
  std::string text;
};

// Eight places round the atom, right first, then the others; the one whose
// box covers the least of the labels placed so far and the other atoms wins.
std::vector<PlacedLabel> placeLabels(const Figure& figure, const MoleculePicture& picture) {
  std::vector<PlacedLabel> placed;
  // Points along every bond: a label covering them hides the bond.
  constexpr int kBondSamples = 12;
  std::vector<std::array<double, 2>> bondPoints;
  for (const auto& bond : picture.bonds) {
    const Vec3d& a = picture.atoms[static_cast<std::size_t>(bond[0])].screen;
    const Vec3d& b = picture.atoms[static_cast<std::size_t>(bond[1])].screen;
    // Eleven points at k/12 with the ends left out, so the atoms' centres are not counted as bond.
    for (int k = 1; k < kBondSamples; ++k) {
      const double t = static_cast<double>(k) / kBondSamples;
      bondPoints.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])});
    }
  }
  std::vector<Box> atomBoxes;
  for (const PictureAtom& atom : picture.atoms) atomBoxes.push_back(boxOfAtom(atom));
  const double height = figure.dataHeightOfText(kLabelHeight);
  // Gap between outline and label: a quarter of the label height, in data units.
  const double gap = 0.25 * height;
  static constexpr double kDirections[8][2] = {{1, 0}, {0.7071, 0.7071}, {0, 1}, {-0.7071, 0.7071},
                                               {-1, 0}, {-0.7071, -0.7071}, {0, -1}, {0.7071, -0.7071}};
  for (std::size_t n = 0; n < picture.atoms.size(); ++n) {
    const PictureAtom& atom = picture.atoms[n];
    if (atom.label.empty()) continue;
    const double width = figure.dataWidthOfText(kLabelHeight, atom.label);
    Box best{};
    double bestCost = -1.0;
    for (const auto& direction : kDirections) {
      // The label's centre is pushed out by the outline's radius in that direction plus the gap,
      // plus half its width across and half its height up. On a diagonal both are scaled by
      // 0.7071.
      const double reach = atom.outline.radiusAlong(direction[0], direction[1]) + gap;
      const double cx = atom.screen[0] + direction[0] * (reach + 0.5 * width);
      const double cy = atom.screen[1] + direction[1] * (reach + 0.5 * height);
      const Box box{cx - 0.5 * width, cx + 0.5 * width, cy - 0.5 * height, cy + 0.5 * height};
      double cost = 0.0;
      // Earlier labels weigh four times their overlap; other atoms weigh their overlap once; each
      // bond point inside the box adds 2% of the box's area.
      for (const PlacedLabel& other : placed) cost += 4.0 * box.overlap(other.box);
      for (std::size_t m = 0; m < atomBoxes.size(); ++m)
        if (m != n) cost += box.overlap(atomBoxes[m]);
      for (const auto& p : bondPoints)
        if (p[0] > box.left && p[0] < box.right && p[1] > box.bottom && p[1] < box.top) cost += 0.02 * width * height;
      // A later direction must beat the best by more than 1e-12. A tie keeps the earlier one, so
      // an uncovered label goes to the right.
      if (bestCost < 0.0 || cost < bestCost - 1.0e-12) {
        bestCost = cost;
        best = box;
      }
    }
    // Every label is placed, even when its best place still overlaps.
    placed.push_back({best, atom.label});
  }
  return placed;
}

// --- Painting -----------------------------------------------------------------

std::vector<Point> shifted(const std::vector<std::array<double, 2>>& points, const Vec3d& centre) {
  std::vector<Point> result;
  for (const auto& p : points)
    result.push_back({static_cast<float>(p[0] + centre[0]), static_cast<float>(p[1] + centre[1])});
  return result;
}

// From the outline of the atom behind to the centre of the atom in front,
// which is painted next and hides the bond's end: a band of fixed width in
// angstrom, so that bonds keep their proportion to the atoms at any scale.
void drawBond(Figure& figure, const PictureAtom& behind, const PictureAtom& front) {
  const double dx = front.screen[0] - behind.screen[0], dy = front.screen[1] - behind.screen[1];
  const double length = std::hypot(dx, dy);
  // Two atoms at the same screen point give no direction, and nothing is drawn.
  if (!(length > 0.0)) return;
  const double ux = dx / length, uy = dy / length;
  const double start = behind.outline.radiusAlong(ux, uy);
  // The atom behind reaches past the front atom's centre, so the front atom would cover all of the
  // bond.
  if (start >= length) return;
  // The thin band is used when either end is hydrogen.
  const double half = behind.hydrogen || front.hydrogen ? kHydrogenBondHalfWidth : kBondHalfWidth;
  const double x0 = behind.screen[0] + ux * start, y0 = behind.screen[1] + uy * start;
  const double x1 = front.screen[0], y1 = front.screen[1];
  // The corners are the start and end points pushed both ways along the perpendicular (-uy, ux) by
  // the half width, in order round the band.
  std::vector<Point> band{{static_cast<float>(x0 - uy * half), static_cast<float>(y0 + ux * half)},
                          {static_cast<float>(x1 - uy * half), static_cast<float>(y1 + ux * half)},
                          {static_cast<float>(x1 + uy * half), static_cast<float>(y1 - ux * half)},
                          {static_cast<float>(x0 + uy * half), static_cast<float>(y0 - ux * half)}};
  figure.setColour(kBondColour);
  figure.fillPolygon(band);
  // The first corner is repeated so that the black outline closes.
  band.push_back(band.front());
  figure.setColour(kBlack);
  figure.setLineWidth(0.4f);
  figure.polyline(band);
}

void drawAtom(Figure& figure, const PictureAtom& atom) {
  // The fill comes first and the black outline over it. The principal-ellipse halves are drawn
  // last, inside the filled outline.
  std::vector<Point> outline = shifted(atom.outline.outline(atom.hydrogen ? kHydrogenPoints : kOutlinePoints), atom.screen);
  figure.setColour(atom.fill);
  figure.fillPolygon(outline);
  outline.push_back(outline.front());
  figure.setColour(kBlack);
  figure.setLineWidth(atom.hydrogen ? 0.6f : 1.0f);
  figure.polyline(outline);
  figure.setLineWidth(0.5f);
  for (const auto& run : atom.principal) figure.polyline(shifted(run, atom.screen));
}

}  // namespace

int MoleculePicture::atomsWithoutEllipsoid() const {
  return static_cast<int>(std::count_if(atoms.begin(), atoms.end(), [](const PictureAtom& a) { return a.noEllipsoid; }));
}

// "D" counts as hydrogen; "HG" does not, because elementOf keeps two letters.
bool isHydrogenType(const std::string& typeName) {
  const std::string symbol = elementOf(typeName);
  return symbol == "H" || symbol == "D";
}

// On ties max_element takes the first molecule with the most non-hydrogen atoms. Below three such
// atoms the hydrogens are used as well, so the plane has more points to rest on.
ViewFrame chooseView(const PhaseModel& phase, const CompletedStructure& structure, const ViewRequest& request) {
  if (request.kind == ViewRequest::Kind::Direction) return directionView(request.direction, phase.cell);
  std::vector<int> heavyAtoms(static_cast<std::size_t>(structure.moleculeCount()), 0);
  for (std::size_t n = 0; n < structure.atoms.size(); ++n)
    if (!isHydrogenType(entryOf(phase, structure.atoms[n]).typeName))
      ++heavyAtoms[static_cast<std::size_t>(structure.moleculeOf[n])];
  const int largest = heavyAtoms.empty() ? 0
                                         : static_cast<int>(std::max_element(heavyAtoms.begin(), heavyAtoms.end()) -
                                                            heavyAtoms.begin());
  const bool allAtoms = heavyAtoms.empty() || heavyAtoms[static_cast<std::size_t>(largest)] < 3;
  std::vector<Vec3d> points;
  for (std::size_t n = 0; n < structure.atoms.size(); ++n) {
    if (structure.moleculeOf[n] != largest) continue;
    if (!allAtoms && isHydrogenType(entryOf(phase, structure.atoms[n]).typeName)) continue;
    points.push_back(cartesianOf(phase, structure.atoms[n].position));
  }
  return planeView(points, phase.cell);
}

MoleculePicture buildPicture(const PhaseModel& phase, const CompletedStructure& structure, const PictureOptions& options) {
  MoleculePicture picture;
  picture.view = chooseView(phase, structure, options.view);
  const double scale = probabilityScale(options.probability);
  // Skipped hydrogens keep -1 here, so their bonds are dropped below.
  std::vector<int> pictureIndex(structure.atoms.size(), -1);
  std::vector<Vec3d> cartesian;
  for (std::size_t n = 0; n < structure.atoms.size(); ++n) {
    const PlacedAtom& placed = structure.atoms[n];
    const AtomEntry& entry = entryOf(phase, placed);
    PictureAtom atom;
    atom.hydrogen = isHydrogenType(entry.typeName);
    if (atom.hydrogen && !options.hydrogens) continue;
    atom.isotropic = entry.uFlags[0] == 'I';
    if (options.labels && placed.labelled && !atom.hydrogen) atom.label = std::string(trimRight(entry.label));
    atom.fill = fillOf(entry.typeName, atom.hydrogen);
    const Vec3d x = cartesianOf(phase, placed.position);
    for (int r = 0; r < 3; ++r)
      atom.screen[r] = picture.view[r][0] * x[0] + picture.view[r][1] * x[1] + picture.view[r][2] * x[2];
    if (atom.hydrogen) {
      // Hydrogen atoms get a fixed circle, and their displacement is not used.
      atom.outline = {kHydrogenRadius, kHydrogenRadius, 0.0};
    } else {
      const Mat3d u = rotatedU(phase, cartesianU(phase.cell, entry.u, atom.isotropic), placed.rotation);
      // The first eigenvalue symmetricEigen returns must be positive. A NaN fails the test too,
      // and such atoms get a fixed circle.
      atom.noEllipsoid = !(symmetricEigen(u).values[0] > 0.0);
      if (atom.noEllipsoid) {
        atom.outline = {kNoEllipsoidRadius, kNoEllipsoidRadius, 0.0};
      } else {
        atom.outline = projectedEllipse(u, picture.view, scale);
        // Isotropic atoms get only their outline.
        if (!atom.isotropic) atom.principal = principalFrontHalves(u, picture.view, scale, kPrincipalPoints);
      }
    }
    pictureIndex[n] = static_cast<int>(picture.atoms.size());
    picture.atoms.push_back(std::move(atom));
  }
  // The picture centred on the origin.
  Vec3d centre{};
  // The mean screen position. With no atoms the loop body never runs, so there is no division by
  // zero.
  for (const PictureAtom& atom : picture.atoms)
    for (int k = 0; k < 3; ++k) centre[k] += atom.screen[k] / static_cast<double>(picture.atoms.size());
  for (PictureAtom& atom : picture.atoms)
    for (int k = 0; k < 3; ++k) atom.screen[k] -= centre[k];
  for (const auto& bond : structure.bonds) {
    const int first = pictureIndex[static_cast<std::size_t>(bond[0])], second = pictureIndex[static_cast<std::size_t>(bond[1])];
    if (first >= 0 && second >= 0) picture.bonds.push_back({first, second});
  }
  return picture;
}

void drawPicture(Figure& figure, const MoleculePicture& picture) {
  figure.beginPage();
  figure.setViewport(0.02f, 0.98f, 0.02f, 0.98f);
  // With no atoms the window is the square -1 to 1.
  double xmin = -1.0, xmax = 1.0, ymin = -1.0, ymax = 1.0;
  if (!picture.atoms.empty()) {
    xmin = ymin = 1.0e30;
    xmax = ymax = -1.0e30;
    for (const PictureAtom& atom : picture.atoms) {
      const Box box = boxOfAtom(atom);
      xmin = std::min(xmin, box.left);
      xmax = std::max(xmax, box.right);
      ymin = std::min(ymin, box.bottom);
      ymax = std::max(ymax, box.top);
    }
  }
  // Room for labels on every side and the caption below.
  const double room = kMarginAngstrom + 0.06 * std::max(xmax - xmin, ymax - ymin);
  figure.setWindow(static_cast<float>(xmin - room), static_cast<float>(xmax + room),
                   static_cast<float>(ymin - 1.5 * room), static_cast<float>(ymax + room), true);

  std::vector<int> order(picture.atoms.size());
  std::iota(order.begin(), order.end(), 0);
  // Depth ascending gives the far-to-near order; equal depths keep their picture order.
  std::stable_sort(order.begin(), order.end(), [&picture](int a, int b) {
    return picture.atoms[static_cast<std::size_t>(a)].screen[2] < picture.atoms[static_cast<std::size_t>(b)].screen[2];
  });
  std::vector<int> rank(picture.atoms.size());
  for (std::size_t n = 0; n < order.size(); ++n) rank[static_cast<std::size_t>(order[n])] = static_cast<int>(n);
  std::vector<std::vector<int>> bondsOf(picture.atoms.size());
  for (const auto& bond : picture.bonds) {
    bondsOf[static_cast<std::size_t>(bond[0])].push_back(bond[1]);
    bondsOf[static_cast<std::size_t>(bond[1])].push_back(bond[0]);
  }
  for (const int n : order) {
    const PictureAtom& atom = picture.atoms[static_cast<std::size_t>(n)];
    // A bond is drawn only from the atom painted earlier, just before the later atom. The later
    // atom's fill then covers the bond end at its centre, and the bond lies over the earlier atom.
    for (const int other : bondsOf[static_cast<std::size_t>(n)])
      if (rank[static_cast<std::size_t>(other)] < rank[static_cast<std::size_t>(n)])
        drawBond(figure, picture.atoms[static_cast<std::size_t>(other)], atom);
    drawAtom(figure, atom);
  }

  figure.setColour(kBlack);
  // Labels come after all atoms so that no atom hides them; each is written from its box's
  // lower-left corner.
  for (const PlacedLabel& label : placeLabels(figure, picture))
    figure.text({static_cast<float>(label.box.left), static_cast<float>(label.box.bottom)}, kLabelHeight, 0.0f, 0.0f,
                label.text);
  if (!picture.caption.empty()) {
    const float height = figure.dataHeightOfText(kCaptionHeight);
    // The caption sits at the window's lower left, inside the extra room left below.
    figure.text({figure.xmin() + height, figure.ymin() + 0.8f * height}, kCaptionHeight, 0.0f, 0.0f, picture.caption);
  }
  figure.endPage();
}
