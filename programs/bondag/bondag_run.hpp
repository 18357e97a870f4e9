// One run of the distance program after the experiment is open: the covariance
// file and the saved publication selection are read once, then every phase
// with a control record gets its tables, distances and angles on the listing
// and in the new publication file, which replaces the old one only when the
// run completes.
#pragma once

#include <array>
#include <string>

#include "bondag/publication_file.hpp"  // SavedSelection
#include "expfile/directory_records.hpp"  // kPhaseSlots
#include "phase/covariance_file.hpp"
#include "phase/covariance_work.hpp"
#include "phase/phase_model.hpp"  // kMaxAtomTypes

struct BondagRun {
  int expUnit = 0;
  int listUnit = 6;
  int termUnit = 6;
  std::string experimentPath;  // the experiment file's name, ".EXP" included
  std::string baseName;        // the experiment path without its final ".EXP"
  std::array<int, kPhaseSlots> phaseTypes{};
  // The listing's torsion and hydrogen-bond sections (--torsions, --hbonds);
  // the geometry CIF has both loops either way.
  bool listTorsions = false;
  bool listHydrogenBonds = false;

  CovarianceFile covariance;  // empty (no variables) when there is no file
  CovarianceWork work;        // cell block of the current phase

  bool hasRunRecord = false;
  std::string runRecordValue;  // the "  LSQR  RUN " value when present
  float runValue = 0.0f;       // its characters 50-64; 0 without the record

  SavedSelection saved;
  int publicationUnit = 0;
  int geomCifUnit = 0;  // NAME_geom.cif, the run's distances and angles as a CIF
  // Per atom type, least distance of a Fourier peak; carried from phase to phase.
  std::array<float, kMaxAtomTypes> peakDistance{};
  bool firstPhase = true;
};

// Whether a covariance file is in use (read, current, with parameters): else
// the atom coordinates carry no uncertainties into the distances and angles.
bool coordinatesHaveUncertainties(const BondagRun& run);

// Reads the covariance file beside the experiment (its check lines go to the
// listing) and the least-squares run record.
void readRunInputs(BondagRun& run);

// Reads the saved selection from the old publication file, if there is one,
// and opens the new one under a temporary name; writes its header line.
void openPublicationFile(BondagRun& run);

// Every phase 1 to 9 with a control record and a phase-type entry above 0.
void processPhases(BondagRun& run);

// The end marker; the new publication file replaces the old one.
void closePublicationFile(BondagRun& run);

// The geometry CIF beside the publication file: opened under a temporary name
// before the phases (each phase adds its data block), renamed over the old
// one when the run completes.
void openGeometryCif(BondagRun& run);
void closeGeometryCif(BondagRun& run);

// The whole run after the opening: inputs, both output files opened, every
// phase, both files completed and renamed into place.
void runAllPhases(BondagRun& run);
