// Candidate space groups of a Laue class, from the table of settings and its
// centring variants.
#include "cryst/space_group_candidates.hpp"

#include <algorithm>
#include <cstdint>
#include <set>

#include "cryst/reflection_conditions.hpp"
#include "cryst/space_group_settings.hpp"

namespace {

constexpr char kLatticeLetters[] = {'P', 'A', 'B', 'C', 'I', 'F', 'R'};

std::vector<int> sortedLaueKeys(const SpaceGroupInfo& group) {
  std::vector<int> keys;
  for (const Rotation& r : laueRotations(group)) keys.push_back(rotationKey(r));
  std::sort(keys.begin(), keys.end());
  return keys;
}

int modulo(int value, int base) { return ((value % base) + base) % base; }

// Translations in 24ths, so that origin shifts of eighths and the twelfths of
// the operators meet.
using Fine = std::array<int, 3>;

Fine fine(const Twelfths& t) { return {2 * t[0], 2 * t[1], 2 * t[2]}; }

std::int64_t fineCode(const Fine& t) { return (modulo(t[0], 24) * 24 + modulo(t[1], 24)) * 24 + modulo(t[2], 24); }

// The smallest code of t over the lattice's centring translations.
std::int64_t latticeCode(const Fine& t, const std::vector<Fine>& centring) {
  std::int64_t best = fineCode(t);
  for (const Fine& c : centring) best = std::min(best, fineCode({t[0] + c[0], t[1] + c[1], t[2] + c[2]}));
  return best;
}

// The group's operations as seen from an origin moved by s (t + R s - s), each
// coded with its rotation, sorted; the smallest such list over origin shifts
// of eighths (and of sixths where a three-fold axis may put the origin there)
// names the group whatever origin its symbol chose.
std::vector<std::int64_t> originFreeKey(const SpaceGroupInfo& group) {
  const std::vector<GroupOperation> operations = groupOperations(group);
  std::vector<Fine> centring;
  for (const Twelfths& c : centringTwelfths(group)) centring.push_back(fine(c));
  std::vector<int> shifts = {0, 3, 6, 9, 12, 15, 18, 21};
  if (group.lattice == kLatticeR || (group.laueClass >= 6 && group.laueClass <= 12))
    shifts.insert(shifts.end(), {4, 8, 16, 20});
  std::vector<std::int64_t> best, key;
  for (int sx : shifts)
    for (int sy : shifts)
      for (int sz : shifts) {
        const int s[3] = {sx, sy, sz};
        key.clear();
        for (const GroupOperation& op : operations) {
          Fine t = fine(op.translation);
          for (int i = 0; i < 3; ++i)
            t[i] += op.rotation[3 * i] * s[0] + op.rotation[3 * i + 1] * s[1] + op.rotation[3 * i + 2] * s[2] - s[i];
          key.push_back(static_cast<std::int64_t>(rotationKey(op.rotation)) * 13824 + latticeCode(t, centring));
        }
        std::sort(key.begin(), key.end());
        if (best.empty() || key < best) best = key;
      }
  key.assign(1, group.lattice);
  key.insert(key.end(), best.begin(), best.end());
  return key;
}

std::string withLattice(std::string_view symbol, char letter) {
  std::string text(symbol);
  const std::size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos) text[first] = letter;
  return text;
}

// Symbols on rhombohedral axes end in " R"; their lattice letter is the axes'.
bool onRhombohedralAxes(std::string_view symbol) { return symbol.size() > 2 && symbol.substr(symbol.size() - 2) == " R"; }

}  // namespace

bool sameLaueGroup(const SpaceGroupInfo& first, const SpaceGroupInfo& second) {
  return sortedLaueKeys(first) == sortedLaueKeys(second);
}

bool isSpaceGroup(const SpaceGroupInfo& group) {
  const std::vector<GroupOperation> operations = groupOperations(group);
  std::vector<Fine> centring;
  for (const Twelfths& c : centringTwelfths(group)) centring.push_back(fine(c));
  std::set<std::int64_t> lattice{0};
  for (const Fine& c : centring) lattice.insert(fineCode(c));
  std::set<std::int64_t> held;
  for (const GroupOperation& op : operations)
    held.insert(static_cast<std::int64_t>(rotationKey(op.rotation)) * 13824 + latticeCode(fine(op.translation), centring));
  for (const GroupOperation& op : operations) {
    // R c must be a lattice translation for every centring vector c.
    for (const Fine& c : centring) {
      Fine moved{};
      for (int i = 0; i < 3; ++i)
        moved[i] = op.rotation[3 * i] * c[0] + op.rotation[3 * i + 1] * c[1] + op.rotation[3 * i + 2] * c[2];
      if (!lattice.count(fineCode(moved))) return false;
    }
    // (R1, t1)(R2, t2) = (R1 R2, R1 t2 + t1) must be one of the operations.
    for (const GroupOperation& other : operations) {
      Rotation r{};
      Fine t = fine(op.translation);
      const Fine t2 = fine(other.translation);
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
          for (int k = 0; k < 3; ++k) r[3 * i + j] += op.rotation[3 * i + k] * other.rotation[3 * k + j];
        for (int k = 0; k < 3; ++k) t[i] += op.rotation[3 * i + k] * t2[k];
      }
      if (!held.count(static_cast<std::int64_t>(rotationKey(r)) * 13824 + latticeCode(t, centring))) return false;
    }
  }
  return true;
}

std::vector<SpaceGroupCandidate> laueClassCandidates(const SpaceGroupInfo& group) {
  const std::vector<int> laue = sortedLaueKeys(group);
  std::vector<SpaceGroupCandidate> candidates;
  std::set<std::vector<std::int64_t>> seen;
  auto consider = [&](const std::string& symbol) {
    SpaceGroupCandidate candidate{symbol, SpaceGroupInfo{}};
    if (interpretSpaceGroup(symbol, candidate.group) != 0) return false;
    if (sortedLaueKeys(candidate.group) != laue || !isSpaceGroup(candidate.group)) return false;
    if (!seen.insert(originFreeKey(candidate.group)).second) return true;
    candidates.push_back(std::move(candidate));
    return true;
  };
  // The table's settings first, so that a setting is named as the table
  // names it even where another letter on an earlier symbol makes the same group.
  std::vector<std::string_view> settings;
  for (std::string_view setting : spaceGroupSettings())
    if (consider(std::string(setting)) && !onRhombohedralAxes(setting)) settings.push_back(setting);
  for (std::string_view setting : settings)
    for (char letter : kLatticeLetters)
      if (letter != setting.front()) consider(withLattice(setting, letter));
  return candidates;
}
