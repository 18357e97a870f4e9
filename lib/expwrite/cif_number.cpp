// The CIF number reader: the number and its s.u. taken apart by hand, since
// the value alone is what a general number reader gives.
#include "expwrite/cif_number.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Advances past a run of digits; returns how many there were.
std::size_t skipDigits(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && isDigit(text[at])) ++at;
  return at - start;
}

}  // namespace

namespace {

// Reads an optional sign, digits with an optional fraction, an optional exponent and an optional
// parenthesised s.u., and nothing may follow.
int readParts(std::string_view text, CifNumber& number) {
  if (text == "?" || text == ".") return kCifNumberPlaceholder;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = skipDigits(text, at);
  int decimals = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    decimals = static_cast<int>(skipDigits(text, at));
    // Integer and fraction digits count together, so "5." and ".5" are read but "-." is refused.
    digits += static_cast<std::size_t>(decimals);
  }
  if (digits == 0) return kCifNumberInvalid;
  int exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t start = ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    // The exponent's sign and digits may take at most six characters, which keeps atoi within
    // range.
    if (skipDigits(text, at) == 0 || at - start > 6) return kCifNumberInvalid;
    exponent = std::atoi(std::string(text.substr(start, at - start)).c_str());
  }
  const std::size_t mantissaEnd = at;
  if (at < text.size() && text[at] == '(') {
    std::size_t start = ++at;
    const std::size_t suDigits = skipDigits(text, at);
    if (suDigits == 0 || suDigits > 9 || at >= text.size() || text[at] != ')') return kCifNumberInvalid;
    const double units = std::atof(std::string(text.substr(start, suDigits)).c_str());
    // The s.u. counts units of the mantissa's last digit: "1.234(5)" gives 5 × 10^-3 = 0.005, and
    // "1.2e3(4)" gives 4 × 10^(3-1) = 400.
    number.su = units * std::pow(10.0, exponent - decimals);
    number.hasSu = true;
    ++at;
  }
  if (at != text.size()) return kCifNumberInvalid;
  // Only the text before the parenthesis is converted, so the s.u. does not reach strtod.
  number.value = std::strtod(std::string(text.substr(0, mantissaEnd)).c_str(), nullptr);
  if (!std::isfinite(number.value) || !std::isfinite(number.su)) return kCifNumberInvalid;
  return kCifNumberRead;
}

}  // namespace

int readCifNumber(std::string_view text, CifNumber& number) {
  number = CifNumber{};
  const int status = readParts(text, number);
  // A refused text leaves no partly filled s.u. or value behind.
  if (status != kCifNumberRead) number = CifNumber{};
  return status;
}
