// The words of STRTRN turned into its choices.
#include "expfile/experiment_access.hpp"

#include "terminal/fortran_format.hpp"  // trimRight

ExperimentAccess experimentAccess(std::string_view programName, std::string_view mode, std::string_view listOption) {
  // Trailing blanks are dropped so that blank-padded fixed-length words such as "READ    " still
  // match; leading blanks are kept, so " READ" matches no word.
  const std::string_view modeWord = trimRight(mode), program = trimRight(programName);
  ExperimentAccess access;
  // Every word other than these two, including "NEW" and "COPY" and any unknown word, counts as a
  // writing mode.
  access.write = modeWord != "READ" && modeWord != "NOTNEEDED";
  access.createMissing = modeWord == "NEW";
  access.compactCopy = modeWord == "COPY";
  access.reportUnavailable = modeWord == "NOTNEEDED";
  access.listToFile = trimRight(listOption) == "LIST";
  access.offerRepair = program == "SETUPR";
  access.checkLeastSquares = program == "LSQREF";
  return access;
}
