// The plain numbers of the reflection readers: a whole text read as a finite
// real or an integer, a leading '+' allowed, nothing else around it.
#pragma once

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

// false: not a finite real (from_chars alone would take "inf" and "nan").
inline bool parsePlainReal(std::string_view text, double& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() ||
      !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-' || text.front() == '.'))
    return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// false: not an integer that an int holds.
inline bool parsePlainIndex(std::string_view text, int& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}
