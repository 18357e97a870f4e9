// The lines of RFLSUM's space-group table: the ranked extinction classes, the
// outliers of the first, the intensity statistics and the closing answer.
#pragma once

#include <string>
#include <vector>

#include "space_group_absences.hpp"

// "2/m (b unique)", "m m m", "-3 m 1", "m -3 m", ...
std::string laueClassName(const SpaceGroupInfo& group);

// The heading names what the table covers ("histogram  1", "the histograms
// above") and the Laue class; then the column header, one line a class (the
// first followed by its named outliers), the intensity statistics with their
// warnings, and the answer line.
std::vector<std::string> spaceGroupTableLines(const std::string& subject, const std::string& laueClass,
                                              const SpaceGroupRanking& ranking);

// The column header, repeated on a new listing page.
std::string spaceGroupTableHeader();

// 12345 as "12,345".
std::string groupedDigits(long long value);

// The groups of the line the centrosymmetry verdict picks (all of them
// when the line holds only one kind, or there is no verdict).
std::vector<std::string> likelyGroups(const RankedClass& line, const Centrosymmetry& c);

// "Most likely: P 1 21/n 1 (probability 0.998), centrosymmetric (<|E^2-1|> =
// 1.050)", or why the data decide nothing.
std::string answerLine(const SpaceGroupRanking& ranking);
