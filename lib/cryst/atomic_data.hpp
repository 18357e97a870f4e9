// The atomic data file (atmdata.dat in the data directory of the
// installation named by the environment variable telk, else of the build
// tree or the installation): lines of 80 columns
// grouped by atomic number, each a 12-character key and 68 characters of data,
// and the scattering records an atom type takes from it into an experiment.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cryst/atom_types.hpp"

constexpr int kDataLineLength = 80;
constexpr int kDataLength = 68;
constexpr int kSizeDataLength = 53;

// The installation directory: the value of telk, trailing blanks removed.
// 0: set; 1: not set or blank.
int installationDirectory(std::string& directory);

// The data file of an installation directory: <directory>/data/atmdata.dat.
std::string atomicDataFileName(std::string_view directory);

// The directories searched when telk is not set, in order: the build tree
// (which keeps a copy of the file) and the installation's share/telk.
std::vector<std::string> builtInDataDirectories();

// The atomic data file: telk's, when telk is set (telk wins, whether or not
// its file exists: the reader then says it cannot be opened); otherwise the
// first readable file of fallbackDirectories.
// 0: path set. 1: none found; message (a stop text) names telk, in lower
// case, and every path tried.
int findAtomicDataFile(const std::vector<std::string>& fallbackDirectories, std::string& path, std::string& message);
inline int findAtomicDataFile(std::string& path, std::string& message) {
  return findAtomicDataFile(builtInDataDirectories(), path, message);
}

// Reads the block of atomic number z, the file opened on FindFreeUnit from the
// proposed unit (which returns the unit used; closed again on return): the
// first line whose columns 1-2 read as z is the block's header and is skipped;
// the lines after it are held (80 columns, blank-padded), up to and including
// the first whose columns 1-2 are not z. Any number of lines is held.
// 0: read; 1: the file cannot be opened; 2: no line of z (the end of the file
// came first); 3: columns 1-2 of a line before the block are not a number.
// fault gets a sentence naming the file (and the line).
int readElementBlock(const std::string& path, int z, int& unit, std::vector<std::string>& lines, std::string& fault);

// The same on a unit from 11 on.
inline int readElementBlock(const std::string& path, int z, std::vector<std::string>& lines, std::string& fault) {
  int unit = 11;
  return readElementBlock(path, z, unit, lines, fault);
}

// The first held line whose columns 1-12 equal key (blank-padded to 12).
// 0: found, data = its columns 13-80; 1: not found, data = 68 blanks.
int findDataLine(const std::vector<std::string>& lines, std::string_view key, std::string& data);

// The records an atom type takes into the experiment, in the order written:
// the ion's X-ray record, the isotope's neutron record, the "M" and "N"
// records when the block has them, then the "XAB", "XF1", "XF2" and "SIZ"
// records (blank data when missing). Keys are 12 characters, data 68.
struct ScatteringRecords {
  std::vector<std::pair<std::string, std::string>> records;
  std::string sizeData;  // first 53 data characters of the "SIZ" line
  std::string message;   // the failure line, empty on success
};

// 0: every record made; 1: the block lacks the ion's X-ray line (no records)
// or the isotope's neutron line (records then holds the X-ray record only,
// which is written all the same).
int makeScatteringRecords(const AtomTypeKeys& keys, const std::vector<std::string>& block, ScatteringRecords& result);
