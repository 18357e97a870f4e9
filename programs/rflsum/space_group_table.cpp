// RFLSUM's space-group table as lines.
#include "space_group_table.hpp"

#include "terminal/fixed_field.hpp"     // Field
#include "terminal/fortran_format.hpp"  // fmtI, fmtF

namespace {

// One class line: rank, required-absent count, how many above 3 sigma, mean
// and largest F/sigma(F), then the symbols.
constexpr Field kRank{1, 5}, kAbsent{6, 7}, kOver3{13, 7}, kMean{20, 8}, kMax{28, 8}, kSymbols{39, 0};
constexpr const char* kSeparator = ", ";

// By the interpreter's Laue class code 1 to 14.
constexpr const char* kLaueNames[] = {"-1",  "2/m",    "m m m",  "4/m",    "4/m m m", "-3 (rhombohedral axes)",
                                      "-3 m (rhombohedral axes)", "-3", "-3 m 1", "-3 1 m", "6/m", "6/m m m",
                                      "m -3", "m -3 m"};
constexpr const char* kAxisNames[] = {"a", "b", "c"};

std::string classLine(int rank, const RankedClass& line) {
  std::string text = fmtI(rank, kRank.width) + fmtI(line.evidence.count, kAbsent.width) +
                     fmtI(line.evidence.over3, kOver3.width) + fmtF(line.evidence.mean(), kMean.width, 2) +
                     fmtF(line.evidence.max, kMax.width, 2);
  text.resize(kSymbols.start - 1, ' ');
  for (std::size_t i = 0; i < line.symbols.size(); ++i) text += (i ? kSeparator : "") + line.symbols[i];
  return text;
}

std::string centrosymmetryLine(const Centrosymmetry& c) {
  if (c.reflections == 0) return " Centrosymmetry: too few reflections for <|E^2-1|>";
  return " Centrosymmetry: <|E^2-1|> = " + fmtF(c.meanAbsE2Minus1, 5, 3) + " from " + groupedDigits(c.reflections) +
         " reflections (" + fmtF(kCentricReference, 5, 3) + " centric, " + fmtF(kAcentricReference, 5, 3) +
         " acentric)";
}

}  // namespace

std::string groupedDigits(long long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return value < 0 ? "-" + digits : digits;
}

std::string laueClassName(const SpaceGroupInfo& group) {
  if (group.laueClass < 1 || group.laueClass > 14) return "?";
  std::string name = kLaueNames[group.laueClass - 1];
  if (group.laueClass == 2 && group.uniqueAxis >= 1 && group.uniqueAxis <= 3)
    name += std::string(" (") + kAxisNames[group.uniqueAxis - 1] + " unique)";
  return name;
}

std::string spaceGroupTableHeader() { return " Rank Absent  >3sig  <F/sF>     Max   Space groups"; }

std::vector<std::string> spaceGroupTableLines(const std::string& subject, const std::string& laueClass,
                                              const SpaceGroupRanking& ranking) {
  std::vector<std::string> lines = {
      " Space groups allowed by the absences of " + subject + " (Laue class " + laueClass +
          " of phase 1, all centrings)",
      spaceGroupTableHeader()};
  bool violatedShown = false;
  for (std::size_t i = 0; i < ranking.classes.size(); ++i) {
    const RankedClass& line = ranking.classes[i];
    if (line.violated && !violatedShown) {
      lines.push_back(" Violated: these declare absent reflections above 3 sigma");
      violatedShown = true;
    }
    lines.push_back(classLine(static_cast<int>(i) + 1, line));
  }
  lines.push_back(centrosymmetryLine(ranking.centrosymmetry));
  return lines;
}
