// Reformatting an experiment file that arrived in an old physical layout (80-
// byte records without line ends, or a plain text file whose lines are the
// records) into records of 82 bytes (80 characters, CR, LF).
#pragma once

#include <string>
#include <string_view>

// The layout of a file that the store cannot open (or that lacks its end
// record): 80-byte records without line ends (a size that is a multiple of 80
// and no line feed), records of 82 bytes that stop in the middle of one (every
// whole 82 bytes end in CR LF, and the rest does not end a line: a file cut
// short, which no reformatting restores), or else text lines.
enum class OldLayout { fixedRecords, cutShort, textLines };
OldLayout DetectLayout(std::string_view bytes);

// The 82-byte records made from a file in an old layout: each 80-byte record,
// or each text line (a CR before the line feed dropped; cut or blank-padded to
// 80), followed by CR LF.
std::string ReformattedRecords(std::string_view bytes, OldLayout layout);

// Converts "<name>.EXP": the file as it was is kept as "<name>.CRP" and the
// converted records take its name, with the lines " File <name>.EXP Renamed to
// <name>.CRP", the layout found and " Conversion complete" on standard output.
// The converted file is written whole under "<name>.NEW" and flushed to the
// disk; then the original gets the name "<name>.CRP" as well (a link, or a
// copy), and the converted file is renamed over "<name>.EXP": a run ended at
// any step leaves "<name>.EXP" holding the original or the converted file.
// 0: converted. Otherwise nothing has changed and the reason was written: the
// errno of a failed read, write or rename; EEXIST when "<name>.CRP" exists
// already (it may hold an earlier original); -1 when the file was cut short or
// the converted records would still lack the end record.
int ReformatExperiment(const std::string& name);
