// Fuzz target of the version upgrade: an experiment (the input's lines are its
// records) of version 0 to 5 (its version record says which; none is 0) is
// either upgraded in full - version 6, the end record, the file as it was kept whole
// as the backup - or left exactly as it was with nothing beside it; never a
// crash, a stop or a hang. The atom types take their scattering data from the
// committed atomic data file. Built with libFuzzer by fuzz/build_experiment.sh,
// and run over a generated corpus by the upgrade_fuzz_corpus test.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "experiment_input.hpp"  // recordsFromLines
#include "fuzz_scratch.hpp"      // enterFuzzScratchDirectory, fuzzFailure
#include "expfile/directory_records.hpp"  // kCurrentFileVersion
#include "expfile/exp_store.hpp"
#include "expfile/record_keys.hpp"  // kVersionKey
#include "expwrite/experiment_upgrade.hpp"
#include "terminal/fixed_field.hpp"     // readIntField
#include "terminal/fortran_format.hpp"  // fmtI
#include "terminal/unit_table.hpp"

#ifndef TELK_SOURCE_DIR
#error "TELK_SOURCE_DIR names the tree whose data/atmdata.dat the upgrade reads"
#endif

namespace {

constexpr int kExpUnit = 41;
constexpr const char* kFile = "X.EXP";
constexpr const char* kBackup = "X.O01";
constexpr const char* kWorkingCopy = "X.NEW";

[[noreturn]] void broken(const char* what) { fuzzFailure("upgrade", what); }

void setUp() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  enterFuzzScratchDirectory("upgrade");
  setenv("telk", TELK_SOURCE_DIR, 1);
  if (!std::freopen("/dev/null", "w", stdout)) broken("cannot silence standard output");
}

std::string bytesOf(const char* path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path, "rb")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
  }
  return bytes;
}

void writeFile(const char* path, const std::string& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
    broken("cannot write the experiment");
}

// The upgraded file: well formed, version 6 alone, with the end record (which
// the upgrade adds to a file older than version 4, and keeps in a later one).
void checkUpgraded(const std::string& bytes, bool endRecordDue) {
  std::vector<ExpKey> keys;
  std::string fault;
  if (scanExperimentRecords(bytes, keys, fault) != 0) broken("the upgraded file is malformed");
  if (unitTable().open(kExpUnit, kFile, "rb") != 0) broken("the upgraded file cannot be opened");
  std::string value(kValueLength, ' ');
  if (expStore().read(kExpUnit, kVersionKey, value) != 0 || value.substr(0, 5) != fmtI(6, 5))
    broken("the upgraded file is not version 6");
  if (endRecordDue && expStore().read(kExpUnit, kEndKey, value) != 0) broken("the upgraded file lacks the end record");
  expStore().close(kExpUnit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setUp();
  const std::string before = recordsFromLines(std::string_view(reinterpret_cast<const char*>(data), size));
  writeFile(kFile, before);
  if (unitTable().open(kExpUnit, kFile, "r+b") != 0) broken("cannot open the experiment");
  // The version as OPNEXP takes it; a version field that is not a number
  // stops the program before any upgrade, and a current file has none.
  std::string value(kValueLength, ' ');
  int version = 0;
  if (expStore().read(kExpUnit, kVersionKey, value) == 0 && readIntField(value, Field{1, 5}, version) != 0)
    version = kCurrentFileVersion;
  if (version >= kCurrentFileVersion) {
    expStore().close(kExpUnit);
    return 0;
  }
  const bool endRecordDue = version < 4 || expStore().read(kExpUnit, kEndKey, value) == 0;

  const int status = UpgradeExperimentFile(kFile, kExpUnit, version);
  if (expStore().isOpen(kExpUnit) || unitTable().isOpen(kExpUnit)) expStore().close(kExpUnit);
  if (std::filesystem::exists(kWorkingCopy)) broken("the working copy is left behind");
  if (status == 0) {
    checkUpgraded(bytesOf(kFile), endRecordDue);
    if (bytesOf(kBackup) != before) broken("the backup is not the file as it was");
  } else {
    if (bytesOf(kFile) != before) broken("a failed upgrade changed the file");
    if (std::filesystem::exists(kBackup)) broken("a failed upgrade left a backup");
  }
  std::filesystem::remove(kFile);
  std::filesystem::remove(kBackup);
  return 0;
}
