// Figures drawn without questions: a page of filled polygons, coloured lines of
// any width and placed text, written to a PNG, SVG, PDF, EPS or PostScript
// file chosen by its extension, or shown in an X window. The programs that
// draw a user's data (molecules, statistics, profiles) go through it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

struct Colour {
  float red = 0.0f, green = 0.0f, blue = 0.0f;
};
inline constexpr Colour kBlack{0.0f, 0.0f, 0.0f};
inline constexpr Colour kWhite{1.0f, 1.0f, 1.0f};

struct Point {
  float x = 0.0f, y = 0.0f;
};

enum class FigureFormat { Unknown, Screen, Png, Svg, Pdf, Eps, PostScript };

// The format named by a file's extension (case ignored); an empty path is the
// X window.
FigureFormat figureFormatOf(std::string_view path);
// "PNG, SVG, PDF, EPS or PS": for the messages that refuse an extension.
inline constexpr const char* kFigureExtensions = ".png, .svg, .pdf, .eps or .ps";

// Where a figure's pages go and their shape.
struct FigureRequest {
  std::string path;           // empty: the X window
  float widthInches = 8.0f;   // page width; a PNG page has about 85 pixels per inch
  float aspect = 0.75f;       // height / width
};

// A page is a rectangle; the viewport is a part of it in fractions of its
// width and height, the window the data coordinates at its edges. Text
// heights are fractions of the page height; line widths in points.
class Figure {
 public:
  virtual ~Figure() = default;

  virtual void beginPage() = 0;
  // The viewport, then the window: with equalScales the window is widened in
  // x or y so that a unit spans the same length both ways, centred.
  virtual void setViewport(float left, float right, float bottom, float top) = 0;
  virtual void setWindow(float xmin, float xmax, float ymin, float ymax, bool equalScales) = 0;
  virtual void setColour(const Colour& colour) = 0;
  virtual void setLineWidth(float points) = 0;
  virtual void polyline(std::span<const Point> points) = 0;
  virtual void fillPolygon(std::span<const Point> points) = 0;
  // justify: 0 left, 0.5 centred, 1 right, at (x, y) on the baseline; angle in
  // degrees counter-clockwise.
  virtual void text(Point at, float height, float angle, float justify, std::string_view label) = 0;
  virtual void endPage() = 0;
  // Finishes the output: a file gets its final name only now. 0: written;
  // otherwise errorText() says what failed.
  virtual int close() = 0;
  virtual std::string errorText() const = 0;

  // The window as set (after widening for equal scales), and the viewport.
  float xmin() const { return xmin_; }
  float xmax() const { return xmax_; }
  float ymin() const { return ymin_; }
  float ymax() const { return ymax_; }
  // Data units of y per page height: how tall a text of height h is in data units.
  float dataHeightOfText(float height) const { return height * (ymax_ - ymin_) / (top_ - bottom_); }
  // Width in data units of a label of the given height (an estimate, the same
  // for every device: 0.6 of the height per character).
  float dataWidthOfText(float height, std::string_view label) const;
  // A length given in page heights, as data units of x.
  float dataWidthOfHeight(float height) const { return height * aspectOfPage_ * (xmax_ - xmin_) / (right_ - left_); }

 protected:
  // Fits the window to the viewport's shape on a page of the given aspect.
  void recordWindow(float xmin, float xmax, float ymin, float ymax, bool equalScales, float aspect);
  float left_ = 0.0f, right_ = 1.0f, bottom_ = 0.0f, top_ = 1.0f;
  float xmin_ = 0.0f, xmax_ = 1.0f, ymin_ = 0.0f, ymax_ = 1.0f;
  float aspectOfPage_ = 0.75f;
};

// Opens the figure's output. Null when the format is unknown or the device
// cannot be opened; error says why.
std::unique_ptr<Figure> openFigure(const FigureRequest& request, std::string& error);

// The plotting library's side (PNG, SVG, PDF, X window) and the layer's own
// PostScript writer (EPS, PostScript); openFigure chooses between them.
std::unique_ptr<Figure> openLibraryFigure(const FigureRequest& request, FigureFormat format, std::string& error);
std::unique_ptr<Figure> openPostScriptFigure(const FigureRequest& request, FigureFormat format,
                                             std::string& error);
