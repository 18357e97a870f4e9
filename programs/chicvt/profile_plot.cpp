// Thinning and drawing of the converted profiles.
#include "profile_plot.hpp"

#include <algorithm>
#include <cmath>

#include "plot/axes.hpp"
#include "plot/figure.hpp"
#include "terminal/fortran_format.hpp"  // trimRight

namespace {

// Curve k takes colour k modulo six, so a seventh data set repeats the first colour.
constexpr Colour kCurveColours[] = {
    {0.00f, 0.25f, 0.70f}, {0.80f, 0.15f, 0.10f}, {0.05f, 0.55f, 0.20f},
    {0.55f, 0.20f, 0.65f}, {0.85f, 0.50f, 0.00f}, {0.10f, 0.55f, 0.60f},
};
constexpr float kOffsetFraction = 0.25f;  // of the largest profile's range, per data set
constexpr float kTextHeight = 0.022f;

// A colour washed toward white, for the uncertainty band.
Colour pale(const Colour& c) { return {0.65f + 0.35f * c.red, 0.65f + 0.35f * c.green, 0.65f + 0.35f * c.blue}; }

// Rejects NaN, infinities and any magnitude of 1e30 or more, which write also uses as its "no
// extent yet" start value.
bool usable(float value) { return std::isfinite(value) && std::fabs(value) < 1.0e30f; }

}  // namespace

void ProfilePlot::add(const ChiProfile& profile, const std::string& name) {
  Curve curve;
  curve.name = name;
  curve.title = std::string(trimRight(profile.title));
  const std::size_t count = profile.twoTheta.size();
  // Ceiling division, never below 1: 4000 points with kBins 1500 give (4000 + 1499) / 1500 = 3
  // points per bin.
  const std::size_t perBin = std::max<std::size_t>(1, (count + kBins - 1) / kBins);
  auto keep = [&](std::size_t n) {
    // An uncertainty vector shorter than the points falls back to the estimate the FXYE file would
    // get.
    const float sigma = n < profile.uncertainty.size() ? profile.uncertainty[n]
                                                       : fxyeUncertainty(profile.twoTheta[n], profile.intensity[n]);
    if (!usable(profile.twoTheta[n]) || !usable(profile.intensity[n])) return;
    curve.twoTheta.push_back(profile.twoTheta[n]);
    curve.intensity.push_back(profile.intensity[n]);
    // An unusable sigma becomes 0, so the band collapses onto the line there; a negative one draws
    // with its magnitude.
    curve.sigma.push_back(usable(sigma) ? std::fabs(sigma) : 0.0f);
  };
  for (std::size_t start = 0; start < count; start += perBin) {
    const std::size_t end = std::min(count, start + perBin);
    if (perBin == 1) {
      keep(start);
      continue;
    }
    // Each bin keeps at most its lowest and highest point, pushed in index order so 2-theta stays
    // rising. A flat bin (low == high) keeps one point.
    std::size_t low = start, high = start;
    for (std::size_t n = start; n < end; ++n) {
      if (profile.intensity[n] < profile.intensity[low]) low = n;
      if (profile.intensity[n] > profile.intensity[high]) high = n;
    }
    keep(std::min(low, high));
    if (low != high) keep(std::max(low, high));
  }
  curves_.push_back(std::move(curve));
}

int ProfilePlot::write(const std::string& path, std::string& error) const {
  float xmin = 1.0e30f, xmax = -1.0e30f, lowest = 1.0e30f, range = 0.0f;
  for (const Curve& curve : curves_) {
    if (curve.twoTheta.empty()) continue;
    const auto [low, high] = std::minmax_element(curve.intensity.begin(), curve.intensity.end());
    xmin = std::min(xmin, *std::min_element(curve.twoTheta.begin(), curve.twoTheta.end()));
    xmax = std::max(xmax, *std::max_element(curve.twoTheta.begin(), curve.twoTheta.end()));
    lowest = std::min(lowest, *low);
    range = std::max(range, *high - *low);
  }
  // No curve had points, so the window falls back to 0..1 on both axes.
  if (xmin > xmax) {
    xmin = 0.0f;
    xmax = 1.0f;
    lowest = 0.0f;
  }
  // A flat profile or no data would give a window of zero height.
  if (!(range > 0.0f)) range = 1.0f;
  const float step = curves_.size() > 1 ? kOffsetFraction * range : 0.0f;
  // For example, lowest 0, range 1000 and three curves: step 250, top 1500, which leaves room for
  // the highest raised curve.
  const float top = lowest + range + step * static_cast<float>(curves_.size() - 1);

  std::unique_ptr<Figure> figure = openFigure({path, 9.0f, 0.65f}, error);
  if (!figure) return 1;
  figure->beginPage();
  figure->setViewport(0.10f, 0.84f, 0.12f, 0.92f);
  // The window adds 3% of the height below the data and 5% above it.
  figure->setWindow(xmin, xmax, lowest - 0.03f * (top - lowest), top + 0.05f * (top - lowest), false);
  for (std::size_t k = 0; k < curves_.size(); ++k) {
    const Curve& curve = curves_[k];
    if (curve.twoTheta.empty()) continue;
    const float offset = step * static_cast<float>(k);
    const Colour& colour = kCurveColours[k % std::size(kCurveColours)];
    std::vector<Point> band, line;
    for (std::size_t n = 0; n < curve.twoTheta.size(); ++n) {
      band.push_back({curve.twoTheta[n], curve.intensity[n] + curve.sigma[n] + offset});
      line.push_back({curve.twoTheta[n], curve.intensity[n] + offset});
    }
    // The band runs along the upper edge forward, then back along the lower edge, making one
    // closed polygon.
    for (std::size_t n = curve.twoTheta.size(); n-- > 0;)
      band.push_back({curve.twoTheta[n], curve.intensity[n] - curve.sigma[n] + offset});
    // The band is filled before the line so the line stays on top of it.
    figure->setColour(pale(colour));
    figure->fillPolygon(band);
    figure->setColour(colour);
    figure->setLineWidth(0.6f);
    figure->polyline(line);
    // The label sits 1% of the x span right of xmax, at the height of the curve's last point.
    figure->text({xmax + 0.01f * (xmax - xmin), line.back().y}, 0.8f * kTextHeight, 0.0f, 0.0f, curve.name);
  }
  // Only the first data set's title heads the picture.
  const std::string title = curves_.empty() ? std::string() : curves_.front().title;
  drawAxes(*figure, {"2-theta (degrees)", curves_.size() > 1 ? "Intensity (each data set raised)" : "Intensity",
                     title, kTextHeight});
  figure->endPage();
  if (figure->close() != 0) {
    error = figure->errorText();
    return 1;
  }
  return 0;
}
