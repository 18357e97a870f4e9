// Fuzz target of the publication-file reader: any byte string as an old
// publication file must be read into a saved selection without a crash, keep
// within the capacities, skip what it cannot read, and stop at the end marker.
// Built with libFuzzer by fuzz/build.sh, and run over a generated corpus by
// the publication_fuzz_corpus test.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_scratch.hpp"  // fuzzScratchPath, fuzzFailure
#include "bondag/publication_file.hpp"
#include "terminal/unit_table.hpp"

namespace {

constexpr int kFileUnit = 43;
constexpr int kMessageUnit = 44;

const char* scratchPath() { return fuzzScratchPath("publication"); }

[[noreturn]] void broken(const char* what) { fuzzFailure("publication", what); }

// What the reader should have kept, worked out line by line from the text.
struct Expected {
  int distances = 0;
  int angles = 0;
};

Expected expectedCounts(std::string_view text) {
  Expected expected;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    PublicationRecord record;
    if (readPublicationRecord(line, record) != 0) continue;
    if (record.flag == 'Y' || record.flag == 'y') {
      if (record.kind == 0 && expected.distances < kMaxSavedDistances) ++expected.distances;
      if (record.kind == 1 && expected.angles < kMaxSavedAngles) ++expected.angles;
    }
    if (record.phase >= 10) break;
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  { std::ofstream(scratchPath(), std::ios::binary | std::ios::trunc) << text; }
  if (unitTable().open(kFileUnit, scratchPath(), "r") != 0 || unitTable().open(kMessageUnit, "/dev/null", "w") != 0)
    broken("cannot open the scratch file");
  SavedSelection saved;
  readSavedSelection(kFileUnit, saved, kMessageUnit);
  unitTable().close(kFileUnit);
  unitTable().close(kMessageUnit);

  const Expected expected = expectedCounts(text);
  if (saved.distanceCount() != expected.distances) broken("distance count differs from the lines flagged");
  if (saved.angleCount() != expected.angles) broken("angle count differs from the lines flagged");
  if (saved.distanceCount() > kMaxSavedDistances || saved.angleCount() > kMaxSavedAngles)
    broken("a capacity is exceeded");
  return 0;
}
