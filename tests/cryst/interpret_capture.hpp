// Runs the space-group interpreter and hands back the lines of its report,
// as a program would write them on its message unit.
#pragma once

#include <string>
#include <vector>

#include "cryst/space_group.hpp"
#include "cryst/symmetry_listing.hpp"  // spaceGroupReportLines

inline std::vector<std::string> interpretAndReport(const std::string& symbol, SpaceGroupInfo& info, int& status) {
  status = interpretSpaceGroup(symbol, info);
  return spaceGroupReportLines(info);
}
