// Atom-type names: the element table and the parsing of a type name such as
// "FE+3", "SIV", "D" or "FE_56" into its element and the keys of its lines in
// the atomic data file (X-ray form factor of the ion, neutron data of the
// isotope).
#pragma once

#include <string>
#include <string_view>

// The element table: " H", " D", " T", then helium to californium in order of
// atomic number, two upper-case characters, right-justified.
constexpr int kElementCount = 100;
constexpr int kTypeNameLength = 8;
constexpr int kDataKeyLength = 12;

// The symbol of table entry 1 to 100.
std::string_view elementSymbol(int entry);
// Z of table entry 1 to 100: 1 for H, D and T (entries 1 to 3), else entry - 2.
int atomicNumberOf(int entry);
// The entry (1 to 100) of a two-character right-justified symbol; 0 when it is
// not in the table.
int findElement(std::string_view symbol);

// An atom type parsed into its element and its keys in the atomic data file.
struct AtomTypeKeys {
  int entry = 0;         // element table entry
  int atomicNumber = 0;  // the block searched in the data file (1 for H, D, T)
  std::string symbol;    // 2 characters, right-justified (" D" for deuterium)
  std::string ionKey;    // 12 characters: Z, blank, symbol, charge or valence
  std::string isotopeKey;  // 12 characters: first 5 of the ion key, "_", isotope
  bool explicitIsotope = false;  // the name holds "_"
};

// Parses an atom-type name (the first 8 characters count; blank-padded).
// 0: parsed; 1: improperly given (no leading letter, or an unexpected
// character after the symbol); 2: a symbol that is not in the element table.
// On failure message holds the line to show: " **** Atom type <name up to and
// including its first blank> improperly given ****" or " **** Unknown element
// symbol <symbol> ****".
int parseAtomTypeName(std::string_view typeName, AtomTypeKeys& keys, std::string& message);
