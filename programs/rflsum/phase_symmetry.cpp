// Phase 1's space-group and cell records.
#include "phase_symmetry.hpp"

#include <array>

#include "expfile/directory_records.hpp"  // ReadPhaseTypes
#include "expfile/exp_store.hpp"
#include "expfile/record_keys.hpp"    // phaseKeyPrefix, kSpaceGroupItem, kCellLengthsItem, kCellAnglesItem
#include "terminal/fixed_field.hpp"     // Field, readRealField
#include "terminal/fortran_format.hpp"  // trimRight

namespace {

// Phase 1's space-group symbol sits in this field of the record.
constexpr Field kSymbol{3, 20};  // "CRS1  SG SYM"
// The three ten-column fields shared by the cell-lengths and cell-angles records.
constexpr Field kTriple[3] = {{1, 10}, {11, 10}, {21, 10}};  // "CRS1    ABC ", "CRS1  ANGLES"
constexpr int kImpliedDecimals = 5;

// 0: three numbers read; 1: the record is missing or a number unreadable.
int readTriple(int experimentUnit, std::string_view key, double* values) {
  std::string record;
  if (expStore().read(experimentUnit, key, record) != 0) return 1;
  for (int i = 0; i < 3; ++i) {
    float value = 0.0f;
    // One unreadable field fails the whole triple, leaving earlier entries of values already
    // written.
    if (readRealField(record, kTriple[i], kImpliedDecimals, value) != 0) return 1;
    values[i] = value;
  }
  return 0;
}

}  // namespace

int readPhaseSymmetry(int experimentUnit, PhaseSymmetry& phase) {
  std::array<int, kPhaseSlots> types{};
  ReadPhaseTypes(experimentUnit, types);
  std::string record;
  // A non-positive type for slot 0 counts as no phase 1, like a missing record; both return 1.
  if (types[0] <= 0 || expStore().read(experimentUnit, phaseKeyPrefix(1) + std::string(kSpaceGroupItem), record) != 0) return 1;
  phase.symbol = std::string(trimRight(fieldText(record, kSymbol)));
  // Leading blanks are stripped too; an all-blank symbol becomes empty.
  const std::size_t first = phase.symbol.find_first_not_of(' ');
  phase.symbol.erase(0, first == std::string::npos ? phase.symbol.size() : first);
  if (interpretSpaceGroup(phase.symbol, phase.group) != 0) return 2;
  CellConstants cell{};
  // The lengths fill cell[0..2] and the angles cell[3..5] of a local copy. phase.cell changes only
  // when both triples read, so a half-read cell never reaches it.
  if (readTriple(experimentUnit, phaseKeyPrefix(1) + std::string(kCellLengthsItem), &cell[0]) == 0 &&
      readTriple(experimentUnit, phaseKeyPrefix(1) + std::string(kCellAnglesItem), &cell[3]) == 0)
    phase.cell = cell;
  return 0;
}
