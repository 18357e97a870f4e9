// The distance search: images of every atom once per phase, a cell list over
// them to propose candidates, and the distances emitted in listing order.
#include "geometry/distance_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "cryst/site_symmetry.hpp"  // equivalentPositions
#include "geometry/disorder_parts.hpp"  // atomsMayBond
#include "phase/covariance_work.hpp"  // gradientVariance, kNegativeVarianceLimit
#include "phase/phase_model.hpp"
#include "terminal/run_stop.hpp"     // internalErrorStop

namespace {

constexpr float kMinimumDistance = 0.0001f;

// The index proposes candidates with a little room to spare; the exact test in
// single precision decides.
constexpr double kReachSlack = 1.0E-5;

// Positions beyond this magnitude (damaged input) take no part.
constexpr float kLargestCoordinate = 1.0E6f;
// Whole cells as the int of a translation: a search that wide is refused long
// before (kMostSearchSteps), so the clamp only keeps the conversion defined.
constexpr double kWidestReach = 1.0E9;

bool usablePosition(const Vec3& x) {
  for (float v : x)
    if (!(std::fabs(v) < kLargestCoordinate)) return false;
  return true;
}


// The library function in double on a single-precision argument, rounded back.
float sqrtSingle(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct Radii {
  float bond = 0.0f;
  float angle = 0.0f;
};

// An atom whose type is not in the type table counts as having radii 0.
Radii atomRadii(const PhaseModel& phase, int atom) {
  const int type = phase.atoms[atom].typeIndex;
  if (type < 1 || type > static_cast<int>(phase.types.size())) return {};
  return {phase.types[type - 1].bondRadius, phase.types[type - 1].angleRadius};
}

struct PairCutoffs {
  float dmax = 0.0f;
  float dagl = 0.0f;
  float listing = 0.0f;          // max(DMAX, DAGL)
  std::array<int, 3> window{};  // translationReach of the listing cut-off
};

PairCutoffs pairCutoffs(const PhaseModel& phase, const DistAngleControl& control, const Radii& central,
                        const Radii& neighbour) {
  PairCutoffs cut;
  cut.dmax = control.dmaxAbsent ? std::fabs(central.bond) + neighbour.bond : control.dmax;
  cut.dagl = control.daglAbsent ? std::fabs(central.angle) + neighbour.angle : control.dagl;
  cut.listing = std::max(cut.dmax, cut.dagl);
  cut.window = translationReach(phase.cell.toFractional, cut.listing);
  return cut;
}

// Cut-offs of a central atom against each neighbour type (index 0: the radii-0
// fallback for an atom without a valid type), and the largest listing cut-off.
struct CentralCutoffs {
  std::vector<PairCutoffs> byType;
  float largest = 0.0f;
  const PairCutoffs& forAtom(const PhaseModel& phase, int atom) const {
    const int type = phase.atoms[atom].typeIndex;
    return byType[type < 1 || type >= static_cast<int>(byType.size()) ? 0 : type];
  }
};

CentralCutoffs centralCutoffs(const PhaseModel& phase, const DistAngleControl& control, const Radii& central) {
  CentralCutoffs cut;
  cut.byType.push_back(pairCutoffs(phase, control, central, Radii{}));
  for (const AtomTypeData& type : phase.types)
    cut.byType.push_back(pairCutoffs(phase, control, central, Radii{type.bondRadius, type.angleRadius}));
  cut.largest = cut.byType.front().listing;
  for (const PairCutoffs& pair : cut.byType) cut.largest = std::max(cut.largest, pair.listing);
  return cut;
}

// |a*_k|: the length of column k of toFractional.
std::array<float, 3> reciprocalLengths(const Mat3& toFractional) {
  std::array<float, 3> lengths{};
  for (int k = 0; k < 3; ++k) {
    const double x = toFractional[0][k], y = toFractional[1][k], z = toFractional[2][k];
    lengths[k] = static_cast<float>(std::sqrt(x * x + y * y + z * z));
  }
  return lengths;
}

// Bins per axis: about one cut-off wide, their total bounded by the image count.
std::array<int, 3> chooseBinCounts(const Mat3& toFractional, float cutoff, std::size_t imageCount) {
  std::array<int, 3> counts{1, 1, 1};
  if (!(cutoff > 0.0f)) return counts;
  const std::array<float, 3> reciprocal = reciprocalLengths(toFractional);
  for (int k = 0; k < 3; ++k) {
    const double reach = static_cast<double>(cutoff) * reciprocal[k];
    if (reach > 0.0 && reach < 1.0) counts[k] = static_cast<int>(std::min(1.0 / reach, 1024.0));
  }
  const double limit = std::max<double>(64.0, 2.0 * static_cast<double>(imageCount));
  for (;;) {
    const double total = static_cast<double>(counts[0]) * counts[1] * counts[2];
    if (total <= limit) break;
    const double shrink = std::cbrt(total / limit) * 1.01;
    for (int& count : counts) count = std::max(1, static_cast<int>(count / shrink));
  }
  return counts;
}

void buildCellIndex(PhaseImages& images, const Mat3& toFractional, float cutoff) {
  PhaseImages::CellIndex& index = images.index;
  const std::size_t count = images.positions.size();
  index.binCounts = chooseBinCounts(toFractional, cutoff, count);
  const std::array<int, 3>& bins = index.binCounts;
  std::vector<int> binOf(count);
  std::vector<Vec3> reduced(count);
  std::vector<std::array<int, 3>> lattice(count);
  std::size_t binned = 0;
  for (std::size_t g = 0; g < count; ++g) {
    binOf[g] = -1;
    if (!usablePosition(images.positions[g])) continue;
    ++binned;
    int bin = 0;
    for (int k = 0; k < 3; ++k) {
      const float x = images.positions[g][k];
      int whole = static_cast<int>(std::floor(x));
      float inCell = x - static_cast<float>(whole);
      if (inCell >= 1.0f) {  // a tiny negative coordinate rounds to 1 here
        inCell = 0.0f;
        ++whole;
      }
      reduced[g][k] = inCell;
      lattice[g][k] = whole;
      const int b = std::min(bins[k] - 1, static_cast<int>(static_cast<double>(inCell) * bins[k]));
      bin = bin * bins[k] + std::max(0, b);
    }
    binOf[g] = bin;
  }
  const int binTotal = bins[0] * bins[1] * bins[2];
  index.binStart.assign(binTotal + 1, 0);
  for (int bin : binOf)
    if (bin >= 0) ++index.binStart[bin + 1];
  for (int b = 0; b < binTotal; ++b) index.binStart[b + 1] += index.binStart[b];
  std::vector<int> next(index.binStart.begin(), index.binStart.end() - 1);
  index.image.resize(binned);
  index.reduced.resize(binned);
  index.lattice.resize(binned);
  for (std::size_t g = 0; g < count; ++g) {
    if (binOf[g] < 0) continue;
    const int slot = next[binOf[g]]++;
    index.image[slot] = static_cast<int>(g);
    index.reduced[slot] = reduced[g];
    index.lattice[slot] = lattice[g];
  }
}

// The largest listing cut-off of any central atom (radius not negative) of the phase.
float largestCutoff(const PhaseModel& phase, const DistAngleControl& control) {
  float largest = 0.0f;
  std::vector<bool> seen(phase.types.size() + 1, false);
  for (int atom = 0; atom < static_cast<int>(phase.atoms.size()); ++atom) {
    const int type = phase.atoms[atom].typeIndex;
    const int slot = type < 1 || type > static_cast<int>(phase.types.size()) ? 0 : type;
    if (seen[slot]) continue;
    seen[slot] = true;
    const Radii central = atomRadii(phase, atom);
    if (central.bond < 0.0f) continue;
    largest = std::max(largest, centralCutoffs(phase, control, central).largest);
  }
  return largest;
}

// The fractional reach of the index's proposal along an axis of reciprocal
// length |a*_k|.
double searchReach(float cutoff, float reciprocalLength) {
  return static_cast<double>(cutoff) * reciprocalLength * (1.0 + kReachSlack) + kReachSlack;
}

// What the search of the whole phase takes: for every central atom, the bins
// the index visits and the images they hold. A cut-off that reaches across
// many cells counts every cell: nothing is left out.
SearchExtent searchExtentOf(const PhaseImages& images, const Mat3& toFractional, float cutoff, int atomCount) {
  SearchExtent extent;
  const std::array<int, 3>& bins = images.index.binCounts;
  const std::array<float, 3> reciprocal = reciprocalLengths(toFractional);
  double binsVisited = 1.0;
  for (int k = 0; k < 3; ++k) {
    const double reach = searchReach(cutoff, reciprocal[k]);
    binsVisited *= 2.0 * reach * bins[k] + 2.0;
    const double across = 2.0 * std::ceil(static_cast<double>(cutoff) * reciprocal[k]) + 1.0;
    extent.cellsAcross[k] = across < kWidestReach ? static_cast<long long>(across) : static_cast<long long>(kWidestReach);
  }
  const double binTotal = static_cast<double>(bins[0]) * bins[1] * bins[2];
  const double imagesPerBin = static_cast<double>(images.index.image.size()) / binTotal;
  extent.stepsPerAtom = binsVisited * (1.0 + imagesPerBin);
  // A cut-off or cell that is not a number searches nothing that can be bounded.
  if (std::isnan(extent.stepsPerAtom)) extent.stepsPerAtom = HUGE_VAL;
  extent.steps = static_cast<double>(std::max(atomCount, 0)) * extent.stepsPerAtom;
  return extent;
}

// Delta = (a*(x_i - X'1), b*(y_i - X'2), c*(z_i - X'3)) and D, as the listing has always computed them.
struct Separation {
  Vec3 delta;
  float distance;
};

Separation separationOf(const CellMetric& cell, const Vec3& central, const Vec3& neighbour) {
  Separation s;
  for (int k = 0; k < 3; ++k) s.delta[k] = cell.lengths[k] * (central[k] - neighbour[k]);
  const float d1 = s.delta[0], d2 = s.delta[1], d3 = s.delta[2];
  const float ca = cell.angleCosines[0], cb = cell.angleCosines[1], cg = cell.angleCosines[2];
  s.distance = sqrtSingle(d1 * d1 + d2 * d2 + d3 * d3 + 2.0f * (d2 * d3 * ca + d1 * d3 * cb + d1 * d2 * cg));
  return s;
}

// Along each axis, the translations the search takes for this pair: around
// trunc(x_i - X) as far as the pair's cut-off can reach.
bool insideTranslationWindow(const Vec3& central, const Vec3& image, const std::array<int, 3>& t,
                             const std::array<int, 3>& reach) {
  for (int k = 0; k < 3; ++k) {
    const int nearest = static_cast<int>(std::trunc(central[k] - image[k]));
    if (std::abs(t[k] - nearest) > reach[k]) return false;
  }
  return true;
}

// A distance found: image number g shifted by whole cells t.
struct Hit {
  int image;
  std::array<int, 3> t;
  Vec3 shifted;
  Separation separation;
  bool operator<(const Hit& other) const {
    if (image != other.image) return image < other.image;
    return t < other.t;
  }
};

// Every image shift within the pair's cut-off (and translation window) of the
// central atom, in listing order. The cell list proposes the shifts whose
// reduced position lies within the largest cut-off, with slack; the test
// itself is the single-precision one of the listing.
std::vector<Hit> distancesAround(const PhaseModel& phase, const PhaseImages& images, const Vec3& central,
                                 const CentralCutoffs& cutoffs) {
  const PhaseImages::CellIndex& index = images.index;
  const std::array<int, 3>& bins = index.binCounts;
  const std::array<float, 3> reciprocal = reciprocalLengths(phase.cell.toFractional);
  std::array<int, 3> home{}, firstBin{}, lastBin{};
  std::array<double, 3> inCell{}, reach{};
  for (int k = 0; k < 3; ++k) {
    home[k] = static_cast<int>(std::floor(static_cast<double>(central[k])));
    inCell[k] = static_cast<double>(central[k]) - home[k];
    reach[k] = searchReach(cutoffs.largest, reciprocal[k]);
    firstBin[k] = static_cast<int>(std::floor((inCell[k] - reach[k]) * bins[k]));
    lastBin[k] = static_cast<int>(std::floor((inCell[k] + reach[k]) * bins[k]));
  }
  std::vector<Hit> hits;
  std::array<int, 3> shift{}, wrapped{};
  for (int b0 = firstBin[0]; b0 <= lastBin[0]; ++b0) {
    shift[0] = floorDiv(b0, bins[0]);
    wrapped[0] = b0 - shift[0] * bins[0];
    for (int b1 = firstBin[1]; b1 <= lastBin[1]; ++b1) {
      shift[1] = floorDiv(b1, bins[1]);
      wrapped[1] = b1 - shift[1] * bins[1];
      for (int b2 = firstBin[2]; b2 <= lastBin[2]; ++b2) {
        shift[2] = floorDiv(b2, bins[2]);
        wrapped[2] = b2 - shift[2] * bins[2];
        const int bin = (wrapped[0] * bins[1] + wrapped[1]) * bins[2] + wrapped[2];
        for (int slot = index.binStart[bin]; slot < index.binStart[bin + 1]; ++slot) {
          bool near = true;
          for (int k = 0; k < 3 && near; ++k)
            near = std::fabs(inCell[k] - (static_cast<double>(index.reduced[slot][k]) + shift[k])) <= reach[k];
          if (!near) continue;
          Hit hit;
          hit.image = index.image[slot];
          for (int k = 0; k < 3; ++k) hit.t[k] = shift[k] + home[k] - index.lattice[slot][k];
          const Vec3& image = images.positions[hit.image];
          const PairCutoffs& cut = cutoffs.forAtom(phase, images.imageAtom[hit.image]);
          if (!insideTranslationWindow(central, image, hit.t, cut.window)) continue;
          for (int k = 0; k < 3; ++k) hit.shifted[k] = image[k] + static_cast<float>(hit.t[k]);
          hit.separation = separationOf(phase.cell, central, hit.shifted);
          const float distance = hit.separation.distance;
          if (!(distance >= kMinimumDistance && distance <= cut.listing)) continue;
          hits.push_back(hit);
        }
      }
    }
  }
  std::sort(hits.begin(), hits.end());
  return hits;
}

// The 12-entry gradient of D: cell, central atom, and through the operator's
// rotation the neighbour atom's own coordinates.
std::array<float, 12> distanceGradient(const CellMetric& cell, const Separation& s, const Mat3& rotationTranspose,
                                       int operatorCode) {
  const std::array<float, 9> cellAndCentral = separationGradient(cell, s.delta, s.distance);
  std::array<float, 12> g{};
  std::copy(cellAndCentral.begin(), cellAndCentral.end(), g.begin());
  // X' moves against x_i in Delta; the inverted image moves against x_j.
  Vec3 v;
  for (int m = 0; m < 3; ++m) v[m] = operatorCode > 0 ? -g[6 + m] : g[6 + m];
  for (int n = 0; n < 3; ++n) {
    float sum = 0.0f;
    for (int m = 0; m < 3; ++m) sum += rotationTranspose[n][m] * v[m];
    g[9 + n] = sum;
  }
  return g;
}

// Distances are compared for the nearest neighbours in steps of 1.0E-5 A, the
// listing's last decimal: symmetry-equivalent distances that single precision
// made differ in their last bit count as equal.
constexpr double kDistanceStep = 1.0E-5;

// The neighbours for the angles: of the distances within the pair's DAGL, the
// 25 nearest (distances equal to 1.0E-5 A in search order), entered in search
// order. With 25 kept, every other distance line is starred.
void keepNearest(const PhaseModel& phase, CentralAtomDistances& result) {
  std::vector<int> candidates;
  for (int n = 0; n < static_cast<int>(result.distances.size()); ++n)
    if (result.distances[n].distance <= result.distances[n].dagl) candidates.push_back(n);
  const std::size_t capacity = NeighbourTable::kCapacity;
  if (candidates.size() > capacity) {
    auto steps = [&result](int n) { return std::llround(result.distances[n].distance / kDistanceStep); };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&steps](int first, int second) { return steps(first) < steps(second); });
    candidates.resize(capacity);
    std::sort(candidates.begin(), candidates.end());
  }
  NeighbourTable& table = result.neighbours;
  for (int n : candidates) {
    FoundDistance& found = result.distances[n];
    found.kept = true;
    NeighbourEntry entry;
    entry.neighbourAtom = found.neighbourAtom;
    entry.operatorCode = found.operatorCode;
    entry.translation = found.translation;
    entry.translationCode = found.translationCode;
    entry.position = found.position;
    entry.distance = found.distance;
    entry.gradient = found.gradient;
    const auto& neighbour = phase.atoms[static_cast<std::size_t>(found.neighbourAtom - 1)];
    entry.neighbourCodes = {neighbour.xyzIndex[0], neighbour.xyzIndex[1], neighbour.xyzIndex[2]};
    table.entries.push_back(entry);
  }
  if (table.full())
    for (FoundDistance& found : result.distances) found.beyondNearest = !found.kept;
}

}  // namespace

std::array<float, 9> separationGradient(const CellMetric& cell, const Vec3& delta, float length) {
  const float a = cell.lengths[0], b = cell.lengths[1], c = cell.lengths[2];
  const float ca = cell.angleCosines[0], cb = cell.angleCosines[1], cg = cell.angleCosines[2];
  const float d1 = delta[0], d2 = delta[1], d3 = delta[2];
  std::array<float, 9> g{};
  g[0] = d1 * (d1 + d2 * cg + d3 * cb) / (length * a);
  g[1] = d2 * (d2 + d1 * cg + d3 * ca) / (length * b);
  g[2] = d3 * (d3 + d1 * cb + d2 * ca) / (length * c);
  g[3] = d2 * d3 / length;
  g[4] = d1 * d3 / length;
  g[5] = d1 * d2 / length;
  g[6] = a * (d1 + d2 * cg + d3 * cb) / length;
  g[7] = b * (d2 + d1 * cg + d3 * ca) / length;
  g[8] = c * (d3 + d1 * cb + d2 * ca) / length;
  return g;
}

GradientVariance workMatrixVariance(const CovarianceWork& work, const CovarianceFile& file) {
  return [&work, &file](std::span<const float> gradient, std::span<const int> parameterCodes) {
    return gradientVariance(work, file, gradient, parameterCodes);
  };
}

std::array<int, 3> translationReach(const Mat3& toFractional, float cutoff) {
  const std::array<float, 3> reciprocal = reciprocalLengths(toFractional);
  std::array<int, 3> reach{};
  for (int k = 0; k < 3; ++k) {
    const double cells = std::ceil(static_cast<double>(cutoff) * reciprocal[k]);
    reach[k] = cells > 1.0 ? static_cast<int>(std::min(cells, kWidestReach)) : 1;
  }
  return reach;
}

PhaseImages buildPhaseImages(const PhaseModel& phase, const DistAngleControl& control) {
  PhaseImages images;
  const SpaceGroupInfo& group = phase.spaceGroup;
  images.firstImage.push_back(0);
  for (const auto& atom : phase.atoms) {
    const EquivalentPositionList list = equivalentPositions(atom.xyz, group, false);
    images.positions.insert(images.positions.end(), list.positions.begin(), list.positions.end());
    images.operatorCodes.insert(images.operatorCodes.end(), list.codes.begin(), list.codes.end());
    images.imageAtom.insert(images.imageAtom.end(), list.positions.size(), static_cast<int>(images.firstImage.size()) - 1);
    images.firstImage.push_back(static_cast<int>(images.positions.size()));
  }
  for (int k = 0; k < group.operatorCount; ++k) {
    Mat3 transpose{};
    for (int n = 0; n < 3; ++n)
      for (int m = 0; m < 3; ++m) transpose[n][m] = static_cast<float>(group.operators[k].rotation[m][n]);
    images.gradientRotations.push_back(transpose);
  }
  const float largest = largestCutoff(phase, control);
  buildCellIndex(images, phase.cell.toFractional, largest);
  images.extent = searchExtentOf(images, phase.cell.toFractional, largest, phase.atomCount());
  return images;
}

CentralAtomDistances findDistances(const PhaseModel& phase, const PhaseImages& images,
                                   const DistAngleControl& control, int centralAtom,
                                   const GradientVariance& variance) {
  if (centralAtom < 1 || centralAtom > phase.atomCount() || images.firstImage.size() != phase.atoms.size() + 1)
    internalErrorStop("findDistances: atom " + std::to_string(centralAtom) + " of " +
                      std::to_string(phase.atomCount()) + ", images of " +
                      std::to_string(images.firstImage.size() - 1) + " atoms");
  if (!images.extent.withinBound())
    internalErrorStop("findDistances: a search of " + std::to_string(images.extent.stepsPerAtom) +
                      " steps an atom, beyond the bound the caller checks");
  CentralAtomDistances result;
  const int i = centralAtom - 1;
  const auto& central = phase.atoms[i];
  result.neighbours.centralAtom = centralAtom;
  result.neighbours.centralCodes = {central.xyzIndex[0], central.xyzIndex[1], central.xyzIndex[2]};
  const Radii centralRadii = atomRadii(phase, i);
  if (centralRadii.bond < 0.0f) {
    result.negativeRadius = true;
    return result;
  }
  const CentralCutoffs cutoffs = centralCutoffs(phase, control, centralRadii);
  if (!(cutoffs.largest >= kMinimumDistance) || !usablePosition(central.xyz)) return result;

  const CellMetric& cell = phase.cell;
  for (const Hit& hit : distancesAround(phase, images, central.xyz, cutoffs)) {
    const int j = images.imageAtom[hit.image];
    // Atoms of two disorder parts that cannot coexist are never neighbours.
    if (!atomsMayBond(phase, centralAtom, SiteCopy{}, j + 1, SiteCopy{images.operatorCodes[hit.image], hit.t}))
      continue;
    const PairCutoffs& cut = cutoffs.forAtom(phase, j);
    const Separation& separation = hit.separation;

    FoundDistance found;
    found.neighbourAtom = j + 1;
    found.imageNumber = hit.image - images.firstImage[j] + 1;
    found.operatorCode = images.operatorCodes[hit.image];
    found.translation = hit.t;
    found.translationCode = translationCode(hit.t);
    found.position = hit.shifted;
    found.distance = separation.distance;
    const int operatorNumber = std::abs(found.operatorCode) % 100;
    found.gradient =
        distanceGradient(cell, separation, images.gradientRotations[operatorNumber - 1], found.operatorCode);
    const auto& neighbour = phase.atoms[j];
    for (int k = 0; k < 3; ++k) {
      found.parameterCodes[6 + k] = central.xyzIndex[k];
      found.parameterCodes[9 + k] = neighbour.xyzIndex[k];
    }
    found.variance = variance ? variance(found.gradient, found.parameterCodes) : 0.0f;
    found.sigma = sqrtSingle(std::fabs(found.variance));
    found.negativeVariance = found.variance < kNegativeVarianceLimit;
    found.dmax = cut.dmax;
    found.dagl = cut.dagl;

    result.distances.push_back(found);
  }
  keepNearest(phase, result);
  return result;
}
