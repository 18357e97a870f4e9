// Fuzz target of the CIF import's reading path: any byte string as a CIF goes
// through gemmi's parser, our s.u. number reader and the import's planning
// (space-group symbol, site symmetry, parameters) without a crash, and every
// refusal names the file. Built with libFuzzer by fuzz/build_cif.sh, and run
// over a corpus and its mutations by the cif_import_fuzz_corpus test.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_scratch.hpp"  // fuzzFailure
#include "expwrite/cif_import.hpp"
#include "expwrite/cif_number.hpp"
#include "expwrite/cif_structure.hpp"

namespace {

[[noreturn]] void broken(const char* what) { fuzzFailure("cif_import", what); }

// Sends the text through readCifNumber and aborts unless the status lies between kCifNumberRead
// and kCifNumberInvalid, a read number is finite with a finite s.u. of zero or more, and any other
// status leaves value, s.u. and hasSu at zero.
void checkNumber(std::string_view text) {
  CifNumber number;
  const int status = readCifNumber(text, number);
  if (status < kCifNumberRead || status > kCifNumberInvalid) broken("a number status out of range");
  // The negated test !(su >= 0.0) also catches a NaN s.u., since every comparison with NaN is
  // false.
  if (status == kCifNumberRead && (!std::isfinite(number.value) || !(number.su >= 0.0) || !std::isfinite(number.su)))
    broken("a number read as not finite or with a negative s.u.");
  if (status != kCifNumberRead && (number.value != 0.0 || number.su != 0.0 || number.hasSu))
    broken("a number not read left a value behind");
}

void checkPlan(const CifReading& reading, const ImportPlan& plan) {
  if (plan.phases.size() != reading.structures.size() || plan.phases.size() > kMaxImportedPhases)
    broken("phases planned that are not the blocks with atom sites");
  if (plan.typeNames.size() > kMaxImportedTypes) broken("more atom types than an experiment holds");
  const CovariancePlan& covariance = plan.covariance;
  if (covariance.variances.size() != covariance.variableLabels.size()) broken("a variable without its label");
  // Starting at 0 means the first term only needs a parameter of at least 1. After that,
  // parameters may repeat but never fall: 1, 1, 2 passes and 2, 1 aborts. Parameter and variable
  // are 1-based indices into names and variances.
  int previous = 0;
  for (const CovariancePlan::Term& term : covariance.terms) {
    if (term.parameter < previous || term.parameter < 1 || term.parameter > int(covariance.names.size()))
      broken("a constraint term out of order or naming no parameter");
    if (term.variable < 1 || term.variable > int(covariance.variances.size())) broken("a term naming no variable");
    previous = term.parameter;
  }
  for (float variance : covariance.variances)
    if (!(variance > 0.0f) || !std::isfinite(variance)) broken("a variance that is not positive");
  for (const ImportedPhase& phase : plan.phases)
    for (const ImportedAtom& atom : phase.atoms) {
      if (atom.label.empty() || atom.label.size() > 8 || atom.typeName.size() > 8) broken("a name that cannot be stored");
      if (atom.multiplicity < 1) broken("an atom without a multiplicity");
      if (!(atom.occupancy >= 0.0 && atom.occupancy <= 1.0)) broken("an occupancy outside 0 to 1");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Only the first line reaches the number reader. With no newline, find gives npos and substr
  // takes the whole input.
  checkNumber(text.substr(0, text.find('\n')));
  CifReading reading;
  std::string fault;
  const int status = readCifText(text, "fuzz.cif", reading, fault);
  if (status < 0 || status > 2) broken("a reading status out of range");
  if (status != 0) {
    // rfind from position 0 is a prefix test: every refusal's fault must begin with "file
    // fuzz.cif".
    if (fault.rfind("file fuzz.cif", 0) != 0) broken("a refusal that does not name the file");
    return 0;
  }
  ImportPlan plan;
  // Planning runs only on a reading that returned 0, and its refusals must name the file the same
  // way.
  if (planImport(reading, "fuzz.cif", plan, fault) != 0) {
    if (fault.rfind("file fuzz.cif", 0) != 0) broken("a refusal that does not name the file");
    return 0;
  }
  checkPlan(reading, plan);
  return 0;
}
