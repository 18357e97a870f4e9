// The space-group settings the suite's interpreter reads, each spelled as it
// reads it, for tools that search over groups.
#pragma once

#include <span>
#include <string_view>

// Every setting of every space-group type: the triclinic groups, the
// monoclinic groups in full symbols for each unique axis and cell choice, the
// other standard symbols (origin choice 2, R groups on hexagonal axes), the
// other orthorhombic settings, the R groups on rhombohedral axes ("R -3 R")
// and a few settings with other centrings ("C 4 2 2", "F 1 2/m 1", "I 1").
// Standard settings come before the others of their type.
std::span<const std::string_view> spaceGroupSettings();
