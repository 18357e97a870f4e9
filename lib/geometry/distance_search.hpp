// The distance search of BONDAG: around one central atom, every image of every
// atom of the phase within the cut-off, with the distance's gradient and its
// standard uncertainty, in the order the listing prints them; and the nearest
// neighbours kept for the bond angles. Pure computation: the writers format.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "cryst/cell_metric.hpp"  // Vec3, Mat3
#include "geometry/dist_angle_control.hpp"

struct PhaseModel;       // cryst/phase_model.hpp
struct CovarianceWork;   // cryst/covariance_work.hpp
struct CovarianceFile;   // cryst/covariance_file.hpp

// Variance of a gradient: entries 1-6 belong to the cell (a, b, c, cos alpha,
// cos beta, cos gamma), entries 7 on to atom coordinates named by their
// least-squares parameter codes (0: not refined); the codes of entries 1-6 are 0.
// A distance has 12 entries, an angle 15. The program supplies it from the
// covariance work matrix (cell block and parameterCovariance); tests supply a
// covariance of their own.
using GradientVariance =
    std::function<float(std::span<const float> gradient, std::span<const int> parameterCodes)>;

// The program's variance: gradientVariance of the work matrix (its cell block
// set for the phase) and the covariance file. Both must outlive the result.
GradientVariance workMatrixVariance(const CovarianceWork& work, const CovarianceFile& file);

// The most steps a phase's search may take: over all central atoms, the bins
// of the index visited and the image candidates they hold; and around one
// atom, whose distances are held at once (2.0E6 steps find at most about a
// million distances, some 200 MB). A cut-off that would need more is refused
// before the phase is listed, never cut short.
inline constexpr double kMostSearchSteps = 1.0E9;
inline constexpr double kMostSearchStepsPerAtom = 2.0E6;

// How far the search of a phase reaches.
struct SearchExtent {
  // Cells spanned along each axis by the largest listing cut-off r around an
  // atom: 2*ceil(r*|a*_k|) + 1 (their product: the cells searched around it).
  std::array<long long, 3> cellsAcross{1, 1, 1};
  double stepsPerAtom = 0.0;  // around one central atom; infinite for a cell without a metric
  double steps = 0.0;         // over all central atoms
  bool withinBound() const { return stepsPerAtom <= kMostSearchStepsPerAtom && steps <= kMostSearchSteps; }
};

// Every atom's equivalent positions and a spatial index over them, built once
// per phase. The index only proposes candidates: which distances are found, and
// in what order, is exactly what the search over the images and lattice
// translations gives (atom, image, t1, t2, t3).
struct PhaseImages {
  // Images of atom j (0-based) are numbers firstImage[j] to firstImage[j+1]-1,
  // in generation order (centring vector, sign, operator), coinciding images
  // dropped, positions unreduced.
  std::vector<int> firstImage;
  std::vector<Vec3> positions;
  // (100*(centring - 1) + operator)*sign: 1 the identity, -1 its inverted image.
  std::vector<int> operatorCodes;
  std::vector<int> imageAtom;  // the atom (0-based) of each image
  // R transposed, as reals, for each operator of the group: the gradient of a
  // distance with respect to the coordinates of the atom whose image is
  // X = +-(R*x + t) + c is +-R^T applied to the gradient with respect to X.
  // gradientRotations[k][n][m] = R[m][n] for operator k+1. With T one of them
  // the gradient is the column product (R^T*g)(n) = sum over m of T[n][m]*g(m);
  // rowTimesMatrix(g, T) computes R*g instead, wrong for every rotation that
  // is not its own transpose (3-, 4- and 6-fold axes).
  std::vector<Mat3> gradientRotations;

  // Cell list over the images reduced into the unit cell; used by the search only.
  struct CellIndex {
    std::array<int, 3> binCounts{1, 1, 1};
    std::vector<int> binStart;                // per bin into the arrays below; one extra at the end
    std::vector<int> image;                   // image numbers, bin after bin
    std::vector<Vec3> reduced;                // the image reduced into the cell
    std::vector<std::array<int, 3>> lattice;  // image = reduced + lattice (whole cells)
  } index;

  SearchExtent extent;  // what searching the whole phase takes

  int imageCount(int atom) const { return firstImage[atom + 1] - firstImage[atom]; }
};

// Builds the images of every atom of the phase and the index over them. The
// cut-offs (control, or the radii when a cut-off is absent) only size the bins;
// build after the radii are final for the best speed.
PhaseImages buildPhaseImages(const PhaseModel& phase, const DistAngleControl& control);

// One distance found around the central atom.
struct FoundDistance {
  int neighbourAtom = 0;  // sequence number j of the neighbour's atom, 1-based
  int imageNumber = 0;    // the image's place in atom j's image list, 1-based
  int operatorCode = 0;
  std::array<int, 3> translation{};  // t1, t2, t3 in whole cells
  int translationCode = 0;           // 100*t1 + 10*t2 + t3 + 555
  Vec3 position{};                   // X' = X + t, fractional
  float distance = 0.0f;             // D, angstrom
  // dD by a, b, c, cos alpha, cos beta, cos gamma, the central atom's x, y, z
  // and the neighbour atom's x, y, z.
  std::array<float, 12> gradient{};
  std::array<int, 12> parameterCodes{};  // 0 for the cell; then central, neighbour
  float variance = 0.0f;
  float sigma = 0.0f;             // sqrt(|variance|)
  bool negativeVariance = false;  // variance below -1.0E-6: the "Negative SIGMA**2" line
  bool kept = false;              // entered into the neighbour table
  // The table holds its 25 (nearest) entries and this one is not among them:
  // "*" label.
  bool beyondNearest = false;
  float dmax = 0.0f;              // the pair's cut-offs as used (control or radii)
  float dagl = 0.0f;
};

// One neighbour kept for the bond angles.
struct NeighbourEntry {
  int neighbourAtom = 0;  // 1-based
  int operatorCode = 0;
  std::array<int, 3> translation{};
  int translationCode = 0;
  Vec3 position{};  // X', fractional
  float distance = 0.0f;
  std::array<float, 12> gradient{};
  std::array<int, 3> neighbourCodes{};  // parameter codes of the neighbour atom's x, y, z
};

// The central atom's neighbours within DAGL, the 25 nearest, in search order.
struct NeighbourTable {
  static constexpr int kCapacity = 25;
  int centralAtom = 0;                // 1-based
  std::array<int, 3> centralCodes{};  // parameter codes of the central atom's x, y, z
  std::vector<NeighbourEntry> entries;
  int count() const { return static_cast<int>(entries.size()); }
  bool full() const { return count() >= kCapacity; }  // the "More than 24" messages
};

struct CentralAtomDistances {
  // The central atom's type has a negative bond radius: no distances, no angles.
  bool negativeRadius = false;
  std::vector<FoundDistance> distances;  // in listing order
  NeighbourTable neighbours;
};

// The distances around central atom (1-based) in listing order, leaving out
// every image that the disorder rule (atomsMayBond) keeps apart from it: neighbour atom
// ascending, then image in list order, then t1, t2, t3 ascending. Along each
// axis k the translations searched run over trunc(x_i - X) -+ n_k with
// n_k = max(1, ceil(r*|a*_k|)), r the pair's listing cut-off, so that no
// neighbour within the cut-off is missed on small cells. A distance is listed
// when 0.0001 <= D <= max(DMAX, DAGL); of those with D <= DAGL the 25 nearest
// are kept for the angles (distances equal to 1.0E-5 A in search order), the
// table holding them in search order. An atom whose type is not in the phase's type
// table counts as having radii 0. The search reaches as far as the cut-off
// does, however many cells that takes; an atom with a coordinate beyond
// 1.0E6 in magnitude (or not a number) takes no part. The variance is asked
// for every distance listed (none when variance is empty: 0). images must be
// the phase's own, within the search bound (images.extent.withinBound());
// centralAtom from 1 to the atom count (else an internal-error stop).
CentralAtomDistances findDistances(const PhaseModel& phase, const PhaseImages& images,
                                   const DistAngleControl& control, int centralAtom,
                                   const GradientVariance& variance);

// The gradient of the length of Delta = (a*dx, b*dy, c*dz) (dx = first point
// minus second, fractional): entries 0-5 by a, b, c, cos alpha, cos beta,
// cos gamma, entries 6-8 by the first point's x, y, z. A distance and the
// neighbour-neighbour distance of an angle share it.
std::array<float, 9> separationGradient(const CellMetric& cell, const Vec3& delta, float length);

// Along-axis reach of the translation search for a listing cut-off r: for axis
// k, max(1, ceil(r*|a*_k|)), |a*_k| the length of column k of toFractional.
std::array<int, 3> translationReach(const Mat3& toFractional, float cutoff);

// 100*t1 + 10*t2 + t3 + 555 (unique while every t lies between -5 and 4).
inline int translationCode(const std::array<int, 3>& t) { return 100 * t[0] + 10 * t[1] + t[2] + 555; }
inline bool translationCodeUnique(const std::array<int, 3>& t) {
  for (int whole : t)
    if (whole < -5 || whole > 4) return false;
  return true;
}
