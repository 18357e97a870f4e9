// Sites of a phase: operations composed exactly in twelfths of a cell edge,
// equivalence of site lists under the group, and gradients of a geometric
// quantity carried from Cartesian positions to the cell and the atoms' own
// coordinates.
#include "geometry/site_geometry.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "phase/phase_model.hpp"

namespace {

// An affine operation in whole twelfths: X = R*x + t/12.
struct Operation {
  // Signed rotation: operationOf has already applied the operator code's sign.
  int rotation[3][3] = {};
  // Translation in twelfths of a cell edge: the operator's own shift, the centring vector and 12
  // times the whole-cell translation, so composing operations stays exact in integers.
  int twelfths[3] = {};
};

// Rounds to the nearest twelfth; for example 1/3 held as 0.33333334f gives 4.
int centringTwelfths(float component) { return static_cast<int>(std::lround(component * 12.0f)); }

// Decodes the operator code: magnitude % 100 is the 1-based operator, magnitude / 100 the centring
// row, and a negative code inverts. Code -203 takes operator 3 and centring row 2, negated.
Operation operationOf(const SpaceGroupInfo& group, int operatorCode, const std::array<int, 3>& translation) {
  const int magnitude = std::abs(operatorCode);
  const SymOp& op = group.operators[magnitude % 100 - 1];
  const float* centring = group.centring[magnitude / 100];
  const int sign = operatorCode > 0 ? 1 : -1;
  Operation result;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) result.rotation[i][j] = sign * op.rotation[i][j];
    // The sign reaches only the operator's own shift; the centring and cell translation are added
    // as they are, as in imagePosition.
    result.twelfths[i] = sign * op.translation[i] + centringTwelfths(centring[i]) + 12 * translation[i];
  }
  return result;
}

// Outer applied after inner: R = Ro*Ri and t = to + Ro*ti.
Operation compose(const Operation& outer, const Operation& inner) {
  Operation result;
  for (int i = 0; i < 3; ++i) {
    result.twelfths[i] = outer.twelfths[i];
    for (int j = 0; j < 3; ++j) {
      result.twelfths[i] += outer.rotation[i][j] * inner.twelfths[j];
      int sum = 0;
      for (int k = 0; k < 3; ++k) sum += outer.rotation[i][k] * inner.rotation[k][j];
      result.rotation[i][j] = sum;
    }
  }
  return result;
}

// Guards the indexing in operationOf: operator 1..operatorCount, centring row below centringCount,
// and a negative code only for a centric group.
bool validCode(const SpaceGroupInfo& group, int operatorCode) {
  const int magnitude = std::abs(operatorCode);
  const int k = magnitude % 100, c = magnitude / 100;
  return operatorCode != 0 && k >= 1 && k <= group.operatorCount && c < group.centringCount &&
         (operatorCode > 0 || group.centric);
}

// Every operator code of the group, in generation order (centring, sign, operator).
template <class Visit>
bool anyOperatorCode(const SpaceGroupInfo& group, Visit visit) {
  // Stops at the first code whose visit returns true. For an acentric group the sign loop runs
  // only for +1.
  for (int c = 0; c < group.centringCount; ++c)
    for (int sign = 1; sign >= (group.centric ? -1 : 1); sign -= 2)
      for (int k = 1; k <= group.operatorCount; ++k)
        if (visit(sign * (100 * c + k))) return true;
  return false;
}

// Rounds toward negative infinity, where C++ division truncates toward zero: -13 gives -2 and -12
// gives -1.
int floorDiv12(int value) { return value >= 0 ? value / 12 : -((-value + 11) / 12); }

}  // namespace

// site.atom is 1-based; the image is computed in double, as imagePosition does.
Position sitePosition(const PhaseModel& phase, const AtomSite& site) {
  return imagePosition(phase.spaceGroup, positionOf(phase.atoms[static_cast<std::size_t>(site.atom - 1)].xyz),
                       site.operatorCode, site.translation);
}

// Expresses outer applied to inner's site as one operator code plus a cell translation on
// inner.atom. The first code in generation order whose rotation equals the composed one is taken.
// result is written only on success; false for an invalid code or no match.
bool composeSites(const PhaseModel& phase, const AtomSite& outer, const AtomSite& inner, AtomSite& result) {
  const SpaceGroupInfo& group = phase.spaceGroup;
  if (!validCode(group, outer.operatorCode) || !validCode(group, inner.operatorCode)) return false;
  const Operation wanted = compose(operationOf(group, outer.operatorCode, outer.translation),
                                   operationOf(group, inner.operatorCode, inner.translation));
  return anyOperatorCode(group, [&](int code) {
    const Operation candidate = operationOf(group, code, {0, 0, 0});
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (candidate.rotation[i][j] != wanted.rotation[i][j]) return false;
    std::array<int, 3> lattice{};
    for (int i = 0; i < 3; ++i) {
      // For example, composed 18 twelfths against the candidate's 6 leaves 12, so a lattice step
      // of 1.
      const int difference = wanted.twelfths[i] - candidate.twelfths[i];
      // A remainder that is not zero means the shift is not a whole number of cells, so this
      // rotation does not match.
      if (difference % 12 != 0) return false;
      lattice[i] = floorDiv12(difference);
    }
    result = {inner.atom, code, lattice};
    return true;
  });
}

// True when one operation of the group, with one cell translation, maps every first[n] onto
// second[n]. The atoms must agree pairwise. Lists of different length, and empty lists, give
// false.
bool equivalentSites(const PhaseModel& phase, std::span<const Position> first, std::span<const int> firstAtoms,
                     std::span<const Position> second, std::span<const int> secondAtoms) {
  if (first.size() != second.size() || first.empty()) return false;
  for (std::size_t i = 0; i < first.size(); ++i)
    if (firstAtoms[i] != secondAtoms[i]) return false;
  const SpaceGroupInfo& group = phase.spaceGroup;
  constexpr std::array<int, 3> kNone{0, 0, 0};
  return anyOperatorCode(group, [&](int code) {
    const Position moved = imagePosition(group, first[0], code, kNone);
    std::array<int, 3> lattice{};
    // The cell translation comes from site 0 alone. If second is 0.9 and moved is -0.1, the step
    // is 1. Every other site must then agree with that same translation.
    for (int i = 0; i < 3; ++i) lattice[i] = static_cast<int>(std::lround(second[0][i] - moved[i]));
    for (std::size_t n = 0; n < first.size(); ++n)
      if (!samePosition(imagePosition(group, first[n], code, lattice), second[n])) return false;
    return true;
  });
}

// Skips leading blanks, then keeps at most two letters, upper-cased, up to the first non-letter: "
// Cl1" gives "CL", "O2-" gives "O". A blank name gives an empty string.
std::string elementOfType(std::string_view typeName) {
  std::size_t at = typeName.find_first_not_of(' ');
  std::string element;
  for (; at < typeName.size() && element.size() < 2; ++at) {
    const unsigned char c = static_cast<unsigned char>(typeName[at]);
    if (!std::isalpha(c)) break;
    element += static_cast<char>(std::toupper(c));
  }
  return element;
}

// Both the atom and its typeIndex are 1-based; a type index outside the phase's types gives an
// empty element.
std::string elementOfAtom(const PhaseModel& phase, int atom) {
  const int type = phase.atoms[static_cast<std::size_t>(atom - 1)].typeIndex;
  if (type < 1 || type > phase.typeCount()) return "";
  return elementOfType(phase.types[static_cast<std::size_t>(type - 1)].name);
}

// Only the whole element counts: a type "Hg1" gives "HG" and is not hydrogen.
bool isHydrogen(const PhaseModel& phase, int atom) {
  const std::string element = elementOfAtom(phase, atom);
  return element == "H" || element == "D";
}

bool isModelAtom(const PhaseModel& phase, int atom) {
  return phase.atoms[static_cast<std::size_t>(atom - 1)].recordNumber != 0;
}

// --- Gradients ---------------------------------------------------------------

bool cartesianFrame(const PhaseModel& phase, std::array<Cartesian, 3>& m) {
  const CellMetric& cell = phase.cell;
  const double a = cell.lengths[0], b = cell.lengths[1], c = cell.lengths[2];
  const double ca = cell.angleCosines[0], cb = cell.angleCosines[1], cg = cell.angleCosines[2];
  // sin(gamma), clamped at zero against rounding.
  const double sg = std::sqrt(std::max(0.0, 1.0 - cg * cg));
  // The cell volume divided by a*b*c, clamped the same way.
  const double volume = std::sqrt(std::max(0.0, 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg));
  // A degenerate or NaN cell fails here and leaves m unchanged. On success every diagonal entry of
  // m is positive, which solveUpper divides by.
  if (!(sg > 0.0 && volume > 0.0 && a > 0.0 && b > 0.0 && c > 0.0)) return false;
  // Upper triangular, with the cell edges as columns: a along x and b in the xy plane. An
  // orthogonal cell gives diag(a, b, c).
  m = {{{a, b * cg, c * cb}, {0.0, b * sg, c * (ca - cb * cg) / sg}, {0.0, 0.0, c * volume / sg}}};
  return true;
}

Cartesian toCartesian(const std::array<Cartesian, 3>& m, const Position& f) {
  Cartesian r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * f[0] + m[i][1] * f[1] + m[i][2] * f[2];
  return r;
}

namespace {

// M^-1 g by back substitution (M upper triangular).
Cartesian solveUpper(const std::array<Cartesian, 3>& m, const Cartesian& g) {
  Cartesian r{};
  // Back substitution from the last row, valid only for the triangular m of cartesianFrame.
  r[2] = g[2] / m[2][2];
  r[1] = (g[1] - m[1][2] * r[2]) / m[1][1];
  r[0] = (g[0] - m[0][1] * r[1] - m[0][2] * r[2]) / m[0][0];
  return r;
}

// Entries of one refined parameter (two images of one atom, a riding
// hydrogen sharing its parent's variables) summed in double into the first
// of them, the others left without a code: the variance is the same, and a
// quantity those moves leave alone (a riding hydrogen's bond to its parent)
// gets exactly none.
void mergeSharedCodes(std::vector<double>& ownParts, SiteGradient& result) {
  const std::size_t count = ownParts.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Entries 0..5 belong to the cell, so own parameters start at index 6. Code 0 has no parameter
    // and is skipped.
    const int code = result.parameterCodes[6 + i];
    if (code == 0) continue;
    for (std::size_t j = i + 1; j < count; ++j)
      if (result.parameterCodes[6 + j] == code) {
        ownParts[i] += ownParts[j];
        ownParts[j] = 0.0;
        result.parameterCodes[6 + j] = 0;
      }
  }
  // The sums stay in double until here, so exactly cancelling parts give exactly 0.
  for (std::size_t i = 0; i < count; ++i) result.gradient[6 + i] = static_cast<float>(ownParts[i]);
}

}  // namespace

// byCartesian[s] is the quantity's gradient with respect to site s's Cartesian position. The
// result holds six cell entries, then three per site.
SiteGradient siteGradient(const PhaseModel& phase, const std::array<Cartesian, 3>& m, std::span<const AtomSite> sites,
                          std::span<const Position> positions, std::span<const Cartesian> byCartesian) {
  const SpaceGroupInfo& group = phase.spaceGroup;
  const std::size_t count = sites.size();
  SiteGradient result;
  std::vector<double> ownParts(3 * count, 0.0);
  result.gradient.assign(6 + 3 * count, 0.0f);
  result.parameterCodes.assign(6 + 3 * count, 0);
  // Own coordinates: the site's fractional position moves as +-R applied to
  // them, the Cartesian one as M applied to that.
  for (std::size_t s = 0; s < count; ++s) {
    Cartesian byFractional{};
    for (int j = 0; j < 3; ++j)
      byFractional[j] = m[0][j] * byCartesian[s][0] + m[1][j] * byCartesian[s][1] + m[2][j] * byCartesian[s][2];
    const int code = sites[s].operatorCode;
    const SymOp& op = group.operators[std::abs(code) % 100 - 1];
    const double sign = code > 0 ? 1.0 : -1.0;
    const AtomEntry& atom = phase.atoms[static_cast<std::size_t>(sites[s].atom - 1)];
    for (int j = 0; j < 3; ++j) {
      // The site moves as +-R times the atom's coordinates, so the gradient by those coordinates
      // is +-R^T applied here. Centring and translation do not depend on them.
      const double own = sign * (op.rotation[0][j] * byFractional[0] + op.rotation[1][j] * byFractional[1] +
                                 op.rotation[2][j] * byFractional[2]);
      ownParts[3 * s + j] = own;
      result.parameterCodes[6 + 3 * s + j] = atom.xyzIndex[j];
    }
  }
  // The cell through the metric G = M^T M: a change dG moves the vector M f
  // (f a fractional difference from site 0) by M^-T dG f / 2; the rotation M
  // may take besides leaves the quantity alone.
  double t[3][3] = {};
  // Starts at 1: site 0's difference from itself is zero, so it would add nothing.
  for (std::size_t s = 1; s < count; ++s) {
    // Solves M*pull = g, which gives M^-1 g, the factor multiplying dG in the first-order change.
    const Cartesian pull = solveUpper(m, byCartesian[s]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t[i][j] += 0.5 * pull[i] * (positions[s][j] - positions[0][j]);
  }
  const double g00 = t[0][0], g11 = t[1][1], g22 = t[2][2];
  const double g01 = t[0][1] + t[1][0], g02 = t[0][2] + t[2][0], g12 = t[1][2] + t[2][1];
  const double a = phase.cell.lengths[0], b = phase.cell.lengths[1], c = phase.cell.lengths[2];
  const double ca = phase.cell.angleCosines[0], cb = phase.cell.angleCosines[1], cg = phase.cell.angleCosines[2];
  // Derivatives through G = [[a², ab cg, ac cb], …]. Entries 0..2 are by a, b and c; entries 3..5
  // are by the cosines of alpha, beta and gamma, and their codes stay 0.
  const double cellPart[6] = {2.0 * a * g00 + b * cg * g01 + c * cb * g02,
                              2.0 * b * g11 + a * cg * g01 + c * ca * g12,
                              2.0 * c * g22 + a * cb * g02 + b * ca * g12,
                              b * c * g12,
                              a * c * g02,
                              a * b * g01};
  for (int e = 0; e < 6; ++e) result.gradient[static_cast<std::size_t>(e)] = static_cast<float>(cellPart[e]);
  // Must run after the own parts are filled, because it is what writes them into result.gradient.
  mergeSharedCodes(ownParts, result);
  return result;
}
