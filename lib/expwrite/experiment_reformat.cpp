// Reformatting old physical layouts of the experiment file.
#include "expwrite/experiment_reformat.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "expfile/exp_record.hpp"
#include "expwrite/experiment_files.hpp"
#include "terminal/fortran_format.hpp"  // padRight
#include "terminal/unit_table.hpp"

namespace {

void say(std::string_view line) { unitTable().writeLine(UnitTable::kTerminalOut, line); }

// Only two messages: a cutShort file is refused before this is ever called.
void sayLayout(OldLayout layout) {
  say(layout == OldLayout::fixedRecords ? " File is apparently unix direct access format"
                                        : " File is apparently sequential access format");
  say(" conversion to DOS direct access attempted");
}

bool holdsEndRecord(std::string_view records) {
  // The key is checked at each 82-byte record start; a tail shorter than one record is not
  // examined.
  for (std::size_t offset = 0; offset + kPhysicalLength <= records.size(); offset += kPhysicalLength)
    if (records.substr(offset, kKeyLength) == kEndKey) return true;
  return false;
}

std::string record82(std::string_view text80) {
  // 80 characters padded with blanks plus CR LF make one 82-byte record.
  return padRight(text80, kRecordLength) + "\r\n";
}

}  // namespace

OldLayout DetectLayout(std::string_view bytes) {
  // This check comes first: 160 bytes without a line feed are two fixed records, and an empty file
  // also lands here, yields no records, and is refused for lacking the end record.
  if (bytes.size() % kRecordLength == 0 && bytes.find('\n') == std::string_view::npos) return OldLayout::fixedRecords;
  const std::size_t whole = bytes.size() / kPhysicalLength;
  const std::string_view tail = bytes.substr(whole * kPhysicalLength);
  // With 3*82+10 bytes, whole is 3 and the tail is 10 bytes. An exact multiple of 82, no whole
  // record, or a tail ending in a line feed is treated as text.
  if (whole == 0 || tail.empty() || tail.back() == '\n') return OldLayout::textLines;
  for (std::size_t r = 0; r < whole; ++r)
    if (bytes.substr(r * kPhysicalLength + kRecordLength, 2) != "\r\n") return OldLayout::textLines;
  return OldLayout::cutShort;
}

std::string ReformattedRecords(std::string_view bytes, OldLayout layout) {
  std::string records;
  if (layout == OldLayout::fixedRecords) {
    for (std::size_t offset = 0; offset < bytes.size(); offset += kRecordLength)
      records += record82(bytes.substr(offset, kRecordLength));
    return records;
  }
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    // A last line without a line feed runs to the end of the input. A final line feed ends the
    // loop (start reaches the size), so no blank record is added; blank lines in between give
    // blank records.
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Characters past the 80th of a line are dropped.
    records += record82(line.substr(0, kRecordLength));
    start = end + 1;
  }
  return records;
}

int ReformatExperiment(const std::string& name) {
  const std::string fileName = name + ".EXP";
  const std::string convertedFrom = name + ".CRP";
  const std::string workName = name + ".NEW";
  // The lock lasts until return, covering the read, the working copy and the replacement.
  const DirectoryLock lock(fileName);
  std::string bytes;
  if (const int error = readWholeFile(fileName, bytes); error != 0) {
    say(" *** ERROR - " + fileName + " cannot be read: " + std::strerror(error));
    return error;
  }
  struct stat info;
  // lstat counts even a dangling link as existing; the job is refused before anything is written.
  if (lstat(convertedFrom.c_str(), &info) == 0) {
    say(" *** ERROR - " + convertedFrom + " exists already (an earlier original?): move it away first");
    return EEXIST;
  }
  const OldLayout layout = DetectLayout(bytes);
  if (layout == OldLayout::cutShort) {
    say(" *** " + fileName + " holds 82-byte records but stops in the middle of one: it was cut short,");
    say(" *** and no reformatting restores what is lost. " + fileName + " is left as it was");
    return -1;
  }
  const std::string records = ReformattedRecords(bytes, layout);
  // Both refusals come before any file is made, so the experiment is untouched.
  if (!holdsEndRecord(records)) {
    sayLayout(layout);
    say(" *** The converted records lack the end record too: " + fileName + " is left as it was");
    return -1;
  }

  // Held before writing, so a stop during the write removes the working copy and prints the note.
  holdScratchFile(workName, " *** " + fileName + " is left as it was: the conversion did not finish");
  // The converted file keeps the original's permission bits.
  if (const int error = writeWholeFile(workName, records, fileMode(fileName)); error != 0) {
    say(" *** ERROR - the converted file " + workName + " cannot be written: " + std::strerror(error));
    discardScratchFile(workName);
    return error;
  }
  // The original gets its second name before the converted file takes the
  // first: the experiment's name never stops naming a whole file.
  const Replacement replaced = replaceKeepingBackup(fileName, workName, convertedFrom);
  if (replaced.error != 0) {
    say(" *** ERROR - the converted file cannot take the name " + fileName + " (the original to be kept as " +
        convertedFrom + "): " + std::strerror(replaced.error));
    say(" *** " + fileName + " is left as it was");
    // The replacement is left to the caller on failure, so the working copy is removed here.
    discardScratchFile(workName);
    return replaced.error;
  }
  releaseScratchFile(workName);
  // stopUnflushed does not return: the converted file is in place, but the run ends with exit
  // status 1.
  if (replaced.flushError != 0) stopUnflushed(fileName, convertedFrom, replaced.flushError, " Run terminated in STRTRN");
  say("");
  say(" File " + fileName + " Renamed to " + convertedFrom);
  say("");
  sayLayout(layout);
  say(" Conversion complete");
  return 0;
}
