// Command texts of the HP-GL/2 and PostScript hardcopy writers.
#include "plot/hardcopy_language.hpp"

#include <algorithm>
#include <cmath>

#include "terminal/degree_functions.hpp"  // cosDeg, sinDeg
#include "terminal/fortran_format.hpp"  // fmtI, fmtF

namespace {

// Device units of the two page kinds; the HP-GL/2 file header sets the same 10364 by 7961 size.
constexpr PageSize kLaserJetPage{10364, 7961};
constexpr PageSize kPostScriptPage{3299, 2549};

// Red, green and blue of the plotting library's colour indices 1 to 7, as the
// colour PostScript options print them.
struct Rgb {
  float red, green, blue;
};
// Indexed by colourIndex - 1 in penColour.
constexpr Rgb kColourTable[7] = {
    {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
    {0.0f, 0.8f, 0.8f}, {0.8f, 0.0f, 0.8f}, {0.8f, 0.4f, 0.0f},
};

// Line styles 1-5: solid, dashed, long dash, dash, dash-dot.
constexpr const char* kHpglStyles[5] = {"LT", "LT1,0.5,1", "LA1,1;LT2,2,1", "LA1,1;LT3,4,1",
                                        "LA1,1;LT4,4,1"};
// Each is a dash array and offset followed by sd, the prolog's short name for setdash.
constexpr const char* kPostScriptStyles[5] = {"[] 0 sd", "[8 8] 0 sd", "[32 8] 16 sd", "[16 8] 8 sd",
                                              "[32 8 8 8] 16 sd"};

// The prolog's procedure definitions: the short names the plot lines use.
constexpr const char* kProcedures[] = {
    "/CBf {/Courier-Bold findfont} bind def", "/Cf {/Courier findfont} bind def",
    "/ABf {/Arial-Bold findfont} bind def",   "/Af {/Arial findfont} bind def",
    "/TBf {/TimesNewRoman-Bold findfont} bind def", "/Tf {/TimesNewRoman findfont} bind def",
    "/sf {scalefont setfont} bind def",       "/r {rotate} bind def",
    "/gct {gsave currentpoint transform} bind def", "/gr {grestore} bind def",
    "/s {show} bind def",                     "/ms {moveto show} bind def",
    "/m {moveto} bind def",                   "/n {newpath} bind def",
    "/l {lineto} bind def",                   "/st {gsave stroke grestore} bind def",
    "/sd {setdash} bind def",                 "/slw {setlinewidth} bind def",
    "/srgb {setrgbcolor} bind def",           "/t {translate} bind def",
};

// PostScript labels are cut to this many characters.
constexpr int kMaxPostScriptText = 128;
// Ends the label of an HP-GL/2 LB command.
constexpr char kEndOfLabel = '\x03';
// Begins both escape sequences of the HP-GL/2 page trailer.
constexpr char kEscape = '\x1b';

// The largest and smallest values an I5 field holds.
constexpr float kFieldMax = 99999.0f;
// The lowest value whose sign and digits fit 5 columns.
constexpr float kFieldMin = -9999.0f;

// Truncation toward zero of a page coordinate computed in single precision.
int truncatedToField(float value) {
  // Only NaN is unequal to itself.
  if (!(value == value)) return 0;  // NaN from an empty window
  if (value > kFieldMax) return static_cast<int>(kFieldMax);
  if (value < kFieldMin) return static_cast<int>(kFieldMin);
  // Clamped, then truncated toward zero: 123.9 gives 123 and -0.5 gives 0.
  return static_cast<int>(value);
}

// A PostScript string body: parentheses and backslashes escaped so that any
// label gives a valid file.
std::string postScriptString(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    // Example: "a(b)" becomes "a\(b\)".
    if (c == '(' || c == ')' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// The text angle to the nearest degree, halves away from zero; a turn that
// would not fit the I4 field is taken modulo 360 (the same rotation).
long rotationDegrees(float angle) {
  if (!std::isfinite(angle)) return 0;
  // The fmod bounds the value before lround so that the conversion cannot overflow. Example: 370.4
  // gives 370; 12345 exceeds 9999 and becomes 12345 % 360 = 105; -1000 becomes -280.
  long degrees = std::lround(static_cast<double>(std::fmod(angle, 3600000.0f)));
  if (degrees > 9999 || degrees < -999) degrees %= 360;
  return degrees;
}

}  // namespace

bool isPostScript(HardcopyOption option) {
  // None is neither PostScript nor LaserJet.
  return option != HardcopyOption::None && option != HardcopyOption::LaserJet;
}
bool isEps(HardcopyOption option) { return option == HardcopyOption::Eps || option == HardcopyOption::ColourEps; }
bool hasColour(HardcopyOption option) {
  return option == HardcopyOption::ColourPostScript || option == HardcopyOption::ColourEps;
}

PageSize pageSizeOf(HardcopyOption option) {
  // Every option but LaserJet, None included, gets the PostScript page.
  return option == HardcopyOption::LaserJet ? kLaserJetPage : kPostScriptPage;
}

int colourIndexOf(int programColour) {
  static constexpr int kIndex[7] = {1, 2, 4, 3, 7, 6, 5};
  // Maps the program's colour to the library index; out of range gives 1. Example: program colour
  // 3 gives index 4, the blue table entry.
  return programColour >= 1 && programColour <= 7 ? kIndex[programColour - 1] : 1;
}

// ix = (x - x0) * W / xr, evaluated left to right in single precision.
int PageMapping::pageX(float x) const {
  // Multiplying before dividing: x0 0, xr 10, x 5 gives 5 × 3299 / 10 = 1649.5, truncated to 1649.
  return truncatedToField((x - x0) * static_cast<float>(page.width) / xr);
}
int PageMapping::pageY(float y) const {
  return truncatedToField((y - y0) * static_cast<float>(page.height) / yr);
}

std::string HardcopyLanguage::plotStart() const { return hpgl() ? " IP;SP1;VS;PA;WU0" : ""; }

std::string HardcopyLanguage::penColour(int colourIndex) const {
  // Monochrome options and indices outside 1 to 7 give an empty command.
  if (!hasColour(option_) || colourIndex < 1 || colourIndex > 7) return "";
  const Rgb& rgb = kColourTable[colourIndex - 1];
  // Each component goes in an F4.1 field, so 0.8 prints as " 0.8".
  return fmtF(rgb.red, 4, 1) + fmtF(rgb.green, 4, 1) + fmtF(rgb.blue, 4, 1) + " srgb";
}

std::string HardcopyLanguage::penWidth(bool thick) const {
  if (hpgl()) return thick ? "WU1;PW0.50,1" : "WU1;PW0.25,1";
  // 6 or 3 units, before the page's 0.224 scale applies.
  return fmtI(thick ? 6 : 3, 1) + " slw";
}

std::string HardcopyLanguage::penStyle(int style) const {
  if (style < 1 || style > 5) return "";
  return hpgl() ? kHpglStyles[style - 1] : kPostScriptStyles[style - 1];
}

std::string HardcopyLanguage::move(int ix, int iy) const {
  // The PostScript move opens a new path; draw adds to it, and st strokes it inside gsave and
  // grestore, so the path remains current.
  return hpgl() ? " PU" + fmtI(ix, 5) + "," + fmtI(iy, 5) + ";" : "n " + fmtI(ix, 5) + fmtI(iy, 5) + " m";
}

std::string HardcopyLanguage::draw(int ix, int iy) const {
  return hpgl() ? " PD" + fmtI(ix, 5) + "," + fmtI(iy, 5) + ";" : fmtI(ix, 5) + fmtI(iy, 5) + " l";
}

std::string HardcopyLanguage::stroke() const { return hpgl() ? "" : "st"; }

std::string HardcopyLanguage::dot() const { return hpgl() ? "PD;PU;" : " 1 1 rlineto"; }

std::vector<std::string> HardcopyLanguage::text(float height, float angle, std::string_view label,
                                                float xr) const {
  if (hpgl()) {
    // Character width and height in centimetres.
    const float width = height * 17.0f / xr;
    return {"DI" + fmtF(cosDeg(angle), 8, 5) + fmtF(sinDeg(angle), 8, 5),
            "SI" + fmtF(width, 8, 5) + fmtF(width * 1.48f, 8, 5),
            "LB" + std::string(label) + kEndOfLabel};
  }
  std::string shown(label.substr(0, kMaxPostScriptText));
  // An empty label becomes a blank, so show always gets a string.
  if (shown.empty()) shown = " ";
  const float size = height * 5530.0f / xr;
  // Example: height 0.02 and xr 10 give 11.06, so a font size of 11, kept within an I4 field.
  const int fontSize = std::clamp(truncatedToField(size), -999, 9999);  // I4
  const long rotation = rotationDegrees(angle);
  std::vector<std::string> lines{"Cf" + fmtI(fontSize, 4) + " sf"};
  // Rotation is wrapped in gsave / currentpoint transform and closed by gr, so the turn affects
  // only this label.
  if (rotation != 0) lines.insert(lines.end(), {"gct", fmtI(rotation, 4) + " r"});
  lines.push_back("(" + postScriptString(shown) + ") s");
  if (rotation != 0) lines.push_back("gr");
  return lines;
}

std::string HardcopyLanguage::plotEnd() const { return hpgl() ? " PU 1000,1000;SP0;PG;" : "showpage"; }

std::vector<std::string> HardcopyLanguage::fileHeader(int pageCount, std::string_view title) const {
  if (hpgl()) return {" IN;PS10364,7961"};
  std::vector<std::string> lines;
  const bool eps = isEps(option_);
  // The full prolog is written only for the first page; later pages get only their page setup.
  if (pageCount == 1) {
    lines.push_back(eps ? "%!PS-Adobe-3.0 EPSF-3.0" : "%!PS-Adobe-3.0");
    lines.push_back("%%Creator: TELK");
    if (eps) {
      lines.push_back("%%Title: " + padRight(title, 80));
      // At the 0.1 scale the 3299 by 2549 page is 329.9 by 254.9 points, inside this box.
      lines.push_back("%%BoundingBox: -1 -1 330 255");
      lines.push_back("%%Pages: 1 1");
    } else {
      lines.push_back("%%Pages: (atend)");
    }
    lines.insert(lines.end(), {"%%DocumentSuppliedResources: procset TELK_plots", "%%EndComments",
                               "%%BeginProlog", "%%BeginResource: procset TELK_plots"});
    lines.insert(lines.end(), std::begin(kProcedures), std::end(kProcedures));
    lines.insert(lines.end(), {"%%EndResource", "%%EndProlog"});
    if (eps) lines.insert(lines.end(), {"%%Page: 1 1", "0.1 0.1 scale"});
  }
  // Each page of a non-EPS file gets its number twice, the 0.224 scale (3299 units to about 739
  // points) and a quarter turn to landscape.
  if (!eps) {
    lines.push_back("%%Page: " + fmtI(pageCount, 3) + fmtI(pageCount, 3));
    lines.push_back("0.224 0.224 scale");
    lines.push_back("2550 0 t 90 r 75 -75 t");  // landscape placement
  }
  return lines;
}

std::vector<std::string> HardcopyLanguage::pageTrailer() const {
  // Only HP-GL/2 output has a page trailer.
  if (!hpgl()) return {};
  return {std::string{kEscape} + "%0A" + kEscape + "E"};
}
