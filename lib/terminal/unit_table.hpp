// Numbered file units: the suite opens every file on a unit number, as the
// Fortran runtime did. Unit 5 is the terminal input, unit 6 standard output.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "atomic_file.hpp"

class UnitTable {
 public:
  static constexpr int kTerminalIn = 5;
  static constexpr int kTerminalOut = 6;
  static constexpr int kMaxUnit = 99;

  // Opens path on unit with an fopen mode ("r", "w", "a", "rb", "r+b", ...).
  // 0: opened; otherwise the errno of the failure (the unit stays closed).
  int open(int unit, const std::string& path, const char* mode);
  // Opens unit on a file written under temporaryPath that replaces finalPath
  // only through commit(unit); close(unit) discards it, and so does the end of
  // the process before the commit, leaving finalPath as it was. The unit's
  // name is the temporary's. 0: opened; otherwise errno (the unit stays closed).
  int openAtomic(int unit, std::string finalPath, std::string temporaryPath,
                 AtomicFile::Mode mode = AtomicFile::Mode::Text);
  // Closes an atomic unit and renames its file over the final name.
  // 0: committed; otherwise the errno of the failure, the temporary removed,
  // failedStep (when given) set. EBADF when the unit is not an atomic one.
  int commit(int unit, AtomicFile::Step* failedStep = nullptr);
  // Closes the unit (an atomic unit is discarded: see openAtomic). A close
  // that fails (the last buffered text could not be written) ends the run
  // with the input/output error report naming the file.
  void close(int unit);
  // At the end of a run: closes every unit still open except the atomic ones
  // (which the exit discards) and flushes standard output. 0: all written;
  // otherwise the errno of the first failure, with its unit and file name.
  int closeAll(int& failedUnit, std::string& failedName);
  bool isOpen(int unit) const;
  // The stream of an open unit; stdin/stdout for units 5 and 6; null otherwise.
  std::FILE* file(int unit) const;
  // The file name the unit was opened with ("stdin"/"stdout" for 5 and 6).
  std::string name(int unit) const;
  // Lines read so far on the unit through readLine (for error reports).
  long linesRead(int unit) const;

  // Reads one text line (without its line end, a trailing CR dropped).
  // 0: read; -1: end of file; otherwise errno of the failure.
  int readLine(int unit, std::string& line);
  // Writes text and a line end. A write that fails ends the run with the
  // input/output error report naming the file (an atomic unit's final name).
  void writeLine(int unit, std::string_view text);
  // Writes text without a line end; fails as writeLine does.
  void write(int unit, std::string_view text);
  // Hands what the unit's buffer holds to the system (a prompt before a read,
  // a progress line); fails as writeLine does.
  void flush(int unit);

 private:
  struct Slot {
    std::FILE* stream = nullptr;
    std::unique_ptr<AtomicFile> atomic;  // set on units opened by openAtomic
    std::string name;
    long lines = 0;
  };
  Slot slots_[kMaxUnit + 1];
  Slot& slot(int unit);
  static bool userUnit(int unit) { return unit >= 0 && unit <= kMaxUnit && unit != kTerminalIn && unit != kTerminalOut; }
  const Slot* find(int unit) const;
  // The name a failure report gives: an atomic unit's final name.
  std::string reportedName(int unit) const;
  [[noreturn]] void writeFailure(int unit, int error) const;
};

// The process's unit table.
UnitTable& unitTable();

// From the proposed unit (or from 11 when it lies outside 11 to 90) upwards,
// the first unit on which no file is open; returned in place.
inline constexpr int kFirstFreeUnit = 11;
inline constexpr int kLastProposedUnit = 90;
void FindFreeUnit(int& unit);
