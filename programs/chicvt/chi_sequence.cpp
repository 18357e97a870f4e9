// CHI file names of a numbered sequence.
#include "chi_sequence.hpp"

#include <algorithm>
#include <string>

#include "terminal/fortran_format.hpp"  // trimRight

namespace {

// Position (0-based) of the first "." of the file name, directories skipped
// so that "../run_1/scan_1.chi" splits at ".chi"; npos when there is none.
std::size_t firstDot(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return name.find('.', slash == std::string_view::npos ? 0 : slash + 1);
}

// The data-set number, of any number of digits that an int holds.
// 0: read; 1: characters that are not all digits, or none (then the name has
// no data-set number: "scan_blank.xy" is no data set); 2: more digits than a
// number of the sequence can have.
int sequenceNumber(std::string_view digits, int& number) {
  constexpr std::size_t kMostDigits = 9;
  number = 0;
  if (digits.empty()) return 1;
  for (char c : digits)
    if (c < '0' || c > '9') return 1;
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  if (digits.size() - first > kMostDigits) return 2;
  for (char c : digits) number = 10 * number + (c - '0');
  return 0;
}

std::string unreadableNumber(std::string_view name) {
  return " ERROR - the data set number of " + std::string(name) + " has more digits than a sequence can count";
}

}  // namespace

int parseFirstName(std::string_view name, ChiSequence& sequence, std::string& message) {
  name = trimRight(name);
  const std::size_t dot = firstDot(name);
  if (dot == std::string_view::npos) {
    message = " ERROR - no '.' in the file name " + std::string(name);
    return 1;
  }
  const std::size_t slash = name.rfind('/', dot);
  const std::size_t underscore = name.rfind('_', dot);
  if (underscore == std::string_view::npos || (slash != std::string_view::npos && underscore < slash)) {
    message = " ERROR - no '_' before the '.' in the file name " + std::string(name);
    return 1;
  }
  const std::string_view digits = name.substr(underscore + 1, dot - underscore - 1);
  if (const int status = sequenceNumber(digits, sequence.firstNumber); status != 0) {
    message = status == 2 ? unreadableNumber(name)
                          : " ERROR - no data set number before the '.' in the file name " + std::string(name);
    return status;
  }
  sequence.prefix = std::string(name.substr(0, underscore + 1));
  sequence.suffix = std::string(name.substr(dot));
  // Zero-padded names keep the first name's width: run_0001 ... run_0010.
  sequence.minDigits = static_cast<int>(digits.size());
  return 0;
}

int parseLastName(std::string_view name, ChiSequence& sequence, std::string& message) {
  name = trimRight(name);
  if (name.substr(0, sequence.prefix.size()) != sequence.prefix) {
    message = " ERROR - first & last files not from sequence";
    return 1;
  }
  const std::size_t dot = firstDot(name);
  if (dot == std::string_view::npos || dot < sequence.prefix.size()) {
    message = " ERROR - no '.' in the file name " + std::string(name);
    return 2;
  }
  const std::string_view digits = name.substr(sequence.prefix.size(), dot - sequence.prefix.size());
  if (const int status = sequenceNumber(digits, sequence.lastNumber); status != 0) {
    message = status == 2 ? unreadableNumber(name)
                          : " ERROR - no data set number before the '.' in the file name " + std::string(name);
    return 2;
  }
  return 0;
}

std::string sequenceName(const ChiSequence& sequence, int number) {
  std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < sequence.minDigits) digits.insert(0, sequence.minDigits - digits.size(), '0');
  return sequence.prefix + digits + sequence.suffix;
}

std::string outputName(std::string_view chiName) {
  chiName = trimRight(chiName);
  return std::string(chiName.substr(0, firstDot(chiName))) + ".TLK";
}
