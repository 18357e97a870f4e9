// Writing an atom type's scattering records into the experiment.
#include "expwrite/atom_type_import.hpp"

#include <vector>

#include "cryst/atom_types.hpp"
#include "cryst/atomic_data.hpp"
#include "expfile/exp_store.hpp"  // WRITEXP
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

// Blanks sizeData first, so a name that fails to parse returns status 1 with blank size data. The
// element block is read on a unit found from 11 on, and failing to read it ends the run through
// the error report. Every record makeScatteringRecords produced is written before its status is
// acted on, so a partial set still reaches the experiment.
void importAtomTypeData(int expUnit, std::string_view typeName, int& status, std::string& sizeData) {
  sizeData.assign(kSizeDataLength, ' ');
  AtomTypeKeys keys;
  std::string message;
  if (parseAtomTypeName(typeName, keys, message) != 0) {
    unitTable().writeLine(UnitTable::kTerminalOut, message);
    status = 1;
    return;
  }
  std::string path, notFound;
  if (findAtomicDataFile(path, notFound) != 0) stopRun(notFound, 1);
  std::vector<std::string> block;
  std::string fault;
  int unit = 0;  // from 11 on
  if (readElementBlock(path, keys.atomicNumber, unit, block, fault) != 0) ioErrorReport(unit, fault, path);

  ScatteringRecords made;
  status = makeScatteringRecords(keys, block, made);
  for (const auto& [key, data] : made.records) WRITEXP(expUnit, key, data);
  if (status != 0) unitTable().writeLine(UnitTable::kTerminalOut, made.message);
  sizeData = made.sizeData;
}
