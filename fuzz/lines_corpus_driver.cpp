// Runs a fuzz target whose input is an experiment as lines (upgrade_fuzz,
// bondag_fuzz) over a generated corpus where libFuzzer is not used: the seed
// experiments named on the command line, and mutations of them the way damaged
// or hand-edited files differ: characters replaced, inserted and dropped,
// numbers replaced by extreme ones (huge, negative, zero, not a number), lines
// dropped, repeated and swapped, files cut short.
// Arguments: the number of inputs, then the seed files (experiment files of
// 82-byte records, or text whose lines are the records).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "experiment_input.hpp"  // linesFromRecords
#include "expfile/exp_store.hpp"  // scanExperimentRecords

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string seedText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read the seed %s\n", path);
    std::exit(2);
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<ExpKey> keys;
  std::string fault;
  return scanExperimentRecords(bytes, keys, fault) == 0 ? linesFromRecords(bytes) : bytes;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Replaces the number that starts at or after column at of the line.
void replaceNumber(std::string& line, std::size_t at, std::mt19937& random) {
  static const char* const kNumbers[] = {"0",       "-1",    "99999", "1E38", "-1E38", "1E-38", "NaN",
                                         "9999999", "0.0001", "-0",   "64",   "255",   "1E9",   "*"};
  const std::size_t start = line.find_first_of("-0123456789", at);
  if (start == std::string::npos) return;
  const std::size_t end = std::min(line.find(' ', start), line.size());
  const std::string number = kNumbers[random() % std::size(kNumbers)];
  // Kept within the field's width where the number fits, so columns hold.
  std::string replacement = number.size() < end - start ? std::string(end - start - number.size(), ' ') + number : number;
  line.replace(start, end - start, replacement);
}

void mutate(std::vector<std::string>& lines, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && !lines.empty(); ++e) {
    std::string& line = lines[random() % lines.size()];
    const std::size_t at = line.empty() ? 0 : random() % line.size();
    switch (random() % 8) {
      case 0: if (!line.empty()) line[at] = static_cast<char>(' ' + random() % 95); break;
      case 1: line.insert(at, 1, " 0123456789.-E"[random() % 14]); break;
      case 2: if (!line.empty()) line.erase(at, 1); break;
      case 3: case 4: replaceNumber(line, at, random); break;
      case 5: lines.erase(lines.begin() + static_cast<long>(random() % lines.size())); break;
      case 6: lines.push_back(lines[random() % lines.size()]); break;
      case 7: std::swap(lines[random() % lines.size()], lines[random() % lines.size()]); break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int inputs = argc > 1 ? std::atoi(argv[1]) : 1000;
  std::vector<std::vector<std::string>> seeds;
  for (int a = 2; a < argc; ++a) seeds.push_back(splitLines(seedText(argv[a])));
  if (seeds.empty()) {
    std::fprintf(stderr, "usage: %s INPUTS SEED...\n", argv[0]);
    return 2;
  }
  std::mt19937 random(1213);
  for (int i = 0; i < inputs; ++i) {
    std::vector<std::string> lines = seeds[static_cast<std::size_t>(i) % seeds.size()];
    if (i >= static_cast<int>(seeds.size())) mutate(lines, random);
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  }
  std::printf("%d inputs run\n", inputs);
  return 0;
}
