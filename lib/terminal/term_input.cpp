// The answer reader: prompts, answers from the terminal or a macro file being
// replayed, the macro commands, and the item readers over a shared answer line.
#include "term_input.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "fixed_field.hpp"     // readIntField
#include "fortran_format.hpp"  // padRight, trimRight
#include "run_stop.hpp"        // StopOnIoError
#include "unit_table.hpp"

namespace {

// Appended to the refusal and not-found messages so that the terminal sounds its bell.
constexpr char kBell = '\a';
constexpr int kTerminal = UnitTable::kTerminalIn;
constexpr int kScreen = UnitTable::kTerminalOut;
// Where the search for a free unit starts for a macro being recorded (@M)
// and one being replayed (@R).
constexpr int kFirstRecordUnit = 40;
constexpr int kFirstReplayUnit = 30;
const std::string kEnterMacroName = " Enter the name of your macro file: ";
const std::string kHyphens80(80, '-');

// Only blanks and TABs separate items here; ScanItem treats a comma as an ending character of its
// own.
bool isSeparatorBlank(char c) { return c == ' ' || c == '\t'; }

// Answer text for recording and echoing: without trailing blanks, at least 1.
std::string_view answerText(std::string_view answer) {
  // An all-blank answer keeps one blank, so a recorded macro line and its echo are never empty: "
  // " gives " ".
  std::string_view text = trimRight(answer);
  return text.empty() ? answer.substr(0, 1) : text;
}

}  // namespace

// Created on first use and shared by every question, so the macro state and the item line carry
// over from one call to the next.
TermInput& termInput() {
  static TermInput input;
  return input;
}

void TermInput::showPrompt(std::string_view prompt) {
  UnitTable& units = unitTable();
  std::string piece;
  auto limited = [](const std::string& text) {
    return text.empty() ? std::string(" ") : text.substr(0, kPromptLineLength);
  };
  // "Units|Count`note" writes the line " Units" and then " Count >", leaving the cursor after the
  // prompt; text after the backquote is never shown, and an empty piece is written as one blank.
  for (char c : prompt) {
    if (c == '`') break;
    if (c == '|') {
      units.writeLine(kScreen, " " + limited(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  units.write(kScreen, " " + limited(piece) + " >");
  unitTable().flush(kScreen);
}

// The end of a replayed macro file closes it and switches back to the terminal; returning 1 makes
// ask prompt again, now on the terminal.
int TermInput::readAnswerLine(std::string& line) {
  const int status = unitTable().readLine(currentUnit_, line);
  if (status == 0) return 0;
  if (currentUnit_ != kTerminal) {
    unitTable().close(currentUnit_);
    currentUnit_ = kTerminal;
    unitTable().writeLine(kScreen, " The macro file is empty, reading from the terminal is resumed.");
    return 1;
  }
  // On the terminal a first failed read only prompts again; a second one within the same call to
  // ask ends the run with the read status.
  if (++failureCount_ >= 2) StopOnIoError(status, kTerminal);
  return 1;
}

void TermInput::ask(std::string_view prompt, std::string& answer) {
  // An empty answer string gets the standard 255-character buffer; otherwise its current size sets
  // the answer length.
  if (answer.empty()) answer.assign(kAnswerLineLength, ' ');
  const std::size_t length = answer.size();
  failureCount_ = 0;
  std::string line;
  for (;;) {
    showPrompt(prompt);
    if (readAnswerLine(line) != 0) continue;
    std::string buffer = padRight(line, length);
    // The first two characters are upper-cased, so "@r" works as "@R"; a macro command is neither
    // recorded nor returned, and the question is asked again.
    if (buffer[0] == '@') {
      UpperCase(buffer, 2);
      macroCommand(buffer);
      continue;
    }
    const std::string_view text = answerText(buffer);
    // The macro records the line before its comment is blanked, so a replay sees and strips the
    // same "!" comment.
    if (recordUnit_ != 0) unitTable().writeLine(recordUnit_, text);
    // Answers taken from a macro are echoed, so the screen shows what the user did not type.
    if (currentUnit_ != kTerminal) unitTable().writeLine(kScreen, " " + std::string(text));
    const std::size_t comment = buffer.find('!');
    // Blanks run from the "!" to the end, keeping the length: with length 10, "5 ! n" becomes "5"
    // followed by nine blanks.
    if (comment != std::string::npos) buffer.replace(comment, std::string::npos, length - comment, ' ');
    for (char& c : buffer)
      if (c == '\t') c = ' ';
    answer = buffer;
    return;
  }
}

void TermInput::macroCommand(std::string& line) {
  UnitTable& units = unitTable();
  // Only the first two characters count, so "@MACRO" acts as @M; "@R" during a replay, a lone "@"
  // or anything else shows the help.
  const std::string command = line.substr(0, 2);
  if (command == "@M") {
    if (recordUnit_ != 0) {
      units.writeLine(kScreen, " You are already writing a macro to" + macroName_);
    } else {
      startRecording();
    }
  } else if (command == "@Q") {
    if (recordUnit_ != 0) {
      units.close(recordUnit_);
      recordUnit_ = 0;
    } else {
      units.writeLine(kScreen, std::string(" You are NOT writing to a macro file!") + kBell);
    }
  } else if (command == "@R" && currentUnit_ == kTerminal) {
    startReplay();
  } else {
    writeHelp();
  }
}

// The name comes from the current input (a replayed macro may start a new
// recording). An existing file is never overwritten: recording is refused.
void TermInput::startRecording() {
  UnitTable& units = unitTable();
  units.write(kScreen, kEnterMacroName);
  unitTable().flush(kScreen);
  std::string name;
  if (units.readLine(currentUnit_, name) != 0) {
    units.writeLine(kScreen, "");
    return;
  }
  macroName_ = padRight(name, kMacroNameLength);
  const std::string path(trimRight(macroName_));
  struct stat info;
  // stat succeeds for anything at the path, so any existing entry refuses the recording.
  if (path.empty() || stat(path.c_str(), &info) == 0) {
    units.writeLine(kScreen, " The macro file " + path + " already exists or has no name; nothing is recorded.");
    return;
  }
  int unit = kFirstRecordUnit;
  FindFreeUnit(unit);
  if (units.open(unit, path, "w") != 0) {
    units.writeLine(kScreen, " The macro file " + path + " cannot be created; nothing is recorded.");
    return;
  }
  recordUnit_ = unit;
}

// Asked on the terminal until a file opens or the answer is QUIT; the end of
// the terminal input counts as QUIT.
void TermInput::startReplay() {
  UnitTable& units = unitTable();
  for (;;) {
    units.write(kScreen, kEnterMacroName);
    unitTable().flush(kScreen);
    std::string name;
    if (units.readLine(kTerminal, name) != 0) {
      units.writeLine(kScreen, "");
      break;
    }
    macroName_ = padRight(name, kMacroNameLength);
    // Any name beginning with upper-case QUIT ends the loop; the padding to 80 keeps the
    // comparison inside the string.
    if (macroName_.compare(0, 4, "QUIT") == 0) break;
    int unit = kFirstReplayUnit;
    FindFreeUnit(unit);
    if (units.open(unit, std::string(trimRight(macroName_)), "r") == 0) {
      currentUnit_ = unit;
      break;
    }
    units.writeLine(kScreen, std::string(" File NOT found!!") + kBell + " Enter " + "\"QUIT\" to resume terminal input");
  }
  // Still on the terminal here means QUIT or the end of the terminal input was met.
  if (currentUnit_ == kTerminal) {
    units.writeLine(kScreen, " Commands will be read from the terminal");
  } else {
    units.writeLine(kScreen, " The commands will be read from " + macroName_);
  }
}

void TermInput::writeHelp() {
  static const char* const kHelp[] = {
      "",
      nullptr,
      " The commands for creating and reading a macro file are:",
      "  @M - Create a macro file",
      "       The name of a file to hold the macro will be requested",
      "  @Q - Terminate the macro file",
      "  @R - Open and read a Macro file",
      "       The name of the file containing the macro will be requested",
      nullptr,
      "",
  };
  // Each null entry prints a blank and 80 hyphens; each empty string prints an empty line.
  for (const char* line : kHelp) unitTable().writeLine(kScreen, line ? std::string(line) : " " + kHyphens80);
}

void TermInput::nextItem(std::string_view prompt, int mode, std::string& answer) {
  for (;;) {
    if (mode == kFreshLine || nextPosition_ == 0) {
      ask(prompt, itemLine_);
      nextPosition_ = 1;
    }
    const int scanStart = nextPosition_;
    ScanItem(itemLine_, nextPosition_, item_, itemLength_);
    if (itemLength_ == 0) {
      // A scan from column 1 that finds nothing means the fresh line was blank, and that is
      // accepted; kNextOrBlank accepts a used-up line too. A lone comma leaves item_ starting with
      // "," and the caller's default untouched. Under kNextItem, a used-up line is replaced by a
      // new question.
      if (scanStart == 1 || mode == kNextOrBlank) {
        if (item_[0] != ',') answer.assign(answer.size(), ' ');
        return;
      }
      mode = kFreshLine;
      continue;
    }
    // A trailing "/" is split off: the position steps back two columns onto the "/", so "12/ 5"
    // gives "12" now and "/" as the next item.
    if (itemLength_ > 1 && item_[itemLength_ - 1] == '/') {
      --itemLength_;
      nextPosition_ -= 2;
    }
    answer = padRight(std::string_view(item_).substr(0, itemLength_), answer.size());
    return;
  }
}

void TermInput::nextInteger(std::string_view prompt, int mode, int& value) {
  const int defaultValue = value;
  for (;;) {
    if (mode == kFreshLine || nextPosition_ == 0) {
      ask(prompt, itemLine_);
      nextPosition_ = 1;
      // Blanking item_ keeps a "/" from the previous line from ending this fresh one.
      item_.assign(kAnswerLineLength, ' ');
    }
    // After a "/" item, calls not in kPastSlash skip the scan and return at once, so every later
    // integer keeps its default until a fresh line or a kPastSlash call.
    if (!(item_[0] == '/' && mode != kPastSlash)) ScanItem(itemLine_, nextPosition_, item_, itemLength_);
    if (itemLength_ == 0) {
      // Unlike nextItem, a blank fresh line is not accepted: it scans to length 0 with no comma,
      // and the question is asked again unless the mode is kNextOrBlank.
      if (item_[0] == ',' || mode == kNextOrBlank) return;
      mode = kFreshLine;
      continue;
    }
    if (item_[0] == '/') return;
    if (itemLength_ > 1 && item_[itemLength_ - 1] == '/') {
      --itemLength_;
      nextPosition_ -= 2;
    }
    int parsed = 0;
    if (readIntField(std::string_view(item_).substr(0, itemLength_), parsed) == 0) {
      value = parsed;
      return;
    }
    // A bad integer restores the default, shows the offending item and asks for a fresh line.
    value = defaultValue;
    mode = kFreshLine;
    unitTable().writeLine(kScreen, std::string(" Error in the string: ") + kBell);
    unitTable().writeLine(kScreen, " " + padRight(item_, kAnswerLineLength));
  }
}

void ScanItem(std::string_view text, int& position, std::string& item, int& length) {
  const int n = static_cast<int>(text.size());
  // The skip stops at the last column, so on a line of blanks p rests there and the item has
  // length 0.
  int p = position < 1 ? 1 : position;
  while (p < n && isSeparatorBlank(text[p - 1])) ++p;
  // found keeps the ending blank, TAB or comma, which is how a lone comma shows as ","; "3,4" from
  // column 1 gives "3," with length 1 and position 3.
  const int start = p;
  while (p <= n && !isSeparatorBlank(text[p - 1]) && text[p - 1] != ',') ++p;
  length = p - start;
  const std::size_t itemSize = item.size() < 1 ? TermInput::kAnswerLineLength : item.size();
  std::string found;
  if (start <= n) found = std::string(text.substr(start - 1, static_cast<std::size_t>(length) + (p <= n ? 1 : 0)));
  item = padRight(found, itemSize);
  position = p + 1;
}

void UpperCase(std::string& text, int n) {
  // n beyond the text is limited to its size; n of zero or less changes nothing.
  const int limit = n < static_cast<int>(text.size()) ? n : static_cast<int>(text.size());
  for (int i = 0; i < limit; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}
