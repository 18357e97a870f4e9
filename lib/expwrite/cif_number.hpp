// Numbers as a CIF writes them, with the standard uncertainty in parentheses
// after the last digit ("0.07872(29)", "1.2E-3(4)", "-5"), and the two
// placeholders of the format: "?" (unknown) and "." (inapplicable).
#pragma once

#include <string_view>

struct CifNumber {
  double value = 0.0;
  double su = 0.0;     // 0 when none is printed
  bool hasSu = false;  // "(n)" followed the number
};

inline constexpr int kCifNumberRead = 0;
inline constexpr int kCifNumberPlaceholder = 1;  // "?" or "."
inline constexpr int kCifNumberInvalid = 2;

// Reads text as a whole: optional sign, digits with an optional decimal point
// (at least one digit), an optional exponent "E"/"e" with optional sign and
// digits, then optionally "(" digits ")". The s.u. counts in units of the
// last printed digit of the mantissa, scaled by the exponent: 1.2E-3(4) is
// 0.0012 with s.u. 0.0004. A value or s.u. that is not finite is invalid.
// kCifNumberRead, kCifNumberPlaceholder or kCifNumberInvalid.
int readCifNumber(std::string_view text, CifNumber& number);
