// The steps STRTRN takes beyond the read-only path: creating a new
// experiment, the repair offer to the experiment editor, and reopening an
// experiment for writing (which upgrades an old version) or as a compacted
// copy. experimentUpkeep() hands them to STRTRN.
#pragma once

#include <string>

#include "expfile/experiment_open.hpp"  // ExperimentUpkeep, ExperimentAccess, OpenExperiment

// The steps below, for STRTRN's upkeep argument.
const ExperimentUpkeep& experimentUpkeep();

// STRTRN for a missing file in mode "NEW": says the file was not found, asks
// "Do you wish to create it (Y/<N>)?" (any answer but "Y" stops with "Run
// terminated in STRTRN"), creates it with the end record, says so and asks for
// the title, which goes into the description record; then the file and its
// directory are flushed to the disk. Should the run end before that, the new
// file is removed.
void CreateExperiment(OpenExperiment& experiment);

// False when the file exists and is not a whole number of 82-byte records
// ending in CR LF (an old physical layout the store cannot open); true
// otherwise (a missing file too: opening it reports that).
bool HasRecordLayout(const std::string& fileName);

// STRTRN for the experiment editor when the end record is missing: asks "Do
// you wish to try reformatting it (Y/<N>)?", reformats on "Y" and opens the
// file again read-only (the file may be open on experiment.expUnit or not). Returns only with a complete file open; otherwise
// " *** ERROR - Experiment file is still incomplete ***" (or the refusal) and
// the stop " Run terminated in STRTRN" (exit status 1), the file as it was.
void OfferRepair(OpenExperiment& experiment);

// STRTRN for the editor before the file is opened: a file that HasRecordLayout
// refuses is called incomplete and offered its repair (OfferRepair); true then.
// False for any other file (nothing is done).
bool RepairOldLayout(OpenExperiment& experiment);

// STRTRN in a writing mode on a complete file open read-only: "COPY"
// (access.compactCopy) replaces it by its compacted copy (CopyExperiment, the
// old file kept); any other mode reopens it for writing with OPNEXP in mode
// "SHARED", which upgrades an old version. A file that cannot be written stops
// the run with a line naming it.
void ReopenForWriting(const ExperimentAccess& access, OpenExperiment& experiment);
