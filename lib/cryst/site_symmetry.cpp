// Equivalent positions of a point, its site symmetry from the operators that
// leave it in place, and the separation of two points.
#include "cryst/site_symmetry.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "terminal/fortran_format.hpp"  // fmtI

namespace {

constexpr float kCoincidence = 0.0002f;  // images closer than this in every coordinate coincide
// Bit 30 marks the hexagonal Laue classes. A row of kSiteNames whose word holds 0x40000000 can
// match only when siteSymmetry started the flags with this marker.
constexpr long kHexagonalMarker = 1L << 30;

// Site-operator table: balanced-ternary rotation code and the bit it sets.
// Entries 31 to 38 are the hexagonal operators, reusing bits 4-7 and 18-21.
struct SiteOperator {
  // Compared with sigma times the ternaryRotationCode of an operator's rotation.
  int code;
  // Counted from 1: a match adds 1 << (bit - 1) to the flag word.
  int bit;
};
// Searched front to back, and the first equal code is used. A code not listed adds no flag.
constexpr SiteOperator kSiteOperators[] = {
    {-6643, 1},  {6479, 2},   {-6479, 3},  {6481, 4},   {-6481, 5},  {6641, 6},   {-6641, 7},
    {6591, 8},   {-6591, 9},  {6531, 10},  {-6531, 11}, {6537, 12},  {-6537, 13}, {975, 14},
    {6456, 15},  {-489, 16},  {483, 17},   {-969, 18},  {819, 19},   {-819, 20},  {2431, 21},
    {-2431, 22}, {-657, 23},  {657, 24},   {1943, 25},  {-1943, 26}, {-2429, 27}, {2429, 28},
    {639, 29},   {-639, 30},  {-6484, 4},  {6484, 5},   {-6668, 6},  {6668, 7},   {-6454, 18},
    {6454, 19},  {-6638, 20}, {6638, 21},
};

// Site-symmetry table: point-group name and flag word; rows 99 to 151 carry
// the hexagonal marker.
struct SiteName {
  const char* name;
  long flags;
};
// Looked up by an exact match of the whole flag word, the first matching row winning. Names repeat
// between the two halves and are told apart by the marker bit. The row number counted from 1
// becomes tableIndex.
constexpr SiteName kSiteNames[151] = {
    {"    1   ", 0x0},        {"   -1   ", 0x1},        {"  2(100)", 0x40},       {"  M(100)", 0x20},
    {"2/M(100)", 0x61},       {"  2(010)", 0x10},       {"  M(010)", 0x8},        {"2/M(010)", 0x19},
    {"  2(001)", 0x2},        {"  M(001)", 0x4},        {"2/M(001)", 0x7},        {"  2(011)", 0x8000000},
    {"  M(011)", 0x4000000},  {"2/M(011)", 0xC000001},  {"  2(0+-)", 0x200000},   {"  M(0+-)", 0x100000},
    {"2/M(0+-)", 0x300001},   {"  2(101)", 0x800000},   {"  M(101)", 0x400000},   {"2/M(101)", 0xC00001},
    {"  2(+0-)", 0x80000},    {"  M(+0-)", 0x40000},    {"2/M(+0-)", 0xC0001},    {"  2(110)", 0x400},
    {"  M(110)", 0x200},      {"2/M(110)", 0x601},      {"  2(+-0)", 0x100},      {"  M(+-0)", 0x80},
    {"2/M(+-0)", 0x181},      {"MM2(100)", 0x4C},       {"MM2(010)", 0x34},       {"MM2(001)", 0x2A},
    {"MM2(011)", 0x8100020},  {"MM2(0+-)", 0x4200020},  {"MM2(101)", 0x840008},   {"MM2(+0-)", 0x480008},
    {"MM2(110)", 0x484},      {"MM2(+-0)", 0x304},      {"  222   ", 0x52},       {"222(100)", 0x8200040},
    {"222(010)", 0x880010},   {"222(001)", 0x502},      {"  MMM   ", 0x7F},       {"MMM(100)", 0xC300061},
    {"MMM(010)", 0xCC0019},   {"MMM(001)", 0x787},      {"  4(100)", 0x2000040},  {" -4(100)", 0x1000040},
    {"4/M(100)", 0x3000061},  {"422(100)", 0xA200052},  {"-42M 100", 0x5100052},  {"4MM(100)", 0x610004C},
    {"4/MMM100", 0xF30007F},  {"  4(010)", 0x20000010}, {" -4(010)", 0x10000010}, {"4/M (10)", 0x30000019},
    {"422(010)", 0x20880052}, {"-42M 010", 0x10440052}, {"4MM(010)", 0x20440034}, {"4/MMM010", 0x30CC007F},
    {"  4(001)", 0x802},      {" -4(001)", 0x1002},     {"4/M(001)", 0x1807},     {"422(001)", 0xD52},
    {"-42M 001", 0x12D2},     {"4MM(001)", 0xAAA},      {"4/MMM001", 0x1FFF},     {"  3(111)", 0x2000},
    {" -3(111)", 0x2001},     {" 32(111)", 0x282100},   {" 3M(111)", 0x142080},   {"-3M(111)", 0x3C2181},
    {"  3(+--)", 0x8000},     {" -3(+--)", 0x8001},     {" 32(+--)", 0xA08400},   {" 3M(+--)", 0x508200},
    {"-3M(+--)", 0xF08601},   {"  3(-+-)", 0x10000},    {" -3(-+-)", 0x10001},    {" 32(-+-)", 0x8090400},
    {" 3M(-+-)", 0x4050200},  {"-3M(-+-)", 0xC0D0601},  {"  3(--+)", 0x20000},    {" -3(--+)", 0x20001},
    {" 32(--+)", 0x8820100},  {" 3M(--+)", 0x4420080},  {"-3M(--+)", 0xCC20181},  {"   23   ", 0x3A052},
    {"   M3   ", 0x3A07F},    {"   432  ", 0x2AABAD52}, {"  -43M  ", 0x1557B2D2}, {"   M3M  ", 0x3FFFBFFF},
    {" MM2d100", 0x4100040},  {" MM2d010", 0x440010},   {" MM2d001", 0x282},      {"-4M2 100", 0x920004C},
    {"-4M2 010", 0x10880034}, {"-4M2 001", 0x152A},     {"  6/MMM ", 0x401E47FF}, {"-6M2 100", 0x400A4354},
    {"-6M2 120", 0x401444AC}, {"   6MM  ", 0x401442D2}, {"   622  ", 0x400A452A}, {"   6/M  ", 0x40004007},
    {"   -6   ", 0x40004004}, {"    6   ", 0x40004002}, {"-3M(100)", 0x40004679}, {"-3M(120)", 0x401E4181},
    {" 3M(100)", 0x40004250}, {" 3M(120)", 0x40144080}, {" 32(100)", 0x40004428}, {" 32(120)", 0x400A4100},
    {"   -3   ", 0x40004001}, {"    3   ", 0x40004000}, {"MMM(100)", 0x40060067}, {"MMM(010)", 0x4018001F},
    {"MMM(110)", 0x40000787}, {" MM2z100", 0x40040042}, {" MM2z010", 0x40100012}, {" MM2z110", 0x40000282},
    {"MM2(100)", 0x40040024}, {"MM2(010)", 0x4010000C}, {"MM2(110)", 0x40000484}, {"MM2(120)", 0x40020044},
    {"MM2(210)", 0x40080014}, {"MM2(+-0)", 0x40000304}, {"222(100)", 0x40020022}, {"222(010)", 0x4008000A},
    {"222(110)", 0x40000502}, {"2/M(001)", 0x40000007}, {"2/M(100)", 0x40000061}, {"2/M(010)", 0x40000019},
    {"2/M(110)", 0x40000601}, {"2/M(120)", 0x40060001}, {"2/M(210)", 0x40180001}, {"2/M(+-0)", 0x40000181},
    {" M(001) ", 0x40000004}, {" M(100) ", 0x40000040}, {" M(010) ", 0x40000010}, {" M(110) ", 0x40000200},
    {" M(120) ", 0x40040000}, {" M(210) ", 0x40100000}, {" M(+-0) ", 0x40000080}, {" 2(001) ", 0x40000002},
    {" 2(100) ", 0x40000020}, {" 2(010) ", 0x40000008}, {" 2(110) ", 0x40000400}, {" 2(120) ", 0x40020000},
    {" 2(210) ", 0x40080000}, {" 2(+-0) ", 0x40000100}, {"   -1   ", 0x40000001},
};

// The image of x under centring vector c, sign sigma and operator k.
Vec3 image(const Vec3& x, const SpaceGroupInfo& info, int c, int sigma, int k) {
  // Computes Rx + t/12 with t in twelfths, then multiplies the whole sum by sigma before adding
  // the centring vector, so sigma = -1 gives -(Rx + t) + c. The result is not reduced into the
  // cell.
  const SymOp& op = info.operators[k];
  Vec3 y;
  for (int i = 0; i < 3; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < 3; ++j) sum += static_cast<float>(op.rotation[i][j]) * x[j];
    y[i] = sum + static_cast<float>(op.translation[i]) / 12.0f;
  }
  for (int i = 0; i < 3; ++i) y[i] = static_cast<float>(sigma) * y[i] + info.centring[c][i];
  return y;
}

// True only when every coordinate differs by less than kCoincidence. Differences are not taken
// modulo 1, so both points are expected to be reduced by reduceToCellSnap, which maps values above
// 0.9999 to 0.
bool coincide(const Vec3& a, const Vec3& b) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) >= kCoincidence) return false;
  return true;
}

// The images kept so far, reduced, with a look-up by the first coordinate:
// two images coincide only when their first coordinates lie within
// kCoincidence, so in nearby slices of that width. The answer is the
// one a comparison with every kept image gives.
class KeptImages {
 public:
  // A point with a slice s is compared with the kept images in slices s-2 to s+2 and with every
  // unsliced image. A point without a slice is compared with all kept images. Slices 256 apart
  // share a bucket, which only adds comparisons, since coincide decides.
  bool coincidesWithAny(const Vec3& inCell) const {
    long long slice = 0;
    if (!sliceOf(inCell[0], slice)) {
      for (const Vec3& kept : reduced_)
        if (coincide(inCell, kept)) return true;
      return false;
    }
    // Rounding may put a coinciding image just beyond the next slice: two on.
    for (long long s = slice - 2; s <= slice + 2; ++s)
      for (int i = head_[bucketOf(s)]; i >= 0; i = next_[std::size_t(i)])
        if (coincide(inCell, reduced_[std::size_t(i)])) return true;
    // Images whose first coordinate has no slice are compared one by one.
    for (int i : unsliced_)
      if (coincide(inCell, reduced_[std::size_t(i)])) return true;
    return false;
  }
  // next_ grows with reduced_ on every call, so entry i of next_ is the chain link of image i. A
  // sliced image is pushed onto the front of its bucket's chain; an unsliced one is only listed.
  void add(const Vec3& inCell) {
    const int at = static_cast<int>(reduced_.size());
    reduced_.push_back(inCell);
    long long slice = 0;
    if (!sliceOf(inCell[0], slice)) {
      unsliced_.push_back(at);
      next_.push_back(-1);
      return;
    }
    const std::size_t bucket = bucketOf(slice);
    next_.push_back(head_[bucket]);
    head_[bucket] = at;
  }

 private:
  static constexpr std::size_t kBuckets = 256;
  static bool sliceOf(float x, long long& slice) {
    // The negated test also rejects NaN. Slices are 0.0002 wide, the same as kCoincidence: x =
    // 0.25 gives floor(1250.0) = 1250.
    if (!(std::fabs(x) < 1.0E6f)) return false;
    slice = static_cast<long long>(std::floor(static_cast<double>(x) * (1.0 / 0.0002)));
    return true;
  }
  // Conversion to size_t wraps negative slices, so the mask still keeps the low 8 bits: slice -1
  // falls in bucket 255.
  static std::size_t bucketOf(long long slice) { return static_cast<std::size_t>(slice) & (kBuckets - 1); }
  std::vector<Vec3> reduced_;
  std::vector<int> next_;
  std::vector<int> unsliced_;
  // -1 ends a chain, and every bucket starts empty.
  std::array<int, kBuckets> head_ = filledHeads();
  static std::array<int, kBuckets> filledHeads() {
    std::array<int, kBuckets> heads;
    heads.fill(-1);
    return heads;
  }
};

}  // namespace

// Images come in the order centring, then sign, then operator. With keepAll, image p comes from c
// = p / (inversions * operatorCount), sign (p / operatorCount) % inversions and k = p %
// operatorCount, which siteSymmetry relies on.
EquivalentPositionList equivalentPositions(const Vec3& x, const SpaceGroupInfo& info, bool keepAll) {
  EquivalentPositionList list;
  Vec3 first{};  // the first image, reduced
  KeptImages kept;
  const int inversions = info.centric ? 2 : 1;
  for (int c = 0; c < info.centringCount; ++c) {
    for (int half = 0; half < inversions; ++half) {
      const int sigma = half == 0 ? 1 : -1;
      for (int k = 0; k < info.operatorCount; ++k) {
        Vec3 y = image(x, info, c, sigma, k);
        Vec3 inCell;
        reduceToCellSnap(y, inCell);
        // The code is 100c + k + 1 with the sign of sigma: c = 1, k = 2 and sigma = -1 give -103.
        // The first image always gets code 1.
        int code = (100 * c + k + 1) * sigma;
        if (keepAll) {
          // Every image is kept; those coinciding with the first get code 0.
          if (list.positions.empty())
            first = inCell;
          else if (coincide(inCell, first))
            code = 0;
        } else {
          // Without keepAll, an image is dropped when it coincides with any image kept before it.
          if (kept.coincidesWithAny(inCell)) continue;
          kept.add(inCell);
        }
        // The unreduced image is stored; only the coincidence tests use the reduced one.
        list.positions.push_back(y);
        list.codes.push_back(code);
      }
    }
  }
  return list;
}

int ternaryRotationCode(const int rotation[3][3]) {
  int code = 0;
  // rotation[2][2] becomes the most significant digit and rotation[0][0] the least. Digits stay
  // -1, 0 or 1, so the code is signed and lies within +-9841 for such matrices. The identity gives
  // 6561 + 81 + 1 = 6643, and negating the matrix negates the code.
  for (int column = 2; column >= 0; --column)
    for (int row = 2; row >= 0; --row) code = 3 * code + rotation[row][column];
  return code;
}

std::vector<int> ternaryRotationCodes(const SpaceGroupInfo& info) {
  std::vector<int> codes;
  // One code per operator, in operator order, with neither the centring nor the centric sign
  // applied.
  for (int k = 0; k < info.operatorCount; ++k) codes.push_back(ternaryRotationCode(info.operators[k].rotation));
  return codes;
}

SiteSymmetry siteSymmetry(const Vec3& x, const SpaceGroupInfo& info) {
  Vec3 point = x;
  reduceToCell(point);
  // Laue classes 8 to 12 start the flag word with the hexagonal marker.
  long flags = info.laueClass >= 8 && info.laueClass <= 12 ? kHexagonalMarker : 0;
  // keepAll is needed so that each image's place in the list tells its operator and sign.
  EquivalentPositionList images = equivalentPositions(point, info, true);
  const int imageCount = images.count();
  const int inversions = info.centric ? 2 : 1;

  SiteSymmetry site;
  // The first image, the point itself, is listed as operation 1. Later entries are list positions
  // counted from 1.
  site.invariantOps.push_back(1);
  int invariant = 1;
  for (int p = 1; p < imageCount; ++p) {
    if (images.codes[p] != 0) continue;
    // Every image that falls on the point counts towards the multiplicity, even one whose code is
    // not in kSiteOperators and so adds no flag.
    ++invariant;
    // The operator and the sign follow from the place in the list.
    int k = p % info.operatorCount;
    int sigma = (p / info.operatorCount) % inversions == 0 ? 1 : -1;
    // The centring vector does not enter the code, because it does not change the rotation.
    int code = sigma * ternaryRotationCode(info.operators[k].rotation);
    for (const SiteOperator& entry : kSiteOperators) {
      if (entry.code != code) continue;
      flags += 1L << (entry.bit - 1);
      site.invariantOps.push_back(p + 1);
      break;
    }
  }
  // A hexagonal site with no invariant operation ends with the marker alone. The marker is set
  // back to 0 so the word matches the general-position row.
  if (flags == kHexagonalMarker) flags = 0;
  site.flags = flags;
  // Integer division: 8 images, 2 of which fall on the point, give multiplicity 4.
  site.multiplicity = imageCount / invariant;
  // With no equal row, the site is returned with name and tableIndex as SiteSymmetry sets them,
  // and unknownSiteSymmetryLine reports the word.
  for (int row = 0; row < static_cast<int>(std::size(kSiteNames)); ++row) {
    if (kSiteNames[row].flags != flags) continue;
    site.name = kSiteNames[row].name;
    site.tableIndex = row + 1;
    return site;
  }
  return site;
}

std::string unknownSiteSymmetryLine(const SiteSymmetry& site) {
  // The flag word is written in an 11-wide integer field by fmtI.
  return " *** ISYM =" + fmtI(site.flags, 11) + " is not in the table.  ***";
}

float separation(const Vec3& a, const Vec3& b, const Vec3& shift, const Mat3& toCartesian, Vec3& direction) {
  Vec3 difference;
  // The vector runs from b + shift to a in fractional coordinates. shift moves b by a lattice
  // translation, and multiplying by A turns the vector into Cartesian angstrom.
  for (int i = 0; i < 3; ++i) difference[i] = a[i] - (b[i] + shift[i]);
  rowTimesMatrix(difference, toCartesian, direction);
  float length = 0.0f;
  // direction becomes the unit vector along the separation, or stays zero for coincident points.
  // Its length is the separation returned.
  normalise(direction, length);
  return length;
}
