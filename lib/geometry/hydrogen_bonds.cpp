// Hydrogen bonds: each hydrogen's donor from its kept neighbours, acceptors
// from a search around it as far as the van der Waals rule reaches, the
// geometry and its gradients from the Cartesian positions in double.
#include "geometry/hydrogen_bonds.hpp"

#include <algorithm>
#include <cmath>

#include "phase/phase_model.hpp"

namespace {

// Converts the D-H-A angle and its s.u. from radians to degrees; the s.u. is scaled by it inside
// sigmaOf.
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
// Used by alreadyListed as the tolerance, in angstrom, on the H...A length when deciding that two
// candidate bonds are the same.
constexpr double kSameLength = 1.0e-4;  // equivalent bonds agree to single-precision rounding

struct Radius {
  std::string_view element;
  float radius;
};
// Lookup compares the element string exactly, so a key such as "CL" matches only that spelling.
// Any element not listed gets radius 0, which the callers treat as unable to be donor or acceptor;
// carbon, for instance, never donates.
constexpr Radius kBondiRadii[] = {{"H", 1.20f},  {"D", 1.20f},  {"N", 1.55f},  {"O", 1.52f}, {"F", 1.47f},
                                  {"S", 1.80f},  {"CL", 1.75f}, {"BR", 1.85f}, {"I", 1.98f}};

// Deuterium counts as hydrogen everywhere here: it is never a donor and never an acceptor.
bool isHydrogenElement(std::string_view element) { return element == "H" || element == "D"; }

double dot(const Cartesian& u, const Cartesian& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }
Cartesian cross(const Cartesian& u, const Cartesian& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
Cartesian minus(const Cartesian& u, const Cartesian& v) { return {u[0] - v[0], u[1] - v[1], u[2] - v[2]}; }
double length(const Cartesian& u) { return std::sqrt(dot(u, u)); }

// The nearest kept neighbour that is not a hydrogen; -1 when there is none.
int donorEntry(const PhaseModel& phase, const NeighbourTable& table) {
  // Only a strictly shorter distance replaces the best, so of two equally near non-hydrogen
  // neighbours the one earlier in search order is the donor. Entries that fail isModelAtom are
  // skipped.
  int best = -1;
  for (int k = 0; k < table.count(); ++k) {
    const NeighbourEntry& entry = table.entries[static_cast<std::size_t>(k)];
    if (isHydrogen(phase, entry.neighbourAtom) || !isModelAtom(phase, entry.neighbourAtom)) continue;
    if (best < 0 || entry.distance < table.entries[static_cast<std::size_t>(best)].distance) best = k;
  }
  return best;
}

// The s.u. of a quantity of the given sites with this Cartesian gradient.
float sigmaOf(const PhaseModel& phase, const std::array<Cartesian, 3>& frame, std::span<const AtomSite> sites,
              std::span<const Position> positions, std::span<const Cartesian> byCartesian,
              const GradientVariance& variance, double scale) {
  // With no variance function every s.u. is 0.
  if (!variance) return 0.0f;
  const SiteGradient g = siteGradient(phase, frame, sites, positions, byCartesian);
  const float value = variance(g.gradient, g.parameterCodes);
  // A variance of zero or below gives s.u. 0 rather than NaN. scale is 1 for distances and degrees
  // per radian for angles; for example a variance of 4.0E-6 gives 0.002 A.
  return value > 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(value)) * scale) : 0.0f;
}

// Whether a hydrogen rides on its donor: the coordinates' part of the D-H
// variance vanishes (they share their variables), so that D-H is a
// constraint of the model and has no s.u., whatever the cell's adds.
constexpr float kRidingShare = 1.0e-4f;  // of the two atoms' own parts: rounding

bool ridesOnDonor(const PhaseModel& phase, const AtomSite& donor, const AtomSite& hydrogen, const SiteGradient& g,
                  const GradientVariance& variance) {
  // The very parameters of the donor: merged in the gradient, nothing left to test.
  const std::array<int, 3>& donorCodes = phase.atoms[static_cast<std::size_t>(donor.atom - 1)].xyzIndex;
  const std::array<int, 3>& hydrogenCodes = phase.atoms[static_cast<std::size_t>(hydrogen.atom - 1)].xyzIndex;
  // When all three coordinate codes are refined and identical, the two atoms move as one. Their
  // gradient entries merge, so the split test below could not tell them apart.
  if (donorCodes == hydrogenCodes && donorCodes[0] > 0 && donorCodes[1] > 0 && donorCodes[2] > 0) return true;
  // Variance of the gradient with every entry zeroed except [from, to), the same parameter codes
  // kept.
  auto partOf = [&](std::size_t from, std::size_t to) {
    std::vector<float> part(g.gradient.size(), 0.0f);
    for (std::size_t e = from; e < to; ++e) part[e] = g.gradient[e];
    return variance(part, g.parameterCodes);
  };
  // Entries 6-8 and 9-11 are the two coordinate blocks after the six cell entries. own is their
  // separate variances summed; both is the variance of them together. Example: own 2.0E-6 and both
  // 1.0E-10, at most 2.0E-10, means the covariance cancels and the hydrogen rides. A pair with no
  // refined coordinates has own 0 and never rides.
  const float own = partOf(6, 9) + partOf(9, 12), both = partOf(6, 12);
  return own > 0.0f && both <= kRidingShare * own;
}

// Length of second - first and its s.u.; with `riding` (D-H) none when the
// hydrogen rides on its donor.
float distanceSigma(const PhaseModel& phase, const std::array<Cartesian, 3>& frame, const AtomSite& first,
                    const AtomSite& second, const Position& atFirst, const Position& atSecond, const Cartesian& from,
                    const Cartesian& to, const GradientVariance& variance, bool riding = false) {
  const Cartesian d = minus(to, from);
  const double r = length(d);
  // d r / d(to) is the unit vector and d r / d(from) its negative; these are the Cartesian
  // gradients passed on.
  const Cartesian unit{d[0] / r, d[1] / r, d[2] / r};
  const std::array<AtomSite, 2> sites{first, second};
  const std::array<Position, 2> positions{atFirst, atSecond};
  const std::array<Cartesian, 2> byCartesian{Cartesian{-unit[0], -unit[1], -unit[2]}, unit};
  // Only the D-H call asks for the riding test; H...A and D...A always get their s.u. from the
  // full variance.
  if (riding && variance &&
      ridesOnDonor(phase, first, second, siteGradient(phase, frame, sites, positions, byCartesian), variance))
    return 0.0f;
  return sigmaOf(phase, frame, sites, positions, byCartesian, variance, 1.0);
}

// The angle D-H-A (radians) and its s.u. in degrees: with u = D - H,
// v = A - H and n^ their normal, d theta/du = -(n^ x u)/|u|^2 and
// d theta/dv = (n^ x v)/|v|^2. A straight angle has no gradient: no s.u.
double angleAtHydrogen(const PhaseModel& phase, const std::array<Cartesian, 3>& frame,
                       const std::array<AtomSite, 3>& sites, const std::array<Position, 3>& positions,
                       const std::array<Cartesian, 3>& points, const GradientVariance& variance, float& sigma) {
  const Cartesian u = minus(points[0], points[1]), v = minus(points[2], points[1]);
  const Cartesian n = cross(u, v);
  const double normal = length(n);
  // atan2 of |u x v| and u.v gives the angle in [0, pi] and stays accurate near 0 and 180 degrees,
  // where acos would not.
  const double radians = std::atan2(normal, dot(u, v));
  sigma = 0.0f;
  // Written negated so that a NaN normal also returns with s.u. 0. The threshold is relative to
  // |u||v| so that it does not depend on the lengths.
  if (!(normal > 1.0e-9 * length(u) * length(v))) return radians;
  const Cartesian axis{n[0] / normal, n[1] / normal, n[2] / normal};
  Cartesian byU = cross(axis, u), byV = cross(axis, v);
  const double uu = dot(u, u), vv = dot(v, v);
  for (int k = 0; k < 3; ++k) {
    byU[k] = -byU[k] / uu;
    byV[k] = byV[k] / vv;
  }
  // The hydrogen's gradient is minus the sum of the other two, because moving all three points
  // together leaves the angle unchanged.
  const std::array<Cartesian, 3> byCartesian{byU, Cartesian{-byU[0] - byV[0], -byU[1] - byV[1], -byU[2] - byV[2]},
                                             byV};
  sigma = sigmaOf(phase, frame, sites, positions, byCartesian, variance, kDegreesPerRadian);
  return radians;
}

// One accepted bond, kept only so later candidates can be matched against it.
struct Listed {
  std::array<int, 3> atoms;
  std::array<Position, 3> positions;
  double hydrogenAcceptor;
};

// A duplicate needs the same donor, hydrogen and acceptor atom numbers in order, H...A equal
// within kSameLength, and positions that equivalentSites accepts as equivalent.
bool alreadyListed(const PhaseModel& phase, const std::vector<Listed>& listed, const std::array<int, 3>& atoms,
                   const std::array<Position, 3>& positions, double hydrogenAcceptor) {
  for (const Listed& other : listed)
    if (other.atoms == atoms && std::fabs(other.hydrogenAcceptor - hydrogenAcceptor) <= kSameLength &&
        equivalentSites(phase, other.positions, other.atoms, positions, atoms))
      return true;
  return false;
}

}  // namespace

float vanDerWaalsRadius(std::string_view element) {
  for (const Radius& entry : kBondiRadii)
    if (entry.element == element) return entry.radius;
  return 0.0f;
}

// Returns the largest H...A that the van der Waals rule below can accept. Example: with H and O
// the only listed elements it is 1.20 + 1.52 = 2.72 A less kHydrogenAcceptorMargin. It is 0 when
// the phase has no hydrogen type or no listed non-hydrogen element.
float acceptorReach(const PhaseModel& phase) {
  bool hydrogen = false;
  float largest = 0.0f;
  for (const AtomTypeData& type : phase.types) {
    const std::string element = elementOfType(type.name);
    if (isHydrogenElement(element)) hydrogen = true;
    else largest = std::max(largest, vanDerWaalsRadius(element));
  }
  if (!hydrogen || largest == 0.0f) return 0.0f;
  return static_cast<float>(vanDerWaalsRadius("H") + largest - kHydrogenAcceptorMargin);
}

std::vector<HydrogenBond> computeHydrogenBonds(const PhaseModel& phase, const std::vector<NeighbourTable>& neighbours,
                                               const PhaseImages& images, const DistAngleControl& control,
                                               const GradientVariance& variance) {
  std::vector<HydrogenBond> bonds;
  std::array<Cartesian, 3> frame;
  // Without a Cartesian frame no geometry can be computed, so the result is empty.
  if (!cartesianFrame(phase, frame)) return bonds;
  std::vector<Listed> listed;
  // neighbours may hold fewer tables than there are atoms; atoms past its end are not visited.
  const int atomCount = std::min(phase.atomCount(), static_cast<int>(neighbours.size()));
  for (int h = 1; h <= atomCount; ++h) {
    if (!isHydrogen(phase, h) || !isModelAtom(phase, h)) continue;
    const NeighbourTable& table = neighbours[static_cast<std::size_t>(h - 1)];
    const int donorIndex = donorEntry(phase, table);
    if (donorIndex < 0) continue;
    const NeighbourEntry& donorEntryFound = table.entries[static_cast<std::size_t>(donorIndex)];
    const float donorRadius = vanDerWaalsRadius(elementOfAtom(phase, donorEntryFound.neighbourAtom));
    if (donorRadius == 0.0f) continue;
    const AtomSite donor{donorEntryFound.neighbourAtom, donorEntryFound.operatorCode, donorEntryFound.translation};
    // The hydrogen is taken at operator 1, the identity, untranslated; the donor and acceptors are
    // placed relative to it.
    const AtomSite hydrogen{h, 1, {0, 0, 0}};
    const Position atD = sitePosition(phase, donor), atH = sitePosition(phase, hydrogen);
    const Cartesian cartesianD = toCartesian(frame, atD), cartesianH = toCartesian(frame, atH);
    const float hydrogenRadius = vanDerWaalsRadius("H");
    // A fresh search around the hydrogen with an empty variance, so no s.u. is computed for
    // distances that may be rejected. Acceptors are therefore limited to what the listing cut-offs
    // reach.
    const CentralAtomDistances found = findDistances(phase, images, control, h, {});
    for (const FoundDistance& distance : found.distances) {
      const std::string element = elementOfAtom(phase, distance.neighbourAtom);
      // Hydrogens are never acceptors: radius 0 skips them.
      const float acceptorRadius = isHydrogenElement(element) ? 0.0f : vanDerWaalsRadius(element);
      if (acceptorRadius == 0.0f || !isModelAtom(phase, distance.neighbourAtom)) continue;
      const AtomSite acceptor{distance.neighbourAtom, distance.operatorCode, distance.translation};
      const Position atA = sitePosition(phase, acceptor);
      // Skips the donor's own site, which lies within reach of its hydrogen.
      if (samePosition(atA, atD)) continue;
      const Cartesian cartesianA = toCartesian(frame, atA);
      HydrogenBond bond{donor, hydrogen, acceptor};
      bond.hydrogenAcceptor = length(minus(cartesianA, cartesianH));
      bond.donorAcceptor = length(minus(cartesianA, cartesianD));
      // Van der Waals rule: H...A must be shorter than the radius sum less the margin, and D...A
      // shorter than its sum plus the margin. The negated form also rejects NaN.
      if (!(bond.hydrogenAcceptor < hydrogenRadius + acceptorRadius - kHydrogenAcceptorMargin)) continue;
      if (!(bond.donorAcceptor < donorRadius + acceptorRadius + kDonorAcceptorMargin)) continue;
      const std::array<AtomSite, 3> sites{donor, hydrogen, acceptor};
      const std::array<Position, 3> positions{atD, atH, atA};
      const std::array<Cartesian, 3> points{cartesianD, cartesianH, cartesianA};
      bond.angle = angleAtHydrogen(phase, frame, sites, positions, points, variance, bond.angleSigma) * kDegreesPerRadian;
      if (!(bond.angle > kLeastAngle)) continue;
      const std::array<int, 3> atoms{donor.atom, h, acceptor.atom};
      // Checked before the s.u. are computed, so each variance is asked for only once per distinct
      // bond.
      if (alreadyListed(phase, listed, atoms, positions, bond.hydrogenAcceptor)) continue;
      listed.push_back({atoms, positions, bond.hydrogenAcceptor});
      bond.donorHydrogen = length(minus(cartesianH, cartesianD));
      bond.donorHydrogenSigma =
          distanceSigma(phase, frame, donor, hydrogen, atD, atH, cartesianD, cartesianH, variance, true);
      bond.hydrogenAcceptorSigma =
          distanceSigma(phase, frame, hydrogen, acceptor, atH, atA, cartesianH, cartesianA, variance);
      bond.donorAcceptorSigma = distanceSigma(phase, frame, donor, acceptor, atD, atA, cartesianD, cartesianA, variance);
      bonds.push_back(bond);
    }
  }
  return bonds;
}
