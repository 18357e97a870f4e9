// The listing's opening for a program's run on an experiment.
#include "expfile/run_prologue.hpp"

#include <string>

#include "expfile/exp_store.hpp"
#include "expfile/record_keys.hpp"   // kDescriptionKey
#include "terminal/fixed_field.hpp"  // Field, fieldText
#include "terminal/listing.hpp"

namespace {

constexpr Field kDescriptionTitle{3, 66};  // of the description record's value

}  // namespace

void writeRunPrologue(const OpenExperiment& experiment, std::string_view programName, std::string_view description,
                      BannerOnTerminal bannerOnTerminal) {
  std::string value(68, ' ');
  expStore().read(experiment.expUnit, kDescriptionKey, value);
  listing().setTitle(fieldText(value, kDescriptionTitle));
  if (bannerOnTerminal == BannerOnTerminal::first) {
    listing().banner(experiment.termUnit, programName, description);
    if (experiment.listUnit == experiment.termUnit) return;
  }
  listing().pageHeader(experiment.listUnit);
  listing().banner(experiment.listUnit, programName, description);
}
