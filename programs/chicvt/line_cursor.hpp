// Walks the lines of a profile's text, counting them for error messages.
#pragma once

#include <cstddef>
#include <string_view>

// The lines of a text, a trailing CR dropped (text files from other systems
// end their lines in CR LF).
class LineCursor {
 public:
  explicit LineCursor(std::string_view content) : content_(content) {}
  // false at the end of the text.
  bool next(std::string_view& line) {
    if (start_ >= content_.size()) return false;
    std::size_t end = content_.find('\n', start_);
    if (end == std::string_view::npos) end = content_.size();
    line = content_.substr(start_, end - start_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start_ = end + 1;
    ++lineNumber_;
    return true;
  }
  int lineNumber() const { return lineNumber_; }

 private:
  std::string_view content_;
  std::size_t start_ = 0;
  int lineNumber_ = 0;
};
