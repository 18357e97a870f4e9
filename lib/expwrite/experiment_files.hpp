// Whole-file work of the paths that rewrite an experiment (upgrade, compacting
// copy, reformatting, creation): reading and writing whole files, the numbered
// backup names, putting a finished file in the experiment's place while the old
// one is kept, and the files under construction that a stop must not leave
// behind.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// Reads the whole file. 0: read; otherwise the errno of the failure.
int readWholeFile(const std::string& path, std::string& bytes);

// Creates (or empties) the file, writes bytes and flushes them to the disk.
// 0: written; otherwise the errno of the failure, and the file is removed.
int writeWholeFile(const std::string& path, std::string_view bytes, mode_t mode = 0666);

// Flushes a file that was written through another descriptor to the disk.
// 0: flushed; otherwise the errno of the failure.
int syncFile(const std::string& path);

// The permission bits of an existing file (0666 when it cannot be read), so
// that a replacement keeps them.
mode_t fileMode(const std::string& path);

// "<name>.O" and the number as two upper-case hexadecimal digits.
std::string backupFileName(std::string_view experimentName, int number);

// The name of the next backup: from number 255 down to 0 the first that exists
// (or 0) is n, and the backup gets n + 1 (its low two hexadecimal digits): 01
// when there is none, one above the highest otherwise.
std::string nextBackupFileName(std::string_view experimentName);

// Keeps the experiment file under backupName and puts replacement in its
// place. The experiment file's name never stops naming a complete file: the
// backup is a second link to the old file, and the replacement is renamed over
// it. Without hard links on the file system the old file is renamed to the
// backup first and renamed back if the replacement cannot follow.
// 0: done; otherwise the errno of the failure, and nothing has changed (the
// replacement is left for the caller to remove). An existing backupName is
// never overwritten (EEXIST).
int replaceKeepingBackup(const std::string& fileName, const std::string& replacement, const std::string& backupName);

// Files under construction. A held file is removed, and the note written to
// standard output, when the run ends before it is released, whatever ends it
// (a stop, the input/output error report): no half-made copy or experiment is
// left behind.
void holdScratchFile(const std::string& path, const std::string& note);
// The file is finished (or removed by its owner): nothing is done at the end.
void releaseScratchFile(const std::string& path);
// Removes the file now (without its note) and releases it.
void discardScratchFile(const std::string& path);
