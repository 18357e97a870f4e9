// Runs the CIF import's fuzz target over a corpus where libFuzzer is not
// used: the files given and, for each, mutations of it (flipped, cut,
// inserted and repeated bytes and lines, digits and brackets put in).
// Arguments: the number of mutations per file, then the files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string mutated(std::string text, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  static const char kBytes[] = "0123456789.()?-+/,;'\"_ \n\txyzXYZ";
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const std::size_t at = random() % text.size();
    switch (random() % 6) {
      case 0: text[at] = static_cast<char>(random() % 256); break;
      case 1: text[at] = kBytes[random() % (sizeof kBytes - 1)]; break;
      case 2: text.resize(at); break;
      case 3: text.insert(at, 1, kBytes[random() % (sizeof kBytes - 1)]); break;
      case 4: {  // a line repeated
        const std::size_t start = text.rfind('\n', at), end = text.find('\n', at);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        text.insert(from, text.substr(from, (end == std::string::npos ? text.size() : end + 1) - from));
        break;
      }
      default: text.erase(at, random() % 40); break;
    }
  }
  return text;
}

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
  std::mt19937 random(20261212);
  long inputs = 0;
  for (int f = 2; f < argc; ++f) {
    std::ifstream in(argv[f], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[f]);
      return 1;
    }
    const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run(seed);
    for (int m = 0; m < mutations; ++m) run(mutated(seed, random));
    inputs += 1 + mutations;
  }
  std::printf("%ld inputs\n", inputs);
  return 0;
}
