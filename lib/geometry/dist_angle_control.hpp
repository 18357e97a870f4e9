// The per-phase control data of the distance program: distance and angle
// cut-offs, the Fourier-peak option and the coordinate mode of the listing.
#pragma once

#include <string>

// Parsed afresh for every phase from its control record.
struct DistAngleControl {
  float dmax = 0.0f;        // distance cut-off in angstrom
  bool dmaxAbsent = true;   // no DMAX word: the cut-off comes from each pair's bond radii
  float dagl = 0.0f;        // cut-off for neighbours that take part in angles, angstrom
  bool daglAbsent = true;   // no DAGL word: the cut-off comes from each pair's angle radii
  std::string peakOption = "    ";      // 4 characters; "FORA" adds the Fourier peaks
  std::string coordinateMode = "DFLT";  // 4 characters; only "ONCR" changes the listing
};
