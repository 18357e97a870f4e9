// The process's numbered file units.
#include "unit_table.hpp"

#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "run_stop.hpp"  // ioErrorReport

// Created on first use and shared by every reader and writer in the process.
UnitTable& unitTable() {
  static UnitTable table;
  return table;
}

// No range check here; each caller first tests the unit with userUnit or against kMaxUnit.
UnitTable::Slot& UnitTable::slot(int unit) { return slots_[unit]; }

const UnitTable::Slot* UnitTable::find(int unit) const {
  // Units outside 0 to kMaxUnit have no slot, so name gives an empty string and linesRead gives 0.
  if (unit < 0 || unit > kMaxUnit) return nullptr;
  return &slots_[unit];
}

int UnitTable::open(int unit, const std::string& path, const char* mode) {
  if (!userUnit(unit)) return EBADF;
  // Whatever the unit held is closed first; a failing close of a plain stream ends the run through
  // ioErrorReport.
  close(unit);
  // errno is cleared so that a failure which sets none is returned as EIO rather than as a stale
  // value.
  errno = 0;
  std::FILE* stream = std::fopen(path.c_str(), mode);
  if (!stream) return errno ? errno : EIO;
  Slot& s = slot(unit);
  s.stream = stream;
  s.name = path;
  s.lines = 0;
  return 0;
}

int UnitTable::openAtomic(int unit, std::string finalPath, std::string temporaryPath, AtomicFile::Mode mode) {
  if (!userUnit(unit)) return EBADF;
  close(unit);
  auto atomic = std::make_unique<AtomicFile>();
  const int status = atomic->open(std::move(finalPath), std::move(temporaryPath), mode);
  if (status != 0) return status;
  Slot& s = slot(unit);
  s.stream = atomic->stream();
  // While the file is written, the slot names the temporary path; reportedName gives the final one
  // for messages.
  s.name = atomic->temporaryPath();
  s.lines = 0;
  s.atomic = std::move(atomic);
  return 0;
}

int UnitTable::commit(int unit, AtomicFile::Step* failedStep) {
  if (!userUnit(unit) || !slot(unit).atomic) return EBADF;
  Slot& s = slot(unit);
  const int status = s.atomic->commit(failedStep);
  // The slot is emptied whether or not the commit succeeded, so the unit ends up closed either way
  // and its AtomicFile is freed.
  s = Slot{};
  return status;
}

void UnitTable::close(int unit) {
  if (!userUnit(unit)) return;
  Slot& s = slot(unit);
  int error = 0;
  if (s.atomic) {
    // Closing an atomic unit discards it; only commit gives the file its final name.
    s.atomic->discard();
  } else if (s.stream) {
    errno = 0;
    if (std::fclose(s.stream) != 0) error = errno ? errno : EIO;
  }
  const std::string name = s.name;
  // The name is copied and the slot emptied before the report, because ioErrorReport ends the run
  // and its closeAll must not meet this stream again.
  s = Slot{};
  if (error != 0) ioErrorReport(unit, std::string("cannot write: ") + std::strerror(error), name);
}

int UnitTable::closeAll(int& failedUnit, std::string& failedName) {
  int firstError = 0;
  for (int unit = 0; unit <= kMaxUnit; ++unit) {
    if (!userUnit(unit)) continue;
    Slot& s = slot(unit);
    // Atomic units are left to their own commit or discard; a plain slot is emptied even when its
    // close fails, and only the first failure is kept.
    if (s.atomic || !s.stream) continue;
    errno = 0;
    const bool failed = std::fclose(s.stream) != 0;
    if (failed && firstError == 0) {
      firstError = errno ? errno : EIO;
      failedUnit = unit;
      failedName = s.name;
    }
    s = Slot{};
  }
  errno = 0;
  // A direct write to standard output (a usage text) leaves only its error flag.
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && firstError == 0) {
    firstError = errno ? errno : EIO;
    failedUnit = kTerminalOut;
    failedName = name(kTerminalOut);
  }
  return firstError;
}

bool UnitTable::isOpen(int unit) const { return file(unit) != nullptr; }

// An atomic unit's stream is asked of its file, which the exit-time cleanup
// may already have discarded.
std::FILE* UnitTable::file(int unit) const {
  // The terminal units always map to the standard streams, whatever their slots hold.
  if (unit == kTerminalIn) return stdin;
  if (unit == kTerminalOut) return stdout;
  const Slot* s = find(unit);
  if (!s) return nullptr;
  return s->atomic ? s->atomic->stream() : s->stream;
}

std::string UnitTable::name(int unit) const {
  if (unit == kTerminalIn) return "stdin";
  if (unit == kTerminalOut) return "stdout";
  const Slot* s = find(unit);
  return s ? s->name : std::string();
}

long UnitTable::linesRead(int unit) const {
  const Slot* s = find(unit);
  return s ? s->lines : 0;
}

int UnitTable::readLine(int unit, std::string& line) {
  std::FILE* stream = file(unit);
  if (!stream) return EBADF;
  if (unit == kTerminalIn) flush(kTerminalOut);  // a prompt is always visible before a read
  // One library call a line (not one a character): the reflection lists and
  // macro files are read through here.
  char* buffer = nullptr;
  std::size_t capacity = 0;
  // getline allocates the buffer, which is freed on both paths; the result is -1 at the end of the
  // file, EIO on a read error and EBADF for a unit with no stream.
  const ssize_t got = getline(&buffer, &capacity, stream);
  if (got < 0) {
    std::free(buffer);
    line.clear();
    return std::ferror(stream) ? EIO : -1;
  }
  line.assign(buffer, static_cast<std::size_t>(got));
  std::free(buffer);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  // A "\r" is dropped as well, so lines ending in CR LF read the same as lines ending in LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Lines are counted for any unit in range, the terminal units included.
  if (unit >= 0 && unit <= kMaxUnit) ++slot(unit).lines;
  return 0;
}

std::string UnitTable::reportedName(int unit) const {
  const Slot* s = find(unit);
  // An atomic unit is reported under its final path, not its temporary one.
  if (s && s->atomic) return s->atomic->finalPath();
  return name(unit);
}

void UnitTable::writeFailure(int unit, int error) const {
  ioErrorReport(unit, std::string("cannot write: ") + std::strerror(error), reportedName(unit));
}

// A failed write shows at once or, buffered, when the buffer is handed on:
// both leave the stream's error flag set.
void UnitTable::writeLine(int unit, std::string_view text) {
  std::FILE* stream = file(unit);
  // A unit with no stream is skipped without a word; a failed write reports the error and ends the
  // run.
  if (!stream) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fputc('\n', stream) == EOF ||
      std::ferror(stream))
    writeFailure(unit, errno ? errno : EIO);
}

void UnitTable::write(int unit, std::string_view text) {
  std::FILE* stream = file(unit);
  if (!stream) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::ferror(stream))
    writeFailure(unit, errno ? errno : EIO);
}

void UnitTable::flush(int unit) {
  std::FILE* stream = file(unit);
  if (!stream || unit == kTerminalIn) return;
  errno = 0;
  if (std::fflush(stream) != 0 || std::ferror(stream)) writeFailure(unit, errno ? errno : EIO);
}

void FindFreeUnit(int& unit) {
  // A start outside kFirstFreeUnit to kLastProposedUnit becomes kFirstFreeUnit; the search stops
  // at kMaxUnit whether or not that unit is free.
  if (unit < kFirstFreeUnit || unit > kLastProposedUnit) unit = kFirstFreeUnit;
  while (unit < UnitTable::kMaxUnit && unitTable().isOpen(unit)) ++unit;
}
