// Space-group notations for CIF files.
#include "cryst/space_group_cif_name.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numeric>  // std::gcd
#include <string_view>

#include "cryst/space_group_symbol.hpp"  // classifySymbol
#include "terminal/fortran_format.hpp"    // trimRight

namespace {

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// An operation of the general-position list, as operator code names it.
struct CodedOperation {
  int centring;  // 0-based
  int sign;      // +1 or -1
  int op;        // 0-based
};

bool decodeOperator(const SpaceGroupInfo& group, int operatorCode, CodedOperation& result) {
  const int magnitude = std::abs(operatorCode);
  result = {magnitude / 100, operatorCode < 0 ? -1 : 1, magnitude % 100 - 1};
  return operatorCode != 0 && result.op >= 0 && result.op < group.operatorCount && result.centring < group.centringCount &&
         (result.sign > 0 || group.centric);
}

// A centring component in twelfths (1/2 is 6, 1/3 is 4, 2/3 is 8).
int centringTwelfths(float component) { return static_cast<int>(std::lround(component * 12.0f)); }

// Translation of +-(R*x + t) + c along axis i, in twelfths, not reduced.
int totalTranslation(const SpaceGroupInfo& group, const CodedOperation& operation, int i) {
  const SymOp& op = group.operators[operation.op];
  return operation.sign * op.translation[i] + centringTwelfths(group.centring[operation.centring][i]);
}

// "+1/2", "-1/4", "+3/2", "" for 0.
std::string fraction(int twelfths) {
  if (twelfths == 0) return "";
  const int divisor = std::gcd(std::abs(twelfths), 12);
  std::string text = twelfths < 0 ? "-" : "+";
  text += std::to_string(std::abs(twelfths) / divisor);
  if (divisor != 12) text += "/" + std::to_string(12 / divisor);
  return text;
}

// Operations that leave the point p (in 24ths of the cell edges) in place,
// modulo whole cells: the order of its site-symmetry group.
int siteOrder(const SpaceGroupInfo& group, const std::array<int, 3>& p) {
  int order = 0;
  for (int c = 0; c < group.centringCount; ++c)
    for (int sign = 1; sign >= (group.centric ? -1 : 1); sign -= 2)
      for (int k = 0; k < group.operatorCount; ++k) {
        const SymOp& op = group.operators[k];
        bool fixed = true;
        for (int i = 0; i < 3 && fixed; ++i) {
          int image = 2 * op.translation[i];
          for (int j = 0; j < 3; ++j) image += op.rotation[i][j] * p[static_cast<std::size_t>(j)];
          image = sign * image + 2 * centringTwelfths(group.centring[c][i]);
          fixed = ((image - p[static_cast<std::size_t>(i)]) % 24 + 24) % 24 == 0;
        }
        if (fixed) ++order;
      }
  return order;
}

// The plane after the "/" of the first operator field ("N" of "P 42/n c m");
// empty when there is none.
char planeAfterSlash(std::string_view symbol) {
  SymbolClass parsed;
  if (classifySymbol(symbol, parsed) != 0) return SymbolFields::kEmpty;
  for (int position = 1; position < 4; ++position)
    if (parsed.fields.at(2, position) == '/') return parsed.fields.at(2, position + 1);
  return SymbolFields::kEmpty;
}

// Whether a centrosymmetric group has a second origin choice, the first not
// at an inversion centre. Tetragonal groups have one exactly when the plane
// normal to the 4-axis is a glide (4/n, 42/n, 41/a); otherwise when some
// point has a higher site symmetry than the inversion centre at the origin
// (those points lie on the grid of eighths in every such group). Trigonal and
// hexagonal groups have a single origin.
bool originAwayFromInversion(const SpaceGroupInfo& group) {
  if (!group.centric || (group.laueClass >= 6 && group.laueClass <= 12)) return false;
  if (group.laueClass == 4 || group.laueClass == 5) {
    const char plane = planeAfterSlash(group.symbol);
    return plane != SymbolFields::kEmpty && plane != 'M';
  }
  const int originOrder = siteOrder(group, {0, 0, 0});
  for (int x = 0; x < 24; x += 3)
    for (int y = 0; y < 24; y += 3)
      for (int z = 0; z < 24; z += 3)
        if (siteOrder(group, {x, y, z}) > originOrder) return true;
  return false;
}

}  // namespace

const char* crystalSystem(int laueClass) {
  if (laueClass <= 1) return "triclinic";
  if (laueClass == 2) return "monoclinic";
  if (laueClass == 3) return "orthorhombic";
  if (laueClass <= 5) return "tetragonal";
  if (laueClass <= 10) return "trigonal";
  if (laueClass <= 12) return "hexagonal";
  return "cubic";
}

std::string hermannMauguinAlt(const SpaceGroupInfo& group) {
  std::string symbol(trimmed(trimRight(group.symbol)));
  for (char& c : symbol)
    if (c == '\t') c = ' ';
  symbol = std::string(trimmed(symbol));
  const bool rhombohedralAxes = group.laueClass == 6 || group.laueClass == 7;
  const bool rLattice = !symbol.empty() && std::toupper(static_cast<unsigned char>(symbol.front())) == 'R';
  if (rLattice && (rhombohedralAxes || group.lattice == kLatticeR)) {
    // The axes word the interpreter reads ("R 3 m R", "R -3 H") gives way to
    // the qualifier.
    const std::size_t blank = symbol.find_last_of(' ');
    if (blank != std::string::npos) {
      const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol[blank + 1])));
      if (blank + 2 == symbol.size() && (last == 'R' || last == 'H')) symbol = std::string(trimmed(symbol.substr(0, blank)));
    }
    return symbol + (rhombohedralAxes ? ":R" : ":H");
  }
  if (originAwayFromInversion(group)) return symbol + ":2";
  return symbol;
}

std::string symopText(const SpaceGroupInfo& group, int operatorCode) {
  CodedOperation operation;
  if (!decodeOperator(group, operatorCode, operation)) return "";
  static constexpr char kAxes[3] = {'x', 'y', 'z'};
  const SymOp& op = group.operators[operation.op];
  std::string text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) text += ',';
    bool first = true;
    for (int j = 0; j < 3; ++j) {
      const int coefficient = operation.sign * op.rotation[i][j];
      if (coefficient == 0) continue;
      if (coefficient < 0)
        text += '-';
      else if (!first)
        text += '+';
      text += kAxes[j];
      first = false;
    }
    const std::string shift = fraction(totalTranslation(group, operation, i));
    text += first && !shift.empty() && shift.front() == '+' ? shift.substr(1) : shift;
    if (first && shift.empty()) text += '0';
  }
  return text;
}

int symopId(const SpaceGroupInfo& group, int operatorCode) {
  CodedOperation operation;
  if (!decodeOperator(group, operatorCode, operation)) return 0;
  const int perCentring = (group.centric ? 2 : 1) * group.operatorCount;
  return operation.centring * perCentring + (operation.sign < 0 ? group.operatorCount : 0) + operation.op + 1;
}

std::string siteSymmetryCode(const SpaceGroupInfo& group, int operatorCode, const std::array<int, 3>& translation) {
  const int id = symopId(group, operatorCode);
  if (id == 0) return "";
  if (std::any_of(translation.begin(), translation.end(), [](int t) { return t < -4 || t > 4; })) return "";
  if (id == 1 && translation == std::array<int, 3>{0, 0, 0}) return ".";
  std::string code = std::to_string(id) + "_";
  for (int t : translation) code += static_cast<char>('5' + t);
  return code;
}
