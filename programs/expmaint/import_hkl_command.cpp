// The import-hkl command: its options, the reading of the reflection file, the
// merge under the phase's Laue group and the addition of the histogram.
#include "import_hkl_command.hpp"

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cryst/space_group.hpp"          // interpretSpaceGroup, spaceGroupErrorText
#include "expfile/directory_records.hpp"  // readFileVersion, ReadPhaseTypes
#include "expfile/record_keys.hpp"        // phaseKeyPrefix, kSpaceGroupItem, kCellLengthsItem, kCellAnglesItem
#include "expfile/exp_store.hpp"
#include "expfile/experiment_open.hpp"  // STRTRN
#include "expwrite/experiment_files.hpp"  // readWholeFile
#include "expwrite/reflection_formats.hpp"  // readReflectionFile
#include "expwrite/hklf_reader.hpp"
#include "expwrite/laue_class_merging.hpp"
#include "expwrite/reflection_merge.hpp"
#include "expwrite/single_crystal_import.hpp"
#include "terminal/fixed_field.hpp"     // Field, fieldText, readRealField
#include "terminal/fortran_format.hpp"  // fmtI, fmtF, trimRight
#include "terminal/run_stop.hpp"
#include "terminal/unit_table.hpp"

namespace {

enum class Merging { Default, Merge, Unmerged };

struct ImportOptions {
  Merging merging = Merging::Default;
  bool hklf3 = false;
  std::optional<double> wavelength;
  std::string valueColumn, sigmaColumn;  // --columns VALUE,SIGMA (MTZ)
  std::optional<UnitCell> cell;  // --cell: phase 1 made from it
  char lattice = 'P';
  std::string experiment, reflectionFile;
};

constexpr Field kSymbolField{3, 20};  // of "CRSn  SG SYM"
constexpr double kLongestWavelength = 9999.0;  // " ICONS" holds F10.5
constexpr double kShortestWavelength = 0.000005;  // F10.5 writes a shorter one as 0.00000

void say(std::string_view line) { unitTable().writeLine(UnitTable::kTerminalOut, line); }

[[noreturn]] void refuse(const std::string& why, const std::string& experimentFile) {
  say(" *** ERROR - " + why);
  if (!experimentFile.empty()) say(" " + experimentFile + " is left as it was");
  stopRun("Run terminated in EXPMAINT", 1);
}

bool parseWavelength(std::string_view text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value) &&
         value >= kShortestWavelength && value <= kLongestWavelength;
}

// The six numbers after --cell: a, b, c (angstrom, above 0) and alpha,
// beta, gamma (degrees, strictly between 0 and 180).
UnitCell readCellOption(int argc, char** argv, int& i, const CommandLine& rules) {
  UnitCell cell{};
  for (int n = 0; n < 6; ++n) {
    if (i + 1 >= argc) refuseCommandLine(rules, "--cell needs six numbers: a b c alpha beta gamma");
    const std::string_view text = argv[++i];
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool length = n < 3;
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        !(value > 0.0) || (length && value > 9999.0) || (!length && value >= 180.0))
      refuseCommandLine(rules, "the cell " + std::string(length ? "length" : "angle") + " \"" + std::string(text) +
                                   "\" is not a number " + (length ? "of angstroms above 0" : "of degrees between 0 and 180"));
    cell[static_cast<std::size_t>(n)] = value;
  }
  return cell;
}

// Takes the command's own options out of the command line; what is left goes
// through the shared reader (--help, unknown options, "--").
ImportOptions readOptions(int argc, char** argv, const CommandLine& rules) {
  ImportOptions options;
  std::vector<char*> rest{argv[0]};
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || argument == "--" || argument.substr(0, 2) != "--") {
      optionsEnded = optionsEnded || argument == "--";
      rest.push_back(argv[i]);
      continue;
    }
    if (argument == "--merge" || argument == "--unmerged") {
      const Merging chosen = argument == "--merge" ? Merging::Merge : Merging::Unmerged;
      if (options.merging != Merging::Default && options.merging != chosen)
        refuseCommandLine(rules, "--merge and --unmerged exclude each other");
      options.merging = chosen;
    } else if (argument == "--cell") {
      options.cell = readCellOption(argc, argv, i, rules);
    } else if (argument == "--lattice") {
      if (i + 1 >= argc) refuseCommandLine(rules, "--lattice needs a letter: P, A, B, C, I, F or R");
      const std::string_view letter = argv[++i];
      if (letter.size() != 1 || std::string_view("PABCIFR").find(static_cast<char>(std::toupper(letter[0]))) ==
                                    std::string_view::npos)
        refuseCommandLine(rules, "the lattice \"" + std::string(letter) + "\" is not one of P, A, B, C, I, F, R");
      options.lattice = static_cast<char>(std::toupper(letter[0]));
    } else if (argument == "--hklf3") {
      options.hklf3 = true;
    } else if (argument == "--wavelength" || argument.substr(0, 13) == "--wavelength=") {
      std::string_view value = argument.size() > 12 ? argument.substr(13) : std::string_view();
      if (argument.size() == 12) {
        if (i + 1 >= argc) refuseCommandLine(rules, "--wavelength needs a value in angstroms");
        value = argv[++i];
      }
      double wavelength = 0.0;
      if (!parseWavelength(value, wavelength))
        refuseCommandLine(rules, "the wavelength \"" + std::string(value) +
                                     "\" is not a number of angstroms from 0.00001 to 9999 (the experiment keeps"
                                     " five decimals)");
      options.wavelength = wavelength;
    } else if (argument == "--columns" || argument.substr(0, 10) == "--columns=") {
      std::string_view value = argument.size() > 9 ? argument.substr(10) : std::string_view();
      if (argument.size() == 9) {
        if (i + 1 >= argc) refuseCommandLine(rules, "--columns needs the labels of two MTZ columns: VALUE,SIGMA");
        value = argv[++i];
      }
      const std::size_t comma = value.find(',');
      if (comma == std::string_view::npos || comma == 0 || comma + 1 == value.size() ||
          value.find(',', comma + 1) != std::string_view::npos)
        refuseCommandLine(rules, "--columns takes the labels of two MTZ columns, VALUE,SIGMA: \"" +
                                     std::string(value) + "\" is not");
      options.valueColumn = value.substr(0, comma);
      options.sigmaColumn = value.substr(comma + 1);
    } else {
      rest.push_back(argv[i]);  // --help, or unknown: the shared reader answers
    }
  }
  const std::vector<std::string> operands = readCommandLine(static_cast<int>(rest.size()), rest.data(), rules);
  if (operands.size() != 3) refuseCommandLine(rules, "import-hkl takes an experiment name and a reflection file");
  options.experiment = operands[1];
  options.reflectionFile = operands[2];
  return options;
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The reflections of the file, or the run ends (the experiment not yet opened).
MeasuredReflections readReflections(const ImportOptions& options) {
  std::string text, message;
  if (const int error = readWholeFile(options.reflectionFile, text); error != 0)
    refuse(options.reflectionFile + " cannot be read: " + std::strerror(error), "");
  MeasuredReflections data;
  const ReflectionFileOptions formatOptions{options.hklf3, options.valueColumn, options.sigmaColumn};
  if (readReflectionFile(text, options.reflectionFile, formatOptions, data, message) != 0) refuse(message, "");
  say(" " + fmtI(static_cast<long long>(data.reflections.size()), 7) + " reflections read from " +
      options.reflectionFile + ", " + data.format);
  if (data.leftOut > 0)
    say(" " + fmtI(static_cast<long long>(data.leftOut), 7) + " more left out, " + data.leftOutReason);
  return data;
}

// The cell of a phase. 0: read; 1: a record missing or a number unreadable.
int readPhaseCell(int expUnit, int phase, UnitCell& cell) {
  constexpr Field kTriple[3] = {{1, 10}, {11, 10}, {21, 10}};
  constexpr int kImpliedDecimals = 5;
  const std::string_view items[2] = {kCellLengthsItem, kCellAnglesItem};
  for (int r = 0; r < 2; ++r) {
    std::string value;
    if (expStore().read(expUnit, phaseKeyPrefix(phase) + std::string(items[r]), value) != 0) return 1;
    for (int i = 0; i < 3; ++i) {
      float number = 0.0f;
      if (readRealField(value, kTriple[i], kImpliedDecimals, number) != 0) return 1;
      cell[static_cast<std::size_t>(3 * r + i)] = number;
    }
  }
  return 0;
}

void sayAll(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) say(line);
}

// The first phase of the experiment (0 when it has none).
int firstPhase(int expUnit) {
  std::array<int, kPhaseSlots> types{};
  ReadPhaseTypes(expUnit, types);
  for (int p = 0; p < kPhaseSlots; ++p)
    if (types[p] > 0) return p + 1;
  return 0;
}

// The phase's space group, interpreted, or the run ends.
SpaceGroupInfo phaseSpaceGroup(int expUnit, int phase, const std::string& experimentFile) {
  const std::string key = phaseKeyPrefix(phase) + std::string(kSpaceGroupItem);
  std::string value;
  if (expStore().read(expUnit, key, value) != 0)
    refuse("phase " + std::to_string(phase) + " has no space group record \"" + key + "\"", experimentFile);
  SpaceGroupInfo group;
  const std::string symbol(trimRight(fieldText(value, kSymbolField)));
  if (interpretSpaceGroup(symbol, group) != 0)
    refuse("the space group \"" + symbol + "\" of phase " + std::to_string(phase) + " cannot be interpreted: " +
               std::string(trimRight(spaceGroupErrorText(group.error))),
           experimentFile);
  group.symbol = symbol;
  return group;
}

std::string cellText(const std::array<double, 6>& cell) {
  std::string text;
  for (std::size_t i = 0; i < 6; ++i) text += i < 3 ? fmtF(cell[i], 10, 4) : fmtF(cell[i], 9, 3);
  return text;
}

// The cell an MTZ or XDS file gives, set against the experiment's: said when
// the phase's differs (lengths by more than 1 %, angles by more than 1 degree)
// and shown when the experiment has no phase to compare it with.
void compareFileCell(int expUnit, int phase, const MeasuredReflections& data) {
  if (!data.cell) return;
  const std::array<double, 6>& fileCell = *data.cell;
  std::array<double, 6> ownCell{};
  if (phase == 0) {
    say(" The file's cell:" + cellText(fileCell) + " (the experiment has no phase)");
    return;
  }
  if (readPhaseCell(expUnit, phase, ownCell) != 0) return;
  for (std::size_t i = 0; i < 6; ++i) {
    const double allowed = i < 3 ? 0.01 * ownCell[i] : 1.0;
    if (std::fabs(fileCell[i] - ownCell[i]) > allowed) {
      say(" *** WARNING - the file's cell" + cellText(fileCell));
      say("     is not phase" + fmtI(phase, 2) + "'s   " + cellText(ownCell));
      return;
    }
  }
}

// The wavelength given on the command line, else the file's when it is one
// the histogram's record holds.
std::optional<double> histogramWavelength(const ImportOptions& options, const MeasuredReflections& data) {
  if (options.wavelength) return options.wavelength;
  if (!data.wavelength || !(*data.wavelength > 0.0 && *data.wavelength <= kLongestWavelength)) return std::nullopt;
  say(" The wavelength" + fmtF(*data.wavelength, 10, 5) + " A is the file's");
  return data.wavelength;
}

std::string rIntText(const MergedReflections& merged) {
  if (!merged.rIntDefined) return "R(int) undefined: no reflection was measured twice";
  return "R(int) =" + fmtF(merged.rInt, 7, 4);
}

// Merges the reflections under the phase's Laue group (or, for a phase made
// from a cell, newSymbol's) and says what it did, or the run ends (no phase,
// a symbol that is not interpreted).
void mergeUnderPhase(const OpenExperiment& experiment, int phase, const MeasuredReflections& data,
                     MergedReflections& merged, const std::string& newSymbol) {
  if (phase == 0)
    refuse("--merge needs a phase, whose Laue group says what is equivalent: " + experiment.fileName + " has none",
           experiment.fileName);
  SpaceGroupInfo group;
  if (newSymbol.empty()) {
    group = phaseSpaceGroup(experiment.expUnit, phase, experiment.fileName);
  } else {
    interpretSpaceGroup(newSymbol, group);
    group.symbol = newSymbol;
  }
  std::string message;
  if (mergeEquivalents(group, data.reflections, merged, message) != 0) refuse(message, experiment.fileName);
  say(" Merged under the Laue group " + merged.laueGroup + " of phase" + fmtI(phase, 2) + " (" + group.symbol +
      "):" + fmtI(static_cast<long long>(merged.reflections.size()), 7) + " unique reflections, " + rIntText(merged));
}

// R(int) under every Laue class the cell (phase 1's, or --cell's) allows;
// with --cell on an experiment without a phase, the phase made from it (or
// the run ends). Returns that phase (symbol empty when none is made).
PhaseFromCell laueClassReport(const OpenExperiment& experiment, int phase, const ImportOptions& options,
                              const MeasuredReflections& data) {
  PhaseFromCell made;
  UnitCell cell{};
  if (options.cell && phase > 0)
    refuse("--cell makes phase 1 of an experiment without one: " + experiment.fileName + " has phase " +
               std::to_string(phase) + " already",
           experiment.fileName);
  // An experiment without a phase takes --cell, else the cell an MTZ or XDS
  // file brings, as the cell its phase 1 is made from.
  const std::optional<UnitCell> givenCell = options.cell ? options.cell : phase == 0 ? data.cell : std::nullopt;
  if (givenCell) cell = *givenCell;
  else if (phase == 0 || readPhaseCell(experiment.expUnit, phase, cell) != 0) return made;
  const LaueClassTable table = laueClassTable(cell, data.reflections);
  int phaseClass = -1;
  if (phase > 0) {
    const SpaceGroupInfo group = phaseSpaceGroup(experiment.expUnit, phase, experiment.fileName);
    phaseClass = laueClassOf(table, group.symbol);
  }
  sayAll(laueClassLines(table, phaseClass));
  if (!givenCell) return made;
  std::string message;
  if (phaseFromCell(cell, options.lattice, table, made, message) != 0) refuse(message, experiment.fileName);
  say(" Phase 1 made from the cell in " + made.symbol + ", the lowest group of the Laue class " +
      table.classes[static_cast<std::size_t>(table.best)].name + " that merges best");
  return made;
}

}  // namespace

void runImportHkl(int argc, char** argv, const CommandLine& rules) {
  const ImportOptions options = readOptions(argc, argv, rules);
  const MeasuredReflections data = readReflections(options);

  OpenExperiment experiment;
  STRTRN("EXPMAINT", "READ", "", {options.experiment}, experiment);
  int version = 0;
  readFileVersion(experiment.expUnit, version);
  if (version < kCurrentFileVersion)
    refuse(experiment.fileName + " is of version" + fmtI(version, 2) + ": bring it up to version" +
               fmtI(kCurrentFileVersion, 2) + " first (expmaint upgrade " + experiment.name + ")",
           experiment.fileName);

  int phase = firstPhase(experiment.expUnit);
  compareFileCell(experiment.expUnit, phase, data);
  const PhaseFromCell made = laueClassReport(experiment, phase, options, data);
  if (!made.symbol.empty()) phase = 1;
  const bool merge = options.merging == Merging::Merge || (options.merging == Merging::Default && phase > 0);
  MergedReflections merged;
  if (merge) mergeUnderPhase(experiment, phase, data, merged, made.symbol);
  else say(" Not merged: every reflection is written as read");
  expStore().close(experiment.expUnit);

  SingleCrystalHistogram histogram;
  histogram.title = baseName(options.reflectionFile);
  histogram.wavelength = histogramWavelength(options, data);
  histogram.records = singleCrystalRecords(merge ? merged.reflections : data.reflections, data.measured);
  histogram.otherRecords = made.records;
  HistogramAddition addition;
  std::string message;
  if (addSingleCrystalHistogram(experiment.fileName, histogram, addition, message) != 0)
    refuse(message, experiment.fileName);
  if (addition.removedLeftover)
    say(" " + addition.reflectionFile + " was there, named by no histogram: left by an import that did not finish, " +
        "it is replaced");
  say(" Histogram" + fmtI(addition.histogram, 3) + " (SXC ) added:" +
      fmtI(static_cast<long long>(histogram.records.size()), 7) + " reflections in " + addition.reflectionFile);
  say(" The experiment as it was is kept as " + addition.backupFile);
  say(" " + experiment.fileName + " is complete, version" + fmtI(kCurrentFileVersion, 2));
  stopRun("");
}
