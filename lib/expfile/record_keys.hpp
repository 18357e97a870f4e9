// The keys of the experiment's records that more than one part of the suite
// reads or writes, named once. Each is 12 characters (a prefix fewer, the
// rest following it), blanks included as the file holds them.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kVersionKey = "     VERSION";          // the file layout's version
inline constexpr std::string_view kDescriptionKey = "      DESCR ";      // the experiment's title
inline constexpr std::string_view kHistoryKeyPrefix = "    HSTRY";      // + 3-digit run number
inline constexpr std::string_view kPhaseListKey = " EXPR NPHAS ";       // the phase slots in use
inline constexpr std::string_view kHistogramCountKey = " EXPR  NHST ";  // the number of histograms
inline constexpr std::string_view kHistogramTypeKeyPrefix = " EXPR  HTYP";  // + the group of histograms
inline constexpr std::string_view kAtomTypeCountKey = " EXPR  NATYP";   // the number of atom types
inline constexpr std::string_view kAtomTypeKeyPrefix = " EXPR ATYP";    // + the type number, 2 columns
// A type's van der Waals radius (written by the CIF import), + the type number, 2 columns.
inline constexpr std::string_view kContactRadiusKeyPrefix = " EXPR AVDW";
inline constexpr std::string_view kLeastSquaresRunKey = "  LSQR  RUN ";  // the last least-squares run

// A phase's records: "CRS" + the phase number + two blanks + a 6-character item.
inline std::string phaseKeyPrefix(int phase) { return "CRS" + std::to_string(phase % 10) + "  "; }
inline constexpr std::string_view kSpaceGroupItem = "SG SYM";   // the space-group symbol
inline constexpr std::string_view kCellLengthsItem = "  ABC ";  // a, b, c
inline constexpr std::string_view kCellLengthSigmasItem = "  ASIG";
inline constexpr std::string_view kCellAnglesItem = "ANGLES";   // alpha, beta, gamma
inline constexpr std::string_view kCellAngleSigmasItem = "ANGSIG";
// An atom's site record (disorder part, riding parent) that the CIF import
// writes: "DP" + the atom's record number in 4 hexadecimal digits.
inline std::string siteRecordKey(int phase, int recordNumber) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string key = phaseKeyPrefix(phase) + "DP0000";
  for (int i = 11; i >= 8; --i, recordNumber >>= 4) key[static_cast<std::size_t>(i)] = kDigits[recordNumber & 15];
  return key;
}
