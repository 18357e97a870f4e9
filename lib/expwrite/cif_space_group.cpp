// The CIF's operator list read and matched, by the shared notation routine,
// to the interpreter's symbol; the CIF's names only order the candidates.
#include "expwrite/cif_space_group.hpp"

#include <vector>

#include "cryst/space_group_notation.hpp"  // readSymmetryOperation, symbolForOperators

namespace {

// The CIF's own names for its setting, for a refusal.
std::string settingText(const CifStructure& structure) {
  std::string text = structure.nameHM.empty() ? "no H-M name" : "H-M " + structure.nameHM;
  if (!structure.nameHall.empty()) text += ", Hall " + structure.nameHall;
  return text + ", " + std::to_string(structure.operators.size()) + " operators";
}

}  // namespace

int cifSpaceGroupSymbol(const CifStructure& structure, std::string& symbol, std::string& fault) {
  symbol.clear();
  const std::string where = "block " + structure.block + ", item " + structure.operatorItem + ": ";
  if (structure.operators.empty()) {
    fault = "block " + structure.block +
            ": no operator list (_space_group_symop_operation_xyz or _symmetry_equiv_pos_as_xyz)";
    return 3;
  }
  std::vector<SymmetryOperation> operations;
  for (const std::string& text : structure.operators) {
    SymmetryOperation operation;
    std::string error;
    if (readSymmetryOperation(text, operation, error) != 0) {
      fault = where + "\"" + text + "\" is not a symmetry operator: " + error;
      return 1;
    }
    operations.push_back(operation);
  }
  std::vector<std::string> preferred;
  if (!structure.nameHM.empty()) preferred.push_back(structure.nameHM);
  SymbolMatch match;
  std::string error;
  switch (symbolForOperators(operations, match, error, preferred)) {
    case 0:
      symbol = match.symbol;
      return 0;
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
