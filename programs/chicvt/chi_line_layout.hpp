// Where the numbers of a CHI line stand. Classic files put each number inside
// its fixed field, and those are read as fixed fields (blanks ignored, implied
// decimals). Other writers put them elsewhere (a count of 7 blanks and 5
// digits, a count after a TAB or from column 1, reals written ' %.7e   %.7e'):
// a number that does not lie wholly inside its field is read whole, as the
// blank- or TAB-separated word it is.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "terminal/fixed_field.hpp"  // Field

// A word of a line: a run of characters other than blank and TAB, with its
// first and last column (1-based; a TAB counts as one column).
struct LineWord {
  std::string_view text;
  int first = 0;
  int last = 0;
};

// The first words of a line, at most kMaxWords.
struct LineWords {
  static constexpr std::size_t kMaxWords = 4;
  std::array<LineWord, kMaxWords> words{};
  std::size_t count = 0;
};

// Collects the first words of line (at most kMaxWords, the rest not looked at).
LineWords firstWords(std::string_view line);

// True when the line stands in its fields (fieldCount of them, in column
// order, fieldCount < kMaxWords): every word that begins at or before the last
// field's end lies wholly inside one field, and no field holds two words.
// Words after the last field are not looked at, as a fixed-field read ignores
// them. A blank line fits.
bool fitsFields(const LineWords& words, const Field* fields, std::size_t fieldCount);
