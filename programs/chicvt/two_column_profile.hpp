// The other profile layout CHICVT reads: the two- or three-column text that
// integration software writes (comment lines, then 2-theta, intensity and
// optionally the intensity's uncertainty, one point a line, no point count).
#pragma once

#include <string>
#include <string_view>

#include "fxye_conversion.hpp"  // ChiProfile

// A line that opens a comment: "#", "!" or ";" as its first character other
// than a blank or TAB.
bool isCommentLine(std::string_view line);

// A line of column names, as a header before the points: two to four words,
// none a number, the first naming 2-theta ("2Theta Intensity", "# 2theta I
// sigma", pyFAI's "#  2th_deg  I"); a comment mark before them is allowed.
bool isColumnNameLine(std::string_view line);

// A line that reads as one point: two or three numbers separated by blanks,
// TABs or one comma.
bool isPointLine(std::string_view line);

// The largest relative spread of the 2-theta steps (largest step minus
// smallest, over the mean step) a profile may have: the FXYE file bins it
// with one constant step.
constexpr double kStepSpreadLimit = 1.0e-4;

// Reads a two-column profile into profile (its storage reused). The first
// comment with text before the points is the title, else fileName (a rule of
// "=" signs and a line of column names make no title); blank lines and
// comments are skipped anywhere, lines of column names before the points;
// every other line is a point, and the first point decides whether a third
// column (the uncertainty) is there for every point.
// 0: read; 1: bad input, described in error with its line number (a line that
// is not two or three numbers, a column count other than the first point's,
// a number beyond single precision, a negative uncertainty, no point at all,
// 2-theta steps that are not constant).
int readTwoColumnProfile(std::string_view content, std::string_view fileName, ChiProfile& profile,
                         std::string& error);
