// The molecule plot's run: the phase read as the distance program reads it
// (its types' radii raised, its control record's cut-offs), the molecules
// completed and drawn.
#include "molplot_run.hpp"

#include <cstdio>

#include "expfile/directory_records.hpp"  // ReadPhaseTypes
#include "expfile/exp_store.hpp"
#include "geometry/bond_radii.hpp"
#include "geometry/control_record.hpp"
#include "phase/phase_reader.hpp"
#include "terminal/fortran_format.hpp"  // trimRight
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {

// Writes the message to the terminal unit after the program and file name, then stops the run with
// status 1. Because it is noreturn, each caller can use it as a plain guard with no else branch.
[[noreturn]] void refuse(const OpenExperiment& experiment, const std::string& what) {
  unitTable().writeLine(experiment.termUnit, " MOLPLOT: " + experiment.fileName + ": " + what);
  stopRun("MOLPLOT stopped", 1);
}

// A control record that cannot be read (nonzero status) leaves the default control, so a phase
// with no record is still drawn. A record that reads but holds an unparsable number ends the run,
// quoting the offending word and the record key.
DistAngleControl readControl(const OpenExperiment& experiment, int phaseNumber) {
  DistAngleControl control;
  std::string value(68, ' ');
  if (expStore().read(experiment.expUnit, controlRecordKey(phaseNumber), value) != 0) return control;
  std::string badWord;
  if (parseControlRecord(value, control, badWord) != 0)
    refuse(experiment, "the number in \"" + badWord + "\" of record \"" + controlRecordKey(phaseNumber) +
                           "\" cannot be read");
  control.peakOption = "    ";  // the picture shows atoms only
  return control;
}

std::string captionOf(const PhaseModel& phase, const MolplotRequest& request) {
  std::string caption = "Phase " + std::to_string(request.phase);
  const std::string name(trimRight(phase.name));
  if (!name.empty()) caption += " " + name;
  char percent[32];
  std::snprintf(percent, sizeof percent, "%g", request.picture.probability);
  caption += ": " + std::string(percent) + "% probability ellipsoids, view " + request.viewText;
  return caption;
}

}  // namespace

PhaseStructure readPhaseStructure(const OpenExperiment& experiment, int phaseNumber) {
  std::array<int, kPhaseSlots> phaseTypes{};
  ReadPhaseTypes(experiment.expUnit, phaseTypes);
  // phaseNumber must lie from 1 to kPhaseSlots, since it indexes phaseTypes directly; a type of
  // zero or less marks a slot with no phase.
  const int phaseType = phaseTypes[static_cast<std::size_t>(phaseNumber - 1)];
  if (phaseType <= 0) refuse(experiment, "there is no phase " + std::to_string(phaseNumber));
  const DistAngleControl control = readControl(experiment, phaseNumber);

  PhaseStructure result;
  PhaseReadReport report;
  const int status = readPhaseRecords(experiment.expUnit, 0, PhaseRequest{phaseNumber, phaseType, "    "},
                                      CovarianceFile{}, result.phase, report);
  // Status 1 means a record was absent and faultKey names it; any other nonzero status carries its
  // own text in report.fault.
  if (status == 1) refuse(experiment, "record \"" + report.faultKey + "\" of phase " + std::to_string(phaseNumber) + " is missing");
  if (status != 0) refuse(experiment, report.fault);
  if (result.phase.atoms.empty()) refuse(experiment, "phase " + std::to_string(phaseNumber) + " has no atoms");
  // Radii are raised before the images and molecules are built, so the bond search and the
  // completion both see the raised values.
  raiseBondRadii(result.phase);
  const PhaseImages images = buildPhaseImages(result.phase, control);
  // The cell range the cut-offs reach is checked before completion, so an oversized search stops
  // the run with advice instead of being attempted.
  if (!images.extent.withinBound())
    refuse(experiment, "the distance cut-offs of phase " + std::to_string(phaseNumber) +
                           " take the bond search across too many cells; lower DMAX and DAGL");
  result.structure = completeMolecules(result.phase, images, control);
  return result;
}

void runMolplot(const OpenExperiment& experiment, const MolplotRequest& request) {
  const PhaseStructure read = readPhaseStructure(experiment, request.phase);
  MoleculePicture picture = buildPicture(read.phase, read.structure, request.picture);
  picture.caption = captionOf(read.phase, request);

  std::string error;
  // An empty output means the X window; a null figure leaves its reason in error.
  std::unique_ptr<Figure> figure = openFigure({request.output, 8.0f, 0.75f}, error);
  if (!figure) refuse(experiment, error);
  drawPicture(*figure, picture);
  if (figure->close() != 0) refuse(experiment, figure->errorText());
  // This count and the summary below are written only after the figure has closed without error,
  // since a close failure ends the run first.
  if (const int flat = picture.atomsWithoutEllipsoid(); flat > 0)
    unitTable().writeLine(experiment.termUnit, " MOLPLOT: " + std::to_string(flat) +
                                                  " drawn atoms have no positive definite U: shown as small circles");
  // The summary names the output file, so it is skipped when drawing to the X window.
  if (!request.output.empty())
    unitTable().writeLine(experiment.termUnit, " MOLPLOT: " + std::to_string(picture.atoms.size()) + " atoms and " +
                                                  std::to_string(picture.bonds.size()) + " bonds drawn to " +
                                                  request.output);
}
