// The space groups a reflection list's absences allow: the candidate groups of
// a Laue class gathered by the reflections they declare absent, the strength
// of those reflections, the ranking, and <|E^2-1|> of the reflections the
// first-ranked groups keep. Computation only; space_group_table writes it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cryst/reflection_conditions.hpp"
#include "cryst/space_group_candidates.hpp"

// The ranking rule. A class is violated when more than kViolatedMinimum plus
// kViolatedFraction of its required-absent reflections have F/sigma(F) above
// kStrongRatio (noise alone puts a truly absent reflection there one time in
// 370). Every class is scored by how well its required-absent reflections
// look absent: each adds kAbsentGain - z*z/2, z = F/sigma(F) capped at
// kRatioCap, the log of the odds between the half-normal density of noise
// and a flat density up to 50 sigma for a present reflection. A class that
// is right gains about 3.2 for every absence it adds, one that declares a
// present reflection absent loses up to 46 for it, and a rare 3-sigma noise
// reflection costs little more than one absence gains.
inline constexpr float kStrongRatio = 3.0f;
inline constexpr double kViolatedFraction = 0.01;
inline constexpr int kViolatedMinimum = 2;
inline constexpr double kAbsentGain = 3.69;  // ln(50 * sqrt(2/pi))
inline constexpr double kRatioCap = 10.0;
// Shells of equal reflection count in sin(theta)/lambda for E^2.
inline constexpr int kNormalisationShells = 20;
// <|E^2-1|> of ideal centric and acentric intensity distributions.
inline constexpr double kCentricReference = 0.968;
inline constexpr double kAcentricReference = 0.736;

struct AbsenceEvidence {
  int count = 0;  // required-absent reflections
  int over3 = 0;  // of them with F/sigma(F) > 3
  double sum = 0.0;  // of F/sigma(F)
  float max = 0.0f;  // largest F/sigma(F), from 0
  double score = 0.0;  // of kAbsentGain - min(z, kRatioCap)^2 / 2
  float mean() const { return count > 0 ? static_cast<float>(sum / count) : 0.0f; }
  void add(float ratio);
  void add(const AbsenceEvidence& other);
};

// One line of the ranking: the candidates whose required-absent reflections
// are the same in the reflections seen.
struct RankedClass {
  std::vector<std::string> symbols;  // in candidate order
  AbsenceEvidence evidence;
  bool violated = false;
};

struct Centrosymmetry {
  int reflections = 0;  // 0: no statistic (fewer than two reflections)
  double meanAbsE2Minus1 = 0.0;
};

struct SpaceGroupRanking {
  std::vector<RankedClass> classes;  // best first; the violated ones last
  Centrosymmetry centrosymmetry;
  int firstLineRule = -1;  // a rule of the first line (keptReflections); -1: no line
};

// A general reflection as the intensity statistics take it.
struct KeptReflection {
  float sinThetaOverLambda;
  float fSquared;
};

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
  // zero; ignored when sigma <= 0, indices not finite or beyond +-2**30, or
  // F/sigma not finite.
  void add(float h, float k, float l, float f, float sigma);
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
  struct Reflection {
    float sinThetaOverLambda;
    float fSquared;
    int pattern;
  };

  bool absentIn(const Pattern& pattern, int rule) const { return (pattern.absentIn[rule / 64] >> (rule % 64)) & 1u; }
  // general: no rotation of the Laue class but the identity leaves h in place.
  int patternOf(const Miller& h, bool& general);
  int patternId(std::vector<std::uint64_t> bits);
  Centrosymmetry centrosymmetry(int rule) const;

  std::vector<std::string> symbols_;
  std::vector<Rotation> laue_;  // identity first
  std::vector<std::vector<Twelfths>> lattices_;
  std::vector<Rule> rules_;
  std::array<double, 6> reciprocal_{};  // G*11, G*22, G*33, 2G*12, 2G*13, 2G*23
  bool haveMetric_ = false;
  std::vector<Pattern> patterns_;
  std::map<std::vector<std::uint64_t>, int> patternIds_;
  std::vector<int> generalPatterns_;  // by lattice-absence mask; -1 not yet made
  std::vector<Reflection> reflections_;  // the general ones, for <|E^2-1|>
  int reflectionCount_ = 0;
};
