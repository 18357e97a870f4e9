// Reads one phase of an experiment into a PhaseModel: atom types and radii,
// name, cell and its uncertainties, space group (with its symmetry listing),
// atoms in either record layout with the uncertainties of their refined
// parameters, and, on request, the Fourier peaks as further atoms.
//
// Keys: the phase prefix is "CRS" + p + two blanks ("CRS1  "); atoms are
// prefix + "AT" + n (3 digits) + "A"/"B" in the two-record layout and prefix +
// "AT" + n (4 upper-case hexadecimal digits) in the compact one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "phase/covariance_file.hpp"  // CovarianceFile
#include "phase/phase_model.hpp"

// Phase-type list entry that selects the compact one-record atom layout.
inline constexpr int kCompactAtomPhaseType = 4;

struct PhaseRequest {
  int phase = 1;           // 1 to 9
  int phaseType = 1;       // the phase's entry in the phase-type list
  std::string peakOption;  // "FORA" (first 4 characters) adds the Fourier peaks
};

// A Fourier peak found too close to an atom.
struct RejectedPeak {
  std::string text;   // the peak record's 12-character text (columns 33-44)
  std::string label;  // the atom's label, 8 characters
  float distance = 0.0f;
};

// What reading a phase leaves besides the model.
struct PhaseReadReport {
  // The space-group record was read and interpreted (its symmetry listing went
  // to the symmetry unit), so the listing's page accounting is due.
  bool spaceGroupRead = false;
  // Peaks were asked for but the phase already has 36 atom types: none added.
  bool peaksRefused = false;
  std::vector<RejectedPeak> rejectedPeaks;  // in the order of the peak records
  std::string faultKey;  // status 1: the missing record's key
  std::string fault;     // status 2: what is wrong, naming the record
};

// Reads phase request.phase from the experiment on expUnit into phase (every
// field except peakDistance, which the caller sets and the peak record may
// overwrite). The space-group interpreter writes the symmetry listing (or its
// error report) on symmetryUnit (0: nowhere); nothing else is written.
// Parameter names are looked up among the covariance file's first nameCount
// names, and their uncertainties come from parameterCovariance.
// 0: read; 1: a mandatory record is missing (report.faultKey; this includes
// the A record of a two-record atom whose B record exists); 2: the phase's
// records are damaged or inconsistent: a number that cannot be read, fewer
// atom records than NATOM says, an atom whose type is not among the type
// records, a peak record too short for the phase's types, or a cell that
// cannot exist (checkCellMetric; the fault names the cell record)
// (report.fault).
int readPhaseRecords(int expUnit, int symmetryUnit, const PhaseRequest& request, const CovarianceFile& covariance,
                     PhaseModel& phase, PhaseReadReport& report);

// " Fourier peak " + text + " is too close to " + label + " at D =" + F6.3.
std::string rejectedPeakLine(const RejectedPeak& peak);

// The phase reader as the distance program calls it: readPhaseRecords with the
// symmetry listing on listUnit, then the listing's page accounting for it
// ((operatorCount - 1)/3 + 11 lines), the refusal of the peaks (1 line) and
// one line per rejected peak (1 line reserved before each). A missing record
// ends the run through the missing-record stop; damaged records through the
// input/output error report naming the experiment file.
void readPhase(int expUnit, int listUnit, const PhaseRequest& request, const CovarianceFile& covariance,
               PhaseModel& phase);
