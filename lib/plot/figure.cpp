// Format by extension, the window fitted to the viewport, and the choice of
// the side that draws a figure.
#include "plot/figure.hpp"

#include <algorithm>
#include <cctype>

namespace {

// Only a dot in the last path component counts, so "dir.v/plot" has no extension; lower-casing
// makes "PLOT.PNG" give "png".
std::string lowerExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

FigureFormat figureFormatOf(std::string_view path) {
  // Tested before the extension, so an empty path always opens the X window.
  if (path.empty()) return FigureFormat::Screen;
  const std::string extension = lowerExtension(path);
  if (extension == "png") return FigureFormat::Png;
  if (extension == "svg") return FigureFormat::Svg;
  if (extension == "pdf") return FigureFormat::Pdf;
  if (extension == "eps") return FigureFormat::Eps;
  if (extension == "ps") return FigureFormat::PostScript;
  return FigureFormat::Unknown;
}

float Figure::dataWidthOfText(float height, std::string_view label) const {
  // Example: height 0.02 and "12.5" give 0.6 × 0.02 × 4 = 0.048 page heights, then converted to x
  // data units.
  return dataWidthOfHeight(0.6f * height * static_cast<float>(label.size()));
}

void Figure::recordWindow(float xmin, float xmax, float ymin, float ymax, bool equalScales, float aspect) {
  aspectOfPage_ = aspect;
  // A reversed, empty or NaN range becomes one unit wide, so the scale below never divides by
  // zero.
  if (!(xmax > xmin)) xmax = xmin + 1.0f;
  if (!(ymax > ymin)) ymax = ymin + 1.0f;
  if (equalScales) {
    // The viewport height times the page aspect is in page-width units, the same as the width.
    // Example: viewport 0-1 by 0-1, aspect 0.75, window 0-10 by 0-10: scale min(0.1, 0.075) =
    // 0.075, half width 6.667, so x becomes -1.667 to 11.667 and y stays 0 to 10.
    const float viewWidth = right_ - left_, viewHeight = (top_ - bottom_) * aspect;
    const float scale = std::min(viewWidth / (xmax - xmin), viewHeight / (ymax - ymin));
    const float xMiddle = 0.5f * (xmin + xmax), yMiddle = 0.5f * (ymin + ymax);
    const float halfWidth = 0.5f * viewWidth / scale, halfHeight = 0.5f * viewHeight / scale;
    xmin = xMiddle - halfWidth;
    xmax = xMiddle + halfWidth;
    ymin = yMiddle - halfHeight;
    ymax = yMiddle + halfHeight;
  }
  xmin_ = xmin;
  xmax_ = xmax;
  ymin_ = ymin;
  ymax_ = ymax;
}

std::unique_ptr<Figure> openFigure(const FigureRequest& request, std::string& error) {
  const FigureFormat format = figureFormatOf(request.path);
  // An unknown extension returns null with a message; EPS and PostScript go to the layer's own
  // writer, and every other format to the plotting library's side.
  switch (format) {
    case FigureFormat::Unknown:
      error = "the figure file \"" + request.path + "\" must end in " + kFigureExtensions;
      return nullptr;
    case FigureFormat::Eps:
    case FigureFormat::PostScript:
      return openPostScriptFigure(request, format, error);
    default:
      return openLibraryFigure(request, format, error);
  }
}
