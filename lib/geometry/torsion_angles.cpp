// Torsion angles: chains of kept neighbours walked from every atom, each
// torsion kept once under the group, its value and gradient from the
// Cartesian positions in double precision.
#include "geometry/torsion_angles.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "phase/phase_model.hpp"

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
// Torsions that one operation makes of another agree in magnitude to what
// the single-precision cell and coordinates leave (a mirror of a cell whose
// cos 90 is not exactly 0 moves them by some 1e-5 degrees); a quick test
// before the operations are tried.
constexpr double kSameMagnitude = 1.0e-3;

double dot(const Cartesian& u, const Cartesian& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }
Cartesian cross(const Cartesian& u, const Cartesian& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
Cartesian minus(const Cartesian& u, const Cartesian& v) { return {u[0] - v[0], u[1] - v[1], u[2] - v[2]}; }

// The bend at `middle`, in degrees.
double bendDegrees(const Cartesian& first, const Cartesian& middle, const Cartesian& last) {
  const Cartesian u = minus(first, middle), v = minus(last, middle);
  const Cartesian n = cross(u, v);
  return std::atan2(std::sqrt(dot(n, n)), dot(u, v)) * kDegreesPerRadian;
}

// Within a millionth of a degree of 0 or -180 (rounding of single-precision
// coordinates; no listing prints so many decimals) a torsion is 0 or 180:
// no "-0.000", and nothing printed as -180.
constexpr double kPrintNoise = 1.0e-6;
double shownDegrees(double degrees) {
  if (std::fabs(degrees) < kPrintNoise) return 0.0;
  if (degrees < -180.0 + kPrintNoise) return 180.0;
  return degrees;
}

bool undefinedBend(double degrees) {
  return !(degrees >= kUndefinedBendDegrees && degrees <= 180.0 - kUndefinedBendDegrees);
}

// One table's kept neighbours as sites, with their positions in double.
struct TableSites {
  std::vector<AtomSite> sites;
  std::vector<Position> positions;
  std::vector<bool> hydrogen;
};

std::vector<TableSites> tableSites(const PhaseModel& phase, const std::vector<NeighbourTable>& neighbours) {
  std::vector<TableSites> all(neighbours.size());
  for (std::size_t k = 0; k < neighbours.size(); ++k)
    for (const NeighbourEntry& entry : neighbours[k].entries) {
      const AtomSite site{entry.neighbourAtom, entry.operatorCode, entry.translation};
      all[k].sites.push_back(site);
      all[k].positions.push_back(sitePosition(phase, site));
      // Hydrogens and Fourier peaks take no part.
      all[k].hydrogen.push_back(isHydrogen(phase, entry.neighbourAtom) || !isModelAtom(phase, entry.neighbourAtom));
    }
  return all;
}

// The torsions listed so far, found by their atoms (in the orientation whose
// atom numbers come first) for the test of equivalence.
class TorsionSet {
 public:
  explicit TorsionSet(const PhaseModel& phase) : phase_(phase) {}

  bool contains(const std::array<int, 4>& atoms, const std::array<Position, 4>& positions, double degrees) const {
    const auto found = byAtoms_.find(canonical(atoms));
    if (found == byAtoms_.end()) return false;
    const std::array<int, 4> reversedAtoms{atoms[3], atoms[2], atoms[1], atoms[0]};
    const std::array<Position, 4> reversed{positions[3], positions[2], positions[1], positions[0]};
    for (std::size_t index : found->second) {
      const Listed& listed = listed_[index];
      if (!(std::fabs(std::fabs(listed.degrees) - std::fabs(degrees)) <= kSameMagnitude)) continue;
      if (equivalentSites(phase_, listed.positions, listed.atoms, positions, atoms) ||
          equivalentSites(phase_, listed.positions, listed.atoms, reversed, reversedAtoms))
        return true;
    }
    return false;
  }

  void add(const std::array<int, 4>& atoms, const std::array<Position, 4>& positions, double degrees) {
    byAtoms_[canonical(atoms)].push_back(listed_.size());
    listed_.push_back({atoms, positions, degrees});
  }

 private:
  struct Listed {
    std::array<int, 4> atoms;
    std::array<Position, 4> positions;
    double degrees;
  };
  static std::array<int, 4> canonical(const std::array<int, 4>& atoms) {
    const std::array<int, 4> reversed{atoms[3], atoms[2], atoms[1], atoms[0]};
    return std::min(atoms, reversed);
  }
  const PhaseModel& phase_;
  std::map<std::array<int, 4>, std::vector<std::size_t>> byAtoms_;
  std::vector<Listed> listed_;
};

float torsionSigma(const PhaseModel& phase, const std::array<Cartesian, 3>& frame, const std::array<AtomSite, 4>& sites,
                   const std::array<Position, 4>& positions, const std::array<Cartesian, 4>& byCartesian,
                   const GradientVariance& variance) {
  if (!variance) return 0.0f;
  const SiteGradient g = siteGradient(phase, frame, sites, positions, byCartesian);
  const float value = variance(g.gradient, g.parameterCodes);
  return value > 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(value)) * kDegreesPerRadian) : 0.0f;
}

}  // namespace

bool dihedral(const std::array<Cartesian, 4>& p, double& radians, std::array<Cartesian, 4>& gradient) {
  const Cartesian b1 = minus(p[1], p[0]), b2 = minus(p[2], p[1]), b3 = minus(p[3], p[2]);
  const Cartesian m = cross(b1, b2), n = cross(b2, b3);
  const double mm = dot(m, m), nn = dot(n, n), length2 = std::sqrt(dot(b2, b2));
  if (!(mm > 0.0 && nn > 0.0 && length2 > 0.0)) return false;
  radians = std::atan2(length2 * dot(b1, n), dot(m, n));
  if (radians <= -3.14159265358979323846) radians = 3.14159265358979323846;
  // d phi/dA = -|b2| m/|m|^2, d phi/dD = |b2| n/|n|^2; B and C from the
  // projections of b1 and b3 on b2, the four summing to zero.
  const double along1 = dot(b1, b2) / (length2 * length2), along3 = dot(b3, b2) / (length2 * length2);
  for (int i = 0; i < 3; ++i) {
    const double byA = -length2 * m[i] / mm, byD = length2 * n[i] / nn;
    gradient[0][i] = byA;
    gradient[3][i] = byD;
    gradient[1][i] = -(1.0 + along1) * byA + along3 * byD;
    gradient[2][i] = along1 * byA - (1.0 + along3) * byD;
  }
  return true;
}

std::vector<TorsionAngle> computeTorsions(const PhaseModel& phase, const std::vector<NeighbourTable>& neighbours,
                                          const GradientVariance& variance) {
  std::vector<TorsionAngle> torsions;
  std::array<Cartesian, 3> frame;
  if (!cartesianFrame(phase, frame)) return torsions;
  const std::vector<TableSites> tables = tableSites(phase, neighbours);
  const SpaceGroupInfo& group = phase.spaceGroup;
  TorsionSet listed(phase);
  const int atomCount = std::min(phase.atomCount(), static_cast<int>(tables.size()));
  for (int b = 1; b <= atomCount; ++b) {
    if (isHydrogen(phase, b) || !isModelAtom(phase, b)) continue;
    const TableSites& around = tables[static_cast<std::size_t>(b - 1)];
    const AtomSite siteB{b, 1, {0, 0, 0}};
    const Position atB = sitePosition(phase, siteB);
    const Cartesian cartesianB = toCartesian(frame, atB);
    for (std::size_t ci = 0; ci < around.sites.size(); ++ci) {
      if (around.hydrogen[ci]) continue;
      const AtomSite& siteC = around.sites[ci];
      if (siteC.atom > atomCount) continue;
      const Position& atC = around.positions[ci];
      const Cartesian cartesianC = toCartesian(frame, atC);
      const TableSites& beyond = tables[static_cast<std::size_t>(siteC.atom - 1)];
      for (std::size_t ai = 0; ai < around.sites.size(); ++ai) {
        if (ai == ci || around.hydrogen[ai]) continue;
        const Position& atA = around.positions[ai];
        if (samePosition(atA, atC)) continue;
        const Cartesian cartesianA = toCartesian(frame, atA);
        if (undefinedBend(bendDegrees(cartesianA, cartesianB, cartesianC))) continue;
        for (std::size_t di = 0; di < beyond.sites.size(); ++di) {
          if (beyond.hydrogen[di]) continue;
          // D as C's atom sees it, moved with C.
          const Position atD = imagePosition(group, beyond.positions[di], siteC.operatorCode, siteC.translation);
          if (samePosition(atD, atB) || samePosition(atD, atA)) continue;
          const std::array<Cartesian, 4> points{cartesianA, cartesianB, cartesianC, toCartesian(frame, atD)};
          if (undefinedBend(bendDegrees(points[1], points[2], points[3]))) continue;
          double radians = 0.0;
          std::array<Cartesian, 4> byCartesian{};
          if (!dihedral(points, radians, byCartesian)) continue;
          const double degrees = shownDegrees(radians * kDegreesPerRadian);
          const std::array<int, 4> atoms{around.sites[ai].atom, b, siteC.atom, beyond.sites[di].atom};
          const std::array<Position, 4> positions{atA, atB, atC, atD};
          if (listed.contains(atoms, positions, degrees)) continue;
          TorsionAngle torsion;
          if (!composeSites(phase, siteC, beyond.sites[di], torsion.sites[3])) continue;
          torsion.sites[0] = around.sites[ai];
          torsion.sites[1] = siteB;
          torsion.sites[2] = siteC;
          torsion.degrees = degrees;
          torsion.sigma = torsionSigma(phase, frame, torsion.sites, positions, byCartesian, variance);
          listed.add(atoms, positions, degrees);
          torsions.push_back(torsion);
        }
      }
    }
  }
  return torsions;
}
