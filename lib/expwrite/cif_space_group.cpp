// The CIF's operator list read and matched, by the shared notation routine,
// to the interpreter's symbol; the CIF's names only order the candidates.
#include "expwrite/cif_space_group.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <gemmi/symmetry.hpp>  // the space-group table, for the H-M name

#include "cryst/space_group_notation.hpp"  // readSymmetryOperation, symbolForOperators

namespace {

// The CIF's own names for its setting, for a refusal.
std::string settingText(const CifStructure& structure) {
  // Empty names are left out or said to be missing; the count is of operator texts as written,
  // repeats included.
  std::string text = structure.nameHM.empty() ? "no H-M name" : "H-M " + structure.nameHM;
  if (!structure.nameHall.empty()) text += ", Hall " + structure.nameHall;
  return text + ", " + std::to_string(structure.operators.size()) + " operators";
}

// Translations are whole numbers of 1/kDenominator of a cell, and gemmi's operators are rescaled
// to these units below.
constexpr int kDenominator = SymmetryOperation::kDenominator;

// The operators as a sorted set, translations modulo whole cells, each first
// moved by the origin shift: t + R s - s.
using OperatorKey = std::array<int, 12>;
// A key is the rotation row by row, then the three translations. Sorting and removing repeats
// makes two lists equal as sets whatever their order, which the == comparisons rely on.
std::vector<OperatorKey> operatorSet(const std::vector<SymmetryOperation>& operations,
                                     const std::array<int, 3>& shift = {0, 0, 0}) {
  std::vector<OperatorKey> keys;
  for (const SymmetryOperation& op : operations) {
    OperatorKey key{};
    for (int i = 0; i < 3; ++i) {
      // t starts as t - s and the inner loop adds R s. For example, rotation row (-1, 0, 0), t = 0
      // and shift x = 1 give 0 - 1 - 1 = -2.
      int t = op.translation[std::size_t(i)] - shift[std::size_t(i)];
      for (int j = 0; j < 3; ++j) {
        key[std::size_t(3 * i + j)] = op.rotation[std::size_t(i)][std::size_t(j)];
        t += op.rotation[std::size_t(i)][std::size_t(j)] * shift[std::size_t(j)];
      }
      // % keeps the sign of a negative t. Adding kDenominator and taking % again gives 0 to
      // kDenominator - 1, so -2 becomes kDenominator - 2.
      key[std::size_t(9 + i)] = ((t % kDenominator) + kDenominator) % kDenominator;
    }
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// The operators of a list, or 1 with error naming the one that is none.
int readOperators(const std::vector<std::string>& texts, std::vector<SymmetryOperation>& operations,
                  std::string& error) {
  // On failure, the operators read before the bad one stay in operations; callers then use only
  // the return and error.
  operations.clear();
  for (const std::string& text : texts) {
    SymmetryOperation operation;
    std::string why;
    if (readSymmetryOperation(text, operation, why) != 0) {
      error = "\"" + text + "\" is not a symmetry operator: " + why;
      return 1;
    }
    operations.push_back(operation);
  }
  return 0;
}

}  // namespace

std::string cifNameDisagreement(const CifStructure& structure, const std::string& symbol) {
  if (structure.nameHM.empty()) return {};
  // alpha and gamma let gemmi's lookup choose between the hexagonal and rhombohedral settings of a
  // name. An unknown name or an unreadable list gives no warning.
  const gemmi::SpaceGroup* named = gemmi::find_spacegroup_by_name(structure.nameHM, structure.cell[3].value,
                                                                  structure.cell[5].value);
  if (!named) return {};
  std::vector<SymmetryOperation> ours, theirs;
  std::string error;
  if (readOperators(structure.operators, ours, error) != 0) return {};
  for (const gemmi::Op& op : named->operations().all_ops_sorted()) {
    SymmetryOperation operation;
    for (int i = 0; i < 3; ++i) {
      // gemmi scales rotations and translations by Op::DEN. Rotation entries divide back to -1, 0
      // or 1, and half a cell, DEN/2, becomes kDenominator/2.
      for (int j = 0; j < 3; ++j) operation.rotation[std::size_t(i)][std::size_t(j)] = op.rot[i][j] / gemmi::Op::DEN;
      operation.translation[std::size_t(i)] = op.tran[i] * kDenominator / gemmi::Op::DEN;
    }
    theirs.push_back(operation);
  }
  // Only gemmi's operators are shifted. A shift keeps every rotation and moves operators of equal
  // rotation alike, so it never changes a set's size; unequal sizes skip all kDenominator^3
  // trials.
  const std::vector<OperatorKey> ourSet = operatorSet(ours);
  // The same operators with the origin elsewhere are the same group.
  if (operatorSet(theirs).size() == ourSet.size())
    for (int x = 0; x < kDenominator; ++x)
      for (int y = 0; y < kDenominator; ++y)
        for (int z = 0; z < kDenominator; ++z)
          if (operatorSet(theirs, {x, y, z}) == ourSet) return {};
  return " *** WARNING - block " + structure.block + ": the H-M name \"" + structure.nameHM + "\" is " +
         named->xhm() + ", whose operators are not those of " + structure.operatorItem + ", which are " + symbol +
         "'s: the operators are taken";
}

// Checks run in order: no list, an unreadable list, a disagreeing second list, then the search.
// symbol is empty after any nonzero return.
int cifSpaceGroupSymbol(const CifStructure& structure, std::string& symbol, std::string& fault) {
  symbol.clear();
  const std::string where = "block " + structure.block + ", item " + structure.operatorItem + ": ";
  if (structure.operators.empty()) {
    fault = "block " + structure.block +
            ": no operator list (_space_group_symop_operation_xyz or _symmetry_equiv_pos_as_xyz)";
    return 3;
  }
  std::vector<SymmetryOperation> operations;
  if (std::string error; readOperators(structure.operators, operations, error) != 0) {
    fault = where + error;
    return 1;
  }
  // The lists are compared as sets at one origin, so order, repeats and whole-cell translations do
  // not matter, but an origin shift does.
  if (!structure.otherOperators.empty()) {
    std::vector<SymmetryOperation> others;
    std::string error;
    if (readOperators(structure.otherOperators, others, error) != 0) {
      fault = "block " + structure.block + ", item " + structure.otherOperatorItem + ": " + error;
      return 1;
    }
    if (operatorSet(others) != operatorSet(operations)) {
      fault = "block " + structure.block + ": the operator lists " + structure.operatorItem + " (" +
              std::to_string(structure.operators.size()) + " operators) and " + structure.otherOperatorItem + " (" +
              std::to_string(structure.otherOperators.size()) +
              " operators) disagree; the import does not choose between them";
      return 1;
    }
  }
  // Only the H-M name orders the candidates; the Hall name appears only in messages.
  std::vector<std::string> preferred;
  if (!structure.nameHM.empty()) preferred.push_back(structure.nameHM);
  SymbolMatch match;
  std::string error;
  // 0 means a symbol at this origin, 1 one at another origin and 2 none. Anything else is an
  // error, returned as 1.
  switch (symbolForOperators(operations, match, error, preferred)) {
    case 0:
      symbol = match.symbol;
      return 0;
    // match is filled here too, so the message can name the symbol and its origin; the result is
    // still 2.
    case 1:
      fault = where + "no space-group symbol the interpreter reads has these operators at the CIF's origin (" +
              settingText(structure) + "); " + match.symbol + " has them with its origin at " +
              originShiftText(match.originShift) + ", and the atoms are not moved to another origin";
      return 2;
    case 2:
      fault = where + "no space-group symbol the interpreter reads has these operators (" + settingText(structure) +
              ")";
      return 2;
    default:
      fault = where + "the operators are no space group: " + error;
      return 1;
  }
}
