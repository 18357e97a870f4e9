// Runs the publication-file fuzz target over a generated corpus where
// libFuzzer is not used: publication files as BONDAG writes them (header,
// flagged and unflagged distance and angle lines, end marker, lines after it)
// and mutations of them (flipped, cut, inserted bytes, repeated lines).
// Argument: the number of inputs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bondag/publication_file.hpp"
#include "corpus_mutator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

char flag(std::mt19937& random) { return "YNyn "[random() % 5]; }

int small(std::mt19937& random, int range) { return static_cast<int>(random() % static_cast<unsigned>(range)); }

std::string seedFile(std::mt19937& random) {
  std::string text = publicationHeader(small(random, 30), static_cast<float>(small(random, 100000)) * 0.37f) + "\n";
  // Now and then more flagged lines than the capacities hold.
  const int lines = random() % 50 == 0 ? 1100 + small(random, 200) : small(random, 60);
  for (int k = 0; k < lines; ++k) {
    const int phase = 1 + small(random, 9);
    std::string line;
    if (random() % 3) {
      line = publicationDistanceLine(true, {phase, 1 + small(random, 40), 1 + small(random, 40), small(random, 400) - 200, 555 + small(random, 20)},
                                     1.5f, 0.001f);
    } else {
      line = publicationAngleLine(true, {phase, 1 + small(random, 40), 1 + small(random, 40), 1 + small(random, 40), 1, 555, -2, 545},
                                  109.5f, 0.05f);
    }
    line[0] = flag(random);
    text += line + (random() % 20 == 0 ? "\r\n" : "\n");
  }
  if (random() % 4) text += std::string(kPublicationEndMarker) + "\n";
  if (random() % 3 == 0) text += publicationDistanceLine(true, {1, 1, 2, 1, 555}, 1.0f, 0.0f) + "\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int inputs = argc > 1 ? std::atoi(argv[1]) : 1000;
  // Lines of text: a line repeated, long runs, and the flags, signs, digits
  // and separators the reader looks at.
  CorpusMutator mutator(20261211u, {.edits = kFlipByte | kCut | kInsertByte | kMarkerByte | kRepeatUnit | kInsertRun,
                                     .minEdits = 1, .maxEdits = 6, .markers = "Yy9-+ \t\n\r0"});
  for (int i = 0; i < inputs; ++i) {
    std::string text = seedFile(mutator.random());
    if (i % 4) mutator.mutate(text);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  std::printf("%d passed, 0 failed\n", inputs);
  return 0;
}
