// The RFLSUM run after the experiment is open: the histogram list, the
// questions, and for each chosen histogram its status, its reflections and the
// statistics table on the terminal and the listing.
#pragma once

#include <string>
#include <vector>

struct SummaryUnits {
  int experiment;
  int listing;
  int terminal;
};

// Works through the histograms of the directory (types[i] is the code of
// histogram i + 1). In the all-histograms mode one table at the end covers
// every processed histogram; one at a time, each histogram gets its own. A
// histogram whose reflection file gives fewer reflections than its count
// announces gets one line after the table that covers it, saying how many were
// read and from which file. With spaceGroups, each table is followed by the
// ranked space groups its reflections allow (space_group_table.hpp).
// With plotPath (and spaceGroups), each space-group table is followed by the
// line of its Wilson-type fit and gets a page of intensity statistics in that
// figure file (intensity_plot.hpp). 0: done; 1: the figure could not be
// written (reported on the terminal).
int summariseReflections(const SummaryUnits& units, const std::vector<std::string>& types,
                         bool spaceGroups = false, const std::string& plotPath = {});
