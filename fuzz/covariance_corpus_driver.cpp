// Runs the covariance fuzz target over a generated corpus where libFuzzer is
// not used: well-formed covariance files in both byte orders, both layouts of
// record 1, full and banded matrices, and mutations of them (flipped, cut and
// inserted bytes, counts and markers replaced by extreme values, records
// dropped or repeated). Argument: the number of inputs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "corpus_mutator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

struct Writer {
  bool bigEndian;
  std::string data;
  void word(std::uint32_t w) {
    for (int i = 0; i < 4; ++i) data += static_cast<char>((w >> (bigEndian ? 24 - 8 * i : 8 * i)) & 0xFF);
  }
  void real(float f) {
    std::uint32_t w;
    static_assert(sizeof w == sizeof f);
    __builtin_memcpy(&w, &f, 4);
    word(w);
  }
};

std::string framed(bool bigEndian, const std::string& data) {
  Writer marker{bigEndian, {}};
  marker.word(static_cast<std::uint32_t>(data.size()));
  return marker.data + data + marker.data;
}

std::string seedFile(std::mt19937& random) {
  const bool bigEndian = random() & 1, older = random() & 1;
  const int names = static_cast<int>(random() % 12), variables = static_cast<int>(random() % 10);
  const int bandwidth = random() % 3 == 0 ? 0 : static_cast<int>(random() % 4) + 1;
  Writer r1{bigEndian, {}}, r2{bigEndian, {}}, r3{bigEndian, {}};
  r1.word(random() % 20);
  r1.word(static_cast<std::uint32_t>(names));
  for (int j = 0; j < names; ++j) r1.data += "1" + std::to_string(100 + j % 4) + (j % 2 ? "X   " : "UISO");
  r1.word(static_cast<std::uint32_t>(variables));
  for (int v = 0; v < variables; ++v) r1.word(v), r1.word(0);
  if (!older) r1.real(1.5f);
  const int length = bandwidth == 0 ? variables * (variables + 1) / 2 : (bandwidth + 1) * variables;
  r2.word(static_cast<std::uint32_t>(length));
  r2.word(static_cast<std::uint32_t>(bandwidth));
  for (int e = 0; e < length; ++e) r2.real(static_cast<float>(random() % 100) / 50.0f - 1.0f);
  const int terms = static_cast<int>(random() % 16);
  r3.word(static_cast<std::uint32_t>(terms));
  int parameter = 0;
  for (int t = 0; t < terms; ++t) {
    parameter += static_cast<int>(random() % 2);
    r3.word(static_cast<std::uint32_t>(parameter * 46340 + static_cast<int>(random() % (variables + 1))));
    r3.real(random() % 2 ? 1.0f : -0.5f);
  }
  return framed(bigEndian, r1.data) + framed(bigEndian, r2.data) + framed(bigEndian, r3.data);
}

}  // namespace

int main(int argc, char** argv) {
  const int inputs = argc > 1 ? std::atoi(argv[1]) : 1000;
  // Counts, markers and keys are 4-byte words: extreme values reach them.
  CorpusMutator mutator(4404, {.edits = kFlipByte | kCut | kInsertByte | kExtremeWord | kRepeatTail | kEraseRun,
                                .minEdits = 1, .maxEdits = 3});
  for (int i = 0; i < inputs; ++i) {
    std::string file = seedFile(mutator.random());
    if (i % 4) mutator.mutate(file);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  }
  std::printf("%d inputs run\n", inputs);
  return 0;
}
