// What the words STRTRN is called with choose: its mode ("READ", "NOTNEEDED",
// "NEW", "COPY" or another writing mode), the program's name ("SETUPR", the
// experiment editor; "LSQREF", the least-squares program) and the listing
// word ("LIST"). The words are read here only; the opening works on the choices.
#pragma once

#include <string_view>

struct ExperimentAccess {
  bool write = false;              // any mode but "READ" and "NOTNEEDED": reopened for writing, an old version upgraded
  bool createMissing = false;      // "NEW": a missing file is offered its creation
  bool compactCopy = false;        // "COPY": the file is replaced by its compacted copy
  bool reportUnavailable = false;  // "NOTNEEDED": a failed open is "in error or else not accessible"
  bool listToFile = false;         // "LIST": the ".LST" file, when the name came from the command line
  bool offerRepair = false;        // "SETUPR": the layout is not refused, and a damaged file is offered its repair
  bool checkLeastSquares = false;  // "LSQREF": an experiment without histograms for least squares is refused
};

// The choices of the words (trailing blanks ignored).
ExperimentAccess experimentAccess(std::string_view programName, std::string_view mode, std::string_view listOption);
