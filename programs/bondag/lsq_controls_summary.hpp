// The least-squares controls summary BONDAG lists before each phase's tables:
// the controls LSQREF last ran with (the items of the "  LSQR CDAT<n>" records)
// and the powder histograms whose structure factors it extracts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class Listing;

// At most this many control items are kept, 8 to a record.
constexpr int kMaxLsqControlItems = 30;
constexpr int kLsqItemsPerRecord = 8;
constexpr int kLsqItemLength = 8;

// "  LSQR CDAT" and the record number as one digit (1 to 9).
std::string lsqControlKey(int record);

// The recognised control keywords, in the order they are tested.
enum class LsqKeyword {
  WeightType,           // WGHT
  Weight,               // "WGT ": weight type and coefficient
  MinimumDSpacing,      // DSMN
  MaximumDSpacing,      // DSMX
  RefineOn,             // RFN-
  ModifiedWeights,      // MODWGT
  RmsDisplacement,      // VIBR
  IOverSigmaCutOff,     // SGLM
  SingleCrystalUpper,   // SGLU
  RfreeFraction,        // FREE
  MarquardtFactor,      // MARQ
  ConjugateGradient,    // CONJ
  WavelengthLimit,      // XRYX
  Convergence,          // CVRG
  Bandwidth,            // "MBW "
  MaximumShift,         // MAXX
  MaximumCycles,        // MXCY
  Tukey,                // TUKE
  PrintFlags,           // PRNT
  NegativeIntensities,  // NEGI
};

// The control block of the least-squares program, from its defaults. Fields
// the program leaves unset until their keyword appears start at 0 here.
struct LsqControlBlock {
  int convergenceExponent = -200;
  float convergenceLimit = 0.0f;         // 10**(exponent/100), set by CVRG
  float iOverSigmaCutOff = 0.0f;         // 0 is listed as 1.0
  float singleCrystalUpperLimit = 1.0e20f;
  int maximumCycles = 1;
  int weightType = 0;
  float weightCoefficient = 0.0f;
  float minimumDSpacing = 0.01f;  // as DSMN lists it (the default matches the upper limit)
  float maximumDSpacing = 0.0f;   // as DSMX lists it; 0: no lower limit given
  float lowerSinThetaOverLambdaSq = 0.0f;   // 0.25/dmax**2
  float upperSinThetaOverLambdaSq = 2500.0f;  // 0.25/dmin**2
  float maximumShift = 0.0f;
  int negativeIntensities = 1;  // 0 set to zero, 1 keep, 2 omit
  int refineOnFSquared = 0;
  int bandwidth = 0;
  float marquardtFactor = 1.0f;
  int printFlags = 0;
  float wavelengthLimit = 100.0f;
  int structureFactorExtraction = 0;
  int modifiedWeights = 0;  // -1 when MODWGT is given
  float rfreeFraction = 0.0f;
  float rmsDisplacement = 0.0f;
  int tukeyCutOff = 0;
  bool conjugateGradient = false;
};

// One recognised item, with the block as it stood just after the item: its
// lines show those values.
struct LsqControlEntry {
  LsqKeyword keyword;
  std::string valueField;  // item characters 5-8
  LsqControlBlock block;
};

// A histogram whose structure factors are extracted.
struct ExtractionNote {
  int histogram;
  std::string methodCodes;  // value characters 1-45 of its " EPHAS" record
};

// What the summary lists.
struct LsqControlsSummary {
  LsqControlBlock block;                 // after the last item (and the extraction)
  std::vector<LsqControlEntry> entries;  // recognised items, in list order
  std::vector<ExtractionNote> extractions;
  bool extractionWithoutReflections = false;
};

// Gathers the 8-character items of "  LSQR CDAT1", "  LSQR CDAT2", ... until a
// record is missing; at most kMaxLsqControlItems are kept.
// 0: read; 1: no control record 1 (items empty).
int readLsqControlItems(int experimentUnit, std::vector<std::string>& items);

// Interprets the items from the block's defaults, up to the first all-blank
// item. Items shorter than 8 characters read as blank-padded.
LsqControlsSummary interpretLsqControlItems(const std::vector<std::string>& items);

// Powder histograms (type "P" with a blank fourth character) whose " EPHAS"
// flag is "Y" or "T": adds their notes and sets the extraction field and the
// extraction-without-reflections flag from the " NREF " records.
void readStructureFactorExtraction(int experimentUnit, LsqControlsSummary& summary);

// The three steps above. 0: read; 1: no control record 1.
int readLsqControls(int experimentUnit, LsqControlsSummary& summary);

// Writes the summary's lines to the listing unit, reserving them on the pages
// counted by `pages`: each item's lines, the I/SigI line (refinements on F
// only) and the extraction lines.
void writeLsqControls(int listingUnit, const LsqControlsSummary& summary, Listing& pages);

// The error block for an experiment without control records, on the listing
// and on the terminal (once when the listing is the terminal). Reserves nothing.
void writeMissingLsqControls(int listingUnit);

// BONDAG's call, once per processed phase after the heading " The Current
// Least-Squares controls are": reads the controls from the experiment and
// lists them on listingUnit with the process's listing page accounting, and
// returns the extraction-without-reflections and conjugate-gradient flags.
// Without control record 1 it writes the error block and ends the run through
// the missing-record stop naming "  LSQR CDAT1".
void printLsControls(int experimentUnit, int listingUnit, bool& extractionWithoutReflections,
                     bool& conjugateGradient);
