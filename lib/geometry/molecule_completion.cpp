// Molecule completion by a breadth-first walk over the bonds: each placed atom
// carries the rotation that placed it, so a bond vector found around the
// asymmetric atom is turned into the bond around its copy.
#include "geometry/molecule_completion.hpp"

#include <cmath>
#include <cstdlib>
#include <deque>

namespace {

constexpr double kTranslationLimit = 1.0e-3;  // fractional: a repetition that moves a point this far is a translation

IntMat3 identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

IntMat3 product(const IntMat3& a, const IntMat3& b) {
  IntMat3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// The inverse of an integer matrix of determinant +-1 (every crystallographic
// rotation in the basis of its lattice).
IntMat3 inverse(const IntMat3& m) {
  const int det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                  m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  IntMat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) * det;  // det is +-1: dividing is multiplying
    }
  return r;
}

Position rotated(const IntMat3& m, const Position& v) {
  Position r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

// The signed rotation of an operator code (see PhaseImages::operatorCodes).
IntMat3 rotationOf(const SpaceGroupInfo& group, int operatorCode) {
  const SymOp& op = group.operators[std::abs(operatorCode) % 100 - 1];
  const int sign = operatorCode > 0 ? 1 : -1;
  IntMat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = sign * op.rotation[i][j];
  return r;
}

// A bond found around an asymmetric atom: the neighbour and the vector to it.
struct BondVector {
  int atom = 0;  // 0-based
  Position delta{};
  IntMat3 rotation{};
};

std::vector<std::vector<BondVector>> bondVectors(const PhaseModel& phase, const PhaseImages& images,
                                                 const DistAngleControl& control) {
  std::vector<std::vector<BondVector>> bonds(static_cast<std::size_t>(phase.atomCount()));
  for (int central = 1; central <= phase.atomCount(); ++central) {
    const CentralAtomDistances found = findDistances(phase, images, control, central, GradientVariance{});
    const Position from = positionOf(phase.atoms[static_cast<std::size_t>(central - 1)].xyz);
    for (const NeighbourEntry& entry : found.neighbours.entries) {
      const int atom = entry.neighbourAtom - 1;
      const Position to = imagePosition(phase.spaceGroup, positionOf(phase.atoms[static_cast<std::size_t>(atom)].xyz),
                                        entry.operatorCode, entry.translation);
      bonds[static_cast<std::size_t>(central - 1)].push_back(
          {atom, {to[0] - from[0], to[1] - from[1], to[2] - from[2]}, rotationOf(phase.spaceGroup, entry.operatorCode)});
    }
  }
  return bonds;
}

class Completion {
 public:
  Completion(const PhaseModel& phase, std::vector<std::vector<BondVector>> bonds)
      : phase_(phase), bonds_(std::move(bonds)) {
    groupBondedAtoms();
  }

  CompletedStructure run() {
    for (int atom = 0; atom < phase_.atomCount(); ++atom) {
      if (inAnyMolecule(atom)) continue;
      const std::size_t firstAtom = result_.atoms.size(), firstBond = result_.bonds.size();
      if (!grow(atom)) {
        result_.atoms.resize(firstAtom);
        result_.bonds.resize(firstBond);
        result_.moleculeOf.resize(firstAtom);
        // Every asymmetric atom bonded to this one through any chain of bonds
        // belongs to the fragment, reached by the walk so far or not.
        std::vector<bool> fragment(static_cast<std::size_t>(phase_.atomCount()), false);
        for (int other = 0; other < phase_.atomCount(); ++other)
          fragment[static_cast<std::size_t>(other)] = groupOf(other) == groupOf(atom);
        placeWithNeighbours(fragment);
        result_.polymeric.push_back(true);
      } else {
        result_.polymeric.push_back(false);
      }
    }
    markLabels();
    return std::move(result_);
  }

 private:
  bool inAnyMolecule(int atom) const {
    for (const PlacedAtom& placed : result_.atoms)
      if (placed.atom == atom + 1) return true;
    return false;
  }

  int moleculeNumber() const { return static_cast<int>(result_.polymeric.size()); }

  // The placed atom of this molecule at the position, or -1.
  int find(int atom, const Position& position, std::size_t first) const {
    for (std::size_t n = first; n < result_.atoms.size(); ++n)
      if (result_.atoms[n].atom == atom + 1 && samePosition(result_.atoms[n].position, position)) return static_cast<int>(n);
    return -1;
  }

  int place(int atom, const Position& position, const IntMat3& rotation) {
    result_.atoms.push_back({atom + 1, position, rotation, false});
    result_.moleculeOf.push_back(moleculeNumber());
    return static_cast<int>(result_.atoms.size()) - 1;
  }

  void addBond(int first, int second) {
    if (first == second) return;
    const std::array<int, 2> bond{std::min(first, second), std::max(first, second)};
    for (std::size_t n = firstBondOfMolecule_; n < result_.bonds.size(); ++n)
      if (result_.bonds[n] == bond) return;
    result_.bonds.push_back(bond);
  }

  // Grows the molecule of the atom; false when it proves polymeric (the atoms
  // it reached are left in reachedAtoms_).
  bool grow(int start) {
    const std::size_t first = result_.atoms.size();
    firstBondOfMolecule_ = result_.bonds.size();
    reachedAtoms_.assign(static_cast<std::size_t>(phase_.atomCount()), false);
    std::deque<int> queue{place(start, positionOf(phase_.atoms[static_cast<std::size_t>(start)].xyz), identity())};
    reachedAtoms_[static_cast<std::size_t>(start)] = true;
    while (!queue.empty()) {
      const int node = queue.front();
      queue.pop_front();
      const PlacedAtom here = result_.atoms[static_cast<std::size_t>(node)];
      for (const BondVector& bond : bonds_[static_cast<std::size_t>(here.atom - 1)]) {
        const Position step = rotated(here.rotation, bond.delta);
        const Position there{here.position[0] + step[0], here.position[1] + step[1], here.position[2] + step[2]};
        const IntMat3 rotation = product(here.rotation, bond.rotation);
        int other = find(bond.atom, there, first);
        if (other < 0) {
          if (repeatsWithoutEnd(bond.atom, there, rotation, first)) return false;
          if (result_.atoms.size() - first >= static_cast<std::size_t>(kMostAtomsPerMolecule)) return false;
          other = place(bond.atom, there, rotation);
          reachedAtoms_[static_cast<std::size_t>(bond.atom)] = true;
          queue.push_back(other);
        }
        addBond(node, other);
      }
    }
    return true;
  }

  // A second copy of an atom that the operation relating the copies would
  // carry on repeating: the molecule has no end.
  bool repeatsWithoutEnd(int atom, const Position& there, const IntMat3& rotation, std::size_t first) const {
    for (std::size_t n = first; n < result_.atoms.size(); ++n) {
      const PlacedAtom& copy = result_.atoms[n];
      if (copy.atom != atom + 1) continue;
      if (!operationHasFiniteOrbit(product(rotation, inverse(copy.rotation)), copy.position, there)) return true;
    }
    return false;
  }

  // A polymeric fragment: its asymmetric atoms as they are, each with its
  // bonded neighbours, once.
  void placeWithNeighbours(const std::vector<bool>& atoms) {
    const std::size_t first = result_.atoms.size();
    firstBondOfMolecule_ = result_.bonds.size();
    std::vector<int> centres;
    for (int atom = 0; atom < phase_.atomCount(); ++atom) {
      if (!atoms[static_cast<std::size_t>(atom)]) continue;
      const Position at = positionOf(phase_.atoms[static_cast<std::size_t>(atom)].xyz);
      const int found = find(atom, at, first);
      centres.push_back(found >= 0 ? found : place(atom, at, identity()));
    }
    for (const int centre : centres) {
      const PlacedAtom here = result_.atoms[static_cast<std::size_t>(centre)];
      for (const BondVector& bond : bonds_[static_cast<std::size_t>(here.atom - 1)]) {
        const Position there{here.position[0] + bond.delta[0], here.position[1] + bond.delta[1],
                             here.position[2] + bond.delta[2]};
        int other = find(bond.atom, there, first);
        if (other < 0) other = place(bond.atom, there, bond.rotation);
        addBond(centre, other);
      }
    }
  }

  // The label goes to the asymmetric atom itself where it was placed, else to
  // its first copy.
  void markLabels() {
    std::vector<int> chosen(static_cast<std::size_t>(phase_.atomCount()), -1);
    for (std::size_t n = 0; n < result_.atoms.size(); ++n) {
      const PlacedAtom& placed = result_.atoms[n];
      int& slot = chosen[static_cast<std::size_t>(placed.atom - 1)];
      const bool original = samePosition(placed.position, positionOf(phase_.atoms[static_cast<std::size_t>(placed.atom - 1)].xyz));
      if (slot < 0 || (original && !samePosition(result_.atoms[static_cast<std::size_t>(slot)].position,
                                                  positionOf(phase_.atoms[static_cast<std::size_t>(placed.atom - 1)].xyz))))
        slot = static_cast<int>(n);
    }
    for (int n : chosen)
      if (n >= 0) result_.atoms[static_cast<std::size_t>(n)].labelled = true;
  }

  // Groups of asymmetric atoms joined by bonds through any operation
  // (union-find): the atoms a polymeric fragment holds.
  void groupBondedAtoms() {
    group_.resize(static_cast<std::size_t>(phase_.atomCount()));
    for (std::size_t n = 0; n < group_.size(); ++n) group_[n] = static_cast<int>(n);
    for (int atom = 0; atom < phase_.atomCount(); ++atom)
      for (const BondVector& bond : bonds_[static_cast<std::size_t>(atom)])
        group_[static_cast<std::size_t>(groupOf(atom))] = groupOf(bond.atom);
  }
  int groupOf(int atom) {
    while (group_[static_cast<std::size_t>(atom)] != atom) atom = group_[static_cast<std::size_t>(atom)];
    return atom;
  }

  const PhaseModel& phase_;
  std::vector<std::vector<BondVector>> bonds_;
  std::vector<int> group_;
  CompletedStructure result_;
  std::vector<bool> reachedAtoms_;
  std::size_t firstBondOfMolecule_ = 0;
};

}  // namespace

bool operationHasFiniteOrbit(const IntMat3& rotation, const Position& from, const Position& to) {
  // x -> R x + s with s = to - R from; after n repetitions (R^n = I) the point
  // moves by (I + R + ... + R^(n-1)) s.
  const Position rotatedFrom = rotated(rotation, from);
  const Position s{to[0] - rotatedFrom[0], to[1] - rotatedFrom[1], to[2] - rotatedFrom[2]};
  Position total{};
  IntMat3 power = identity();
  for (int order = 1; order <= 6; ++order) {
    const Position term = rotated(power, s);
    for (int i = 0; i < 3; ++i) total[i] += term[i];
    power = product(power, rotation);
    if (power == identity())
      return std::fabs(total[0]) < kTranslationLimit && std::fabs(total[1]) < kTranslationLimit &&
             std::fabs(total[2]) < kTranslationLimit;
  }
  return false;  // not a crystallographic rotation
}

CompletedStructure completeMolecules(const PhaseModel& phase, const PhaseImages& images,
                                     const DistAngleControl& control) {
  return Completion(phase, bondVectors(phase, images, control)).run();
}
