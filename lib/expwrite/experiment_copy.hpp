// The compacting copy of an experiment: the live records rewritten in key
// order into a fresh file that takes the experiment's place, the old file kept
// as the next numbered backup ("<name>.O01", "<name>.O02", ...).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The records of the compacted copy of the store open on expUnit, in the
// copy's physical order: the version record first (when the file has one),
// then every other live record in key order (of a key held twice, the record
// that reads find is kept). Each entry is key (12) and value (68).
std::vector<std::pair<std::string, std::string>> CompactedRecords(int expUnit);

// Replaces the experiment file open on expUnit by its compacted copy, built
// under "<name>.NEW" and renamed into place when complete. A file of an older
// version is upgraded on that copy first (UpgradeAndStamp), so the one
// replacement gives a file both upgraded and compacted. With disposition
// "DELETE" the old file goes; otherwise it is kept as the next numbered backup
// (with no number left the job is refused before anything is written). Then
// the experiment is opened again with OPNEXP in mode "SHARED" on the same
// unit. Writes what it did on standard output. Every failure leaves the
// experiment file as it was and ends the run with a message naming the file
// (exit status 1): a copy without the end record (" **** FATAL ERROR - copy of
// experiment file failed ****"), a failed upgrade step, a copy that cannot be
// written in full (a full disk), a rename that fails.
void CopyExperiment(int expUnit, std::string_view disposition);
