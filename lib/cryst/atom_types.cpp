// The element table and the parsing of atom-type names into data-file keys.
#include "cryst/atom_types.hpp"

#include <array>

#include "terminal/fortran_format.hpp"  // fmtI, padRight

namespace {

// Entry k holds the symbol at index k - 1. Because D and T sit at entries 2 and 3, every later
// element's entry is its atomic number plus 2; for example "HE" is entry 4 and "FE" is entry 28.
constexpr std::array<std::string_view, kElementCount> kElementSymbols = {
    " H", " D", " T", "HE", "LI", "BE", " B", " C", " N", " O", " F", "NE", "NA", "MG", "AL", "SI", " P",
    " S", "CL", "AR", " K", "CA", "SC", "TI", " V", "CR", "MN", "FE", "CO", "NI", "CU", "ZN", "GA", "GE",
    "AS", "SE", "BR", "KR", "RB", "SR", " Y", "ZR", "NB", "MO", "TC", "RU", "RH", "PD", "AG", "CD", "IN",
    "SN", "SB", "TE", " I", "XE", "CS", "BA", "LA", "CE", "PR", "ND", "PM", "SM", "EU", "GD", "TB", "DY",
    "HO", "ER", "TM", "YB", "LU", "HF", "TA", " W", "RE", "OS", "IR", "PT", "AU", "HG", "TL", "PB", "BI",
    "PO", "AT", "RN", "FR", "RA", "AC", "TH", "PA", " U", "NP", "PU", "AM", "CM", "BK", "CF"};

constexpr int kHydrogenEntries = 3;  // H, D, T share the block of Z = 1
// Ion and isotope keys of H, D and T.
constexpr std::string_view kHydrogenIonKey = " 1  H       ";
constexpr std::array<std::string_view, kHydrogenEntries> kHydrogenIsotopeKeys = {" 1  H_      ", " 1  H_2     ",
                                                                               " 1  H_3     "};

bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

// The name is shown up to and including its first blank, or whole when it has none. For example,
// "1X" padded to "1X      " has its first blank at 2, so "1X " is shown.
std::string improperlyGiven(std::string_view name, std::size_t firstBlank) {
  const std::size_t shown = firstBlank < name.size() ? firstBlank + 1 : name.size();
  return " **** Atom type " + std::string(name.substr(0, shown)) + " improperly given ****";
}

}  // namespace

// Any entry outside 1 to 100 yields two blanks rather than an out-of-range index.
std::string_view elementSymbol(int entry) {
  return entry >= 1 && entry <= kElementCount ? kElementSymbols[entry - 1] : std::string_view("  ");
}

// Only entries up to 3 map to 1; above that, entry 4 (HE) gives 2 and entry 100 (CF) gives 98.
int atomicNumberOf(int entry) { return entry <= kHydrogenEntries ? 1 : entry - 2; }

// The search is linear and exact, so the symbol must already be two characters and
// right-justified: " C" is found, "C" is not.
int findElement(std::string_view symbol) {
  for (int entry = 1; entry <= kElementCount; ++entry)
    if (kElementSymbols[entry - 1] == symbol) return entry;
  return 0;
}

// Fields are filled as parsing goes on, so a failing return leaves every field after the failure
// point at its default.
int parseAtomTypeName(std::string_view typeName, AtomTypeKeys& keys, std::string& message) {
  keys = AtomTypeKeys{};
  message.clear();
  const std::string name = padRight(typeName, kTypeNameLength);
  const std::size_t firstBlank = name.find(' ');  // npos: the name fills all 8
  // The underscore is searched in the whole padded name, even past the first blank.
  const std::size_t underscore = name.find('_');

  // The symbol: the leading capitals, at most two (so "CV" is one symbol).
  std::size_t symbolLength = 0;
  while (symbolLength < 2 && isCapital(name[symbolLength])) ++symbolLength;
  // A name starting with a digit, sign or lower-case letter, such as "1X", fails here with status
  // 1.
  if (symbolLength == 0) {
    message = improperlyGiven(name, firstBlank);
    return 1;
  }
  keys.symbol = fmtA(name.substr(0, symbolLength), 2);
  keys.entry = findElement(keys.symbol);
  if (keys.entry == 0) {
    message = " **** Unknown element symbol " + keys.symbol + " ****";
    return 2;
  }
  keys.atomicNumber = atomicNumberOf(keys.entry);
  // H, D and T share the ion key of Z = 1 and take fixed isotope keys instead of building them
  // from the symbol.
  if (keys.entry <= kHydrogenEntries) {
    keys.ionKey = std::string(kHydrogenIonKey);
    keys.isotopeKey = std::string(kHydrogenIsotopeKeys[keys.entry - 1]);
  } else {
    // For "FE" (Z = 26) the ion key is "26 FE" and the isotope key is "26 FE_", each blank-padded
    // to 12.
    keys.ionKey = padRight(fmtI(keys.atomicNumber, 2) + " " + keys.symbol, kDataKeyLength);
    keys.isotopeKey = padRight(keys.ionKey.substr(0, 5) + "_", kDataKeyLength);
  }
  if (underscore != std::string::npos) {
    keys.explicitIsotope = true;
    // For "FE_56" the isotope key becomes "26 FE_56". The tail, taken from the padded name,
    // carries its trailing blanks.
    keys.isotopeKey = padRight(keys.isotopeKey.substr(0, 6) + name.substr(underscore + 1), kDataKeyLength);
  }

  // What follows the symbol before the first blank: a valence mark, a charge
  // or the isotope.
  const std::size_t end = firstBlank == std::string::npos ? name.size() : firstBlank;
  // Only characters before the first blank are checked, and a bare symbol such as "D" skips this
  // step.
  if (symbolLength < end) {
    const char mark = name[symbolLength];
    // "SIV" sets columns 6-12 of the ion key to "V" and blanks, giving "14 SIV".
    if (mark == 'V' && keys.symbol == "SI") {
      keys.ionKey.replace(5, 7, padRight("V", 7));
    } else if (mark == '+' || mark == '-') {
      // The sign and the character after it form the charge: "FE+3" gives "26 FE+3". By contrast,
      // "FE3+" has '3' as its mark and fails with status 1.
      keys.ionKey.replace(5, 2, name.substr(symbolLength, 2));
    } else if (mark != '_') {
      message = improperlyGiven(name, firstBlank);
      return 1;
    }
  }
  return 0;
}
