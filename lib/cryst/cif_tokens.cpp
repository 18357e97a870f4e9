// CIF tokens: quoting of values and the data block's text.
#include "cryst/cif_tokens.hpp"

#include <algorithm>
#include <cctype>

namespace {

// Characters a CIF 1.1 file may hold besides the line end: printable ASCII.
bool printable(char c) { return c >= ' ' && c <= '~'; }

bool startsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[k])) != word[k]) return false;
  return true;
}

// A value that needs no quotes: no blank, no character that starts another
// token, not a reserved word, not the null values "." and "?".
bool bareValue(std::string_view text) {
  if (text.empty() || text == "." || text == "?") return false;
  if (std::string_view("_#$'\"[];").find(text.front()) != std::string_view::npos) return false;
  for (std::string_view word : {"data_", "save_", "loop_", "global_", "stop_"})
    if (startsWithWord(text, word)) return false;
  return std::none_of(text.begin(), text.end(), [](char c) { return c == ' ' || !printable(c); });
}

}  // namespace

std::string cifValue(std::string_view text) {
  if (text.empty()) return "?";
  if (bareValue(text)) return std::string(text);
  std::string value(text);
  for (char& c : value)
    if (!printable(c)) c = '_';
  // Quoted with the kind of quote the text does not hold; a text that holds
  // both loses its single quotes.
  if (value.find('\'') == std::string::npos) return "'" + value + "'";
  if (value.find('"') == std::string::npos) return "\"" + value + "\"";
  std::replace(value.begin(), value.end(), '\'', '_');
  return "'" + value + "'";
}

std::string cifSanitised(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c == ' ' || !printable(c)) c = '_';
  return result;
}
