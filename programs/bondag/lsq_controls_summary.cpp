// Least-squares controls summary: the control items read into a control block,
// and the listing lines that show them.
#include "lsq_controls_summary.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "expfile/directory_records.hpp"  // ReadHistogramDirectory, HistogramKeyPrefix, kPhaseSlots
#include "expfile/exp_record.hpp"         // kValueLength
#include "expfile/exp_store.hpp"
#include "terminal/fixed_field.hpp"     // Field, fieldText, readIntField
#include "terminal/fortran_format.hpp"  // fmtI, fmtF, padRight, trimRight
#include "terminal/listing.hpp"
#include "terminal/number_field.hpp"         // readNumber
#include "terminal/run_stop.hpp"  // missingRecordStop
#include "terminal/unit_table.hpp"

namespace {

// readLsqControlItems reads at most records 1 to 9, so the single digit of the key never
// overflows.
constexpr int kLastControlRecord = 9;  // the record number is one key column
// Item slot s of a record starts at column kFirstItemColumn + s*kLsqItemLength, so slot 0 starts
// at column 3.
constexpr int kFirstItemColumn = 3;    // of a control record's value

// One 8-character item.
constexpr Field kKeyword{1, 4};
// Columns 5 to 8 of an item hold its value; the keyword fills columns 1 to 4.
constexpr Field kValueField{5, 4};
constexpr Field kWeightDigit{5, 1};        // "WGT ": the weight type
// Example: "WGT 2050" gives weight type 2 from column 5 and coefficient 50/1000 = 0.050 from
// columns 6 to 8.
constexpr Field kWeightThousandths{6, 3};  // "WGT ": the coefficient in thousandths
constexpr Field kConjugateAnswer{8, 1};    // CONJ: "Y" or not

// A histogram's " EPHAS" record: an extraction code per phase, and the flag.
constexpr Field kExtractionCodes{1, 45};
// Phase p's code lies at columns 1+(p-1)*5 to p*5 of the record; for example, phase 3 is at
// columns 11 to 15.
constexpr int kExtractionCodeWidth = 5;
constexpr Field kExtractionFlag{50, 1};
// A histogram's " NREF " record: "Y" when it holds reflections to extract into.
constexpr Field kReflectionsPresent{25, 1};

// keywordOf matches text as a prefix of the item, using the entry's own length.
struct KeywordText {
  std::string_view text;  // compared on its length: 4 characters, MODWGT on 6
  LsqKeyword keyword;
};

// The first entry whose text begins the item wins. "WGT " includes its blank, so "WGTX" matches
// nothing, and "MODWGT" needs all six characters.
constexpr KeywordText kKeywords[] = {
    {"WGHT", LsqKeyword::WeightType},         {"WGT ", LsqKeyword::Weight},
    {"DSMN", LsqKeyword::MinimumDSpacing},    {"DSMX", LsqKeyword::MaximumDSpacing},
    {"RFN-", LsqKeyword::RefineOn},           {"MODWGT", LsqKeyword::ModifiedWeights},
    {"VIBR", LsqKeyword::RmsDisplacement},    {"SGLM", LsqKeyword::IOverSigmaCutOff},
    {"SGLU", LsqKeyword::SingleCrystalUpper}, {"FREE", LsqKeyword::RfreeFraction},
    {"MARQ", LsqKeyword::MarquardtFactor},    {"CONJ", LsqKeyword::ConjugateGradient},
    {"XRYX", LsqKeyword::WavelengthLimit},    {"CVRG", LsqKeyword::Convergence},
    {"MBW ", LsqKeyword::Bandwidth},          {"MAXX", LsqKeyword::MaximumShift},
    {"MXCY", LsqKeyword::MaximumCycles},      {"TUKE", LsqKeyword::Tukey},
    {"PRNT", LsqKeyword::PrintFlags},         {"NEGI", LsqKeyword::NegativeIntensities},
};

// Weight-function texts by weight type; type 2 has a line of its own.
constexpr std::string_view kWeightTexts[] = {" W = Wght", " W = 1.0", " SigmaFoSq = SigmaFoSq + (  "};
// Weight types 0 and 1 are padded to this width, so both function lines have the same length.
constexpr int kWeightTextWidth = 28;

constexpr std::string_view kPrintFlagLines[] = {
    " List changes, etc. in the Reciprocal Metric Tensor",
    " Print the correlation matrix",
    " Print the Least-Squares matrices and vectors",
    " List the complete constraint matrix",
    " List the linear constraint matrix",
    " List the applied shifts and shift factors for all variables",
    " List the Reciprocal metric tensor Variance-Covariance terms",
    " Print all parameters for each cycle",
    " Print summary shift/esd data after last cycle",
    " Print zero/unit pole figure constraint terms",
    " Write parameter name, value, esd file",
};

// writeMissingLsqControls writes these lines to the listing and to the terminal.
constexpr std::string_view kMissingControlsBlock[] = {
    "***** ERROR *****",
    " No LSQREF control data was found.",
    "  You need to run the 'L' option in the",
    "  the main menu of SETUPR",
    " ***** ERROR *****",
};

// An item shorter than an entry's text yields a shorter substring, which cannot match. An item
// with no match gives nullopt and is skipped by interpretLsqControlItems.
std::optional<LsqKeyword> keywordOf(std::string_view item) {
  for (const KeywordText& entry : kKeywords)
    if (item.substr(0, entry.text.size()) == entry.text) return entry.keyword;
  return std::nullopt;
}

// The value field read by the free-format reader; an unreadable field gives 0.
float fieldNumber(std::string_view text) {
  int status = 0;
  // The status is not examined; the whole field width is handed to the reader.
  return readNumber(text, static_cast<int>(text.size()), status);
}

// Truncation toward zero; values beyond the integer range are held at its ends.
int truncated(float value) {
  // Casting a NaN or an out-of-range float to int is undefined in C++, hence these guards. In
  // range, 3.9 gives 3 and -3.9 gives -3.
  if (std::isnan(value)) return 0;
  // 2147483648.0f is exactly 2^31, the first value past INT32_MAX.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int>(value);
}

// 10**(exponent/100), in double and rounded back; beyond single precision it
// is infinite, as the arithmetic of the refinement program gives it.
float convergenceLimit(int exponent) {
  // The division is done in float before pow. For example, exponent -200 gives 10^-2 = 0.01, while
  // 4000 gives 1e40, which exceeds FLT_MAX and becomes INFINITY.
  const double limit = std::pow(10.0, static_cast<double>(static_cast<float>(exponent) / 100.0f));
  return limit > FLT_MAX ? INFINITY : static_cast<float>(limit);
}

// Each item overwrites only the fields of its own keyword, so a keyword repeated later in the list
// replaces the earlier value.
void applyItem(LsqKeyword keyword, std::string_view item, LsqControlBlock& block) {
  const std::string_view valueField = fieldText(item, kValueField);
  switch (keyword) {
    case LsqKeyword::WeightType:
      block.weightType = truncated(fieldNumber(valueField));
      break;
    case LsqKeyword::Weight:
      // A character that is not a digit leaves the weight type as it was.
      readIntField(fieldText(item, kWeightDigit), block.weightType);
      block.weightCoefficient = fieldNumber(fieldText(item, kWeightThousandths)) / 1000.0f;
      break;
    case LsqKeyword::MinimumDSpacing: {
      // The value is in thousandths, floored at 0.01. 0.25/d² is (1/2d)², by Bragg's law the
      // (sinθ/λ)² at that spacing. For example, "1500" gives d = 1.5 and 0.25/2.25 = 0.1111, while
      // a blank value gives 0.01 and 2500.
      const float dMin = std::max(fieldNumber(valueField) / 1000.0f, 0.01f);
      block.minimumDSpacing = dMin;
      block.upperSinThetaOverLambdaSq = 0.25f / (dMin * dMin);
      break;
    }
    case LsqKeyword::MaximumDSpacing: {
      // The value is in hundredths. A zero, negative or unreadable value (NaN fails the test)
      // becomes 100. For example, "1000" gives 10.0 and a lower limit of 0.0025.
      float dMax = fieldNumber(valueField) / 100.0f;
      if (!(dMax > 0.0f)) dMax = 100.0f;
      block.maximumDSpacing = dMax;
      block.lowerSinThetaOverLambdaSq = 0.25f / (dMax * dMax);
      break;
    }
    case LsqKeyword::RefineOn:
      // Only the exact text "Fsq " selects 1; any other value, blanks included, selects 0.
      block.refineOnFSquared = valueField == "Fsq " ? 1 : 0;
      break;
    case LsqKeyword::ModifiedWeights:
      // The keyword alone sets the flag; its value field is never read.
      block.modifiedWeights = -1;
      break;
    case LsqKeyword::RmsDisplacement:
      block.rmsDisplacement = fieldNumber(valueField) / 100.0f;
      break;
    case LsqKeyword::IOverSigmaCutOff:
      block.iOverSigmaCutOff = fieldNumber(valueField) / 10.0f;
      break;
    case LsqKeyword::SingleCrystalUpper:
      block.singleCrystalUpperLimit = fieldNumber(valueField) / 10.0f;
      break;
    case LsqKeyword::RfreeFraction:
      // The value is in ten-thousandths; for example, "0500" gives 0.05.
      block.rfreeFraction = fieldNumber(valueField) / 10000.0f;
      break;
    case LsqKeyword::MarquardtFactor:
      block.marquardtFactor = fieldNumber(valueField);
      break;
    case LsqKeyword::ConjugateGradient:
      block.conjugateGradient = fieldText(item, kConjugateAnswer) == "Y";
      break;
    case LsqKeyword::WavelengthLimit:
      block.wavelengthLimit = fieldNumber(valueField) / 100.0f;
      break;
    case LsqKeyword::Convergence:
      block.convergenceExponent = truncated(fieldNumber(valueField));
      block.convergenceLimit = convergenceLimit(block.convergenceExponent);
      break;
    case LsqKeyword::Bandwidth:
      block.bandwidth = truncated(fieldNumber(valueField));
      break;
    case LsqKeyword::MaximumShift:
      block.maximumShift = fieldNumber(valueField);
      break;
    case LsqKeyword::MaximumCycles:
      block.maximumCycles = truncated(fieldNumber(valueField));
      break;
    case LsqKeyword::Tukey:
      readIntField(valueField, block.tukeyCutOff);  // unchanged when not an integer
      break;
    case LsqKeyword::PrintFlags:
      block.printFlags = truncated(fieldNumber(valueField));
      break;
    case LsqKeyword::NegativeIntensities:
      // A value that is neither " Z  " nor " O  " leaves the setting as it was.
      if (valueField == " Z  ") block.negativeIntensities = 0;
      if (valueField == " O  ") block.negativeIntensities = 2;
      break;
  }
}

// The listing unit and its page accounting.
class SummaryLines {
 public:
  // The class keeps page reservation and writing on one unit, so every line is reserved with the
  // listing's page accounting before it is written.
  SummaryLines(int unit, Listing& pages) : unit_(unit), pages_(pages) {}

  void reserve(int count) { pages_.reserve(unit_, count); }
  void write(std::string_view line) { unitTable().writeLine(unit_, line); }
  // The usual case: reserve the lines, then write them.
  void group(std::initializer_list<std::string> lines) {
    reserve(static_cast<int>(lines.size()));
    for (const std::string& line : lines) write(line);
  }

 private:
  int unit_;
  Listing& pages_;
};

std::string blanks(int count) { return std::string(count, ' '); }

void writeWeightBlock(SummaryLines& out, const LsqControlBlock& block) {
  std::string function;
  // Example: a coefficient of 0.05 gives "   " + " SigmaFoSq = SigmaFoSq + (  " + "0.050" +
  // "*FoSq)^2". The tests on weight type keep the index into kWeightTexts within 0 and 1.
  if (block.weightType == 2)
    function = blanks(3) + std::string(kWeightTexts[2]) + fmtF(block.weightCoefficient, 5, 3) + "*FoSq)^2";
  else if (block.weightType == 0 || block.weightType == 1)
    function = blanks(12) + padRight(kWeightTexts[block.weightType], kWeightTextWidth);
  else
    function = blanks(12);  // no text for other weight types
  // The function line and the three lines around it are reserved as one group of four.
  out.group({" The Single crystal Least Squares weight function is", function,
             "  Wght = 1.0/(SigmaFoSq)**2 for FoSq refinements", "  Wght = (2*Fo/SigmaFoSq)**2 for Fo refinements"});
}

// Lines come from the block copy saved with the entry, so each line shows the settings as they
// stood right after its item, not the final ones.
void writeEntry(SummaryLines& out, const LsqControlEntry& entry) {
  const LsqControlBlock& block = entry.block;
  switch (entry.keyword) {
    case LsqKeyword::WeightType:
    // WGHT and WGT each write the whole weight block, so a list holding both writes it twice.
    case LsqKeyword::Weight:
      writeWeightBlock(out, block);
      break;
    case LsqKeyword::MinimumDSpacing:
      out.group({" Minimum D-spacing is " + fmtF(block.minimumDSpacing, 6, 3)});
      break;
    case LsqKeyword::MaximumDSpacing:
      out.group({" Maximum D-spacing is " + fmtF(block.maximumDSpacing, 5, 2)});
      break;
    case LsqKeyword::RefineOn:
      // The line shows the item's raw value field, not the 0 or 1 stored in the block.
      out.group({" Refine on " + padRight(entry.valueField, 4)});
      break;
    case LsqKeyword::ModifiedWeights: {
      const std::string note = blanks(30) + "*****  Note  *****";
      out.group({note, blanks(8) + " All single crystal weights are scaled by Min(Fo/Fc,Fc/Fo)**4", note});
      break;
    }
    case LsqKeyword::RmsDisplacement:
      out.group({" RMS atom displacement applied before each cycle = " + fmtF(block.rmsDisplacement, 5, 3)});
      break;
    case LsqKeyword::IOverSigmaCutOff:
    case LsqKeyword::SingleCrystalUpper:
      // The I/SigI cut-off is listed once, after all entries, by writeLsqControls and only for F
      // refinement; SGLU has no line.
      break;  // listed by the I/SigI line, or not at all
    case LsqKeyword::RfreeFraction:
      out.group({" Fraction of single crystal reflections used for Rfree = " + fmtF(block.rfreeFraction, 5, 3)});
      break;
    case LsqKeyword::MarquardtFactor:
      out.group({" Marquardt factor for matrix inversion = " + fmtF(block.marquardtFactor, 5, 2)});
      break;
    case LsqKeyword::ConjugateGradient:
      out.group({block.conjugateGradient ? " Conjugate gradient method will be used"
                                         : " Gauss elimination with pivots will be used"});
      break;
    case LsqKeyword::WavelengthLimit:
      out.group({" Use data with Lambda < " + fmtF(block.wavelengthLimit, 7, 4)});
      break;
    case LsqKeyword::Convergence:
      // This line is written before its reservation.
      out.write(" Convergence for Sum(shift/esd)**2 less than " + fmtF(block.convergenceLimit, 6, 2));
      out.reserve(1);
      break;
    case LsqKeyword::Bandwidth:
      out.group({" LS Matrix bandwidth is " + fmtI(block.bandwidth, 5)});
      break;
    case LsqKeyword::MaximumShift:
      out.group({" Maximum atom shift is " + fmtF(block.maximumShift, 5, 2)});
      break;
    case LsqKeyword::MaximumCycles:
      out.group({" Maximum number of cycles is " + fmtI(block.maximumCycles, 4)});
      break;
    case LsqKeyword::Tukey:
      out.group({block.tukeyCutOff < 1
                     ? std::string(" Do not apply Tukey Robust/Resistant weighting")
                     : " Apply Tukey Robust/Resistantweighting. Disregard data when (obs-calc)/sig >" +
                           fmtI(block.tukeyCutOff, 4)});
      break;
    case LsqKeyword::PrintFlags: {
      // The bits are tested in table order, so the lines come out in the order of kPrintFlagLines,
      // each reserved separately.
      unsigned bit = 1;
      for (std::string_view line : kPrintFlagLines) {
        if ((static_cast<unsigned>(block.printFlags) & bit) != 0) out.group({std::string(line)});
        bit <<= 1;
      }
      break;
    }
    case LsqKeyword::NegativeIntensities:
      out.reserve(1);  // reserved even when the value names neither choice
      if (entry.valueField == " Z  ") out.write(" If I<0.0, set I=0.0");
      if (entry.valueField == " O  ") out.write(" Omit negative reflections with I<0.0");
      break;
  }
}

}  // namespace

// Record 1 gives the key "  LSQR CDAT1".
std::string lsqControlKey(int record) { return "  LSQR CDAT" + fmtI(record, 1); }

// Reads records CDAT1, CDAT2, … in turn and cuts each value into fixed-width items, padding every
// item to kLsqItemLength. It stops at kMaxLsqControlItems items or after record 9. It returns 1
// only when CDAT1 itself cannot be read; a later missing record ends the list with 0 and keeps the
// items read so far.
int readLsqControlItems(int experimentUnit, std::vector<std::string>& items) {
  items.clear();
  const std::size_t capacity = kMaxLsqControlItems;
  for (int record = 1; record <= kLastControlRecord && items.size() < capacity; ++record) {
    std::string value(kValueLength, ' ');
    if (expStore().read(experimentUnit, lsqControlKey(record), value) != 0) return record == 1 ? 1 : 0;
    for (int slot = 0; slot < kLsqItemsPerRecord && items.size() < capacity; ++slot) {
      const Field itemField{kFirstItemColumn + slot * kLsqItemLength, kLsqItemLength};
      // Padding keeps every item at full width even if the field read from the value is shorter.
      items.push_back(padRight(fieldText(value, itemField), kLsqItemLength));
    }
  }
  return 0;
}

// The items are applied in order to one block. Each recognised item appends an entry holding its
// keyword, its raw value field and a copy of the block at that point; unrecognised items leave no
// entry.
LsqControlsSummary interpretLsqControlItems(const std::vector<std::string>& items) {
  LsqControlsSummary summary;
  LsqControlBlock& block = summary.block;
  // Any item beyond kMaxLsqControlItems is ignored.
  const std::size_t kept = std::min(items.size(), static_cast<std::size_t>(kMaxLsqControlItems));
  for (std::size_t i = 0; i < kept; ++i) {
    const std::string item = padRight(items[i], kLsqItemLength);
    // Items after the first blank one are ignored, even if they are not blank.
    if (trimRight(item).empty()) break;  // the list ends at the first blank item
    const std::optional<LsqKeyword> keyword = keywordOf(item);
    if (!keyword) continue;
    applyItem(*keyword, item, block);
    summary.entries.push_back({*keyword, std::string(fieldText(item, kValueField)), block});
  }
  // This default applies to F refinement when SGLM is absent or zero. It is set after the loop, so
  // only the final block carries it, and the entries' copies never do.
  if (block.refineOnFSquared == 0 && block.iOverSigmaCutOff == 0.0f) block.iOverSigmaCutOff = 1.0f;
  return summary;
}

// Only histograms whose padded type starts with 'P' and has a blank fourth character are examined;
// a missing type pads to blanks and is skipped. Each flagged histogram adds one extraction note.
// structureFactorExtraction is overwritten at each examined histogram, so it keeps the last one's
// flag.
void readStructureFactorExtraction(int experimentUnit, LsqControlsSummary& summary) {
  int count = 0;
  std::vector<std::string> types;
  ReadHistogramDirectory(experimentUnit, count, types);
  for (int histogram = 1; histogram <= count; ++histogram) {
    const std::size_t index = static_cast<std::size_t>(histogram - 1);
    const std::string type = padRight(index < types.size() ? types[index] : "", 4);
    if (type[0] != 'P' || type[3] != ' ') continue;
    const std::string prefix = HistogramKeyPrefix(histogram);
    std::string extraction(kValueLength, ' ');
    expStore().read(experimentUnit, prefix + " EPHAS", extraction);  // blank when missing
    const std::string_view flag = fieldText(extraction, kExtractionFlag);
    summary.block.structureFactorExtraction = flag == "Y" || flag == "T" ? 1 : 0;
    if (summary.block.structureFactorExtraction == 0) continue;
    summary.extractions.push_back({histogram, std::string(fieldText(extraction, kExtractionCodes))});

    std::string reflections(kValueLength, ' ');
    // The return value is ignored: an unread record stays blank, so column 25 is not "Y".
    expStore().read(experimentUnit, prefix + " NREF ", reflections);
    const bool reflectionsPresent = fieldText(reflections, kReflectionsPresent) == "Y";
    for (int phase = 1; phase <= kPhaseSlots; ++phase) {
      int code = 0;
      const Field codeField{1 + (phase - 1) * kExtractionCodeWidth, kExtractionCodeWidth};
      if (readIntField(extraction, codeField, code) != 0) code = 0;  // not a number: no extraction
      // Any phase with code 1 in a histogram without extraction reflections sets the flag, which
      // no later histogram clears.
      if (code == 1 && !reflectionsPresent) summary.extractionWithoutReflections = true;
    }
  }
}

// The extraction scan runs after interpretation because interpretation replaces the whole summary.
// On failure the summary is reset, so callers never see stale entries.
int readLsqControls(int experimentUnit, LsqControlsSummary& summary) {
  std::vector<std::string> items;
  if (readLsqControlItems(experimentUnit, items) != 0) {
    summary = LsqControlsSummary{};
    return 1;
  }
  summary = interpretLsqControlItems(items);
  readStructureFactorExtraction(experimentUnit, summary);
  return 0;
}

// The listing order is the entries in item order, then the I/SigI line for F refinement, then two
// lines for each extraction note.
void writeLsqControls(int listingUnit, const LsqControlsSummary& summary, Listing& pages) {
  SummaryLines out(listingUnit, pages);
  for (const LsqControlEntry& entry : summary.entries) writeEntry(out, entry);
  if (summary.block.refineOnFSquared == 0)
    out.group({" I/SigI cut-off is " + fmtF(summary.block.iOverSigmaCutOff, 5, 2)});
  for (const ExtractionNote& note : summary.extractions)
    out.group({" Structure factors will be extracted from histogram " + fmtI(note.histogram, 2),
               " using extraction method codes " + padRight(note.methodCodes, kExtractionCodes.width)});
}

// The message goes to the listing and, unless the listing is the terminal itself, also to the
// terminal, so it is never shown there twice.
void writeMissingLsqControls(int listingUnit) {
  for (std::string_view line : kMissingControlsBlock) unitTable().writeLine(listingUnit, line);
  if (listingUnit == UnitTable::kTerminalOut) return;
  for (std::string_view line : kMissingControlsBlock) unitTable().writeLine(UnitTable::kTerminalOut, line);
}

// The two flags are passed back only after the controls have been read and listed; when CDAT1 is
// missing, the error lines are written and the key is handed to missingRecordStop first.
void printLsControls(int experimentUnit, int listingUnit, bool& extractionWithoutReflections,
                     bool& conjugateGradient) {
  LsqControlsSummary summary;
  if (readLsqControls(experimentUnit, summary) != 0) {
    writeMissingLsqControls(listingUnit);
    missingRecordStop(lsqControlKey(1));
  }
  writeLsqControls(listingUnit, summary, listing());
  extractionWithoutReflections = summary.extractionWithoutReflections;
  conjugateGradient = summary.block.conjugateGradient;
}
