// The run of the distance program: inputs read once, then phase after phase
// the tables before the distances, the distances and the angles, each line
// with its page accounting, on the listing and in the publication file.
#include "bondag/bondag_run.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/bond_angles.hpp"
#include "geometry/bond_radii.hpp"  // raiseBondRadii: the cut-offs the search and the radii table use
#include "geometry/hydrogen_bonds.hpp"
#include "geometry/torsion_angles.hpp"
#include "bondag/bondag_listing.hpp"
#include "geometry/control_record.hpp"
#include "geometry/distance_search.hpp"
#include "bondag/geom_cif.hpp"
#include "bondag/lsq_controls_summary.hpp"  // printLsControls
#include "cryst/site_symmetry.hpp"
#include "expfile/exp_store.hpp"
#include "expfile/record_keys.hpp"  // kLeastSquaresRunKey
#include "phase/covariance_check.hpp"  // loadCovarianceFile
#include "phase/phase_reader.hpp"
#include "terminal/atomic_file.hpp"     // runTemporaryPath, removeStaleTemporaries, commitFailureText
#include "terminal/fixed_field.hpp"     // Field, readRealField
#include "terminal/fortran_format.hpp"  // fmtI
#include "terminal/listing.hpp"
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {

constexpr Field kRunValue{50, 15};  // of the run record's value

constexpr int kProgressInterval = 100;  // atoms between progress lines
constexpr int kPageBreakLines = 200;    // reserved and given back: a page break
constexpr int kFullPage = 700;          // a line count that breaks the page at the next reservation

void writeLines(int unit, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) unitTable().writeLine(unit, line);
}

// A line on the listing, and on the terminal too when the listing is a file.
void tellBoth(const BondagRun& run, const std::string& line) {
  unitTable().writeLine(run.listUnit, line);
  if (run.listUnit != run.termUnit) unitTable().writeLine(run.termUnit, line);
}

// --- Tables before the distances --------------------------------------------

void writeLsqSection(const BondagRun& run) {
  if (!run.hasRunRecord) return;
  Listing& pages = listing();
  pages.reserve(run.listUnit, 2);
  writeLines(run.listUnit, lsqRunLines(run.runRecordValue));
  writeLines(run.listUnit, lsqControlsHeading());
  pages.reserve(run.listUnit, 2);
  bool extractionWithoutReflections = false, conjugateGradient = false;
  printLsControls(run.expUnit, run.listUnit, extractionWithoutReflections, conjugateGradient);
  pages.reserve(run.listUnit, 1);
  unitTable().writeLine(run.listUnit, " ");
  if (run.covariance.nameCount == 0) {
    writeLines(run.listUnit, missingCovarianceLines());
    pages.reserve(run.listUnit, 2);
  }
}

void writeRadiiTable(const BondagRun& run, const PhaseModel& phase) {
  std::vector<TypeRadii> rows;
  for (const AtomTypeData& type : phase.types) rows.push_back({type.name, type.bondRadius, type.angleRadius});
  listing().reserve(run.listUnit, phase.typeCount() + 3);
  writeLines(run.listUnit, radiiTable(rows));
}

// The cell-tie rule and the cell block; the lattice block shows the tied
// uncertainties and the cut-offs the control record gives (0 where it gives
// none: those are formed per atom pair).
void writeLatticeBlock(BondagRun& run, PhaseModel& phase, const DistAngleControl& control) {
  cellBlock(phase.spaceGroup.laueClass, phase.cell, run.work);
  const CellMetric& cell = phase.cell;
  const std::array<float, 6> sigmas = {cell.lengthSigmas[0], cell.lengthSigmas[1], cell.lengthSigmas[2],
                                       cell.cosineSigmas[0], cell.cosineSigmas[1], cell.cosineSigmas[2]};
  listing().reserve(run.listUnit, 7);
  writeLines(run.listUnit, latticeBlock(cell.lengths, cell.angleCosines, sigmas, control.dmaxAbsent ? 0.0f : control.dmax,
                                        control.daglAbsent ? 0.0f : control.dagl));
}

// The atom list with site symmetries; its heading again after a page break.
void writeAtomList(const BondagRun& run, const PhaseModel& phase) {
  Listing& pages = listing();
  pages.reserve(run.listUnit, 10);
  pages.reserve(run.listUnit, -10);
  bool headingShown = false;
  for (int k = 0; k < phase.atomCount(); ++k) {
    const AtomEntry& atom = phase.atoms[static_cast<std::size_t>(k)];
    const SiteSymmetry site = siteSymmetry(atom.xyz, phase.spaceGroup);
    if (pages.reserve(run.listUnit, 1) != 0 || !headingShown) {
      pages.reserve(run.listUnit, 2);
      writeLines(run.listUnit, atomHeading());
      headingShown = true;
    }
    unitTable().writeLine(run.listUnit, atomLine({atom.label, atom.xyz, atom.xyzSigma, site.name, atom.typeName, k + 1,
                                                  atom.fraction, atom.fractionSigma}));
  }
}

// --- Distances and angles -----------------------------------------------------

// What the distance and angle writers share for one phase.
struct PhaseOutput {
  BondagRun& run;
  const PhaseModel& phase;
  int phaseNumber;
  bool oncrMode;
  bool distanceHeadingShown = false;
  PhaseGeometry geometry;  // for the phase's block of the geometry CIF
};

const std::string& atomLabel(const PhaseModel& phase, int atom) {
  return phase.atoms[static_cast<std::size_t>(atom - 1)].label;
}

int atomType(const PhaseModel& phase, int atom) { return phase.atoms[static_cast<std::size_t>(atom - 1)].typeIndex; }

// The coordinates a distance line shows: the neighbour's fractional position,
// or in ONCR mode its Cartesian position relative to the central atom.
Vec3 printedCoordinates(const PhaseOutput& out, const Vec3& centralXyz, const Vec3& position) {
  if (!out.oncrMode) return position;
  Vec3 difference, cartesian;
  vecSub(position, centralXyz, difference);
  rowTimesMatrix(difference, out.phase.cell.toCartesian, cartesian);
  return cartesian;
}

// A distance or angle of atoms that move together in the refinement (a
// riding atom and its parent): its coordinates add nothing to its variance.
bool movesTogether(const BondagRun& run, std::span<const float> gradient, std::span<const int> codes) {
  return coordinatesHaveUncertainties(run) && coordinatesMoveTogether(run.covariance, gradient, codes);
}

void writeDistances(PhaseOutput& out, int central, const CentralAtomDistances& found) {
  BondagRun& run = out.run;
  Listing& pages = listing();
  const Vec3& centralXyz = out.phase.atoms[static_cast<std::size_t>(central - 1)].xyz;
  std::vector<DistanceLine> lines;
  for (const FoundDistance& d : found.distances)
    lines.push_back({DistanceKey{out.phaseNumber, central, d.neighbourAtom, d.operatorCode, d.translationCode},
                     printedDistance(d.distance), translationCodeUnique(d.translation)});
  const std::vector<bool> flags = savedFlags(run.saved, lines);
  for (std::size_t n = 0; n < found.distances.size(); ++n) {
    const FoundDistance& d = found.distances[n];
    if (d.negativeVariance) {
      pages.reserve(run.listUnit, 1);
      tellBoth(run, negativeVarianceLine(atomType(out.phase, central), atomType(out.phase, d.neighbourAtom)));
    }
    if (pages.reserve(run.listUnit, 1) != 0 || !out.distanceHeadingShown) {
      pages.reserve(run.listUnit, 2);
      writeLines(run.listUnit, distanceHeading(out.oncrMode));
      out.distanceHeadingShown = true;
    }
    const std::string symmetry = symmetryText(d.operatorCode, d.translation[0], d.translation[1], d.translation[2]);
    unitTable().writeLine(run.listUnit,
                          distanceLine({atomLabel(out.phase, central), atomLabel(out.phase, d.neighbourAtom),
                                        d.beyondNearest, d.distance, d.sigma, symmetry,
                                        printedCoordinates(out, centralXyz, d.position)}));
    const bool publish = flags[n];
    unitTable().writeLine(run.publicationUnit, publicationDistanceLine(publish, lines[n].key, d.distance, d.sigma));
    out.geometry.addDistance(central, d, publish, movesTogether(run, d.gradient, d.parameterCodes));
  }
  if (found.neighbours.full()) {
    pages.reserve(run.listUnit, 2);
    writeLines(run.listUnit, neighbourLimitLines());
  }
}

std::string neighbourSymmetry(const NeighbourEntry& entry) {
  return symmetryText(entry.operatorCode, entry.translation[0], entry.translation[1], entry.translation[2]);
}

void writeAngles(PhaseOutput& out, int central, const NeighbourTable& neighbours, const std::vector<BondAngle>& angles) {
  BondagRun& run = out.run;
  Listing& pages = listing();
  out.distanceHeadingShown = false;  // the next atom's distances start with a heading
  pages.reserve(run.listUnit, 4);
  pages.reserve(run.listUnit, -2);
  writeLines(run.listUnit, angleHeading());
  std::vector<AngleLine> lines;
  for (const BondAngle& angle : angles) {
    const NeighbourEntry& p = neighbours.entries[static_cast<std::size_t>(angle.first)];
    const NeighbourEntry& q = neighbours.entries[static_cast<std::size_t>(angle.second)];
    lines.push_back({AngleKey{out.phaseNumber, p.neighbourAtom, central, q.neighbourAtom, p.operatorCode,
                              p.translationCode, q.operatorCode, q.translationCode},
                     printedAngle(angle.degrees),
                     translationCodeUnique(p.translation) && translationCodeUnique(q.translation)});
  }
  const std::vector<bool> flags = savedFlags(run.saved, lines);
  for (std::size_t n = 0; n < angles.size(); ++n) {
    const BondAngle& angle = angles[n];
    const NeighbourEntry& p = neighbours.entries[static_cast<std::size_t>(angle.first)];
    const NeighbourEntry& q = neighbours.entries[static_cast<std::size_t>(angle.second)];
    if (pages.reserve(run.listUnit, 1) != 0) {
      pages.reserve(run.listUnit, 2);
      writeLines(run.listUnit, angleHeading());
    }
    const std::string symmetry1 = neighbourSymmetry(p), symmetry3 = neighbourSymmetry(q);
    unitTable().writeLine(run.listUnit, angleLine({atomLabel(out.phase, p.neighbourAtom), atomLabel(out.phase, central),
                                                   atomLabel(out.phase, q.neighbourAtom), angle.degrees, angle.sigma,
                                                   symmetry1, symmetry3}));
    const bool publish = flags[n];
    unitTable().writeLine(run.publicationUnit, publicationAngleLine(publish, lines[n].key, angle.degrees, angle.sigma));
    out.geometry.addAngle(central, neighbours, angle, publish,
                          movesTogether(run, angle.gradient, angle.parameterCodes));
  }
}

// The phase's data block of the geometry CIF; a line on the listing counts
// what a symmetry code could not express.
void writeGeometryBlock(const BondagRun& run, const PhaseModel& phase, int phaseNumber, const PhaseGeometry& geometry) {
  const bool compactAtoms = run.phaseTypes[static_cast<std::size_t>(phaseNumber - 1)] == kCompactAtomPhaseType;
  const GeomCifBlock block = geomCifBlock(run.baseName, phaseNumber, phase, geometry, compactAtoms);
  writeGeomCifBlock(run.geomCifUnit, block);
  for (const std::string& line : {geomCifLeftOutLine(block), geomCifLeftOutTorsionsLine(block)})
    if (!line.empty()) {
      listing().reserve(run.listUnit, 1);
      unitTable().writeLine(run.listUnit, line);
    }
}

// --- Torsion angles and hydrogen bonds ------------------------------------------

std::string siteSymmetryText(const AtomSite& site) {
  return symmetryText(site.operatorCode, site.translation[0], site.translation[1], site.translation[2]);
}

// A section of lines with its heading, again after every page break.
template <class Item, class LineOf>
void writeSection(const BondagRun& run, const std::vector<std::string>& heading, const std::vector<Item>& items,
                  LineOf lineOf) {
  if (items.empty()) return;
  Listing& pages = listing();
  const int headingLines = static_cast<int>(heading.size());
  pages.reserve(run.listUnit, headingLines + 2);
  pages.reserve(run.listUnit, -2);
  writeLines(run.listUnit, heading);
  for (const Item& item : items) {
    if (pages.reserve(run.listUnit, 1) != 0) {
      pages.reserve(run.listUnit, headingLines);
      writeLines(run.listUnit, heading);
    }
    unitTable().writeLine(run.listUnit, lineOf(item));
  }
}

void writeTorsions(const BondagRun& run, const PhaseModel& phase, const std::vector<TorsionAngle>& torsions) {
  writeSection(run, torsionHeading(), torsions, [&phase](const TorsionAngle& torsion) {
    TorsionListEntry entry{};
    for (int k = 0; k < 4; ++k) {
      entry.names[k] = atomLabel(phase, torsion.sites[k].atom);
      entry.symmetries[k] = siteSymmetryText(torsion.sites[k]);
    }
    entry.angle = static_cast<float>(torsion.degrees);
    entry.sigma = torsion.sigma;
    return torsionLine(entry);
  });
}

void writeHydrogenBonds(const BondagRun& run, const PhaseModel& phase, const std::vector<HydrogenBond>& bonds) {
  writeSection(run, hydrogenBondHeading(), bonds, [&phase](const HydrogenBond& bond) {
    return hydrogenBondLine({atomLabel(phase, bond.donor.atom), atomLabel(phase, bond.hydrogen.atom),
                             atomLabel(phase, bond.acceptor.atom), static_cast<float>(bond.donorHydrogen),
                             bond.donorHydrogenSigma, static_cast<float>(bond.hydrogenAcceptor),
                             bond.hydrogenAcceptorSigma, static_cast<float>(bond.donorAcceptor),
                             bond.donorAcceptorSigma, static_cast<float>(bond.angle), bond.angleSigma,
                             siteSymmetryText(bond.donor), siteSymmetryText(bond.acceptor)});
  });
}

// The hydrogen bonds of the phase: the acceptors are searched for around
// each hydrogen as far as the van der Waals rule reaches, whatever DMAX is.
std::vector<HydrogenBond> findHydrogenBonds(const BondagRun& run, const PhaseModel& phase,
                                            const std::vector<NeighbourTable>& tables,
                                            const GradientVariance& variance) {
  const float reach = acceptorReach(phase);
  if (!(reach > 0.0f)) return {};
  DistAngleControl control;
  control.dmax = reach;
  control.dmaxAbsent = false;
  control.dagl = 0.0f;
  control.daglAbsent = false;
  const PhaseImages images = buildPhaseImages(phase, control);
  if (!images.extent.withinBound()) {
    listing().reserve(run.listUnit, 1);
    tellBoth(run, " The search for hydrogen-bond acceptors is too large for this cell: none are listed");
    return {};
  }
  return computeHydrogenBonds(phase, tables, images, control, variance);
}

// Torsions and hydrogen bonds after the phase's distances and angles: on the
// listing when asked for, in the geometry CIF always.
void writeTorsionsAndHydrogenBonds(PhaseOutput& out, const std::vector<NeighbourTable>& tables,
                                   const GradientVariance& variance) {
  out.geometry.torsions = computeTorsions(out.phase, tables, variance);
  out.geometry.hydrogenBonds = findHydrogenBonds(out.run, out.phase, tables, variance);
  if (out.run.listTorsions) writeTorsions(out.run, out.phase, out.geometry.torsions);
  if (out.run.listHydrogenBonds) writeHydrogenBonds(out.run, out.phase, out.geometry.hydrogenBonds);
}

void writeDistancesAndAngles(BondagRun& run, const PhaseModel& phase, const PhaseImages& images, int phaseNumber,
                             const DistAngleControl& control) {
  const GradientVariance variance = [&run](std::span<const float> gradient, std::span<const int> codes) {
    return gradientVariance(run.work, run.covariance, gradient, codes);
  };
  PhaseOutput out{run, phase, phaseNumber, control.coordinateMode == "ONCR", false, {}};
  out.geometry.cellOnlyUncertainties = !coordinatesHaveUncertainties(run);
  std::vector<NeighbourTable> tables(static_cast<std::size_t>(phase.atomCount()));
  for (int central = 1; central <= phase.atomCount(); ++central) {
    if (central % kProgressInterval == 0) {
      unitTable().write(run.termUnit, " Processing atom " + fmtI(central, 5) + "\r");
      unitTable().flush(run.termUnit);
    }
    CentralAtomDistances found = findDistances(phase, images, control, central, variance);
    writeDistances(out, central, found);
    if (found.neighbours.count() >= 2)
      writeAngles(out, central, found.neighbours, computeAngles(phase, images, found.neighbours, variance));
    tables[static_cast<std::size_t>(central - 1)] = std::move(found.neighbours);
  }
  writeTorsionsAndHydrogenBonds(out, tables, variance);
  writeGeometryBlock(run, phase, phaseNumber, out.geometry);
}

// A control record whose cut-off is not a number: the run stops rather than
// list the phase with a cut-off the user did not give.
[[noreturn]] void badControlRecord(const BondagRun& run, int phaseNumber, const std::string& badWord) {
  tellBoth(run, " Control record \"" + controlRecordKey(phaseNumber) + "\": the number in \"" + badWord +
                    "\" cannot be read");
  stopRun("BONDAG stopped: correct the distance control record", 1);
}

// A cut-off that would take the search across more cells than it can cover
// in reasonable time: the run stops before the phase is listed.
[[noreturn]] void searchTooLarge(const BondagRun& run, int phaseNumber, const PhaseModel& phase,
                                 const DistAngleControl& control, const SearchExtent& extent) {
  const CellMetric& cell = phase.cell;
  std::string cellText;
  for (float length : cell.lengths) cellText += fmtF(length, 10, 4);
  for (float cosine : cell.angleCosines)
    cellText += fmtF(static_cast<float>(std::acos(std::clamp(static_cast<double>(cosine), -1.0, 1.0)) * 180.0 / M_PI), 9, 3);
  const std::string cutoff = control.dmaxAbsent ? "DMAX from the radii" : "DMAX" + fmtF(control.dmax, 9, 3);
  tellBoth(run, " Phase " + std::to_string(phaseNumber) + ": " + cutoff + " on the cell" + cellText);
  tellBoth(run, " would take the distance search across " + std::to_string(extent.cellsAcross[0]) + " x " +
                    std::to_string(extent.cellsAcross[1]) + " x " + std::to_string(extent.cellsAcross[2]) +
                    " cells around each of " + std::to_string(phase.atomCount()) +
                    " atoms: too large a search");
  stopRun("BONDAG stopped: lower DMAX in the distance control record", 1);
}

// Without a covariance file (none, a stale one, one without parameters) every
// uncertainty comes from the cell alone: said once, before the first phase.
void writeNoCovarianceLine(const BondagRun& run) {
  if (coordinatesHaveUncertainties(run)) return;
  listing().reserve(run.listUnit, 1);
  tellBoth(run, noCovarianceLine());
}

void processPhase(BondagRun& run, int phaseNumber, const std::string& controlValue) {
  Listing& pages = listing();
  if (!run.firstPhase) {
    pages.reserve(run.listUnit, kPageBreakLines);
    pages.reserve(run.listUnit, -kPageBreakLines);
  } else {
    writeNoCovarianceLine(run);
  }
  run.firstPhase = false;

  DistAngleControl control;
  std::string badWord;
  if (parseControlRecord(controlValue, control, badWord) != 0) badControlRecord(run, phaseNumber, badWord);

  PhaseModel phase;
  phase.peakDistance = run.peakDistance;
  readPhase(run.expUnit, run.listUnit, PhaseRequest{phaseNumber, run.phaseTypes[phaseNumber - 1], control.peakOption},
            run.covariance, phase);
  run.peakDistance = phase.peakDistance;
  raiseBondRadii(phase);
  const PhaseImages images = buildPhaseImages(phase, control);
  if (!images.extent.withinBound()) searchTooLarge(run, phaseNumber, phase, control, images.extent);

  writeLsqSection(run);
  writeRadiiTable(run, phase);
  writeLatticeBlock(run, phase, control);
  writeAtomList(run, phase);
  pages.lineCount(run.listUnit) = kFullPage;  // the distances start on a new page
  writeDistancesAndAngles(run, phase, images, phaseNumber, control);
}

}  // namespace

bool coordinatesHaveUncertainties(const BondagRun& run) { return run.covariance.nameCount > 0; }

void readRunInputs(BondagRun& run) {
  loadCovarianceFile(run.expUnit, run.listUnit, run.experimentPath, run.covariance);
  std::string value(68, ' ');
  run.hasRunRecord = expStore().read(run.expUnit, kLeastSquaresRunKey, value) == 0;
  if (!run.hasRunRecord) return;
  run.runRecordValue = value;
  if (readRealField(value, kRunValue, 0, run.runValue) != 0)
    ioErrorReport(run.expUnit, "the run value of record \"" + std::string(kLeastSquaresRunKey) + "\" is not a number",
                  run.experimentPath);
}

void openPublicationFile(BondagRun& run) {
  const std::string path = run.baseName + ".BONDAG";
  int unit = run.expUnit + 1;
  FindFreeUnit(unit);
  if (access(path.c_str(), F_OK) == 0) {
    if (const int status = unitTable().open(unit, path, "r"); status != 0)
      ioErrorReport(unit, std::strerror(status), path);
    readSavedSelection(unit, run.saved, run.termUnit);
    unitTable().close(unit);
  }
  // The old file, with the user's flags, stays until the new one is complete;
  // the temporary's name is the run's own, and those of killed runs go.
  removeStaleTemporaries(path);
  const std::string temporary = runTemporaryPath(path);
  if (const int status = unitTable().openAtomic(unit, path, temporary); status != 0)
    ioErrorReport(unit, std::strerror(status), temporary);
  run.publicationUnit = unit;
  unitTable().writeLine(unit, publicationHeader(run.covariance.cycle, run.runValue));
}

void processPhases(BondagRun& run) {
  for (int phaseNumber = 1; phaseNumber <= kPhaseSlots; ++phaseNumber) {
    std::string value(68, ' ');
    if (expStore().read(run.expUnit, controlRecordKey(phaseNumber), value) != 0) continue;
    if (run.phaseTypes[static_cast<std::size_t>(phaseNumber - 1)] <= 0) continue;
    processPhase(run, phaseNumber, value);
  }
}

void closePublicationFile(BondagRun& run) {
  unitTable().writeLine(run.publicationUnit, kPublicationEndMarker);
  const std::string path = run.baseName + ".BONDAG";
  AtomicFile::Step step = AtomicFile::Step::Write;
  if (const int status = unitTable().commit(run.publicationUnit, &step); status != 0)
    ioErrorReport(run.publicationUnit, commitFailureText(step, status), path);
}

void openGeometryCif(BondagRun& run) {
  int unit = run.expUnit + 1;
  if (const int status = openGeomCif(run.baseName, unit); status != 0)
    ioErrorReport(unit, std::strerror(status), runTemporaryPath(geomCifPath(run.baseName)));
  run.geomCifUnit = unit;
}

void closeGeometryCif(BondagRun& run) {
  const std::string path = geomCifPath(run.baseName);
  AtomicFile::Step step = AtomicFile::Step::Write;
  if (const int status = unitTable().commit(run.geomCifUnit, &step); status != 0)
    ioErrorReport(run.geomCifUnit, commitFailureText(step, status), path);
}

void runAllPhases(BondagRun& run) {
  readRunInputs(run);
  openPublicationFile(run);
  openGeometryCif(run);
  processPhases(run);
  closePublicationFile(run);
  closeGeometryCif(run);
}
