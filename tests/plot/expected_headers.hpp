// The hardcopy file headers written out in full, so that the tests compare
// the files with text that no code under test produced.
#pragma once

#include <string>
#include <vector>

namespace expected_headers {

using Lines = std::vector<std::string>;

// From "%%DocumentSuppliedResources" to "%%EndProlog": the same in every
// PostScript and EPS file.
inline const Lines kProlog = {
    "%%DocumentSuppliedResources: procset TELK_plots",
    "%%EndComments",
    "%%BeginProlog",
    "%%BeginResource: procset TELK_plots",
    "/CBf {/Courier-Bold findfont} bind def",
    "/Cf {/Courier findfont} bind def",
    "/ABf {/Arial-Bold findfont} bind def",
    "/Af {/Arial findfont} bind def",
    "/TBf {/TimesNewRoman-Bold findfont} bind def",
    "/Tf {/TimesNewRoman findfont} bind def",
    "/sf {scalefont setfont} bind def",
    "/r {rotate} bind def",
    "/gct {gsave currentpoint transform} bind def",
    "/gr {grestore} bind def",
    "/s {show} bind def",
    "/ms {moveto show} bind def",
    "/m {moveto} bind def",
    "/n {newpath} bind def",
    "/l {lineto} bind def",
    "/st {gsave stroke grestore} bind def",
    "/sd {setdash} bind def",
    "/slw {setlinewidth} bind def",
    "/srgb {setrgbcolor} bind def",
    "/t {translate} bind def",
    "%%EndResource",
    "%%EndProlog",
};

inline Lines joined(Lines first, const Lines& second, const Lines& third) {
  first.insert(first.end(), second.begin(), second.end());
  first.insert(first.end(), third.begin(), third.end());
  return first;
}

// A PostScript printer file up to its first page's set-up.
inline const Lines kPostScriptFirstPage =
    joined({"%!PS-Adobe-3.0", "%%Creator: TELK", "%%Pages: (atend)"}, kProlog,
           {"%%Page:   1  1", "0.224 0.224 scale", "2550 0 t 90 r 75 -75 t"});

// An EPS file (plain or colour) with its title, blank-padded to 80 columns.
inline Lines epsHeader(const std::string& title) {
  return joined({"%!PS-Adobe-3.0 EPSF-3.0", "%%Creator: TELK", "%%Title: " + title + std::string(80 - title.size(), ' '),
                 "%%BoundingBox: -1 -1 330 255", "%%Pages: 1 1"},
                kProlog, {"%%Page: 1 1", "0.1 0.1 scale"});
}

}  // namespace expected_headers
