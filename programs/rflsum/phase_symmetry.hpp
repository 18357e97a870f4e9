// Phase 1's space group and cell as RFLSUM's space-group table needs them:
// the group fixes the Laue class and axes, the cell gives sin(theta)/lambda.
#pragma once

#include <string>

#include "cryst/space_group.hpp"
#include "space_group_absences.hpp"  // CellConstants

struct PhaseSymmetry {
  std::string symbol;  // as recorded, without trailing blanks
  SpaceGroupInfo group;
  CellConstants cell{};  // zeros when the cell records are missing or unreadable
};

// 0: read; 1: the experiment has no phase 1 (or no space-group record for it);
// 2: its symbol cannot be interpreted (symbol set).
int readPhaseSymmetry(int experimentUnit, PhaseSymmetry& phase);
