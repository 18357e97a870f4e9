// Runs the CIF import's fuzz target over a corpus where libFuzzer is not
// used: the files given and, for each, mutations of it (flipped, cut,
// inserted and repeated bytes and lines, digits and brackets put in), by
// the corpus mutator every driver shares.
// Arguments: the number of mutations per file, then the files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "corpus_mutator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run(const std::string& text) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MUTATIONS FILE...\n", argv[0]);
    return 2;
  }
  const int mutations = std::atoi(argv[1]);
  // CIF text: flipped, cut, inserted and erased bytes, a line repeated, and
  // the digits, points, s.u. brackets, quotes and separators the readers look at.
  CorpusMutator mutator(20261212u, {.edits = kFlipByte | kCut | kInsertByte | kEraseRun | kMarkerByte | kRepeatUnit,
                                    .minEdits = 1, .maxEdits = 4, .markers = "0123456789.()?-+/,;'\"_ \n\txyzXYZ"});
  long inputs = 0;
  for (int f = 2; f < argc; ++f) {
    std::ifstream in(argv[f], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[f]);
      return 1;
    }
    const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run(seed);
    for (int m = 0; m < mutations; ++m) {
      std::string text = seed;
      mutator.mutate(text);
      run(text);
    }
    inputs += 1 + mutations;
  }
  std::printf("%ld inputs\n", inputs);
  return 0;
}
