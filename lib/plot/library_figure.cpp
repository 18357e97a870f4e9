// Figures drawn through the plotting library: its PNG, SVG and PDF file
// devices and the X window. A file is drawn under a temporary name beside its
// own and renamed when complete; PNG and SVG hold one page per file (the
// second page of "plot.png" goes to "plot_2.png").
#include <cpgplot.h>
extern "C" {  // the library's own header declares no C linkage
#include <giza.h>
}
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "plot/figure.hpp"
#include "terminal/signal_cleanup.hpp"  // removeOnSignal, releaseOnSignal

namespace {

// The temporaries being drawn: removed at exit (a run stopped while a figure
// is open) and on a signal; made once and never destroyed.
std::vector<std::string>& unfinishedFiles() {
  static auto* files = new std::vector<std::string>();
  return *files;
}

void removeUnfinishedFiles() {
  for (const std::string& path : unfinishedFiles()) std::remove(path.c_str());
}

// A temporary in the making; forget() once it is renamed or removed.
struct UnfinishedFile {
  std::string path;
  int signalSlot = -1;
  explicit UnfinishedFile(std::string name) : path(std::move(name)), signalSlot(removeOnSignal(path)) {
    static const bool installed = std::atexit(removeUnfinishedFiles) == 0;
    (void)installed;
    unfinishedFiles().push_back(path);
  }
  void forget() {
    releaseOnSignal(signalSlot);
    signalSlot = -1;
    std::vector<std::string>& files = unfinishedFiles();
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
  }
};

constexpr int kFirstOwnColour = 16;   // the indices below are the library's palette
constexpr int kLastOwnColour = 255;
constexpr float kPointsPerWidthUnit = 0.36f;  // the library's line width unit: 1/200 inch

const char* deviceType(FigureFormat format) {
  switch (format) {
    case FigureFormat::Png: return "/png";
    case FigureFormat::Svg: return "/svg";
    case FigureFormat::Pdf: return "/pdf";
    default: return "/xw";
  }
}

// The library reads "_" and "^" as sub- and superscript and "\\" as an
// escape: labels show them as typed.
std::string literalText(std::string_view label) {
  std::string shown;
  for (char c : label) {
    if (c == '_' || c == '^' || c == '\\') shown += '\\';
    shown += c;
  }
  return shown;
}

bool onePagePerFile(FigureFormat format) { return format == FigureFormat::Png || format == FigureFormat::Svg; }

// "dir/plot.png" page 3: "dir/plot_3.png".
std::string pagePath(const std::string& path, int page) {
  if (page <= 1) return path;
  const std::size_t dot = path.rfind('.');
  return path.substr(0, dot) + "_" + std::to_string(page) + path.substr(dot);
}

// A temporary beside the file, keeping its extension (the library reads the
// format from the device name, the viewers from the extension).
std::string temporaryPath(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return path.substr(0, dot) + ".part" + std::to_string(getpid()) + path.substr(dot);
}

class LibraryFigure final : public Figure {
 public:
  LibraryFigure(const FigureRequest& request, FigureFormat format) : request_(request), format_(format) {}
  ~LibraryFigure() override {
    if (open_) cpgclos();
    discardPending();
  }

  // Screens and multi-page files open once; PNG and SVG once per page. The
  // device opens with its first page, of the requested size (a size set after
  // opening would only apply from the second page on).
  bool openDevice(std::string& error) {
    std::string file;
    if (format_ != FigureFormat::Screen) {
      file = temporaryPath(pagePath(request_.path, page_ + 1));
      pending_.emplace_back(file);
      finals_.push_back(pagePath(request_.path, page_ + 1));
    }
    if (giza_open_device_size(deviceType(format_), file.c_str(), request_.widthInches,
                              request_.widthInches * request_.aspect, GIZA_UNITS_INCHES) <= 0) {
      error = "cannot open the plotting device " + std::string(deviceType(format_)) +
              (file.empty() ? std::string() : " for " + file);
      return false;
    }
    open_ = true;
    pagesOnDevice_ = 0;
    cpgask(0);
    cpgscr(0, 1.0f, 1.0f, 1.0f);
    cpgscr(1, 0.0f, 0.0f, 0.0f);
    cpgscf(2);
    colourIndex_.clear();
    return true;
  }

  void beginPage() override {
    if (!open_ && !openDevice(error_)) return;
    ++page_;
    if (pagesOnDevice_++ > 0) cpgpage();
    setColour(kBlack);
    setLineWidth(1.0f);
  }

  void setViewport(float left, float right, float bottom, float top) override {
    left_ = left;
    right_ = right;
    bottom_ = bottom;
    top_ = top;
    if (open_) cpgsvp(left, right, bottom, top);
  }

  void setWindow(float xmin, float xmax, float ymin, float ymax, bool equalScales) override {
    recordWindow(xmin, xmax, ymin, ymax, equalScales, request_.aspect);
    if (open_) cpgswin(xmin_, xmax_, ymin_, ymax_);
  }

  void setColour(const Colour& colour) override {
    if (!open_) return;
    const long key = std::lround(colour.red * 1000.0f) * 1000000L + std::lround(colour.green * 1000.0f) * 1000L +
                     std::lround(colour.blue * 1000.0f);
    auto found = colourIndex_.find(key);
    if (found == colourIndex_.end()) {
      int index = kFirstOwnColour + static_cast<int>(colourIndex_.size());
      if (index > kLastOwnColour) {  // more colours than indices: the last one is reused
        index = kLastOwnColour;
        colourIndex_.clear();
      }
      cpgscr(index, colour.red, colour.green, colour.blue);
      found = colourIndex_.emplace(key, index).first;
    }
    cpgsci(found->second);
  }

  void setLineWidth(float points) override {
    if (open_) cpgslw(std::max(1, static_cast<int>(std::lround(points / kPointsPerWidthUnit))));
  }

  void polyline(std::span<const Point> points) override {
    if (!open_ || points.size() < 2) return;
    load(points);
    cpgline(static_cast<int>(points.size()), xs_.data(), ys_.data());
  }

  void fillPolygon(std::span<const Point> points) override {
    if (!open_ || points.size() < 3) return;
    load(points);
    cpgsfs(1);
    cpgpoly(static_cast<int>(points.size()), xs_.data(), ys_.data());
  }

  // The library's character height 1 is 1/40 of the shorter side of the page.
  void text(Point at, float height, float angle, float justify, std::string_view label) override {
    if (!open_ || label.empty()) return;
    const float shorterSide = std::min(1.0f, request_.aspect);
    cpgsch(height * 40.0f * request_.aspect / shorterSide);
    const std::string shown = literalText(label);
    cpgptxt(at.x, at.y, angle, justify, shown.c_str());
  }

  void endPage() override {
    if (!open_) return;
    if (format_ == FigureFormat::Screen) {
      float x = 0.0f, y = 0.0f;
      char key = ' ';
      cpgband(0, 0, 0.0f, 0.0f, &x, &y, &key);
    }
    if (onePagePerFile(format_)) {
      cpgclos();
      open_ = false;
    }
  }

  int close() override {
    if (open_) {
      cpgclos();
      open_ = false;
    }
    if (!error_.empty()) {
      discardPending();
      return 1;
    }
    for (std::size_t n = 0; n < pending_.size(); ++n) {
      if (access(pending_[n].path.c_str(), F_OK) != 0) {
        error_ = "the plotting library wrote no " + finals_[n];
      } else if (std::rename(pending_[n].path.c_str(), finals_[n].c_str()) != 0) {
        error_ = "cannot name the figure " + finals_[n] + ": " + std::strerror(errno);
      } else {
        pending_[n].forget();
        continue;
      }
      discardPending();
      return 1;
    }
    pending_.clear();
    return 0;
  }

  std::string errorText() const override { return error_; }

 private:
  void discardPending() {
    for (UnfinishedFile& file : pending_) {  // a renamed one is gone already
      std::remove(file.path.c_str());
      file.forget();
    }
    pending_.clear();
  }

  void load(std::span<const Point> points) {
    xs_.clear();
    ys_.clear();
    for (const Point& p : points) {
      xs_.push_back(p.x);
      ys_.push_back(p.y);
    }
  }

  FigureRequest request_;
  FigureFormat format_;
  bool open_ = false;
  int page_ = 0;
  int pagesOnDevice_ = 0;
  std::string error_;
  std::vector<UnfinishedFile> pending_;
  std::vector<std::string> finals_;
  std::map<long, int> colourIndex_;
  std::vector<float> xs_, ys_;
};

}  // namespace

std::unique_ptr<Figure> openLibraryFigure(const FigureRequest& request, FigureFormat format, std::string& error) {
  auto figure = std::make_unique<LibraryFigure>(request, format);
  if (!figure->openDevice(error)) return nullptr;
  return figure;
}
