// Per-histogram records through the experiment store.
#include "expfile/histogram_records.hpp"

#include "expfile/directory_records.hpp"  // HistogramKeyPrefix
#include "expfile/exp_record.hpp"  // kValueLength
#include "expfile/exp_store.hpp"
#include "terminal/fixed_field.hpp"  // readIntField

namespace {

// Columns 1 to 5 of the 68-column value, where readHistogramInteger looks for the integer.
constexpr Field kIntegerValue{1, 5};

// The key is the histogram's prefix followed by the 6-character item, for example histogram 3 and
// item "REFLEN" give HistogramKeyPrefix(3) then "REFLEN".
std::string histogramKey(int histogram, std::string_view item) {
  return HistogramKeyPrefix(histogram) + std::string(item);
}

}  // namespace

int readHistogramRecord(int experimentUnit, int histogram, std::string_view item, std::string& value) {
  // The value is blanked to the full value length before the store reads into it.
  value.assign(kValueLength, ' ');
  return expStore().read(experimentUnit, histogramKey(histogram, item), value);
}

int readHistogramInteger(int experimentUnit, int histogram, std::string_view item, int& value) {
  std::string text;
  // A missing record returns 1 before any parsing, so the caller's value keeps what it held, such
  // as a default.
  if (readHistogramRecord(experimentUnit, histogram, item, text) != 0) return 1;
  return readIntField(text, kIntegerValue, value);
}

void writeHistogramRecord(int experimentUnit, int histogram, std::string_view item, std::string_view value) {
  WRITEXP(experimentUnit, histogramKey(histogram, item), value);
}
