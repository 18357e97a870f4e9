// Notations matched to the interpreter's symbols by their operators: every
// symbol the space-group table spells is interpreted, and the one whose
// complete operator set equals the notation's (modulo lattice translations)
// is taken. The table's own reading of names, numbers and Hall symbols is
// gemmi's (header only, symmetry.hpp).
#include "cryst/space_group_notation.hpp"

#include <gemmi/symmetry.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>    // std::lround
#include <cstdlib>
#include <cstring>  // std::strchr
#include <exception>
#include <map>
#include <numeric>  // std::gcd
#include <set>

#include "cryst/space_group.hpp"

namespace {

constexpr int kDen = SymmetryOperation::kDenominator;
static_assert(kDen == gemmi::Op::DEN, "operators are kept in gemmi's denominator");

constexpr std::string_view kHallMark = "hall:";
constexpr std::string_view kOperatorsMark = "ops:";

int wrap(int t) { return ((t % kDen) + kDen) % kDen; }

using Translation = std::array<int, 3>;
// An operation as a comparable key: 9 rotation elements, 3 translations.
using OperationKey = std::array<int, 12>;
using RotationKey = std::array<int, 9>;

// A group's operators as a complete set modulo its lattice translations:
// the centring translations, and each operation with the smallest of its
// translations over the centring vectors.
struct OperatorSet {
  std::vector<Translation> centring;  // sorted, (0,0,0) first
  std::set<OperationKey> operations;
  bool operator==(const OperatorSet&) const = default;
};

RotationKey rotationKey(const SymmetryOperation& op) {
  RotationKey key{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) key[3 * i + j] = op.rotation[i][j];
  return key;
}

Translation smallestTranslation(const Translation& t, const std::vector<Translation>& centring) {
  Translation best{kDen, kDen, kDen};
  for (const Translation& c : centring) {
    const Translation moved{wrap(t[0] + c[0]), wrap(t[1] + c[1]), wrap(t[2] + c[2])};
    best = std::min(best, moved);
  }
  return best;
}

OperationKey operationKey(const SymmetryOperation& op, const std::vector<Translation>& centring) {
  OperationKey key{};
  const RotationKey rotation = rotationKey(op);
  std::copy(rotation.begin(), rotation.end(), key.begin());
  const Translation t = smallestTranslation(op.translation, centring);
  std::copy(t.begin(), t.end(), key.begin() + 9);
  return key;
}

SymmetryOperation operationOf(const OperationKey& key) {
  SymmetryOperation op;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) op.rotation[i][j] = key[3 * i + j];
    op.translation[i] = key[9 + i];
  }
  return op;
}

SymmetryOperation product(const SymmetryOperation& a, const SymmetryOperation& b) {
  SymmetryOperation p;
  for (int i = 0; i < 3; ++i) {
    int t = a.translation[i];
    for (int j = 0; j < 3; ++j) {
      t += a.rotation[i][j] * b.translation[j];
      for (int k = 0; k < 3; ++k) p.rotation[i][j] += a.rotation[i][k] * b.rotation[k][j];
    }
    p.translation[i] = wrap(t);
  }
  return p;
}

int determinant(const SymmetryOperation& op) {
  const auto& r = op.rotation;
  return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

std::string tripletText(const SymmetryOperation& op) {
  gemmi::Op g;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) g.rot[i][j] = op.rotation[i][j] * kDen;
    g.tran[i] = op.translation[i];
  }
  return g.triplet();
}

// The complete set of a list of operations. 0: a group; 1: not (error says why).
int operatorSetOf(const std::vector<SymmetryOperation>& operations, OperatorSet& set, std::string& error) {
  set = OperatorSet{};
  std::set<Translation> centring;
  for (const SymmetryOperation& op : operations) {
    if (rotationKey(op) == RotationKey{1, 0, 0, 0, 1, 0, 0, 0, 1})
      centring.insert({wrap(op.translation[0]), wrap(op.translation[1]), wrap(op.translation[2])});
  }
  if (!centring.count({0, 0, 0})) {
    error = "the operators do not include the identity x,y,z";
    return 1;
  }
  set.centring.assign(centring.begin(), centring.end());
  for (const SymmetryOperation& op : operations) {
    if (std::abs(determinant(op)) != 1) {
      error = "the operator " + tripletText(op) + " is no rotation";
      return 1;
    }
    set.operations.insert(operationKey(op, set.centring));
  }
  // Closed under products, so a group (the set is finite).
  for (const OperationKey& a : set.operations)
    for (const OperationKey& b : set.operations) {
      const SymmetryOperation ab = product(operationOf(a), operationOf(b));
      if (!set.operations.count(operationKey(ab, set.centring))) {
        error = "the operators are not a group: " + tripletText(operationOf(a)) + " after " +
                tripletText(operationOf(b)) + " gives " + tripletText(ab) + ", which is not among them";
        return 1;
      }
    }
  return 0;
}

// The complete set of an interpreted group: its operators, their inverted
// images when centric, and the centring vectors (the interpreter keeps
// translations in twelfths).
OperatorSet operatorSetOf(const SpaceGroupInfo& info) {
  OperatorSet set;
  for (int c = 0; c < info.centringCount; ++c) {
    Translation t;
    for (int i = 0; i < 3; ++i) t[i] = wrap(static_cast<int>(std::lround(kDen * info.centring[c][i])));
    set.centring.push_back(t);
  }
  std::sort(set.centring.begin(), set.centring.end());
  for (int k = 0; k < info.operatorCount; ++k) {
    for (int sigma : {1, -1}) {
      if (sigma < 0 && !info.centric) continue;
      SymmetryOperation op;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) op.rotation[i][j] = sigma * info.operators[k].rotation[i][j];
        op.translation[i] = wrap(sigma * 2 * info.operators[k].translation[i]);
      }
      set.operations.insert(operationKey(op, set.centring));
    }
  }
  return set;
}

std::set<RotationKey> rotationsOf(const OperatorSet& set) {
  std::set<RotationKey> rotations;
  for (const OperationKey& key : set.operations) rotations.insert(RotationKey{key[0], key[1], key[2], key[3], key[4],
                                                                              key[5], key[6], key[7], key[8]});
  return rotations;
}

// The operators of a group of the table, every centring copy included.
std::vector<SymmetryOperation> operationsOf(const gemmi::GroupOps& group) {
  std::vector<SymmetryOperation> operations;
  for (const gemmi::Op& op : group.all_ops_sorted()) {
    SymmetryOperation s;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) s.rotation[i][j] = op.rot[i][j] / kDen;
      s.translation[i] = wrap(op.tran[i]);
    }
    operations.push_back(s);
  }
  return operations;
}

std::vector<SymmetryOperation> entryOperations(const gemmi::SpaceGroup& entry) {
  return operationsOf(entry.operations());
}

// The monoclinic short symbol of a full one: "P 1 21/c 1" -> "P 21/c".
std::string shortMonoclinic(const std::string& full) {
  std::vector<std::string> fields;
  for (std::size_t start = 0; start < full.size();) {
    std::size_t end = full.find(' ', start);
    if (end == std::string::npos) end = full.size();
    if (end > start) fields.push_back(full.substr(start, end - start));
    start = end + 1;
  }
  if (fields.size() != 4) return full;
  for (std::size_t f = 1; f < 4; ++f)
    if (fields[f] != "1") return fields[0] + " " + fields[f];
  return full;
}

// The ways the interpreter spells an entry of the table: on rhombohedral
// axes with " R"; the b-unique monoclinic groups by their short symbol first.
std::vector<std::string> entrySpellings(const gemmi::SpaceGroup& entry) {
  const std::string hm = entry.hm;
  if (entry.ext == 'R') return {hm + " R"};
  if (entry.number >= 3 && entry.number <= 15 && entry.qualifier[0] == 'b') return {shortMonoclinic(hm), hm};
  return {hm};
}

// Every spelling of the table, in the table's order (standard settings
// first), each once.
std::vector<std::string> tableSpellings() {
  std::vector<std::string> spellings;
  std::set<std::string> seen;
  for (const gemmi::SpaceGroup& entry : gemmi::spacegroup_tables::main)
    for (const std::string& s : entrySpellings(entry))
      if (seen.insert(s).second) spellings.push_back(s);
  return spellings;
}

// One rotation of a candidate with its translation and the wanted one.
struct TranslationPair {
  RotationKey rotation;
  Translation candidate;
  Translation wanted;
};

// Whether the candidate's and the wanted translation of a rotation have the
// same intrinsic part: (I + R + ... + R^(n-1)) (t - t'), n the order of R, is
// a lattice vector.
bool sameIntrinsicTranslation(const TranslationPair& pair, const std::vector<Translation>& centring) {
  const auto& r = pair.rotation;
  const RotationKey identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Translation power{pair.candidate[0] - pair.wanted[0], pair.candidate[1] - pair.wanted[1],
                    pair.candidate[2] - pair.wanted[2]};
  Translation sum = power;
  RotationKey rk = r;  // R^k
  // A crystallographic rotation's order is at most 6.
  for (int k = 1; k < 6 && rk != identity; ++k) {
    Translation next;
    for (int i = 0; i < 3; ++i) next[i] = r[3 * i] * power[0] + r[3 * i + 1] * power[1] + r[3 * i + 2] * power[2];
    power = next;
    for (int i = 0; i < 3; ++i) sum[i] += power[i];
    RotationKey product{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int m = 0; m < 3; ++m) product[3 * i + j] += rk[3 * i + m] * r[3 * m + j];
    rk = product;
  }
  const Translation reduced{wrap(sum[0]), wrap(sum[1]), wrap(sum[2])};
  return std::find(centring.begin(), centring.end(), reduced) != centring.end();
}

// The candidate's operators, its origin placed at o of the wanted setting (a
// point x there is x - o for the candidate), are the wanted ones: (R, t) of
// the candidate is (R, t + o - R o) there.
bool sameAfterShift(const std::vector<TranslationPair>& pairs, const std::vector<Translation>& centring,
                    const OriginShift& o) {
  for (const TranslationPair& pair : pairs) {
    Translation t;
    for (int i = 0; i < 3; ++i) {
      int ro = 0;
      for (int j = 0; j < 3; ++j) ro += pair.rotation[3 * i + j] * o[j];
      t[i] = pair.candidate[i] + o[i] - ro;
    }
    if (smallestTranslation(t, centring) != pair.wanted) return false;
  }
  return true;
}

// A shift component in (-12, 12] 24ths, for the smallest shift.
int centred(int t) { return wrap(t) > kDen / 2 ? wrap(t) - kDen : wrap(t); }

int shiftSize(const OriginShift& o) {
  return std::abs(centred(o[0])) + std::abs(centred(o[1])) + std::abs(centred(o[2]));
}

// The smallest origin shift that gives the candidate (whose rotations are the
// wanted ones) the wanted operators. 0: found; 1: none.
int smallestShift(const OperatorSet& candidate, const OperatorSet& wanted, OriginShift& best) {
  std::map<RotationKey, Translation> wantedTranslation;
  for (const OperationKey& key : wanted.operations)
    wantedTranslation[{key[0], key[1], key[2], key[3], key[4], key[5], key[6], key[7], key[8]}] = {key[9], key[10],
                                                                                                   key[11]};
  // The identity's translations are the centring's, the same for any shift.
  // Operations whose I - R is regular (the inversion, the rotoinversions) fix
  // the shift the most and go first, so that most shifts fail at once.
  std::vector<TranslationPair> pairs;
  for (const OperationKey& key : candidate.operations) {
    const RotationKey rotation{key[0], key[1], key[2], key[3], key[4], key[5], key[6], key[7], key[8]};
    if (rotation == RotationKey{1, 0, 0, 0, 1, 0, 0, 0, 1}) continue;
    pairs.push_back({rotation, {key[9], key[10], key[11]}, wantedTranslation.at(rotation)});
  }
  // No shift changes the intrinsic translation of an operation (the sum of
  // R^k t over its order, the screw or glide part): where those differ by
  // more than a lattice vector, no origin gives the wanted operators.
  for (const TranslationPair& pair : pairs)
    if (!sameIntrinsicTranslation(pair, wanted.centring)) return 1;
  auto fixesTheShift = [](const TranslationPair& pair) {
    SymmetryOperation identityLess;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) identityLess.rotation[i][j] = (i == j ? 1 : 0) - pair.rotation[3 * i + j];
    return determinant(identityLess) != 0;
  };
  std::stable_partition(pairs.begin(), pairs.end(), fixesTheShift);
  int bestSize = -1;
  for (int x = 0; x < kDen; ++x)
    for (int y = 0; y < kDen; ++y)
      for (int z = 0; z < kDen; ++z) {
        const OriginShift o{centred(x), centred(y), centred(z)};
        const int size = shiftSize(o);
        if (bestSize >= 0 && size >= bestSize) continue;
        if (sameAfterShift(pairs, wanted.centring, o)) {
          best = o;
          bestSize = size;
        }
      }
  return bestSize < 0 ? 1 : 0;
}

// The centring vectors a symbol's lattice letter gives (a symbol on
// rhombohedral axes, ending in " R", is primitive), so that a candidate of
// another lattice is not interpreted at all.
int centringCountOf(std::string_view symbol) {
  if (symbol.size() > 2 && symbol.substr(symbol.size() - 2) == " R") return 1;
  switch (symbol.empty() ? 'P' : symbol.front()) {
    case 'A': case 'B': case 'C': case 'I': return 2;
    case 'R': return 3;
    case 'F': return 4;
    default: return 1;
  }
}

bool startsWith(std::string_view text, std::string_view mark) {
  if (text.size() < mark.size()) return false;
  for (std::size_t i = 0; i < mark.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != mark[i]) return false;
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> result;
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    std::size_t end = start;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    if (end > start) result.push_back(text.substr(start, end - start));
    start = end;
  }
  return result;
}

// "2(1)" written for the screw axis 21: the parentheses dropped.
std::string withoutScrewParentheses(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(' && i > 0 && i + 2 < text.size() && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(text[i + 1])) && text[i + 2] == ')') {
      out += text[i + 1];
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

// The other origin choice of an entry (same symbol, ext 1 against 2).
const gemmi::SpaceGroup* otherOriginChoice(const gemmi::SpaceGroup& entry) {
  if (entry.ext != '1' && entry.ext != '2') return nullptr;
  for (const gemmi::SpaceGroup& other : gemmi::spacegroup_tables::main)
    if (&other != &entry && other.number == entry.number && std::string_view(other.hm) == entry.hm &&
        (other.ext == '1' || other.ext == '2'))
      return &other;
  return nullptr;
}

// The table entries a name stands for: one, or both origin choices when the
// name leaves the choice open.
std::vector<const gemmi::SpaceGroup*> entriesForName(std::string_view name) {
  const std::string text = withoutScrewParentheses(name);
  const gemmi::SpaceGroup* entry = gemmi::find_spacegroup_by_name(text);
  if (!entry) return {};
  std::vector<const gemmi::SpaceGroup*> entries{entry};
  if (text.find(':') == std::string::npos)
    if (const gemmi::SpaceGroup* other = otherOriginChoice(*entry)) entries.push_back(other);
  return entries;
}

// "n" (the standard setting, either origin choice) or "n:setting", the
// setting an origin choice, axes or a cell choice. 0: a number (entries may
// be empty when the table has no such setting); 1: not a number.
int entriesForNumber(std::string_view text, std::vector<const gemmi::SpaceGroup*>& entries) {
  entries.clear();
  const std::size_t colon = text.find(':');
  const std::string_view digits = trimmed(text.substr(0, colon));
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 1;
  const int number = digits.size() <= 3 ? std::atoi(std::string(digits).c_str()) : 0;
  const std::string setting = colon == std::string_view::npos ? "" : std::string(trimmed(text.substr(colon + 1)));
  for (const gemmi::SpaceGroup& entry : gemmi::spacegroup_tables::main) {
    if (entry.number != number) continue;
    const bool chosen = setting.empty() ? entry.is_reference_setting() && entry.ext != 'R'
                                        : (setting.size() == 1 && std::toupper(setting[0]) == entry.ext) ||
                                              setting == entry.qualifier;
    if (chosen) entries.push_back(&entry);
  }
  return 0;
}

// The entry's setting as the first line names it.
std::string settingText(const gemmi::SpaceGroup& entry) {
  switch (entry.ext) {
    case '1': return " (origin choice 1)";
    case '2': return " (origin choice 2)";
    case 'H': return " (hexagonal axes)";
    case 'R': return " (rhombohedral axes)";
    default: return "";
  }
}

// What the notation was read as, before the interpreter's symbol is found.
struct Reading {
  std::string what;  // e.g. "P b a n (origin choice 1)", "the Hall symbol -P 2yn"
  std::string setting;
  std::vector<SymmetryOperation> operations;
  std::vector<std::string> preferred;
};

Reading entryReading(const gemmi::SpaceGroup& entry) {
  return {std::string(entry.hm) + settingText(entry), settingText(entry), entryOperations(entry),
          entrySpellings(entry)};
}

// The first reading the interpreter has a symbol for, else the first one's
// nearest symbol. 0: chosen (lines written); 1: no symbol (error).
int chooseSymbol(std::string_view text, const std::vector<Reading>& readings, NotationReading& result,
                 std::string& error) {
  const std::string given(trimmed(text));
  int firstStatus = -1;
  SymbolMatch first;
  for (const Reading& reading : readings) {
    SymbolMatch match;
    const int status = symbolForOperators(reading.operations, match, error, reading.preferred);
    if (status == 3) {
      error = given + ": " + error;
      return 1;
    }
    if (status == 0) {
      result.symbol = match.symbol;
      result.lines = {" " + given + " read as " + match.symbol + reading.setting};
      return 0;
    }
    if (firstStatus < 0) {
      firstStatus = status;
      first = match;
    }
  }
  const std::string what = readings.front().what;
  if (firstStatus == 2) {
    error = given + " read as " + what + ": no symbol the suite reads has these operators, at any origin";
    return 1;
  }
  OriginShift back{-first.originShift[0], -first.originShift[1], -first.originShift[2]};
  result.symbol = first.symbol;
  result.originShift = first.originShift;
  result.lines = {" " + given + " read as " + what + ": no symbol the suite reads has these operators at this origin",
                  " Nearest symbol: " + first.symbol + ", whose origin is at " + originShiftText(first.originShift) +
                      " here; points given are moved by " + originShiftText(back)};
  return 0;
}

// A symbol the interpreter reads stays as written unless the table reads it
// as another group and it is not spaced into the table's fields. A name that
// names its setting (":2") is always read as the table reads it.
bool keptAsWritten(std::string_view text, const std::vector<const gemmi::SpaceGroup*>& entries) {
  if (text.size() > SpaceGroupInfo::kSymbolLength || text.find(':') != std::string_view::npos)
    return entries.empty();
  SpaceGroupInfo info;
  if (interpretSpaceGroup(text, info) != 0) return entries.empty();
  if (entries.empty()) return true;
  const OperatorSet interpreted = operatorSetOf(info);
  for (const gemmi::SpaceGroup* entry : entries) {
    OperatorSet set;
    std::string error;
    if (operatorSetOf(entryOperations(*entry), set, error) == 0 && set == interpreted) return true;
  }
  return words(text).size() >= words(entries.front()->hm).size();
}

// A run of more digits than any operator needs. gemmi's triplet parser
// multiplies a number by 24 in a long, so a number of 19 digits overflows it;
// no space-group operator needs more than two digits.
bool hasOverlongNumber(std::string_view text) {
  constexpr int kMaxDigits = 6;
  int run = 0;
  for (char c : text) {
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    if (run > kMaxDigits) return true;
  }
  return false;
}

// An operator list typed without "ops:": commas, the letters x, y and z,
// and no other letter ("x,y,z;-x,-y,-z").
bool looksLikeOperatorList(std::string_view text) {
  if (text.find(',') == std::string_view::npos) return false;
  bool seen[3] = {false, false, false};
  for (char c : text) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'x' && lower <= 'z') seen[lower - 'x'] = true;
    else if (std::isalpha(static_cast<unsigned char>(c))) return false;
  }
  return seen[0] && seen[1] && seen[2];
}

// A name as it is often typed, spelled as the space-group table spells it:
// subscript marks dropped (P2_1/c, P6_3/mmc) and, for the short cubic
// symbols written without the bar (Fm3m, Pm3n, Ia3d), the bar put back
// before the 3 that follows a glide or mirror letter. Empty: nothing to do.
std::string tableSpelling(std::string_view name) {
  std::string spelled;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (!(name[i] == '_' && i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1])))) spelled += name[i];
  if (gemmi::find_spacegroup_by_name(withoutScrewParentheses(spelled)) == nullptr)
    for (std::size_t i = 1; i < spelled.size(); ++i)
      if (spelled[i] == '3' && std::strchr("mnadc", spelled[i - 1]) != nullptr) {
        std::string barred = spelled;
        barred.insert(i, 1, '-');
        if (gemmi::find_spacegroup_by_name(withoutScrewParentheses(barred)) != nullptr) spelled = barred;
        break;
      }
  return spelled == name ? std::string() : spelled;
}

// For a symbol kept as written whose group the table has in two origin
// choices: the line naming the one the interpreter took and how to ask for
// the other. Empty when the group has one origin.
std::string originChoiceNote(std::string_view given, const std::vector<const gemmi::SpaceGroup*>& entries) {
  if (entries.size() != 2) return {};
  SpaceGroupInfo info;
  if (interpretSpaceGroup(given, info) != 0) return {};
  const OperatorSet interpreted = operatorSetOf(info);
  for (std::size_t n = 0; n < 2; ++n) {
    OperatorSet set;
    std::string error;
    if (operatorSetOf(entryOperations(*entries[n]), set, error) != 0 || !(set == interpreted)) continue;
    const gemmi::SpaceGroup& other = *entries[1 - n];
    return " " + std::string(given) + " read with origin choice " + entries[n]->ext + " (" +
           std::to_string(other.number) + ":" + other.ext + " gives origin choice " + other.ext + ")";
  }
  return {};
}

}  // namespace

int readSymmetryOperation(std::string_view text, SymmetryOperation& operation, std::string& error) {
  if (hasOverlongNumber(text)) {
    error = "not an operator: " + std::string(trimmed(text)) + " (a number of more than 6 digits)";
    return 1;
  }
  gemmi::Op op;
  try {
    op = gemmi::parse_triplet(std::string(text));
  } catch (const std::exception& e) {
    error = "not an operator: " + std::string(trimmed(text)) + " (" + e.what() + ")";
    return 1;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (op.rot[i][j] % kDen != 0 || std::abs(op.rot[i][j]) > kDen) {
        error = "not an operator: " + std::string(trimmed(text)) + " (a rotation element other than -1, 0 or 1)";
        return 1;
      }
      operation.rotation[i][j] = op.rot[i][j] / kDen;
    }
    operation.translation[i] = wrap(op.tran[i]);
  }
  if (std::abs(determinant(operation)) != 1) {
    error = "not an operator: " + std::string(trimmed(text)) + " (no rotation)";
    return 1;
  }
  return 0;
}

int readOperatorList(std::string_view text, std::vector<SymmetryOperation>& operations, std::string& error) {
  operations.clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = trimmed(text.substr(start, end - start));
    if (!item.empty()) {
      SymmetryOperation op;
      if (readSymmetryOperation(item, op, error) != 0) return 1;
      operations.push_back(op);
    }
    start = end + 1;
  }
  if (operations.empty()) {
    error = "no operator in the list";
    return 1;
  }
  return 0;
}

struct InterpretedSymbolTable::Symbols {
  std::vector<std::string> spellings;
  std::map<std::string, OperatorSet> sets;  // the spellings the interpreter reads
};

InterpretedSymbolTable::InterpretedSymbolTable() : symbols_(std::make_unique<Symbols>()) {
  symbols_->spellings = tableSpellings();
  for (const std::string& symbol : symbols_->spellings) {
    SpaceGroupInfo info;
    if (interpretSpaceGroup(symbol, info) == 0) symbols_->sets.emplace(symbol, operatorSetOf(info));
  }
}

InterpretedSymbolTable::~InterpretedSymbolTable() = default;

namespace {

// The operators of a candidate: from the table when there is one and it
// spells the symbol, else interpreted now into scratch. Null: the
// interpreter does not read the symbol.
const OperatorSet* candidateSet(const std::string& symbol, const InterpretedSymbolTable* table,
                                OperatorSet& scratch) {
  if (table) {
    const auto& symbols = table->symbols();
    const auto found = symbols.sets.find(symbol);
    if (found != symbols.sets.end()) return &found->second;
    if (std::find(symbols.spellings.begin(), symbols.spellings.end(), symbol) != symbols.spellings.end())
      return nullptr;
  }
  SpaceGroupInfo info;
  if (interpretSpaceGroup(symbol, info) != 0) return nullptr;
  scratch = operatorSetOf(info);
  return &scratch;
}

int matchOperators(const std::vector<SymmetryOperation>& operations, SymbolMatch& match, std::string& error,
                   const std::vector<std::string>& preferred, const InterpretedSymbolTable* table) {
  match = SymbolMatch{};
  OperatorSet wanted;
  if (operatorSetOf(operations, wanted, error) != 0) return 3;
  const std::set<RotationKey> wantedRotations = rotationsOf(wanted);

  std::vector<std::string> candidates = preferred;
  const std::vector<std::string> spellings = table ? table->symbols().spellings : tableSpellings();
  for (const std::string& s : spellings)
    if (std::find(preferred.begin(), preferred.end(), s) == preferred.end()) candidates.push_back(s);

  // The candidates with the same lattice and rotations: the ones an origin
  // shift may make equal.
  std::vector<std::pair<std::string, OperatorSet>> sameRotations;
  for (const std::string& symbol : candidates) {
    if (centringCountOf(symbol) != static_cast<int>(wanted.centring.size())) continue;
    OperatorSet scratch;
    const OperatorSet* set = candidateSet(symbol, table, scratch);
    if (!set || set->centring != wanted.centring || set->operations.size() != wanted.operations.size()) continue;
    if (*set == wanted) {
      match.symbol = symbol;
      match.exact = true;
      return 0;
    }
    if (rotationsOf(*set) == wantedRotations) sameRotations.emplace_back(symbol, *set);
  }
  // A preferred symbol that has the operators at another origin is the
  // nearest; else the one that needs the smallest shift.
  int bestSize = -1;
  bool preferredFound = false;
  for (const auto& [symbol, set] : sameRotations) {
    const bool isPreferred = std::find(preferred.begin(), preferred.end(), symbol) != preferred.end();
    if (preferredFound && !isPreferred) break;
    OriginShift shift{};
    if (smallestShift(set, wanted, shift) != 0) continue;
    if (bestSize < 0 || shiftSize(shift) < bestSize) {
      bestSize = shiftSize(shift);
      match.symbol = symbol;
      match.originShift = shift;
      preferredFound = isPreferred;
    }
  }
  return bestSize < 0 ? 2 : 1;
}

}  // namespace

int symbolForOperators(const std::vector<SymmetryOperation>& operations, SymbolMatch& match, std::string& error,
                       const std::vector<std::string>& preferred) {
  return matchOperators(operations, match, error, preferred, nullptr);
}

int symbolForOperators(const std::vector<SymmetryOperation>& operations, SymbolMatch& match, std::string& error,
                       const std::vector<std::string>& preferred, const InterpretedSymbolTable& table) {
  return matchOperators(operations, match, error, preferred, &table);
}

std::string originShiftText(const OriginShift& shift) {
  std::string text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) text += ',';
    const int t = shift[i];
    if (t == 0) {
      text += '0';
      continue;
    }
    const int divisor = std::gcd(std::abs(t), kDen);
    text += std::to_string(t / divisor) + "/" + std::to_string(kDen / divisor);
  }
  return text;
}

bool isMarkedNotation(std::string_view text) {
  text = trimmed(text);
  return startsWith(text, kHallMark) || startsWith(text, kOperatorsMark) || looksLikeOperatorList(text);
}

int readSpaceGroupNotation(std::string_view text, NotationReading& reading, std::string& error) {
  reading = NotationReading{};
  const std::string_view given = trimmed(text);
  std::vector<Reading> readings;
  if (startsWith(given, kHallMark)) {
    const std::string hall(trimmed(given.substr(kHallMark.size())));
    Reading r;
    r.what = "the Hall symbol " + hall;
    try {
      r.operations = operationsOf(gemmi::symops_from_hall(hall.c_str()));
    } catch (const std::exception& e) {
      error = std::string(given) + ": not a Hall symbol (" + e.what() + ")";
      return 1;
    }
    readings.push_back(std::move(r));
  } else if (startsWith(given, kOperatorsMark) || looksLikeOperatorList(given)) {
    Reading r;
    r.what = "the operator list";
    const bool marked = startsWith(given, kOperatorsMark);
    if (readOperatorList(given.substr(marked ? kOperatorsMark.size() : 0), r.operations, error) != 0) {
      error = "ops: " + error;
      return 1;
    }
    readings.push_back(std::move(r));
  } else {
    std::vector<const gemmi::SpaceGroup*> entries;
    if (entriesForNumber(given, entries) == 0) {
      if (entries.empty()) {
        error = std::string(given) + ": no space group of that number and setting";
        return 1;
      }
    } else {
      const std::string spelled = tableSpelling(given);
      entries = entriesForName(spelled.empty() ? given : std::string_view(spelled));
      if (keptAsWritten(text, entries)) {
        reading.symbol = std::string(text);
        if (std::string note = originChoiceNote(text, entries); !note.empty()) reading.lines.push_back(note);
        return 0;
      }
    }
    for (const gemmi::SpaceGroup* entry : entries) readings.push_back(entryReading(*entry));
  }
  return chooseSymbol(given, readings, reading, error);
}
