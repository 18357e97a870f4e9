// Parsing the distance program's control record.
#include "geometry/control_record.hpp"

#include "terminal/fortran_format.hpp"  // padRight, trimRight
#include "terminal/number_field.hpp"       // readNumber
#include "terminal/term_input.hpp"      // ScanItem, UpperCase

namespace {

constexpr int kWordLength = 4;  // words are compared on 4 characters

// The words of a record, taken one after the other with ScanItem.
class WordReader {
 public:
  explicit WordReader(std::string_view text) : text_(text) {}
  // The next word (without its ending character); empty when none is left.
  std::string next() {
    std::string item(text_.size() + 1, ' ');
    int length = 0;
    ScanItem(text_, position_, item, length);
    item.resize(static_cast<std::size_t>(length));
    return item;
  }

 private:
  std::string_view text_;
  int position_ = 1;
};

// The first 4 characters, upper-cased and blank-padded.
std::string keyword(const std::string& word) {
  std::string head = padRight(word, kWordLength);
  UpperCase(head, kWordLength);
  return head;
}

// The cut-off after its keyword. 0: read; 1: not a number.
int readCutoff(WordReader& words, std::string_view name, float& cutoff, bool& absent, std::string& badWord) {
  const std::string word = words.next();
  int status = 0;
  const float value = readNumber(word, static_cast<int>(word.size()), status);
  if (status != 0) {
    badWord = std::string(name) + " " + word;
    return 1;
  }
  cutoff = value;
  absent = false;
  return 0;
}

}  // namespace

std::string controlRecordKey(int phase) { return "  BDAG CDAT" + std::to_string(phase % 10); }

int parseControlRecord(std::string_view value, DistAngleControl& control, std::string& badWord) {
  control = DistAngleControl{};
  WordReader words(value);
  int status = 0;
  if (keyword(words.next()) == "DMAX") status |= readCutoff(words, "DMAX", control.dmax, control.dmaxAbsent, badWord);
  if (keyword(words.next()) == "DAGL") status |= readCutoff(words, "DAGL", control.dagl, control.daglAbsent, badWord);
  control.peakOption = keyword(words.next());
  const std::string mode = words.next();
  control.coordinateMode = mode.empty() ? "DFLT" : keyword(mode);
  return status;
}
