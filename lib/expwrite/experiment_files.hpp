// Whole-file work of the paths that rewrite an experiment (upgrade, compacting
// copy, reformatting, creation): reading and writing whole files, the numbered
// backup names, putting a finished file in the experiment's place while the old
// one is kept, and the files under construction that a stop must not leave
// behind.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The file-system calls by which a finished file is flushed to the disk and
// takes the experiment's place. A test replaces them to make one step fail, or
// to end the process at a chosen step; the program uses the system's.
struct FileSystemCalls {
  int (*link)(const char* from, const char* to);
  int (*rename)(const char* from, const char* to);
  int (*fsync)(int fd);
};
FileSystemCalls& fileSystemCalls();

// Reads the whole file. 0: read; otherwise the errno of the failure.
int readWholeFile(const std::string& path, std::string& bytes);

// Creates (or empties) the file, writes bytes and flushes them to the disk.
// 0: written; otherwise the errno of the failure, and the file is removed.
int writeWholeFile(const std::string& path, std::string_view bytes, mode_t mode = 0666);

// Flushes a file that was written through another descriptor to the disk.
// 0: flushed; otherwise the errno of the failure.
int syncFile(const std::string& path);

// Flushes the directory holding path to the disk, so that a rename or a new
// name in it survives a power loss. 0: flushed (or a file system that cannot
// flush a directory); otherwise the errno of the failure.
int syncDirectoryOf(const std::string& path);

// The permission bits of an existing file (0666 when it cannot be read), so
// that a replacement keeps them.
mode_t fileMode(const std::string& path);

// Backups are numbered 01 to FF: "<name>.O" and two upper-case hexadecimal
// digits.
constexpr int kLastBackupNumber = 0xFF;
std::string backupFileName(std::string_view experimentName, int number);

// The name of the next backup: one above the highest number present (01 when
// there is none; gaps below the highest are not reused).
// 0: found; 1: the last number (FF) is present, no number is left.
int nextBackupFileName(std::string_view experimentName, std::string& backupName);

// The line that refuses a job for want of a backup number, naming the files.
std::string noBackupNumberLine(std::string_view experimentName);

// Keeps the experiment file under backupName and puts replacement in its
// place, so that the experiment's name never stops naming a complete file:
// the replacement is flushed to the disk, the backup is made (a second link
// to the old file, or, where the file system has no hard links, a copy
// flushed to the disk), the replacement is renamed over the old file, and the
// directory is flushed. A run ended at any step leaves fileName holding the
// old file or the whole new one.
struct Replacement {
  // 0: the replacement took the file's place; otherwise the errno of the
  // failure, and nothing has changed (the replacement is left for the caller
  // to remove). An existing backupName is never overwritten (EEXIST).
  int error = 0;
  // After the rename: the errno of a directory flush that failed (the new
  // file is in place, but a power loss may undo that); 0 when flushed.
  int flushError = 0;
};
// The backup is held as a file under construction (removed should the run end)
// until the rename; so are the files of releasedAtRename, files the new
// experiment names, which are released in the same step as the rename, with
// the signals that end a run held back: a signal can end the run before the
// rename, and then removes them, or after, and then leaves them to the
// experiment that names them.
Replacement replaceKeepingBackup(const std::string& fileName, const std::string& replacement,
                                 const std::string& backupName,
                                 const std::vector<std::string>& releasedAtRename = {});

// The same without a backup: the replacement flushed, renamed over fileName,
// the directory flushed.
Replacement replaceDiscardingOld(const std::string& fileName, const std::string& replacement);

// After a replacement whose directory flush failed: says that the new file is
// in place (the old one kept as backupName, when given) but may not survive a
// power loss, and ends the run with terminationText (exit status 1).
[[noreturn]] void stopUnflushed(const std::string& fileName, const std::string& backupName, int flushError,
                                std::string_view terminationText);

// The lock of the experiment's directory, held by a job that rewrites an
// experiment (upgrade, compact, repair) from before it writes its working copy
// until the copy has taken the experiment's place: a second such job, in any
// process, waits for it, so that two jobs never write one working copy
// ("<name>.NEW") or backup. Released when destroyed, or when the process ends.
// Where the file system has no locks the job runs unguarded.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& fileName);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_ = -1;
};

// Files under construction. A held file is removed, and the note written to
// standard output, when the run ends before it is released, whatever ends it
// (a stop, the input/output error report; an interrupt, terminate or hang-up
// signal removes it without the note): no half-made copy or experiment is
// left behind. Only a kill that cannot be caught (SIGKILL) leaves it.
void holdScratchFile(const std::string& path, const std::string& note);
// The file is finished (or removed by its owner): nothing is done at the end.
void releaseScratchFile(const std::string& path);
// Removes the file now (without its note) and releases it, when this run holds
// it; a file this run did not make (another job's) is never touched.
void discardScratchFile(const std::string& path);
// Whether this run holds the file.
bool holdsScratchFile(const std::string& path);

// A scratch name for finalPath unique to this run ("<finalPath>.<process
// id>.tmp", as the other writers name their temporaries), once the scratch
// files of finalPath that processes no longer running left behind are
// removed. Called under the DirectoryLock, so that no other job is making
// one of them at the time.
std::string runScratchName(const std::string& finalPath);

// Creates path exclusively (never opening a file that exists: EEXIST), holds
// it with note, writes bytes and flushes them to the disk. 0: made and held;
// otherwise the errno, and a file this call made is removed.
int createScratchFile(const std::string& path, std::string_view bytes, mode_t mode, const std::string& note);

// Gives a finished scratch file its final name unless that name exists
// already (a second link, then the scratch name removed; a rename where the
// file system has no hard links). 0: done; otherwise the errno (EEXIST when
// the name is taken).
int linkIntoPlace(const std::string& scratch, const std::string& finalPath);
