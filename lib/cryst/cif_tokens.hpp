// Tokens of a CIF 1.1 file: a text as one value (bare or quoted), names made
// fit for labels and block codes, and the text of a data block built item by
// item and loop by loop. What the values mean is the writer's business.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A text as one CIF value: bare when it can be, else in quotes ("?" when empty).
std::string cifValue(std::string_view text);

// Printable ASCII with blanks and characters outside it made "_".
std::string cifSanitised(std::string_view text);

// The text of a data block: single items with their values in one column,
// loops with one row a line.
struct CifBlockWriter {
  static constexpr std::size_t kValueColumn = 34;  // 0-based: after the longest item name
  std::string text;

  void item(std::string_view name, std::string_view value) {
    text += name;
    text.append(name.size() < kValueColumn ? kValueColumn - name.size() : 1, ' ');
    text += value;
    text += '\n';
  }
  void loop(std::initializer_list<std::string_view> names) { loop(std::span<const std::string_view>(names)); }
  void loop(std::span<const std::string_view> names) {
    text += "\nloop_\n";
    for (std::string_view name : names) {
      text += name;
      text += '\n';
    }
  }
  void row(std::initializer_list<std::string_view> values) { row(std::span<const std::string_view>(values)); }
  // A row of columns that vary with the block.
  void row(std::span<const std::string> values) {
    std::vector<std::string_view> views(values.begin(), values.end());
    row(std::span<const std::string_view>(views));
  }
  void row(std::span<const std::string_view> values) {
    bool first = true;
    for (std::string_view value : values) {
      if (!first) text += ' ';
      text += value;
      first = false;
    }
    text += '\n';
  }
};
