// A powder profile (2-theta in degrees against intensity), read from a Fit2D
// CHI file or a two-column profile, and its conversion into the suite's FXYE
// powder-data file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ChiProfile {
  std::string title;              // line 1, blank-padded to 80 columns
  std::vector<float> twoTheta;    // degrees
  std::vector<float> intensity;
  // The intensities' uncertainties when the file gives them (a third column
  // of a two-column profile); empty when they are estimated.
  std::vector<float> uncertainty;
};

// Reads a profile's text into profile (its storage reused). The first line
// that is not blank decides the layout: a comment (#, ! or ;) or a point
// starts a two-column profile (two_column_profile.hpp; fileName is its title
// when no comment gives one); anything else is the classic CHI header, title
// on line 1 and the point count on line 4. In a CHI file numbers inside their
// fixed fields are read as fields; a number that does not lie wholly inside
// its field is read whole, as a blank- or TAB-separated word
// (chi_line_layout.hpp). 0: read; 1: bad input, described in error (with the
// line number): a file shorter than its point count, a count that is missing,
// negative or not a number (then neither layout fits, and error says what
// each expects), a point that is not two finite numbers.
int readChiProfile(std::string_view content, ChiProfile& profile, std::string& error,
                   std::string_view fileName = {});

// The FXYE uncertainty of a point: |0.1 * sqrt(|I|) / tan(2-theta)|, never
// negative. At 2-theta = 0 (tangent 0), or where the estimate overflows, the
// largest single-precision value: the point keeps its place but no weight.
float fxyeUncertainty(float twoTheta, float intensity);

// The FXYE file of a profile into out (its storage reused): the title, the
// BANK line, one line per point with the uncertainty the profile gives or,
// without one, fxyeUncertainty; every record 80 columns followed by CR LF.
void fxyeRecords(const ChiProfile& profile, std::string& out);

// Writes the FXYE file of a profile (the bytes fxyeRecords makes) to path,
// records written as they are made, through a temporary renamed into place:
// path is either the complete new file or untouched. 0: written; otherwise
// errno, with the failing operation in error.
int writeFxyeFile(const std::string& path, const ChiProfile& profile, std::string& error);

// Writes content to path through a temporary file renamed into place, so that
// path is either the complete new file or untouched (a longer old file is
// replaced, not overwritten in part). 0: written; otherwise errno, with the
// failing operation in error.
int writeFileWhole(const std::string& path, std::string_view content, std::string& error);
