// Space groups as users and CIF files write them (compact and qualified
// Hermann-Mauguin names, numbers, Hall symbols, operator lists) matched, by
// their operators, to the spaced symbol the suite's interpreter reads.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One symmetry operation x' = R x + t of a notation; t in 24ths of a cell
// edge, so that the 1/8 of an origin shift and the 1/3 of an R centring are
// both whole.
struct SymmetryOperation {
  static constexpr int kDenominator = 24;
  std::array<std::array<int, 3>, 3> rotation{};  // elements -1, 0 or 1
  std::array<int, 3> translation{};              // 24ths
  bool operator==(const SymmetryOperation&) const = default;
};

// An origin shift in 24ths of the cell edges.
using OriginShift = std::array<int, 3>;

// The interpreter's symbol for a set of operators.
struct SymbolMatch {
  std::string symbol;  // the symbol with the same operators, or the nearest one
  bool exact = false;  // the same operators, modulo lattice translations
  // Where the symbol's origin lies in the setting of the operators (zero when
  // exact): a point x there is x - originShift for the symbol.
  OriginShift originShift{};
};

// One operator as a CIF writes it ("-x,y+1/2,-z+1/2"; blanks allowed, "1/2-x"
// too). A number of more than 6 digits is refused before gemmi's parser sees
// it. 0: read; 1: not an operator, error says why.
int readSymmetryOperation(std::string_view text, SymmetryOperation& operation, std::string& error);

// Operators separated by semicolons, as "x,y,z;-x,-y,-z". 0: read; 1: an
// operator could not be read, error names it.
int readOperatorList(std::string_view text, std::vector<SymmetryOperation>& operations, std::string& error);

// The interpreter's operators of every symbol the space-group table spells,
// interpreted once (some 600 symbols) for a caller that matches many operator
// sets, such as a reader of many CIF files.
class InterpretedSymbolTable {
 public:
  InterpretedSymbolTable();
  ~InterpretedSymbolTable();
  InterpretedSymbolTable(const InterpretedSymbolTable&) = delete;
  InterpretedSymbolTable& operator=(const InterpretedSymbolTable&) = delete;
  struct Symbols;  // the spellings in the table's order and their operators
  const Symbols& symbols() const { return *symbols_; }

 private:
  std::unique_ptr<Symbols> symbols_;
};

// The symbol the interpreter reads whose operators are the given ones,
// compared as complete sets modulo the lattice translations. The list is
// complete as a CIF gives it: centring translations appear as operators
// (x+1/2,y+1/2,z) or as translated copies, and repeats do no harm. Every
// symbol of the space-group table in every setting the table knows is a
// candidate; preferred symbols (a spelling the caller has in mind, e.g.
// "P 21/c" before "P 1 21/c 1") are tried first.
// 0: found, match.exact; 1: no symbol has these operators at this origin:
// match holds the nearest symbol (the smallest origin shift that gives them);
// 2: no symbol has them at any origin; 3: the operators are no space group
// (no identity, not closed under products, or a rotation that is none):
// error says why.
int symbolForOperators(const std::vector<SymmetryOperation>& operations, SymbolMatch& match, std::string& error,
                       const std::vector<std::string>& preferred = {});
// The same with the candidates' operators taken from table (a preferred
// symbol the table does not spell is interpreted).
int symbolForOperators(const std::vector<SymmetryOperation>& operations, SymbolMatch& match, std::string& error,
                       const std::vector<std::string>& preferred, const InterpretedSymbolTable& table);

// The shift as text: "1/4,1/4,0", each in lowest terms.
std::string originShiftText(const OriginShift& shift);

// What a space-group text becomes for the interpreter.
struct NotationReading {
  std::string symbol;               // what the interpreter is given
  std::vector<std::string> lines;   // how the text was read; none when it is read as written
  OriginShift originShift{};        // points given in the text's setting move by -originShift
};

// Reads a space-group text as a user writes it:
//   - a symbol the interpreter reads is kept as written, unless the
//     space-group table reads it as another group and it is not spaced into
//     the table's fields (the compact "P422" is P 4 2 2; the spaced "P 21 n m"
//     stays the interpreter's), or it names its setting after a ":";
//   - compact and CIF names (P212121, P2(1)/n, Fd-3m, R-3c:H, P4/nmm:2),
//     with subscript marks (P2_1/c) and the short cubic symbols without
//     their bar (Fm3m, Pm3n, Ia3d);
//   - a number 1-230 (the standard setting) or number:setting, the setting
//     an origin choice (1, 2), axes (H, R) or a cell choice (b1, -cba, ...);
//   - "hall:" and a Hall symbol; "ops:" and an operator list (semicolons),
//     the mark optional for a list of commas and x, y, z.
// Where the text leaves the origin choice open, the one the interpreter
// reads is taken, and a line says which, also for a symbol kept as written. 0: read (lines say how, unless kept as written);
// 1: not readable as any of these: error says why (a text that is no
// notation at all is kept as written for the interpreter's own report).
int readSpaceGroupNotation(std::string_view text, NotationReading& reading, std::string& error);

// True for the marked notations ("hall:", "ops:") and operator lists without
// their mark, which may be longer than a symbol.
bool isMarkedNotation(std::string_view text);
