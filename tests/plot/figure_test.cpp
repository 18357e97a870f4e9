// Figures drawn without questions: the format by extension, round-number
// ticks, a filled polygon in its colour on a PNG page, one file per page for
// PNG, the EPS writer's paths, colours and text, and no file left behind by
// output that cannot be written.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/scratch_directory.hpp"
#include "plot/axes.hpp"
#include "plot/figure.hpp"

namespace {

// Only the extension of the last path component counts, in any case: "dir.v2/A.PNG" is Png, while
// "dir.png/a" and a bare "png" have none and are Unknown. An empty path selects the screen.
TEST(Figure, FormatComesFromTheExtension) {
  struct Case {
    const char* path;
    FigureFormat format;
  };
  for (const Case& c : {Case{"", FigureFormat::Screen}, Case{"a.png", FigureFormat::Png},
                        Case{"dir.v2/A.PNG", FigureFormat::Png}, Case{"a.svg", FigureFormat::Svg},
                        Case{"a.pdf", FigureFormat::Pdf}, Case{"a.eps", FigureFormat::Eps},
                        Case{"a.ps", FigureFormat::PostScript}, Case{"a.gif", FigureFormat::Unknown},
                        Case{"dir.png/a", FigureFormat::Unknown}, Case{"png", FigureFormat::Unknown}})
    EXPECT_EQ(figureFormatOf(c.path), c.format) << c.path;
}

// Each case asks for about five ticks. For 0.13 to 0.87 the step is 0.2 with one decimal, and the
// first tick is the first multiple of the step at or above the low end: 0.2, not 0.0.
TEST(Axes, TicksFallOnRoundNumbersInsideTheRange) {
  struct Case {
    double low, high;
    double step;
    int decimals;
    std::vector<double> first;
  };
  for (const Case& c : {Case{0, 10, 2, 0, {0, 2, 4}}, Case{0.13, 0.87, 0.2, 1, {0.2, 0.4}},
                        Case{-3, 3, 1, 0, {-3, -2}}, Case{2, 7.97, 1, 0, {2, 3}},
                        Case{1234, 98765, 20000, 0, {20000, 40000}}, Case{0, 0.0004, 0.0001, 4, {0, 0.0001}}}) {
    const AxisTicks ticks = niceTicks(c.low, c.high, 5);
    EXPECT_DOUBLE_EQ(ticks.step, c.step) << c.low << " " << c.high;
    EXPECT_EQ(ticks.decimals, c.decimals) << c.low << " " << c.high;
    ASSERT_GE(ticks.values.size(), c.first.size());
    for (std::size_t n = 0; n < c.first.size(); ++n) EXPECT_NEAR(ticks.values[n], c.first[n], 1e-12);
    // Every tick lies inside the range, allowing 1e-9 for rounding in the step arithmetic.
    EXPECT_GE(ticks.values.front(), c.low - 1e-9);
    EXPECT_LE(ticks.values.back(), c.high + 1e-9);
  }
  // A value that rounds to zero at the given decimals prints without a minus sign.
  EXPECT_EQ(tickLabel(-0.00001, 2), "0.00");
  EXPECT_EQ(tickLabel(-0.25, 2), "-0.25");
  // A range of zero width still yields one tick.
  EXPECT_EQ(niceTicks(5, 5).values.size(), 1u);
}

struct Rgb {
  int red, green, blue;
};

// Samples one pixel at fractions fx and fy of the image, with fy counted upward from the bottom,
// so the row is (1 - fy) * height. On a 600 by 450 image, (0.5, 0.5) reads column 300, row 225. A
// file that cannot be read gives -1 in every channel, which fails the colour checks.
Rgb pixelAt(const std::string& path, double fx, double fy, int* width = nullptr) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return {-1, -1, -1};
  png.format = PNG_FORMAT_RGB;
  // PNG_FORMAT_RGB gives three bytes per pixel, row after row, which the index (y * width + x) * 3
  // relies on.
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return {-1, -1, -1};
  if (width) *width = static_cast<int>(png.width);
  const auto x = static_cast<std::size_t>(fx * png.width), y = static_cast<std::size_t>((1.0 - fy) * png.height);
  const unsigned char* p = &rgb[(y * png.width + x) * 3];
  return {p[0], p[1], p[2]};
}

// Draws one full page: a 4 by 3 window over the whole viewport, with the square spanning x 1 to 3
// and y 1 to 2. The page centre, window (2, 1.5), therefore lies inside the square.
void drawSquare(Figure& figure, const Colour& colour) {
  figure.beginPage();
  figure.setViewport(0.0f, 1.0f, 0.0f, 1.0f);
  figure.setWindow(0.0f, 4.0f, 0.0f, 3.0f, false);
  figure.setColour(colour);
  const Point square[4] = {{1, 1}, {3, 1}, {3, 2}, {1, 2}};
  figure.fillPolygon(square);
  figure.text({0.2f, 2.5f}, 0.05f, 0.0f, 0.0f, "C1_a");
  figure.endPage();
}

// The second page goes to a file with "_2" before the extension. The point (0.9, 0.1) is window
// (3.6, 0.3), outside the square, so it must be pure white.
TEST(Figure, PngPagesShowTheFilledPolygonInItsColourOneFilePerPage) {
  const ScratchDirectory scratch("figure");
  std::string error;
  std::unique_ptr<Figure> figure = openFigure({"square.png", 6.0f, 0.75f}, error);
  ASSERT_TRUE(figure) << error;
  drawSquare(*figure, {0.9f, 0.1f, 0.1f});
  drawSquare(*figure, {0.1f, 0.1f, 0.9f});
  ASSERT_EQ(figure->close(), 0) << figure->errorText();
  int width = 0;
  const Rgb red = pixelAt("square.png", 0.5, 0.5, &width);
  EXPECT_GT(red.red, 200);
  EXPECT_LT(red.blue, 60);
  EXPECT_GT(width, 500);
  const Rgb blue = pixelAt("square_2.png", 0.5, 0.5);
  EXPECT_GT(blue.blue, 200);
  EXPECT_LT(blue.red, 60);
  const Rgb outside = pixelAt("square.png", 0.9, 0.1);
  EXPECT_EQ(outside.red + outside.green + outside.blue, 3 * 255);
  std::vector<std::string> files;
  // The listing also shows that no other file is left beside the two pages.
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"square.png", "square_2.png"}));
}

// The page is 3300 by 2475 units, 825 per window unit on both axes, and colour parts are written
// with three decimals.
TEST(Figure, EpsHoldsThePathsColoursAndTextInPageUnits) {
  const ScratchDirectory scratch("figure");
  std::string error;
  std::unique_ptr<Figure> figure = openFigure({"square.eps", 6.0f, 0.75f}, error);
  ASSERT_TRUE(figure) << error;
  drawSquare(*figure, {0.9f, 0.1f, 0.1f});
  ASSERT_EQ(figure->close(), 0);
  std::ifstream in("square.eps");
  std::stringstream text;
  text << in.rdbuf();
  const std::string eps = text.str();
  EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
  EXPECT_NE(eps.find("%%BoundingBox: 0 0 330 248\n"), std::string::npos);
  EXPECT_NE(eps.find("0.900 0.100 0.100 srgb\n"), std::string::npos);
  // The square from (1, 1) to (3, 2) of a 4 by 3 window on 3300 by 2475 units.
  EXPECT_NE(eps.find("n 825.0 825.0 m 2475.0 825.0 l 2475.0 1650.0 l 825.0 1650.0 l\nclosepath fill\n"),
            std::string::npos);
  EXPECT_NE(eps.find("(C1_a) dup stringwidth"), std::string::npos);
  EXPECT_NE(eps.find("showpage\n%%Trailer\n"), std::string::npos);
}

// A path into a directory that does not exist must fail either at openFigure or at close, with an
// error text in both cases. No file may appear in the scratch directory.
TEST(Figure, OutputThatCannotBeWrittenLeavesNoFile) {
  const ScratchDirectory scratch("figure");
  for (const char* path : {"missing/picture.eps", "missing/picture.png"}) {
    std::string error;
    std::unique_ptr<Figure> figure = openFigure({path, 6.0f, 0.75f}, error);
    if (figure) {
      drawSquare(*figure, kBlack);
      EXPECT_NE(figure->close(), 0) << path;
      error = figure->errorText();
    }
    EXPECT_FALSE(error.empty()) << path;
  }
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
  std::string error;
  // An unsupported extension is refused at open, and the error mentions ".png".
  EXPECT_FALSE(openFigure({"picture.gif", 6.0f, 0.75f}, error));
  EXPECT_NE(error.find(".png"), std::string::npos);
}

}  // namespace
