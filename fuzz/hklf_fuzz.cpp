// Fuzz target of the reflection-file readers: any bytes as the import reads
// a file (SHELX HKLF, MTZ or XDS by how it begins; or, when the first byte
// says so, as a CIF with a _refln_ loop) must be
// read or refused with a message naming the file, never crash; what is read
// holds only sound values, and merges under a Laue group and converts to
// records without a crash. Built with libFuzzer by fuzz/build_hklf.sh, and run
// over a generated corpus by the hklf_fuzz_corpus test.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "cryst/space_group.hpp"
#include "expwrite/reflection_formats.hpp"  // readReflectionFile
#include "expwrite/reflection_merge.hpp"
#include "expwrite/refln_cif_reader.hpp"
#include "expwrite/single_crystal_import.hpp"
#include "fuzz_scratch.hpp"  // fuzzFailure

namespace {

[[noreturn]] void broken(const char* what) { fuzzFailure("hklf", what); }

const SpaceGroupInfo& laueSource(std::uint8_t choice) {
  static const char* const kSymbols[] = {"P -1", "P 21/c", "P 32 2 1", "F m 3 m"};
  static SpaceGroupInfo groups[4];
  static bool interpreted = false;
  if (!interpreted) {
    for (int i = 0; i < 4; ++i)
      if (interpretSpaceGroup(kSymbols[i], groups[i]) != 0) broken("a test symbol is not interpreted");
    interpreted = true;
  }
  return groups[choice % 4];
}

}  // namespace

// The first byte chooses the reader (bit 1: CIF), F or F squared (bit 0, for
// HKLF) and the group (the bits above); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool cif = data[0] & 2;
  MeasuredReflections read;
  std::string message;
  // Other than the CIF, the file goes through the import's choice of reader
  // (SHELX, or MTZ and XDS when it begins as they do).
  ReflectionFileOptions options;
  options.hklf3 = data[0] & 1;
  const int status =
      cif ? readReflnCif(text, "fuzz.hkl", read, message) : readReflectionFile(text, "fuzz.hkl", options, read, message);
  const Measured measured = read.measured;
  if (status != 0) {
    if (message.rfind("fuzz.hkl", 0) != 0) broken("a refusal that does not name the file");
    if (!read.reflections.empty()) broken("reflections kept after a refusal");
    return 0;
  }
  if (read.reflections.empty()) broken("no reflection, yet read");
  for (const MeasuredReflection& r : read.reflections) {
    if (!(r.sigma > 0.0) || !std::isfinite(r.value) || !std::isfinite(r.sigma)) broken("an unsound value was read");
    if (std::abs(r.h) > kLargestIndex || std::abs(r.k) > kLargestIndex || std::abs(r.l) > kLargestIndex)
      broken("an index out of range was read");
    if (r.h == 0 && r.k == 0 && r.l == 0) broken("0 0 0 was read as a reflection");
  }
  MergedReflections merged;
  if (mergeEquivalents(laueSource(data[0] >> 2), read.reflections, merged, message) != 0) broken("no merge");
  if (merged.reflections.empty() || merged.reflections.size() > read.reflections.size()) broken("a merge count");
  for (const SingleCrystalRecord& record : singleCrystalRecords(merged.reflections, measured))
    if (!(record.sigmaF >= 0.0f) || singleCrystalRecordBytes(record).size() != 4 * kImportRecordWords)
      broken("an unsound record");
  return 0;
}
