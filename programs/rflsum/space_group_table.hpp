// The lines of RFLSUM's space-group table: the ranked extinction classes and
// the centrosymmetry statistic, or why there is no table.
#pragma once

#include <string>
#include <vector>

#include "space_group_absences.hpp"

// "2/m (b unique)", "m m m", "-3 m 1", "m -3 m", ...
std::string laueClassName(const SpaceGroupInfo& group);

// The heading names what the table covers ("histogram  1", "the histograms
// above") and the Laue class; then the column header, one line a class
// (violated classes after a line saying so) and the centrosymmetry line.
std::vector<std::string> spaceGroupTableLines(const std::string& subject, const std::string& laueClass,
                                              const SpaceGroupRanking& ranking);

// The column header, repeated on a new listing page.
std::string spaceGroupTableHeader();

// 12345 as "12,345".
std::string groupedDigits(long long value);
