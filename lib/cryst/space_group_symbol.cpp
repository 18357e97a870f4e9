// Splitting, checking and classifying a space-group symbol: lattice, Laue
// class, unique axis and the origin-shift parameters the generator rules read.
#include "cryst/space_group_symbol.hpp"

#include <cctype>
#include <string_view>
#include <utility>  // std::swap

#include "cryst/space_group.hpp"

namespace {

// Each character's code is its index here plus one: space 1, C B A P F I 2–7, R 8, M N D 9–11,
// digits 1–6 12–17, then '-' 18, '/' 19, 'H' 20, '.' 21. The checks and rules below compare
// against these ranges.
constexpr std::string_view kAlphabet = " CBAPFIRMND123456-/H.";
constexpr int kFirstDigitCode = 12;  // codes below are separators and letters

char canonical(char c) {
  // A tab separates fields just as a space does.
  if (c == '\t') return ' ';
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only these letters fold; every other lower-case letter is illegal.
  if (c != upper && std::string_view("cbapfirmndh").find(c) == std::string_view::npos) return c;
  return upper;
}

bool isOneOf(char c, std::string_view set) {
  return c != SymbolFields::kEmpty && set.find(c) != std::string_view::npos;
}

// The rules are written with the shift parameters p1..p9 and fields F2..F4.
struct Classifier {
  SymbolClass& g;
  // p is the same array as result.shift, read 1-based as p[1]..p[9]; the operator generator reads
  // it as its shift_ parameters.
  float* p;
  const SymbolFields& f;

  explicit Classifier(SymbolClass& result)
      : g(result), p(result.shift), f(result.fields) {}

  char fieldChar(int field, int position) const { return f.at(field, position); }
  bool latticeIs(int code) const { return g.lattice == code; }

  // Monoclinic groups: the field carrying the axis or plane, and the unique axis.
  void monoclinic(int field, int axis) {
    g.laueClass = 2;
    g.uniqueAxis = axis;
    // The unique axis picks a triple of slots: axis 1 uses p[1..3], axis 2 p[4..6], axis 3
    // p[7..9], and shift(j) is the component along axis j.
    auto shift = [&](int j) -> float& { return p[3 * (axis - 1) + j]; };
    if (fieldChar(field, 2) == '1') shift(axis) = 0.5f;  // a screw axis
    constexpr char kGlideLetter[4] = {0, 'A', 'B', 'C'};
    // For "P 1 21/c 1", monoclinic(3, 2) reads field 3 "21/C": position 2 '1' sets p[5]=0.5 and
    // position 4 'C' sets p[6]=0.5. The b-axis two-fold rule then gets the translation (0, 0.5,
    // 0.5).
    for (int position : {3, 4}) {
      char plane = fieldChar(field, position);
      for (int j = 1; j <= 3; ++j) {
        if (j == axis) continue;
        if (plane == kGlideLetter[j] || plane == 'N') shift(j) = 0.5f;
      }
    }
  }

  // Two fields: monoclinic short symbols and the groups of Laue classes
  // 1bar, 4/m, 3bar and 6/m.
  int twoFields() {
    // Digits 6, 3 and 1 in field 2 give the Laue class at once. Anything other than 4 (a 2 or a
    // plane letter) is read as a short monoclinic symbol with unique axis b.
    char axis = fieldChar(2, 1);
    if (axis == '6') { g.laueClass = 11; return 0; }
    if (axis == '3') { g.laueClass = 8; return 0; }
    if (axis == '1') { g.laueClass = 1; return 0; }
    if (axis != '4') { monoclinic(2, 2); return 0; }
    g.laueClass = 4;
    // For C-centred 4/m, an a glide at position 3 or 4 sets p[7]=0.25, and p[8] is 0.75 when the a
    // is at position 4, otherwise 0.25.
    if (latticeIs(kLatticeC)) {
      if (fieldChar(2, 3) == 'A' || fieldChar(2, 4) == 'A') {
        p[7] = 0.25f;
        p[8] = fieldChar(2, 4) == 'A' ? 0.75f : 0.25f;
      }
      return 0;
    }
    if (latticeIs(kLatticeP) || latticeIs(kLatticeA) || latticeIs(kLatticeB)) {
      if (fieldChar(2, 3) == 'N') p[7] = 0.5f;
      else if (fieldChar(2, 4) == 'N') p[8] = 0.5f;
      return 0;
    }
    if (isOneOf(fieldChar(2, 4), "AD")) {
      p[7] = 0.75f;
      if (latticeIs(kLatticeI)) p[8] = 0.25f;
      return 0;
    }
    return tetragonalTail();
  }

  // Three fields: the cubic groups of Laue class m3.
  int threeFields() {
    // checkFields stored "-3" as "3-", so "P m -3" still has '3' first in field 3.
    if (fieldChar(3, 1) != '3') return kThreeFieldsNotCubic;
    g.laueClass = 13;
    // A 21 in field 2, as in "P 21 3", gives p[2]=0.5.
    if (fieldChar(2, 2) == '1') p[2] = 0.5f;
    if (isOneOf(fieldChar(2, 1), "BA")) p[9] = 0.5f;
    g.cubic = true;
    return 0;
  }

  // Four fields with a 3 in the third: the cubic groups of Laue class m3m.
  int cubicFourFields() {
    g.laueClass = 14;
    if (isOneOf(fieldChar(2, 1), "BA")) p[9] = 0.5f;
    if (fieldChar(2, 1) == '4') {
      auto set = [&](float x, float y, float z) { p[7] = x; p[8] = y; p[9] = z; };
      char modifier = fieldChar(2, 2);
      // A '-' modifier is a 4bar, because checkFields swapped it behind the digit. A d in field 4
      // is only accepted with lattice I; any other lattice returns kExpectedIBar43d.
      if (modifier == '-') {
        if (fieldChar(4, 1) == 'D') {
          if (!latticeIs(kLatticeI)) return kExpectedIBar43d;
          set(0.75f, 0.25f, 0.75f);
        } else if (fieldChar(4, 1) != 'M') {
          set(0.5f, 0.5f, 0.5f);
        }
      } else if (modifier == '1') {
        if (latticeIs(kLatticeF)) set(0.75f, 0.75f, 0.25f);
        else set(0.25f, 0.75f, 0.25f);
      } else if (modifier == '2') {
        set(0.5f, 0.5f, 0.5f);
      } else if (modifier == '3') {
        set(0.75f, 0.25f, 0.75f);
      }
    }
    g.cubic = true;
    return 0;
  }

  // Four fields.
  int fourFields() {
    if (fieldChar(3, 1) == '3') return cubicFourFields();
    char axis = fieldChar(2, 1);
    if (axis == '6') {
      // Laue class 11 only when fields 3 and 4 both start with '1'; any other pair gives 12.
      g.laueClass = fieldChar(3, 1) == '1' && fieldChar(4, 1) == '1' ? 11 : 12;
      return 0;
    }
    if (axis == '3') {
      // For example, "P 3 2 1" gives 9, "P 3 1 2" gives 10 and "P 3 1 1" gives 8.
      if (fieldChar(3, 1) != '1') g.laueClass = fieldChar(4, 1) == '1' ? 9 : 12;
      else g.laueClass = fieldChar(4, 1) != '1' ? 10 : 8;
      return 0;
    }
    if (axis != '1' && axis != '4') {
      // "P 2 1 1" is monoclinic with unique axis a. Every other symbol led by a 2 or a plane
      // letter is orthorhombic.
      if (fieldChar(3, 1) == '1' && fieldChar(4, 1) == '1') monoclinic(2, 1);
      else orthorhombic();
      return 0;
    }
    // A '1' in field 2 leads the full triclinic and monoclinic symbols. "P 1 1 2" takes unique
    // axis c from field 4, and "P 1 2 1" takes unique axis b from field 3.
    if (axis == '1') {
      if (fieldChar(3, 1) == '1') {
        if (fieldChar(4, 1) == '1') g.laueClass = 1;
        else monoclinic(4, 3);
      } else if (fieldChar(4, 1) != '1') {
        orthorhombic();
      } else {
        monoclinic(3, 2);
      }
      return 0;
    }
    return tetragonal();
  }

  // Tetragonal groups of Laue class 4/mmm (the order of the rules matters).
  int tetragonal() {
    g.laueClass = 5;
    bool nGlideInAxisField = fieldChar(2, 3) == 'N' || fieldChar(2, 4) == 'N';
    bool screw21InField3 = f.startsWith(3, '2', '1');
    bool screw21InField4 = f.startsWith(4, '2', '1');
    char modifier = fieldChar(2, 2);
    bool screwAxis = isOneOf(modifier, "123");
    // Modifiers '1'..'3' give n = 1..3. An empty modifier gives -11, but n is only used when
    // screwAxis holds.
    float n = static_cast<float>(symbolCharacterCode(modifier) - 11);

    // The order matters because later rules overwrite or add to earlier ones. For example, p[3]
    // from the P rule is replaced when field 4 starts with 21, and a c in field 4 with lattice F
    // resets p[1].
    if (nGlideInAxisField) p[1] = 0.5f;
    if (fieldChar(2, 3) == 'A' || fieldChar(2, 4) == 'A') p[5] = 0.25f;
    if (screw21InField3) p[4] = 0.5f;
    if (isOneOf(fieldChar(3, 1), "BN")) p[1] = p[1] + 0.5f;
    if (isOneOf(fieldChar(4, 1), "BN")) p[5] = p[5] + 0.25f;
    // For example, a primitive 41 without a 21 in field 3 gives p[3] = -0.25.
    if (latticeIs(kLatticeP) && screwAxis && fieldChar(3, 2) != '1') p[3] = -n / 4.0f;
    if (screw21InField4 && screwAxis) p[3] = n / 4.0f;
    if (screw21InField3 && screwAxis) p[6] = n / 4.0f;
    // The two codes sum to 11 when, for example, an empty position (code 0) meets a D (11), or an
    // M (9) meets a C (2).
    if (symbolCharacterCode(fieldChar(3, 1)) + symbolCharacterCode(fieldChar(2, 3)) == 11 && latticeIs(kLatticeF))
      p[2] = 0.75f;
    if (fieldChar(4, 1) == 'C' && latticeIs(kLatticeF)) p[1] = 0.5f;
    // 4bar groups take only these shifts and return before the P and centred rules below.
    if (modifier == '-') {  // 4bar
      if (fieldChar(3, 1) == 'D' && latticeIs(kLatticeF)) p[3] = 0.25f;
      if (screw21InField4) p[1] = 0.5f;
      if (isOneOf(fieldChar(4, 1), "CN")) p[6] = 0.5f;
      if (isOneOf(fieldChar(4, 1), "BN")) p[4] = 0.5f;
      if (fieldChar(4, 1) == 'D') {
        if (latticeIs(kLatticeI)) p[4] = 0.5f;
        p[6] = 0.75f;
      }
      return 0;
    }
    if (latticeIs(kLatticeP)) {
      if (nGlideInAxisField) {
        p[7] = 0.5f;
      } else if (screw21InField3 ||
                 (fieldChar(3, 1) == 'N' && modifier != SymbolFields::kEmpty &&
                  symbolCharacterCode(modifier) <= 15)) {
        p[7] = 0.5f;
        p[8] = 0.5f;
      }
      return 0;
    }
    return tetragonalTail();
  }

  // Tetragonal groups with a centred lattice.
  int tetragonalTail() {
    char modifier = fieldChar(2, 2);
    if (latticeIs(kLatticeI) || latticeIs(kLatticeF)) {
      if (fieldChar(4, 1) == 'C') p[2] = p[2] + 0.5f;
      if (isOneOf(fieldChar(2, 4), "AD")) {
        p[7] = 0.25f;
        if (latticeIs(kLatticeI)) p[8] = 0.75f;
        return 0;
      }
      if (modifier != '1') return 0;
      if (latticeIs(kLatticeF)) {
        p[7] = 0.25f;
        p[8] = 0.75f;
      } else {
        p[8] = 0.5f;
        p[4] = 0.5f;
        p[6] = 0.75f;
      }
      return 0;
    }
    // Tetragonal symbols with A or B centring are rejected.
    if (latticeIs(kLatticeA) || latticeIs(kLatticeB)) return kCentredTetragonalAB;
    // Lattice C.
    if (fieldChar(2, 3) == 'A' || fieldChar(2, 4) == 'A') {
      p[7] = 0.25f;
      p[8] = 0.25f;
      if (isOneOf(fieldChar(4, 1), "BN")) p[1] = 0.5f;
      return 0;
    }
    // A zero p[1] takes twice p[5]; for example, p[5]=0.25 gives p[1]=0.5.
    if (p[1] == 0.0f) p[1] = 2.0f * p[5];
    // Unless field 4 starts with 21, p[7] becomes 0.5 only for a digit modifier 1–4 with n in
    // field 4. In that case the 2*p[5] added just above is removed from p[1] again.
    if (!f.startsWith(4, '2', '1')) {
      if (modifier == SymbolFields::kEmpty || fieldChar(4, 1) != 'N' || symbolCharacterCode(modifier) > 15)
        return 0;
      p[1] = p[1] - 2.0f * p[5];
    }
    p[7] = 0.5f;
    return 0;
  }

  // Orthorhombic groups, Laue class mmm: glide translations and the shifts
  // that put screw axes and inversion centres where the Tables have them.
  void orthorhombic() {
    g.laueClass = 3;
    // screws and mirrors are bit masks with 4, 2 and 1 for fields 2, 3 and 4. dGlides counts d
    // planes, and the d-glide rule uses a quarter translation when it is 2.
    int planes = 0, mirrors = 0, aGlides = 0, bGlides = 0, cGlides = 0, screws = 0;
    if (fieldChar(2, 1) == '2') {
      if (fieldChar(2, 2) == '1') { p[4] = 0.5f; p[7] = 0.5f; screws = 4; }
    } else {
      planes = 1;
      if (fieldChar(2, 1) == 'M') mirrors = 4;
      if (fieldChar(2, 1) == 'B') bGlides = 1;
      if (fieldChar(2, 1) == 'C') cGlides = 1;
      if (fieldChar(2, 1) == 'D') g.dGlides = 1;
      if (isOneOf(fieldChar(3, 1), "AN")) p[1] = 0.5f;
      if (isOneOf(fieldChar(4, 1), "AN")) p[1] = p[1] + 0.5f;
    }
    if (fieldChar(3, 1) == '2') {
      if (fieldChar(3, 2) == '1') { p[2] = 0.5f; p[8] = 0.5f; screws += 2; }
    } else {
      planes += 1;
      if (fieldChar(3, 1) == 'M') mirrors += 2;
      if (fieldChar(3, 1) == 'A') aGlides = 1;
      if (fieldChar(3, 1) == 'C') cGlides += 1;
      if (fieldChar(3, 1) == 'D') g.dGlides += 1;
      if (isOneOf(fieldChar(2, 1), "BN")) p[5] = 0.5f;
      if (isOneOf(fieldChar(4, 1), "BN")) p[5] = p[5] + 0.5f;
    }
    if (fieldChar(4, 1) == '2') {
      if (fieldChar(4, 2) == '1') { p[3] = 0.5f; p[6] = 0.5f; screws += 1; }
    } else {
      planes += 1;
      if (fieldChar(4, 1) == 'M') mirrors += 1;
      if (fieldChar(4, 1) == 'A') aGlides += 1;
      if (fieldChar(4, 1) == 'B') bGlides += 1;
      if (fieldChar(4, 1) == 'D') g.dGlides += 1;
      if (isOneOf(fieldChar(2, 1), "CN")) p[9] = 0.5f;
      if (isOneOf(fieldChar(3, 1), "CN")) p[9] = p[9] + 0.5f;
    }
    // Worked example, "P 21 21 21": s=7 first sets p[2], p[3], p[4], p[6], p[7] and p[8] to 0.5.
    // The resets below then clear p[3], p[4], p[7] and p[8], leaving p[2]=p[6]=0.5.
    if (planes != 3) {  // groups 222 and mm2
      int s = screws;
      if (s == 4 || s == 5 || s == 7) p[4] = 0.0f;
      if (s == 6 || s == 7) p[7] = 0.0f;
      if (s == 3) p[2] = 0.0f;
      if (s == 2 || s == 6 || s == 7) p[8] = 0.0f;
      if (s == 1 || s == 3 || s == 7) p[3] = 0.0f;
      if (s == 5) p[6] = 0.0f;
      // The mirror bit (1, 2 or 4) chooses which single shift pair trades its 0.5: p[9] to p[6],
      // p[5] to p[2], or p[1] to p[7].
      if (mirrors == 1 && (s == 4 || s == 2) && p[9] != 0.0f) {
        p[9] = 0.0f;
        p[6] = p[6] + 0.5f;
      } else if (mirrors == 2 && (s == 4 || s == 1) && p[5] != 0.0f) {
        p[5] = 0.0f;
        p[2] = p[2] + 0.5f;
      } else if (mirrors == 4 && (s == 1 || s == 2) && p[1] != 0.0f) {
        p[1] = 0.0f;
        p[7] = p[7] + 0.5f;
      }
      return;
    }
    // Class mmm: a centred lattice moves the inversion centre to the origin.
    auto gain = [&](int a, int b) { p[a] = p[a] + 0.5f; p[b] = p[b] + 0.5f; };
    // gain adds 0.5 to two shifts. For example, lattice C with exactly one a or b glide and fewer
    // than two c glides gains in p[1] and p[5].
    switch (g.lattice) {
      case kLatticeA:
        if (bGlides + cGlides == 1 && aGlides != 2) gain(5, 9);
        break;
      case kLatticeB:
        if (aGlides + cGlides == 1 && bGlides != 2) gain(1, 9);
        break;
      case kLatticeC:
        if (aGlides + bGlides == 1 && cGlides != 2) gain(1, 5);
        break;
      case kLatticeI:
        if (aGlides + bGlides + cGlides == 1) {
          gain(1, 5);
          p[9] = p[9] + 0.5f;
        }
        break;
      default:
        break;
    }
  }
};

// Fields of at most four characters; letters end a field by themselves.
int splitFields(std::string_view symbol, SymbolFields& fields) {
  int field = 1;
  int length = 0;
  for (char raw : symbol) {
    // At most four fields are filled; characters after the fourth field are ignored.
    if (field >= 5) break;
    char c = canonical(raw);
    // A NUL inside the view is rejected as illegal; it does not end the symbol.
    int code = raw == '\0' ? -1 : symbolCharacterCode(c);
    if (code < 0) return kIllegalCharacter;
    // Spaces only close a field that is open, so runs of spaces never make empty fields.
    if (code == 1) {
      if (length > 0) { ++field; length = 0; }
      continue;
    }
    fields.text[field][++length] = c;
    // Example "P 21/c": 'P' closes field 1 by itself, and "21/C" fills field 2, where the letter
    // closes it. The result is count 2.
    if (code < kFirstDigitCode || length == 4) { ++field; length = 0; }
  }
  if (length > 0) ++field;  // a field still open at the end of the symbol
  fields.count = field - 1;
  return 0;
}

int latticeCode(char letter) {
  switch (letter) {
    case 'P': return kLatticeP;
    case 'A': return kLatticeA;
    case 'B': return kLatticeB;
    case 'C': return kLatticeC;
    case 'I': return kLatticeI;
    case 'F': return kLatticeF;
    default: return kLatticeR;
  }
}

// Field count, lattice letter, rotary inversions stored digit first.
int checkFields(SymbolClass& g) {
  SymbolFields& f = g.fields;
  if (f.count < 2) return kFewerThanTwoFields;
  int latticeLetter = symbolCharacterCode(f.at(1, 1));
  if (latticeLetter < 2 || latticeLetter > 8) return kIllegalLattice;
  for (int field = 2; field <= 4; ++field) {
    // Rotary inversions are stored digit first, so "-4" becomes "4-". The operator rules read the
    // '-' at position 2.
    if (f.at(field, 1) != '-') continue;
    int digit = symbolCharacterCode(f.at(field, 2));
    if (digit < 12 || digit > 17) return kMinusWithoutDigit;
    std::swap(f.text[field][1], f.text[field][2]);
  }
  g.lattice = latticeCode(f.at(1, 1));
  return 0;
}

// A rhombohedral lattice on rhombohedral ("R") or hexagonal ("H") axes.
int rhombohedralAxes(SymbolClass& g) {
  SymbolFields& f = g.fields;
  if (f.at(2, 1) != '3') return kRhombohedralWithoutThreeAxis;
  // The axes letter is always the last field, because a letter closes its own field.
  char axes = f.at(f.count, 1);
  // Example "R -3 R" (count 3): lattice becomes P, Laue class 6 and count 2. cubic is set so the
  // generator starts from the [111] three-fold matrices. On hexagonal axes the lattice stays R,
  // and "R 3" and "R 3 H" both give Laue class 8.
  if (axes == 'R') {
    g.lattice = kLatticeP;
    g.laueClass = f.count + 3;
    f.count -= 1;
    g.cubic = true;
  } else {
    if (axes == 'H') f.count -= 1;
    g.laueClass = f.count + 6;
  }
  return 0;
}

}  // namespace

int symbolCharacterCode(char c) {
  // The empty marker codes as 0, below every real character.
  if (c == SymbolFields::kEmpty) return 0;
  std::size_t at = kAlphabet.find(canonical(c));
  return at == std::string_view::npos ? -1 : static_cast<int>(at) + 1;
}

int classifySymbol(std::string_view symbol, SymbolClass& result) {
  // The result is cleared first, so fields, shifts and flags from a previous call never carry
  // over.
  result = SymbolClass{};
  if (int error = splitFields(symbol, result.fields)) return error;
  if (int error = checkFields(result)) return error;
  if (result.lattice == kLatticeR) {
    result.rhombohedral = true;
    return rhombohedralAxes(result);
  }
  Classifier classifier(result);
  switch (result.fields.count) {
    case 2: return classifier.twoFields();
    case 3: return classifier.threeFields();
    // Only count 4 reaches this point: splitFields stops after four fields and checkFields
    // requires at least two.
    default: return classifier.fourFields();
  }
}
