// INTERIM ADAPTER, to be replaced by the shared operator-to-symbol routine of
// lib/cryst once it is on this branch: here only the CIF's H-M name, as
// written, is tried as a symbol, and accepted when its operators equal the
// operator list. The operator reading and the group check stay.
#include "expwrite/cif_space_group.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <set>

#include "cryst/space_group.hpp"  // interpretSpaceGroup

namespace {

constexpr int kDen = 24;  // translations in 24ths of a cell edge

struct Operation {
  std::array<int, 9> rotation{};
  std::array<int, 3> translation{};  // 24ths, 0 to 23
  bool operator<(const Operation& o) const {
    return rotation != o.rotation ? rotation < o.rotation : translation < o.translation;
  }
  bool operator==(const Operation& o) const = default;
};

int reduce(int t) { return ((t % kDen) + kDen) % kDen; }

// "-x+1/2, y, z" -> operation. 0: read; 1: not an operator.
int readOperation(const std::string& text, Operation& op) {
  op = Operation{};
  int row = 0;
  std::size_t at = 0;
  while (row < 3) {
    int sign = 1;
    bool any = false;
    double shift = 0.0;
    while (at < text.size() && text[at] != ',') {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
      if (c == ' ') {
        ++at;
      } else if (c == '+' || c == '-') {
        sign = c == '+' ? 1 : -1;
        ++at;
      } else if (c >= 'x' && c <= 'z') {
        op.rotation[std::size_t(3 * row + (c - 'x'))] += sign;
        sign = 1;
        any = true;
        ++at;
      } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
        std::size_t end = at;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
        double value = std::atof(text.substr(at, end - at).c_str());
        if (end < text.size() && text[end] == '/') {
          std::size_t denEnd = ++end;
          while (denEnd < text.size() && std::isdigit(static_cast<unsigned char>(text[denEnd]))) ++denEnd;
          if (denEnd == end) return 1;
          const double den = std::atof(text.substr(end, denEnd - end).c_str());
          if (den == 0.0) return 1;
          value /= den;
          end = denEnd;
        }
        // A coefficient before a letter ("2x") is no operator of a space group.
        if (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) return 1;
        shift += sign * value;
        sign = 1;
        at = end;
      } else {
        return 1;
      }
    }
    if (!any) return 1;
    const double t = shift * kDen;
    if (std::fabs(t - std::round(t)) > 1e-3 || std::fabs(t) > 1e6) return 1;
    op.translation[std::size_t(row)] = reduce(static_cast<int>(std::lround(t)));
    ++row;
    if (row < 3) {
      if (at >= text.size()) return 1;
      ++at;  // the comma
    }
  }
  if (at != text.size()) return 1;
  for (int v : op.rotation)
    if (v < -1 || v > 1) return 1;
  return 0;
}

Operation product(const Operation& a, const Operation& b) {
  Operation c;
  for (int i = 0; i < 3; ++i) {
    int t = a.translation[std::size_t(i)];
    for (int j = 0; j < 3; ++j) {
      int r = 0;
      for (int k = 0; k < 3; ++k) r += a.rotation[std::size_t(3 * i + k)] * b.rotation[std::size_t(3 * k + j)];
      c.rotation[std::size_t(3 * i + j)] = r;
      t += a.rotation[std::size_t(3 * i + j)] * b.translation[std::size_t(j)];
    }
    c.translation[std::size_t(i)] = reduce(t);
  }
  return c;
}

int determinant(const Operation& o) {
  const auto& r = o.rotation;
  return r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) + r[2] * (r[3] * r[7] - r[4] * r[6]);
}

// The interpreter's operators with centrings and the inversion.
std::set<Operation> operationsOf(const SpaceGroupInfo& info) {
  std::set<Operation> set;
  for (int c = 0; c < info.centringCount; ++c)
    for (int sign : {1, -1}) {
      if (sign < 0 && !info.centric) continue;
      for (int k = 0; k < info.operatorCount; ++k) {
        Operation op;
        const SymOp& s = info.operators[k];
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 3; ++j) op.rotation[std::size_t(3 * i + j)] = sign * s.rotation[i][j];
          const int centring = static_cast<int>(std::lround(info.centring[c][i] * kDen));
          op.translation[std::size_t(i)] = reduce(sign * s.translation[i] * 2 + centring);
        }
        set.insert(op);
      }
    }
  return set;
}

}  // namespace

int cifSpaceGroupSymbol(const CifStructure& structure, std::string& symbol, std::string& fault) {
  symbol.clear();
  const std::string where = "block " + structure.block + ", item " + structure.operatorItem + ": ";
  if (structure.operators.empty()) {
    fault = "block " + structure.block + ": no operator list (_space_group_symop_operation_xyz or "
            "_symmetry_equiv_pos_as_xyz)";
    return 3;
  }
  std::set<Operation> wanted;
  for (const std::string& text : structure.operators) {
    Operation op;
    if (readOperation(text, op) != 0 || std::abs(determinant(op)) != 1) {
      fault = where + "\"" + text + "\" is not a symmetry operator";
      return 1;
    }
    wanted.insert(op);
  }
  for (const Operation& a : wanted)
    for (const Operation& b : wanted)
      if (!wanted.count(product(a, b))) {
        fault = where + "the operators are not a group (a product is missing from the list)";
        return 1;
      }
  SpaceGroupInfo info;
  if (!structure.nameHM.empty() && structure.nameHM.size() <= SpaceGroupInfo::kSymbolLength &&
      interpretSpaceGroup(structure.nameHM, info) == 0 && operationsOf(info) == wanted) {
    symbol = structure.nameHM;
    return 0;
  }
  fault = where + "no space-group symbol the interpreter reads has these " + std::to_string(wanted.size()) +
          " operators (the CIF's setting: " + (structure.nameHM.empty() ? std::string("unnamed") : structure.nameHM) +
          (structure.nameHall.empty() ? std::string() : ", Hall " + structure.nameHall) + ")";
  return 2;
}
