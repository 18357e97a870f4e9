// RFLSUM's space-group table as lines.
#include "space_group_table.hpp"

#include "terminal/fixed_field.hpp"     // Field
#include <cmath>

#include "terminal/fortran_format.hpp"  // fmtI, fmtF

namespace {

// One class line: rank, required-absent count, how many above 3 sigma(I),
// their mean I/sigma(I), the line's score and probability, then the symbols.
constexpr Field kRank{1, 5}, kAbsent{6, 7}, kOver3{13, 7}, kMean{20, 8}, kScore{28, 12}, kProbability{40, 8},
    kSymbols{50, 0};
// Joins the symbols of a class line and the groups of the undecided answer.
constexpr const char* kSeparator = ", ";
// A named outlier: h, k, l, I/sigma(I), the measurements merged into it.
constexpr Field kOutlierH{1, 10}, kOutlierK{11, 5}, kOutlierL{16, 5}, kOutlierRatio{21, 11}, kOutlierMerged{32, 14};

// By the interpreter's Laue class code 1 to 14.
constexpr const char* kLaueNames[] = {"-1",  "2/m",    "m m m",  "4/m",    "4/m m m", "-3 (rhombohedral axes)",
                                      "-3 m (rhombohedral axes)", "-3", "-3 m 1", "-3 1 m", "6/m", "6/m m m",
                                      "m -3", "m -3 m"};
constexpr const char* kAxisNames[] = {"a", "b", "c"};

// The separator goes only between items, so {"P 21/c", "P 21/n"} gives "P 21/c, P 21/n", and an
// empty list gives an empty text.
std::string joined(const std::vector<std::string>& symbols) {
  std::string text;
  for (std::size_t i = 0; i < symbols.size(); ++i) text += (i ? kSeparator : "") + symbols[i];
  return text;
}

// The six numeric fields are contiguous, columns 1 to 47. Resizing to kSymbols.start - 1 = 49 adds
// two blanks, so the symbols begin at column 50. If the fields came out wider than 49 characters,
// the resize would cut the excess off.
std::string classLine(int rank, const RankedClass& line) {
  std::string text = fmtI(rank, kRank.width) + fmtI(line.evidence.count, kAbsent.width) +
                     fmtI(line.evidence.over3, kOver3.width) + fmtF(line.evidence.mean(), kMean.width, 2) +
                     fmtF(line.evidence.score, kScore.width, 1) + fmtF(line.probability, kProbability.width, 3);
  text.resize(kSymbols.start - 1, ' ');
  return text + joined(line.symbols);
}

// With no outliers, the heading is left out as well. The measurements column is dropped for an
// outlier whose count is 0 (not known), so that line ends at its I/sigma(I).
std::vector<std::string> outlierLines(const std::vector<NamedOutlier>& outliers) {
  if (outliers.empty()) return {};
  std::vector<std::string> lines = {
      "      Declared absent by rank 1 but above 3 sigma(I), strongest first (at most " +
          std::to_string(kNamedOutliers) + "):",
      "         h    k    l   I/sigma(I)  measurements"};
  for (const NamedOutlier& o : outliers)
    lines.push_back(fmtI(o.h, kOutlierH.width) + fmtI(o.k, kOutlierK.width) + fmtI(o.l, kOutlierL.width) +
                    fmtF(o.ratio, kOutlierRatio.width, 2) +
                    (o.measurements > 0 ? fmtI(o.measurements, kOutlierMerged.width) : std::string()));
  return lines;
}

// Width 5 holds the reference values exactly, e.g. 0.968 and 3.000.
std::string threeDecimals(double value) { return fmtF(value, 5, 3); }

// Without a statistic this is one line. Otherwise it gives the two mean lines, then four rows of
// the N(z) table, then any warnings. More than one warning can appear, since each is tested on its
// own.
std::vector<std::string> statisticsLines(const SpaceGroupRanking& ranking) {
  const Centrosymmetry& c = ranking.centrosymmetry;
  if (c.reflections == 0) return {" Intensity statistics: too few reflections for E^2"};
  std::vector<std::string> lines = {
      " Intensity statistics of the " + groupedDigits(c.reflections) +
          " general reflections rank 1 keeps (E^2 = I/<I> in shells of sin(theta)/lambda)",
      "   <|E^2-1|> =" + fmtF(c.meanAbsE2Minus1, 7, 3) + " +-" + fmtF(c.spread, 6, 3) + "   (centric " +
          threeDecimals(kCentricReference) + ", acentric " + threeDecimals(kAcentricReference) + ")",
      "   <E^4>     =" + fmtF(c.meanE4, 7, 3) + " +-" + fmtF(c.spreadE4, 6, 3) + "   (centric " + threeDecimals(kCentricE4) +
          ", acentric " + threeDecimals(kAcentricE4) + ")"};
  std::string z = "   z        ", observed = "   N(z)     ", acentric = "   acentric ", centric = "   centric  ";
  for (int p = 0; p < kCumulativePoints; ++p) {
    // p = 0 to 9 gives z = 0.1 to 1.0, matching cumulative[p].
    const double at = 0.1 * (p + 1);
    z += fmtF(at, 6, 1);
    observed += fmtF(c.cumulative[static_cast<std::size_t>(p)], 6, 3);
    // Howells, Phillips & Rogers (1950)
    acentric += fmtF(1.0 - std::exp(-at), 6, 3);
    // For centric data, N(z) = erf(sqrt(z/2)); at z = 0.5 that is erf(0.5) = 0.520.
    centric += fmtF(std::erf(std::sqrt(0.5 * at)), 6, 3);
  }
  lines.insert(lines.end(), {z, observed, acentric, centric});
  if (c.possibleTwin())
    lines.push_back(" Warning: <|E^2-1|> below the acentric value by more than its spread, or <E^4> below " +
                    fmtF(kTwinE4, 3, 1) + ": possible twinning");
  if (ranking.acentricStatisticsOfCentricLine)
    lines.push_back(" Warning: the absences allow only centrosymmetric groups but the statistics look acentric: "
                    "possible twinning");
  if (c.hypercentric())
    lines.push_back(
        " Warning: <|E^2-1|> above the centric value by more than its spread: hypercentric (a heavy atom on a "
        "special position, or pseudo-symmetry)");
  return lines;
}

}  // namespace

// Only the symbols whose centric flag matches the verdict are kept. For example, with <|E^2-1|> =
// 0.95 above the cut 0.852, the line {P 21/c centric, P c acentric} gives {P 21/c}. If nothing
// matches, the whole line is returned.
std::vector<std::string> likelyGroups(const RankedClass& line, const Centrosymmetry& c) {
  if (c.reflections == 0) return line.symbols;
  std::vector<std::string> chosen;
  for (std::size_t i = 0; i < line.symbols.size(); ++i)
    if (line.centric[i] == c.centric()) chosen.push_back(line.symbols[i]);
  return chosen.empty() ? line.symbols : chosen;
}

// The empty-ranking test must come first, because classes.front() needs at least one class. An
// undecided first line is reported instead of a choice.
std::string answerLine(const SpaceGroupRanking& ranking) {
  if (ranking.classes.empty()) return " Not decided by the data: no reflection was read";
  if (!ranking.undecided.empty())
    return " Not decided by the data: no reflection measured tells " + joined(ranking.undecided) +
           " apart (the classes that would are not in the data)";
  const RankedClass& first = ranking.classes.front();
  const Centrosymmetry& c = ranking.centrosymmetry;
  std::string verdict = "centrosymmetry not known (too few reflections)";
  if (c.reflections > 0)
    verdict = std::string(c.centric() ? "centrosymmetric" : "non-centrosymmetric") + " (<|E^2-1|> = " +
              threeDecimals(c.meanAbsE2Minus1) + ")";
  return " Most likely: " + joined(likelyGroups(first, c)) + " (probability " + threeDecimals(first.probability) +
         "), " + verdict;
}


// Commas are inserted from the right end leftwards, so positions not yet reached keep their
// indices. For "1234567", i = 4 gives "1234,567", then i = 1 gives "1,234,567".
std::string groupedDigits(long long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return value < 0 ? "-" + digits : digits;
}

std::string laueClassName(const SpaceGroupInfo& group) {
  // Codes outside 1 to 14 have no entry in kLaueNames and give "?".
  if (group.laueClass < 1 || group.laueClass > 14) return "?";
  std::string name = kLaueNames[group.laueClass - 1];
  // Only code 2 (2/m) names its unique axis, and only for an axis of 1 to 3. For example,
  // uniqueAxis 2 gives "2/m (b unique)".
  if (group.laueClass == 2 && group.uniqueAxis >= 1 && group.uniqueAxis <= 3)
    name += std::string(" (") + kAxisNames[group.uniqueAxis - 1] + " unique)";
  return name;
}

std::string spaceGroupTableHeader() { return " Rank Absent  >3sig  <I/sI>       Score    Prob  Space groups"; }

std::vector<std::string> spaceGroupTableLines(const std::string& subject, const std::string& laueClass,
                                              const SpaceGroupRanking& ranking) {
  std::vector<std::string> lines = {
      " Space groups allowed by the absences of " + subject + " (Laue class " + laueClass +
          " of phase 1, all centrings)",
      spaceGroupTableHeader()};
  // Ranks count from 1. The named outliers follow only the first class line, since they belong to
  // it.
  for (std::size_t i = 0; i < ranking.classes.size(); ++i) {
    lines.push_back(classLine(static_cast<int>(i) + 1, ranking.classes[i]));
    if (i == 0) {
      const std::vector<std::string> named = outlierLines(ranking.outliers);
      lines.insert(lines.end(), named.begin(), named.end());
    }
  }
  // The statistics and the answer line are written even when there are no classes, so an empty
  // ranking still ends in its "no reflection was read" answer.
  const std::vector<std::string> statistics = statisticsLines(ranking);
  lines.insert(lines.end(), statistics.begin(), statistics.end());
  lines.push_back(answerLine(ranking));
  return lines;
}
