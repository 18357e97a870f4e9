// One run of the molecule plot after the experiment is open: the phase and its
// distance control record read, the molecules completed, the picture drawn.
#pragma once

#include <string>

#include "expfile/experiment_file.hpp"  // OpenExperiment
#include "molecule_picture.hpp"

struct MolplotRequest {
  int phase = 1;
  PictureOptions picture;
  std::string viewText = "auto";
  std::string output;  // empty: the X window
};

// Reads the phase (no Fourier peaks), completes its molecules by the
// distance program's bond rule and draws them. Every failure ends the run
// with a message naming the file.
void runMolplot(const OpenExperiment& experiment, const MolplotRequest& request);

// The phase read and its structure completed, as the picture needs them.
struct PhaseStructure {
  PhaseModel phase;
  CompletedStructure structure;
};
PhaseStructure readPhaseStructure(const OpenExperiment& experiment, int phaseNumber);
