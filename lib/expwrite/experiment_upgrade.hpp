// Bringing an experiment file written by an older version of the suite up to
// the current layout (version 6), one step per version: atom types and their
// scattering data (0 to 1), powder backgrounds (1 to 2), extinction (2 to 3),
// the end record (3 to 4), constraint fields (4 to 5), scale factors,
// preferred orientation and instrument records (5 to 6).
#pragma once

#include <string>

// Performs every step from version up to 6, each once and in order, on the
// store open on expUnit, then writes "The EXP file was converted to version"
// and the new version (I2). version: in, the file's version (0 to 5); out, 6.
// 0: upgraded; 1: a step failed and wrote its message (a damaged record, a
// version below 0). An atom type without scattering data is no failure: the
// import names what is missing and the type stays without its scattering
// records. After a failure the store may hold a half-upgraded file: callers
// work on a copy (UpgradeExperimentFile).
// The atom-type step ends the run when telk is not set or the atomic data file
// cannot be read (importAtomTypeData).
int UpgradeExperiment(int expUnit, int& version);

// UpgradeExperiment from version, then the version record holds 6 alone (the
// build date of the old writer no longer applies). 0: upgraded; 1: failed.
int UpgradeAndStamp(int expUnit, int version);

// Upgrades the experiment file open for writing on unit (as a store, version
// given) so that it is either fully upgraded or exactly as it was: the steps
// run on a copy ("<name>.NEW"), which then gets the version record with 6 only
// and takes the file's place, while the file as it was is kept as the next
// numbered backup ("<name>.Onn", said on standard output; with no number left
// the upgrade is refused before anything is written). Should the run end
// during the upgrade (a stop in a step), the copy is removed at the end of the
// run. On return the upgraded file is open for writing on the same unit.
// 0: upgraded; 1: failed, the message written and the experiment file left as
// it was (unit then closed).
int UpgradeExperimentFile(const std::string& fileName, int unit, int version);
