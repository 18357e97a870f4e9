// Telling a line in fixed fields from one whose numbers stand elsewhere.
#include "chi_line_layout.hpp"

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

// Inclusive last column of a field: start 15, width 15 ends at column 29.
int fieldEnd(const Field& field) { return field.start + field.width - 1; }

}  // namespace

LineWords firstWords(std::string_view line) {
  LineWords result;
  std::size_t position = 0;
  while (result.count < LineWords::kMaxWords) {
    while (position < line.size() && isSeparator(line[position])) ++position;
    if (position >= line.size()) break;
    const std::size_t start = position;
    while (position < line.size() && !isSeparator(line[position])) ++position;
    // position now indexes one past the word, which equals its 1-based last column. For "  12",
    // first = 3 and last = 4.
    result.words[result.count++] = {line.substr(start, position - start), static_cast<int>(start) + 1,
                                    static_cast<int>(position)};
  }
  return result;
}

bool fitsFields(const LineWords& words, const Field* fields, std::size_t fieldCount) {
  // Fields are in column order, so the last one bounds the columns a fixed-field read looks at.
  const int lastColumn = fieldEnd(fields[fieldCount - 1]);
  // One counter per field; fieldCount < kMaxWords keeps every index in range.
  std::array<int, LineWords::kMaxWords> wordsInField{};
  for (std::size_t w = 0; w < words.count; ++w) {
    const LineWord& word = words.words[w];
    if (word.first > lastColumn) break;
    std::size_t f = 0;
    while (f < fieldCount && !(word.first >= fields[f].start && word.last <= fieldEnd(fields[f]))) ++f;
    // Fails if a word straddles fields, lies outside every field, or shares a field with another
    // word.
    if (f == fieldCount || ++wordsInField[f] > 1) return false;
  }
  return true;
}
