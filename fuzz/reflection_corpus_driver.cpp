// Runs the reflection-reader fuzz entry on a fixed, reproducible set of inputs:
// well-formed records of every layout and byte order, then random mutations
// and cuts of them. Exits 0 when every input was handled.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "corpus_mutator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" void rflsumFuzzCleanup();

namespace {

std::string wellFormed(int selector, int words, bool swapped, bool integers, int records) {
  std::string bytes(1, static_cast<char>(selector));
  for (int r = 0; r < records; ++r) {
    for (int w = 1; w <= words; ++w) {
      std::uint32_t word = 0;
      if (w <= 3) {
        const int index = (r * 7 + w * 3) % 11 - 5;
        word = integers ? static_cast<std::uint32_t>(index) : std::bit_cast<std::uint32_t>(static_cast<float>(index));
      } else {
        word = std::bit_cast<std::uint32_t>(static_cast<float>(r + w) * 0.5f);
      }
      if (swapped) word = __builtin_bswap32(word);
      for (int b = 0; b < 4; ++b) bytes += static_cast<char>(word >> (8 * b));
    }
  }
  return bytes;
}

}  // namespace

int main() {
  struct Layout {
    int selector, words;
    bool integers;
  } layouts[] = {{0, 18, true}, {1, 32, false}, {1, 32, true}, {2, 36, false}, {3, 22, false}, {3, 22, true}};
  std::vector<std::string> seeds;
  for (const Layout& layout : layouts)
    for (bool swapped : {false, true}) seeds.push_back(wellFormed(layout.selector, layout.words, swapped, layout.integers, 40));

  // Byte 0 chooses the layout and stays; up to 16 bytes of the records
  // flipped, then a ragged end.
  CorpusMutator flips(20261211u, {.edits = kFlipByte, .minEdits = 1, .maxEdits = 16, .keep = 1});
  CorpusMutator cut(20261212u, {.edits = kCut, .minEdits = 1, .maxEdits = 1, .keep = 1});
  int inputs = 0;
  auto run = [&inputs](const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    ++inputs;
  };
  for (const std::string& seed : seeds) {
    run(seed);
    for (int round = 0; round < 60; ++round) {
      std::string input = seed;
      flips.mutate(input);
      cut.mutate(input);
      if (round % 5 == 0) input[0] = static_cast<char>(flips.random()());  // another layout
      run(input);
    }
  }
  rflsumFuzzCleanup();
  std::printf("%d passed, 0 failed\n", inputs);
  return 0;
}
