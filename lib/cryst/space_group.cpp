// The space-group interpreter as one call: classification, centring,
// operators and polar axes. What it found is written by symmetry_listing.
#include "cryst/space_group.hpp"

#include "cryst/space_group_operators.hpp"
#include "cryst/space_group_symbol.hpp"
#include "terminal/fortran_format.hpp"  // padRight

namespace {

// Width of every error text: spaceGroupErrorText pads each message to it, so a code without a
// message gives 48 blanks.
constexpr int kErrorTextLength = 48;

// The centring translations of the lattice; vector 1 is (0, 0, 0).
void setCentring(SpaceGroupInfo& info) {
  constexpr float kThird = 1.0f / 3.0f, kTwoThirds = 2.0f / 3.0f;
  auto vector = [&](int n, float x, float y, float z) {
    info.centring[n][0] = x;
    info.centring[n][1] = y;
    info.centring[n][2] = z;
  };
  // The count starts at 1, so P and any lattice code not in the switch keep only the zero vector;
  // rows past centringCount stay as SpaceGroupInfo{} left them.
  info.centringCount = 1;
  vector(0, 0.0f, 0.0f, 0.0f);
  switch (info.lattice) {
    case kLatticeA: vector(1, 0.0f, 0.5f, 0.5f); info.centringCount = 2; break;
    case kLatticeB: vector(1, 0.5f, 0.0f, 0.5f); info.centringCount = 2; break;
    case kLatticeC: vector(1, 0.5f, 0.5f, 0.0f); info.centringCount = 2; break;
    case kLatticeI: vector(1, 0.5f, 0.5f, 0.5f); info.centringCount = 2; break;
    case kLatticeF:
      vector(1, 0.0f, 0.5f, 0.5f);
      vector(2, 0.5f, 0.0f, 0.5f);
      vector(3, 0.5f, 0.5f, 0.0f);
      info.centringCount = 4;
      break;
    // Two extra vectors make three in all, so generalMultiplicity triples for R.
    case kLatticeR:
      vector(1, kThird, kTwoThirds, kTwoThirds);
      vector(2, kTwoThirds, kThird, kThird);
      info.centringCount = 3;
      break;
    default: break;
  }
}

// A failed interpretation: the error kept for the report; uniqueAxis 4.
int fail(int code, SpaceGroupInfo& info) {
  // Returns the code, so a caller can end with return fail(...) in one step.
  info.error = code;
  info.uniqueAxis = SpaceGroupInfo::kFailed;
  return code;
}

}  // namespace

std::string spaceGroupErrorText(int code) {
  const char* text = "";
  switch (code) {
    case kFewerThanTwoFields: text = "Less than 2 operator fields were found"; break;
    case kIllegalLattice: text = "Illegal Lattice type, not P, A, B, C, I, F or R"; break;
    case kRhombohedralWithoutThreeAxis: text = "Rhombohedral lattice without a 3-axis"; break;
    case kMinusWithoutDigit: text = "Minus sign does not preceed 1, 2, 3, 4 or 6"; break;
    case kClassificationError: text = "Lattice S.R. found an error"; break;
    case kEmptyOperatorField: text = "1st operator in a field was a space. Impossible"; break;
    case kNotAnOperator: text = "I for COMPUTED GO TO out of range."; break;
    case kAGlideNormalToA: text = "An A-glide mirror normal to A"; break;
    case kBGlideNormalToB: text = "A B-glide mirror normal to B"; break;
    case kCGlideNormalToC: text = "A C-glide mirror normal to C"; break;
    case kDGlideInPrimitive: text = "D-glide in a primitive lattice"; break;
    case kFourAxisOutOfPlace: text = "A 4-axis not in the 2nd operator field"; break;
    case kSixAxisOutOfPlace: text = "A 6-axis not in the 2nd operator field"; break;
    // Both overflow errors share one message.
    case kTooManyGenerators:
    case kTooManyProducts: text = "More than 24 matrices needed to define group"; break;
    case kLetterInRotation: text = "Improper construction of a rotation operator"; break;
    case kNoMirrorAfterSlash: text = "No mirror following a /"; break;
    case kTranslationConflict: text = "A translation conflict between operators"; break;
    case kTwoBar: text = "The 2bar operator is not allowed"; break;
    case kThreeFieldsNotCubic: text = "3 fields are legal only in R & m3 cubic groups"; break;
    case kExpectedIBar43d: text = "Syntax error. Expected I-43d at this point."; break;
    case kCentredTetragonalAB: text = "A or B centered tetragonal?   IMPOSSIBLE"; break;
    case kThreeAxisOutOfPlace: text = "Either a 5-axis anywhere or a 3-axis in field"; break;
    case kNoOperatorRule: text = "A 5, -, / or H stands where an operator belongs"; break;
    case kIllegalCharacter: text = "Illegal character in the space group symbol"; break;
    default: break;
  }
  return padRight(text, kErrorTextLength);
}

int polarAxesOf(const SpaceGroupInfo& info) {
  // Each axis bit starts set and is cleared by any operator whose diagonal element on that axis is
  // below 1. For example, a 2-fold along b (R11 = R33 = -1, R22 = 1) clears x and z and leaves y,
  // which gives 2. The bit 8 counts only when some R13 is positive and none is negative.
  int x = 1, y = 2, z = 4, diagonal = 0, noNegativeR13 = 1;
  for (int k = 0; k < info.operatorCount; ++k) {
    const auto& r = info.operators[k].rotation;
    if (r[0][0] < 1) x = 0;
    if (r[1][1] < 1) y = 0;
    if (r[2][2] < 1) z = 0;
    if (r[0][2] > 0) diagonal = 8;
    if (r[0][2] < 0) noNegativeR13 = 0;
  }
  // An inversion centre fixes the origin in every direction, so a centric group has no polar axis.
  return info.centric ? 0 : x + y + z + diagonal * noNegativeR13;
}

int interpretSpaceGroup(std::string_view symbol, SpaceGroupInfo& info) {
  // Every field is reset, so nothing from an earlier call survives into this interpretation.
  info = SpaceGroupInfo{};
  info.symbol = padRight(symbol, SpaceGroupInfo::kSymbolLength);

  SymbolClass symbolClass;
  int error = classifySymbol(info.symbol, symbolClass);
  // The classification is copied before the error check, so a failed symbol still reports its
  // lattice, Laue class and unique axis.
  info.lattice = symbolClass.lattice;
  info.laueClass = symbolClass.laueClass;
  info.uniqueAxis = symbolClass.uniqueAxis;
  if (error) return fail(error, info);

  setCentring(info);
  error = generateOperators(symbolClass, info);
  if (error) return fail(error, info);
  // R is handled only after the operators are generated, so this -1 is what generateOperators
  // leaves alone.
  if (info.lattice == kLatticeR) info.uniqueAxis = -1;
  // Copied before the conflict check, so the listing keeps this value after fail overwrites
  // uniqueAxis with 4.
  info.listedUniqueAxis = info.uniqueAxis;
  // Computed before the conflict check, so a listing of clashing operators still has its polar
  // axes.
  info.polarAxes = polarAxesOf(info);
  // Conflicting translations still give a listing, which shows the clash.
  if (!info.conflicts.empty()) return fail(kTranslationConflict, info);
  return 0;
}
