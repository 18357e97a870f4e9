// The radii the distance search bonds by: each type's bond radius raised to
// its angle radius where that is larger, as every program that lists or draws
// a phase's bonds uses them.
#pragma once

#include "phase/phase_model.hpp"

void raiseBondRadii(PhaseModel& phase);
