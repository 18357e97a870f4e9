// Merging symmetry-equivalent reflections under a phase's Laue group: each
// reflection is moved into the reciprocal-space asymmetric unit that gemmi's
// ReciprocalAsu defines for the group, and the measurements of one reflection
// become their weighted mean.
#pragma once

#include <string>
#include <vector>

#include "cryst/space_group.hpp"  // SpaceGroupInfo
#include "expwrite/measured_reflections.hpp"

struct MergedReflections {
  std::vector<MeasuredReflection> reflections;  // one each, ascending (h, k, l)
  std::string laueGroup;  // the Laue group as gemmi's table names it: "P 1 2/m 1"
  // R(int) = sum |v_i - <v>| / sum |v_i| over the measurements of reflections
  // measured more than once (<v> their merged value; the absolute values keep
  // negative measurements from shrinking the sum, as cctbx counts them);
  // defined when there is such a reflection and a measurement of it is not 0.
  bool rIntDefined = false;
  double rInt = 0.0;
};

// Merges the measurements under the Laue group of the interpreted space group
// (its operators' rotations and the inversion; translations and centring play
// no part). A merged value is sum(w v) / sum(w) with w = 1/sigma**2, its
// sigma 1/sqrt(sum(w)); sums run in the order the measurements were read.
// 0: merged. 1: the rotations form no Laue group that gemmi's table holds
// (message says so; nothing merged).
int mergeEquivalents(const SpaceGroupInfo& group, const std::vector<MeasuredReflection>& measured,
                     MergedReflections& merged, std::string& message);
