// N(z) and the Wilson-type plot on one page, side by side.
#include "intensity_plot.hpp"

#include <algorithm>
#include <cmath>

#include "plot/axes.hpp"
#include "terminal/fortran_format.hpp"  // fmtF, fmtI, fmtE

namespace {

// The height given to every text call and to drawAxes. Legend text uses 0.8 of it and the page
// title 1.1.
constexpr float kTextHeight = 0.022f;

// The fixed-width formats pad numbers on the left, and this strips those leading blanks for the
// in-plot labels. All-blank text gives an empty string.
std::string trimLeftCopy(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}
// Observed data are black. Each ideal curve uses the same colour for its curve and its legend
// line, and kCentric also draws the Wilson fit line.
constexpr Colour kObserved{0.0f, 0.0f, 0.0f};
constexpr Colour kAcentric{0.10f, 0.35f, 0.80f};
constexpr Colour kCentric{0.85f, 0.20f, 0.10f};
constexpr Colour kTwinned{0.10f, 0.60f, 0.25f};

// Samples the ideal N(z) at 101 points, z = 0, 0.01, ... 1, which spans the left panel's 0 to 1
// window.
void curve(Figure& figure, double (*n)(double), const Colour& colour) {
  std::vector<Point> points;
  for (int k = 0; k <= 100; ++k) {
    const double z = k / 100.0;
    points.push_back({static_cast<float>(z), static_cast<float>(n(z))});
  }
  figure.setColour(colour);
  figure.setLineWidth(1.2f);
  figure.polyline(points);
}

// The sample segment runs from x 0.55 to 0.65 in the N(z) window's data units. The label starts
// 0.02 to its right, 0.012 below the segment's height.
void legendLine(Figure& figure, float y, const Colour& colour, const std::string& text) {
  const float x0 = 0.55f, x1 = 0.65f;
  const Point line[2] = {{x0, y}, {x1, y}};
  figure.setColour(colour);
  figure.setLineWidth(1.2f);
  figure.polyline(line);
  figure.setColour(kBlack);
  figure.text({x1 + 0.02f, y - 0.012f}, 0.8f * kTextHeight, 0.0f, 0.0f, text);
}

// The left panel takes x 0.08 to 0.47 of the page. Observed point k sits at z = k * 0.05, so a
// full 21-entry cumulative reaches z = 1. Each point gets a filled square of half-side 0.008 in
// data units.
void drawCumulative(Figure& figure, const IntensityStatistics& statistics) {
  figure.setViewport(0.08f, 0.47f, 0.14f, 0.86f);
  figure.setWindow(0.0f, 1.0f, 0.0f, 1.0f, false);
  curve(figure, acentricN, kAcentric);
  curve(figure, centricN, kCentric);
  curve(figure, twinnedAcentricN, kTwinned);
  std::vector<Point> observed;
  for (std::size_t k = 0; k < statistics.cumulative.size(); ++k)
    observed.push_back({static_cast<float>(k * IntensityStatistics::kZStep), static_cast<float>(statistics.cumulative[k])});
  figure.setColour(kObserved);
  figure.setLineWidth(1.6f);
  figure.polyline(observed);
  for (const Point& p : observed) {
    const float r = 0.008f;
    const Point square[4] = {{p.x - r, p.y - r}, {p.x + r, p.y - r}, {p.x + r, p.y + r}, {p.x - r, p.y + r}};
    figure.fillPolygon(square);
  }
  legendLine(figure, 0.30f, kObserved, "observed");
  legendLine(figure, 0.23f, kAcentric, "acentric");
  legendLine(figure, 0.16f, kCentric, "centric");
  legendLine(figure, 0.09f, kTwinned, "twinned acentric");
  drawAxes(figure, {"z = E^2", "N(z)", "Cumulative distribution N(z)", kTextHeight});
}

// The right panel's window is fitted to the shells. Every shell has a positive mean, so the
// logarithm is defined. With no shells the y range falls back to 0 to 1. The pad is 8% of the y
// range, but at least 0.04: a range of 0.2 gets 0.04, a range of 3 gets 0.24.
void drawWilson(Figure& figure, const IntensityStatistics& statistics) {
  figure.setViewport(0.58f, 0.97f, 0.14f, 0.86f);
  double xmax = 0.0, ymin = 1.0e30, ymax = -1.0e30;
  for (const WilsonShell& shell : statistics.shells) {
    xmax = std::max(xmax, shell.sSquared);
    ymin = std::min(ymin, std::log(shell.meanIntensity));
    ymax = std::max(ymax, std::log(shell.meanIntensity));
  }
  if (statistics.shells.empty()) ymin = 0.0, ymax = 1.0;
  const double pad = 0.08 * std::max(ymax - ymin, 0.5);
  figure.setWindow(0.0f, static_cast<float>(xmax > 0.0 ? 1.05 * xmax : 1.0), static_cast<float>(ymin - pad),
                   static_cast<float>(ymax + pad), false);
  figure.setColour(kObserved);
  for (const WilsonShell& shell : statistics.shells) {
    const float x = static_cast<float>(shell.sSquared), y = static_cast<float>(std::log(shell.meanIntensity));
    // The marker half-size is 1.2% of each axis span, so squares keep the same size whatever the
    // data range.
    const float rx = 0.012f * (figure.xmax() - figure.xmin()), ry = 0.012f * (figure.ymax() - figure.ymin());
    const Point square[4] = {{x - rx, y - ry}, {x + rx, y - ry}, {x + rx, y + ry}, {x - rx, y + ry}};
    figure.fillPolygon(square);
  }
  // The fit is drawn from s^2 = 0 to the right edge of the window. For example, scale = e^2 and B
  // = 10 at s^2 = 0.1 give ln<I> = 2 - 2 = 0.
  if (statistics.fitted) {
    const auto lnI = [&statistics](double s2) { return static_cast<float>(std::log(statistics.scale) - 2.0 * statistics.b * s2); };
    const Point fit[2] = {{0.0f, lnI(0.0)}, {figure.xmax(), lnI(figure.xmax())}};
    figure.setColour(kCentric);
    figure.setLineWidth(1.2f);
    figure.polyline(fit);
    figure.setColour(kBlack);
    const float x = figure.xmin() + 0.05f * (figure.xmax() - figure.xmin());
    // Lines are 1.5 text heights apart in data units. B goes 2.2 lines above the bottom and scale
    // 1.0 line above it, so the labels stay inside the panel whatever the data range.
    const float line = figure.dataHeightOfText(kTextHeight) * 1.5f;
    figure.text({x, figure.ymin() + 2.2f * line}, kTextHeight, 0.0f, 0.0f,
                "B = " + trimLeftCopy(fmtF(statistics.b, 10, 2)) + " A^2");
    figure.text({x, figure.ymin() + 1.0f * line}, kTextHeight, 0.0f, 0.0f,
                "scale = " + trimLeftCopy(fmtE(statistics.scale, 12, 4)));
  }
  drawAxes(figure, {"(sin(theta)/lambda)^2", "ln <I>", "Wilson plot", kTextHeight});
}

}  // namespace

// Both panels set their own viewport. The viewport and window are then reset to the whole page, so
// the title at (0.5, 0.95) is placed in page fractions.
void drawIntensityPage(Figure& figure, const IntensityStatistics& statistics, const std::string& subject,
                       const std::string& firstLine) {
  figure.beginPage();
  drawCumulative(figure, statistics);
  drawWilson(figure, statistics);
  figure.setViewport(0.0f, 1.0f, 0.0f, 1.0f);
  figure.setWindow(0.0f, 1.0f, 0.0f, 1.0f, false);
  figure.setColour(kBlack);
  figure.text({0.5f, 0.95f}, 1.1f * kTextHeight, 0.0f, 0.5f,
              "Intensity statistics of " + subject + ": " + std::to_string(statistics.reflections) +
                  " general reflections kept by " + firstLine);
  figure.endPage();
}

// Always returns exactly one line, either the fit's B and scale or the reason there is none.
std::vector<std::string> wilsonLines(const IntensityStatistics& statistics) {
  if (!statistics.fitted) return {" Wilson-type plot: too few reflections for a fit"};
  return {" Wilson-type plot over" + fmtI(static_cast<long long>(statistics.shells.size()), 3) +
          " shells: ln<I> = ln(scale) - 2B(sin(theta)/lambda)**2, B =" + fmtF(statistics.b, 8, 2) +
          " A**2, scale =" + fmtE(statistics.scale, 11, 4)};
}
