// Axes of a figure: a frame round the viewport with ticks at round numbers,
// the numbers on the bottom and left edges, the axis names and a title.
#pragma once

#include <string>
#include <vector>

#include "plot/figure.hpp"

// Ticks at multiples of 1, 2 or 5 times a power of ten, from low to high
// inclusive, about roughCount of them; decimals: the digits after the point
// that tell them apart.
struct AxisTicks {
  double step = 1.0;
  int decimals = 0;
  std::vector<double> values;
};
AxisTicks niceTicks(double low, double high, int roughCount = 5);

// A tick's number with the ticks' decimals ("-0" printed as "0").
std::string tickLabel(double value, int decimals);

struct AxesText {
  std::string xName, yName, title;
  float height = 0.022f;  // of the page height
};

// Draws the frame, ticks and numbers for the figure's current window and
// viewport, in black, then the names and the title.
void drawAxes(Figure& figure, const AxesText& text);
