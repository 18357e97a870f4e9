// The space groups a reflection list's absences allow: the candidate groups of
// a Laue class gathered by the reflections they declare absent, the strength
// of those reflections, the ranking, and <|E^2-1|> of the reflections the
// first-ranked groups keep. Computation only; space_group_table writes it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "cryst/reflection_conditions.hpp"
#include "cryst/space_group_candidates.hpp"

// The ranking rule. Every line is scored by the log-likelihood of its
// required-absent reflections being absent rather than present
// (intensity_likelihood.hpp: noise with a small fraction of strong outliers
// against a Wilson distribution in the reflection's shell, both with the
// measurement's sigma(I)); reflections every line keeps add
// the same to each and are left out. The probability of a line is its
// likelihood over the sum of all lines' (equal prior odds). No hard cut: a
// few strong outliers cost a right line little each, while a line that
// declares many present reflections absent loses about 4.6 for each.
// The "present" alternative does not assume that the reflections a line
// declares absent are as strong as the rest: a heavy atom on a special
// position or a pseudo-centring makes a whole class weak, not absent. Its
// likelihood is averaged over these scales of the shell's mean intensity,
// for each set of reflections the same rules declare absent.
// (Halving steps: logPresentDensities computes them in one pass.)
inline constexpr std::array<double, 5> kPresentScales = {1.0, 0.5, 0.25, 0.125, 0.0625};
using PatternLikelihood = std::array<double, kPresentScales.size() + 1>;
inline constexpr float kStrongRatio = 3.0f;  // I/sigma(I) counted and named as strong
inline constexpr int kNamedOutliers = 10;
// Shells of equal reflection count in sin(theta)/lambda for E^2 and for the
// mean intensity of a present reflection.
inline constexpr int kNormalisationShells = 20;
// <|E^2-1|> and <E^4> of ideal centric and acentric intensity distributions;
// the verdict is centrosymmetric above the midpoint of the first pair.
inline constexpr double kCentricReference = 0.968;
inline constexpr double kAcentricReference = 0.736;
inline constexpr double kCentricVerdictCut = 0.5 * (kCentricReference + kAcentricReference);
inline constexpr double kCentricE4 = 3.0;
inline constexpr double kAcentricE4 = 2.0;
inline constexpr double kTwinE4 = 1.8;  // below it: possible twinning
inline constexpr int kCumulativePoints = 10;  // N(z) at z = 0.1 ... 1.0

struct AbsenceEvidence {
  int count = 0;  // required-absent reflections
  int over3 = 0;  // of them with I/sigma(I) > 3
  double sum = 0.0;  // of I/sigma(I)
  float max = 0.0f;  // largest I/sigma(I), from 0
  double score = 0.0;  // sum of absenceLogOdds
  float mean() const { return count > 0 ? static_cast<float>(sum / count) : 0.0f; }
  void add(float ratio);
  void add(const AbsenceEvidence& other);
};

// One line of the ranking: the candidates whose required-absent reflections
// are the same in the reflections seen.
struct RankedClass {
  std::vector<std::string> symbols;  // in candidate order
  AbsenceEvidence evidence;
  double probability = 0.0;
  std::vector<bool> centric;  // of each symbol
};

// A required-absent reflection of the first line measured above 3 sigma(I).
struct NamedOutlier {
  long long h = 0, k = 0, l = 0;
  float ratio = 0.0f;    // I/sigma(I)
  int measurements = 0;  // merged into it; 0 when not known
};

// E statistics of the reflections the first line keeps.
struct Centrosymmetry {
  int reflections = 0;  // 0: no statistic (fewer than two reflections)
  double meanAbsE2Minus1 = 0.0;
  double spread = 0.0;  // two standard errors of that mean
  // (<I^2> - <sigma(I)^2>) / <I>^2 in each shell: <E^4> with the
  // measurement noise taken out, and two standard errors of it.
  double meanE4 = 0.0;
  double spreadE4 = 0.0;
  std::array<double, kCumulativePoints> cumulative{};  // N(z), z = 0.1 ... 1.0
  bool centric() const { return meanAbsE2Minus1 > kCentricVerdictCut; }
  bool possibleTwin() const {
    return reflections > 0 && (meanAbsE2Minus1 < kAcentricReference - spread || meanE4 < kTwinE4);
  }
  bool hypercentric() const {
    return reflections > 0 && meanAbsE2Minus1 > kCentricReference + spread && meanE4 > kCentricE4 + spreadE4;
  }
};

struct SpaceGroupRanking {
  std::vector<RankedClass> classes;  // best first
  std::vector<NamedOutlier> outliers;  // of the first line, strongest first
  // The first line holds groups whose absences differ, but no reflection of
  // the data tells them apart (the symbols of each differing kind, one each).
  std::vector<std::string> undecided;
  Centrosymmetry centrosymmetry;
  // Every group of the first line is centrosymmetric, the statistics say
  // acentric: twinning averages centric intensities into acentric-looking ones.
  bool acentricStatisticsOfCentricLine = false;
  int firstLineRule = -1;  // a rule of the first line (keptReflections); -1: no line
};

// A general reflection as the intensity statistics take it.
struct KeptReflection {
  float sinThetaOverLambda;
  float fSquared;  // I
};

// I and sigma(I) of one reflection record. A single-crystal file that holds
// F squared and its sigma beside F (as expmaint import-hkl writes: F**2 in
// field 1, sigma(F**2) in field 2, F = sqrt(F**2) in 6, or F = 0 when F**2 <=
// 0) gives them as they are; otherwise I = F**2 and sigma(I) = 2 F sigma(F),
// at least sigma(F)**2 so that F = 0 keeps a sigma.
struct ReflectionIntensity {
  float intensity = 0.0f;
  float sigma = 0.0f;
};
bool holdsSquares(float fSquared, float sigmaFSquared, float f);
ReflectionIntensity intensityFromF(float f, float sigmaF);

// Cell lengths (angstrom) and angles (degrees) for sin(theta)/lambda.
using CellConstants = std::array<double, 6>;

class AbsenceAnalysis {
 public:
  // candidates: of the Laue class of laueGroup (laueClassCandidates). A cell
  // whose metric cannot be inverted leaves every reflection in one shell.
  AbsenceAnalysis(const std::vector<SpaceGroupCandidate>& candidates, const SpaceGroupInfo& laueGroup,
                  const CellConstants& cell);
  void clear();
  // As the statistics table counts a reflection: indices truncated toward
  // zero; ignored when sigma(I) <= 0, indices not finite or beyond +-2**30,
  // or I/sigma(I) not finite. measurements: merged into it (0 unknown).
  void add(float h, float k, float l, float intensity, float sigma, int measurements = 0);
  int reflectionCount() const { return reflectionCount_; }
  SpaceGroupRanking rank() const;
  // The general reflections the rule keeps (does not declare absent): for
  // the ranking's firstLineRule, those <|E^2-1|> is taken over.
  std::vector<KeptReflection> keptReflections(int rule) const;

 private:
  // The conditions of one or more candidates that state them alike: a
  // lattice and the rotations (Laue-group positions) whose intrinsic
  // translation is not zero.
  struct Rule {
    int lattice = 0;
    std::vector<std::pair<int, Twelfths>> operations;
    std::vector<int> candidates;
  };
  // The reflections declared absent by the same rules.
  struct Pattern {
    std::vector<std::uint64_t> absentIn;  // one bit per rule
    AbsenceEvidence evidence;
  };
  // A general reflection (for E^2 and the shell means).
  struct Reflection {
    float sinThetaOverLambda;
    float intensity;
    float sigma;
    int pattern;
    bool latticeFree;  // no candidate's centring makes it absent
  };
  // A reflection some rule declares absent.
  struct Testable {
    float sinThetaOverLambda;
    float intensity;
    float sigma;
    int pattern;
    int measurements;
    Miller index;
    short epsilon;  // proper rotations of the class that leave it in place
    bool centric;   // a proper rotation turns it into -h
  };

  bool absentIn(const Pattern& pattern, int rule) const { return (pattern.absentIn[rule / 64] >> (rule % 64)) & 1u; }
  // general: no rotation of the Laue class but the identity leaves h in place.
  int patternOf(const Miller& h, bool& general, std::size_t& latticeMask);
  int patternId(const std::vector<std::uint64_t>& bits);
  bool ruleAbsent(int rule, const Miller& h) const;
  std::vector<std::vector<int>> distinctRules(const std::vector<int>& rules) const;
  Centrosymmetry centrosymmetry(int rule) const;
  std::vector<PatternLikelihood> patternLikelihoods() const;

  std::vector<std::string> symbols_;
  std::vector<bool> candidateCentric_;
  std::vector<Rotation> laue_;  // identity first
  std::vector<bool> proper_;    // of each Laue rotation: determinant +1
  std::vector<std::vector<Twelfths>> lattices_;
  std::vector<Rule> rules_;
  std::array<double, 6> reciprocal_{};  // G*11, G*22, G*33, 2G*12, 2G*13, 2G*23
  bool haveMetric_ = false;
  std::vector<Pattern> patterns_;
  std::map<std::vector<std::uint64_t>, int> patternIds_;
  std::vector<std::uint64_t> scratchBits_;  // patternOf's, kept so that a reflection costs no allocation
  std::vector<int> generalPatterns_;  // by lattice-absence mask; -1 not yet made
  std::vector<Reflection> reflections_;  // the general ones, for <|E^2-1|>
  std::deque<Testable> testable_;  // no reallocation copies at a million
  int reflectionCount_ = 0;
};
