// Figures written by the layer's own PostScript hardcopy: its prolog and file
// wrapping (hardcopy_language.hpp) around filled paths, RGB colours, line
// widths and justified text. EPS is one page of the requested shape; a
// PostScript file holds any number of landscape pages as the layer prints them.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "plot/figure.hpp"
#include "plot/hardcopy_language.hpp"
#include "terminal/atomic_file.hpp"
#include "terminal/fortran_format.hpp"  // fmtI, fmtF

namespace {

// An EPS page is 330 points wide; with aspect 0.75 its height is round(3300 × 0.75) = 2475 units,
// and beginPage writes the bounding box as "0 0 330 248", rounding up.
constexpr float kEpsWidth = 3300.0f;  // page units: tenths of a point
constexpr float kPointsPerUnit = 0.1f;
// A font's size is its em; capitals stand about 0.7 of it: the size that makes
// text as tall as the plotting library's of the same height.
constexpr float kFontSizePerHeight = 1.4f;

// Parentheses and backslashes get a backslash so the label stays one string literal, and control
// characters become blanks: "a(b)" is written as "a\(b\)".
std::string postScriptString(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') escaped += '\\';
    escaped += (static_cast<unsigned char>(c) < 32 ? ' ' : c);
  }
  return escaped;
}

std::string trimLeft(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

// Non-finite values become 0 and the rest are clamped to ±1e6, so every coordinate prints with one
// decimal in a 12-character field; 12.34 gives "12.3" once the leading blanks are trimmed.
std::string number(float value) {
  if (!std::isfinite(value)) value = 0.0f;
  value = std::fmax(-1.0e6f, std::fmin(1.0e6f, value));
  return trimLeft(fmtF(value, 12, 1));
}

class PostScriptFigure final : public Figure {
 public:
  // aspect_ is taken from the page size actually used, so equal scales in setWindow follow the
  // real page shape rather than the requested one.
  PostScriptFigure(const FigureRequest& request, FigureFormat format)
      : request_(request), option_(format == FigureFormat::Eps ? HardcopyOption::ColourEps : HardcopyOption::ColourPostScript) {
    const PageSize page = pageSizeOf(option_);
    width_ = isEps(option_) ? kEpsWidth : static_cast<float>(page.width);
    height_ = isEps(option_) ? std::round(kEpsWidth * request.aspect) : static_cast<float>(page.height);
    aspect_ = height_ / width_;
  }

  // Drawing goes to a temporary beside the file; the status is read as an errno value for the
  // message.
  bool open(std::string& error) {
    if (const int status = file_.open(request_.path, runTemporaryPath(request_.path)); status != 0) {
      error = "cannot create " + request_.path + ": " + std::strerror(status);
      return false;
    }
    return true;
  }

  // page_ counts every call, so the header gets the page number, while EPS writes its header only
  // for the first page; the header's bounding box is replaced with the page's own size in points.
  void beginPage() override {
    ++page_;
    if (isEps(option_) && page_ > 1) return;  // an EPS file holds one page
    for (std::string line : HardcopyLanguage(option_).fileHeader(page_, "TELK figure")) {
      if (line.rfind("%%BoundingBox:", 0) == 0)
        line = "%%BoundingBox: 0 0 " + std::to_string(static_cast<int>(std::ceil(width_ * kPointsPerUnit))) + " " +
               std::to_string(static_cast<int>(std::ceil(height_ * kPointsPerUnit)));
      write(line);
    }
    write("1 setlinejoin 1 setlinecap");
  }

  void setViewport(float left, float right, float bottom, float top) override {
    left_ = left;
    right_ = right;
    bottom_ = bottom;
    top_ = top;
  }

  void setWindow(float xmin, float xmax, float ymin, float ymax, bool equalScales) override {
    recordWindow(xmin, xmax, ymin, ymax, equalScales, aspect_);
  }

  void setColour(const Colour& colour) override {
    write(trimLeft(fmtF(colour.red, 6, 3)) + " " + trimLeft(fmtF(colour.green, 6, 3)) + " " +
          trimLeft(fmtF(colour.blue, 6, 3)) + " srgb");
  }

  // One point is ten page units: 1.5 points is written as "15.0 slw".
  void setLineWidth(float points) override { write(number(points / kPointsPerUnit) + " slw"); }

  void polyline(std::span<const Point> points) override {
    if (points.size() < 2) return;
    path(points);
    write("st");
  }

  void fillPolygon(std::span<const Point> points) override {
    if (points.size() < 3) return;
    path(points);
    write("closepath fill");
  }

  // The font size scales the page height: height 0.02 on a 2475-unit page gives 0.02 × 2475 × 1.4
  // = 69.3 units. The string then moves back by justify times its width, so 0.5 centres it and 1
  // ends it at the anchor.
  void text(Point at, float height, float angle, float justify, std::string_view label) override {
    if (label.empty()) return;
    write("gsave " + pageX(at.x) + " " + pageY(at.y) + " t " + number(angle) + " r 0 0 m Cf " +
          number(height * height_ * kFontSizePerHeight) + " sf");
    write("(" + postScriptString(label) + ") dup stringwidth pop " + trimLeft(fmtF(-justify, 6, 3)) +
          " mul 0 rmoveto s grestore");
  }

  // Pages after the first in an EPS file get no showpage, matching beginPage.
  void endPage() override {
    if (isEps(option_) && page_ > 1) return;
    write("showpage");
  }

  // After a write error the temporary is dropped. Otherwise the trailer is added only when a page
  // was begun, and commit gives the file its own name; a failing step is reported with its status.
  int close() override {
    if (!error_.empty()) {
      file_.discard();
      return 1;
    }
    if (page_ > 0) write(HardcopyLanguage::fileTrailer());
    AtomicFile::Step step = AtomicFile::Step::Write;
    if (const int status = file_.commit(&step); status != 0) {
      error_ = request_.path + ": " + commitFailureText(step, status);
      return 1;
    }
    return 0;
  }

  std::string errorText() const override { return error_; }

 private:
  // Window coordinates go to a viewport fraction, then to page units: window 0..10, viewport
  // 0.1..0.9, width 3300 and x = 5 give (0.1 + 0.5 × 0.8) × 3300 = 1650.
  std::string pageX(float x) const { return number((left_ + (x - xmin_) / (xmax_ - xmin_) * (right_ - left_)) * width_); }
  std::string pageY(float y) const {
    return number((bottom_ + (y - ymin_) / (ymax_ - ymin_) * (top_ - bottom_)) * height_);
  }

  // Long paths are cut after about 200 characters, so a continuation line starts with the next
  // lineto.
  void path(std::span<const Point> points) {
    std::string line = "n " + pageX(points[0].x) + " " + pageY(points[0].y) + " m";
    for (std::size_t n = 1; n < points.size(); ++n) {
      line += " " + pageX(points[n].x) + " " + pageY(points[n].y) + " l";
      if (line.size() > 200) {
        write(line);
        line.clear();
      }
    }
    if (!line.empty()) write(line);
  }

  // Only the first write error is kept, and close reports that one.
  void write(const std::string& line) {
    if (!file_.isOpen()) return;
    std::fputs(line.c_str(), file_.stream());
    std::fputc('\n', file_.stream());
    if (std::ferror(file_.stream()) && error_.empty()) error_ = "cannot write " + request_.path;
  }

  FigureRequest request_;
  HardcopyOption option_;
  float width_ = 0.0f, height_ = 0.0f, aspect_ = 0.75f;
  int page_ = 0;
  AtomicFile file_;
  std::string error_;
};

}  // namespace

// A file that cannot be created gives null, with the reason in error.
std::unique_ptr<Figure> openPostScriptFigure(const FigureRequest& request, FigureFormat format, std::string& error) {
  auto figure = std::make_unique<PostScriptFigure>(request, format);
  if (!figure->open(error)) return nullptr;
  return figure;
}
