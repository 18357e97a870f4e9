// The covariance work matrix through which a distance or an angle gets its
// standard uncertainty: the cell block (lattice constants with the ties their
// symmetry imposes) and, for each gradient, the covariances of the atom
// parameters it involves.
#pragma once

#include <array>
#include <span>

#include "cryst/cell_metric.hpp"      // CellMetric
#include "phase/covariance_file.hpp"  // CovarianceFile

// V(i, j), i and j from 1 to 15, stored at v[i - 1][j - 1]. Entries 1 to 6 are
// the cell (a, b, c, cos alpha, cos beta, cos gamma); 7 to 15 the atom
// parameters of one gradient (central atom x, y, z, then one or two
// neighbours' x, y, z). The cell-atom blocks are always 0.
struct CovarianceWork {
  static constexpr int kOrder = 15;
  static constexpr int kCellEntries = 6;
  // The longest gradient a variance is formed for: a torsion's, the cell and
  // four atoms' x, y, z.
  static constexpr int kMostGradientEntries = 18;
  std::array<std::array<float, kOrder>, kOrder> v{};
};

// A variance below this makes the distance program report a negative SIGMA**2.
inline constexpr float kNegativeVarianceLimit = -1.0e-6f;

// Applies the cell-tie rule of the Laue class (1 to 14) to the cell's
// standard uncertainties S (lengthSigmas, cosineSigmas, changed in place: the
// lattice block shows the tied values) and sets the cell block V(1..6, 1..6):
//   class > 3 (a = b): S(b) = S(a), cov(a, b) = S(a)^2;
//   classes 6, 7, 13, 14 (a = b = c): also S(c) = S(a), cov(a, c) = cov(b, c) = S(a)^2;
//   classes 6, 7 (rhombohedral, alpha = beta = gamma): S(cos beta) = S(cos gamma)
//     = S(cos alpha), covariances of the cosines = S(cos alpha)^2;
//   classes 8 to 12 (hexagonal axes, angles fixed): cosine s.u.s 0;
//   V(k, k) = S(k)^2. The rest of the cell block is 0; entries 7 to 15 are
//   left as they are.
void cellBlock(int laueClass, CellMetric& cell, CovarianceWork& work);

// Variance of a quantity with this gradient (12 entries for a distance, 15 for
// an angle, 18 for a torsion; entries 1 to 6 are the cell's, 7 and up the atom
// parameters'):
// V(i, j) for i, j >= 7 is taken from parameterCovariance of the parameter
// codes (codes 1 to 6 are ignored; 0 means not refined), then the variance is
// the sum over i, then j, from 1 to the gradient's size of g(i)*g(j)*V(i, j),
// in single precision. work supplies the cell block and is not changed.
// gradient and parameterCodes must have the same size, 6 to
// kMostGradientEntries entries.
float gradientVariance(const CovarianceWork& work, const CovarianceFile& file, std::span<const float> gradient,
                       std::span<const int> parameterCodes);

// Whether the atom parameters of a gradient carry no variance because their
// atoms move together: some coordinate entry is not zero and has terms, yet
// the gradient summed per variable of the covariance file (through the
// terms) vanishes, as for a riding atom and its parent, whose distance and
// angles the refinement does not change. Within 1.0E-5 of the largest
// contribution, the rounding of the single-precision gradient. A geometry
// whose coordinates carry no variance for any other reason (not refined,
// or a lattice translation apart) is not such a case.
bool coordinatesMoveTogether(const CovarianceFile& file, std::span<const float> gradient,
                             std::span<const int> parameterCodes);
