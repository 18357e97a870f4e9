// The page of intensity statistics RFLSUM draws after a space-group table:
// N(z) beside the ideal curves, and the Wilson-type plot with its fit.
#pragma once

#include <string>
#include <vector>

#include "intensity_statistics.hpp"
#include "plot/figure.hpp"

// Draws one page on the figure; subject names what the table covered
// ("histogram  2"), firstLine the space groups of the table's first line.
void drawIntensityPage(Figure& figure, const IntensityStatistics& statistics, const std::string& subject,
                       const std::string& firstLine);

// The lines written beside the table: the fit's B and scale, or why there is none.
std::vector<std::string> wilsonLines(const IntensityStatistics& statistics);
