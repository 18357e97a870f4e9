// Runs the reflection-file fuzz target over a generated corpus where libFuzzer
// is not used: well-formed HKLF files (with batch numbers, CR LF, implied
// decimals, terminators followed by text) and CIF reflection loops, and
// mutations of them (flipped, cut, inserted and erased bytes, repeated
// lines). Argument: the number of inputs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "corpus_mutator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// A CIF with a _refln_ loop, its rows drawn from these.
std::string seedCif(std::mt19937& random) {
  static const char* const kRows[] = {"1 2 3 100.5(3) 2.5\n", "-1 0 2 7 1\n", "0 0 0 1 1\n", "2 0 0 ? 1\n",
                                      "1 1 1 '3.5' 0.5\n", "9 9 99999 1 1\n", "1 2 3 1e39 1\n", "4 4 4 .\n"};
  std::string bytes(1, static_cast<char>(random() | 2));
  bytes += random() % 2 ? "data_x\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n"
                          "_refln_F_squared_meas\n_refln_F_squared_sigma\n"
                        : "#\ndata_y\nloop_\n_refln.index_h\n_refln.index_k\n_refln.index_l\n_refln.F_meas\n_refln.F_sigma\n";
  const int count = static_cast<int>(random() % 12);
  for (int i = 0; i < count; ++i) bytes += kRows[random() % std::size(kRows)];
  return bytes;
}

std::string seedFile(std::mt19937& random) {
  if (random() % 4 == 0) return seedCif(random);
  static const char* const kLines[] = {
      "   1   2   3  123.45    2.50\n", "  -1  -2  -3  100.00    1.00   7\n", "   0   0   4   -5.00    3.00\r\n",
      "   1   1   0    1234     100\n", "   0   0   0    0.00    0.00\n",   "   0   0   0\nTITL after the end\n",
      "9999-999   1 9.9E+37    0.01\n",  "   1   2   3  123.45    0.00\n",   "\n",
      "   5   5   5 1.0E-45 1.0E-45\n",  "   2   0   0  nan      inf\n",     "  12  -7   3 99999.9 99999.9\n",
  };
  std::string bytes(1, static_cast<char>(random() & ~2u));  // the target's HKLF, F/F**2 and group choice
  const int count = static_cast<int>(random() % 30);
  for (int i = 0; i < count; ++i) bytes += kLines[random() % std::size(kLines)];
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const int inputs = argc > 1 ? std::atoi(argv[1]) : 1000;
  // Lines of text: a line repeated, long runs, and the digits, signs, points,
  // exponents, quotes, s.u. brackets and line ends the readers look at. The
  // first byte (the target's choices) stays.
  CorpusMutator mutator(2311u, {.edits = kFlipByte | kCut | kInsertByte | kEraseRun | kMarkerByte | kRepeatUnit |
                                         kInsertRun,
                                .minEdits = 1, .maxEdits = 4, .keep = 1, .markers = " -+.0E9\n\r'()?"});
  for (int i = 0; i < inputs; ++i) {
    std::string file = seedFile(mutator.random());
    if (i % 3) mutator.mutate(file);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  }
  std::printf("%d passed, 0 failed\n", inputs);
  return 0;
}
