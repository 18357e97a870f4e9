// OPNEXP in every mode: the read-only open of lib/expfile, and the writing
// modes that create a missing file or upgrade an old version.
#pragma once

#include <string>
#include <string_view>

// True for the modes that open the experiment for writing (all but "READ" and
// "NOTNEEDED"; trailing blanks ignored).
bool isWritingMode(std::string_view mode);

// Opens the experiment file on FindFreeUnit from the proposed unit and checks
// its version. Modes "READ" and "NOTNEEDED" open it read-only, and an old
// version warns (the file is read as it is). Other modes open an existing file
// for reading and writing ("NEW" creating a missing one with its version
// record) and upgrade an old version (UpgradeExperimentFile; a failed upgrade
// leaves the file as it was and stops with " Run terminated in OPNEXP").
// status: 0 when opened, else the open's error number (unit then stays closed).
// A later version stops the run with "Program terminated in OPNEXP".
void OPNEXP(std::string_view mode, const std::string& fileName, int& unit, int& status);

// OPNEXP in mode "NEW": a missing file is created holding the version record
// (6, five blanks, the build date); an existing file is opened as it is (never
// stamped with a version it does not have). The file is then open for writing
// on unit. 0: open; otherwise the errno of the failure (nothing is left).
int OpenNewExperimentFile(const std::string& fileName, int unit);

// The same for a file that must not exist: created exclusively (EEXIST when
// the name is taken, the file left alone).
int CreateNewExperimentFile(const std::string& fileName, int unit);
