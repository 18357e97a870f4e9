// Round-number ticks and the frame with its numbers, drawn with the figure's
// lines and text so that every device shows the same axes.
#include "plot/axes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Passed as a length in page heights to both dataHeightOfText and dataWidthOfHeight in drawAxes,
// so the x and y ticks come out the same length on the page whatever the window.
constexpr float kTickLength = 0.012f;  // of the viewport's smaller side, in page fractions
// Bounds the tick loop so that a step tiny beside the span cannot run it for ever; ticks past this
// count are dropped.
constexpr int kMostTicks = 1000;

}  // namespace

AxisTicks niceTicks(double low, double high, int roughCount) {
  AxisTicks ticks;
  if (!std::isfinite(low) || !std::isfinite(high)) return ticks;
  if (high < low) std::swap(low, high);
  const double span = high - low;
  // A zero or NaN span, or a roughCount below 1, gives one tick at low, with the default step 1
  // and no decimals.
  if (!(span > 0.0) || roughCount < 1) {
    ticks.values.push_back(low);
    return ticks;
  }
  // Example: low 0, high 7, roughCount 5 gives rough 1.4 and power 1; 1 is below 1.05 but 2 is
  // not, so the step is 2 and the ticks are 0, 2, 4, 6.
  const double rough = span / roughCount;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  // Kept when even 5 times the power is under 0.75 of rough (rough 8 gives a step of 10).
  double multiple = 10.0;
  for (double candidate : {1.0, 2.0, 5.0})
    if (candidate * power >= rough * 0.75) {
      multiple = candidate;
      break;
    }
  ticks.step = multiple * power;
  // Step 0.2 gives floor(-0.699) = -1, so 1 decimal; step 2 gives 0. The small addition keeps a
  // log10 of 0.1 that rounds just under -1 from asking for 2 decimals.
  ticks.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(ticks.step) + 1.0e-9)));
  // The tolerance keeps a low that is a multiple of the step up to rounding (0.6 / 0.2 =
  // 3.0000001) as the first tick instead of skipping to the next.
  const double first = std::ceil(low / ticks.step - 1.0e-9);
  for (int n = 0; n < kMostTicks; ++n) {
    // Each value is computed from its index rather than by adding steps, so rounding does not pile
    // up along the axis.
    const double value = (first + n) * ticks.step;
    // The span-relative tolerance keeps a tick that equals high up to rounding.
    if (value > high + 1.0e-9 * span) break;
    ticks.values.push_back(value);
  }
  return ticks;
}

std::string tickLabel(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 12), value);
  std::string label(buffer);
  bool allZero = true;
  for (char c : label)
    if (c != '-' && c != '0' && c != '.') allZero = false;
  // A small negative value such as -0.0001 with 2 decimals prints "-0.00" and is shown as "0.00".
  if (allZero && !label.empty() && label[0] == '-') label.erase(0, 1);
  return label;
}

void drawAxes(Figure& figure, const AxesText& text) {
  const float x0 = figure.xmin(), x1 = figure.xmax(), y0 = figure.ymin(), y1 = figure.ymax();
  figure.setColour(kBlack);
  figure.setLineWidth(0.8f);
  const Point frame[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  figure.polyline(frame);

  const float tickY = figure.dataHeightOfText(kTickLength);
  const float tickX = figure.dataWidthOfHeight(kTickLength);
  const float gap = figure.dataHeightOfText(text.height);
  const AxisTicks xTicks = niceTicks(x0, x1, 6), yTicks = niceTicks(y0, y1, 5);
  for (double value : xTicks.values) {
    const float x = static_cast<float>(value);
    const Point bottom[2] = {{x, y0}, {x, y0 + tickY}}, top[2] = {{x, y1}, {x, y1 - tickY}};
    figure.polyline(bottom);
    figure.polyline(top);
    figure.text({x, y0 - 1.4f * gap}, text.height, 0.0f, 0.5f, tickLabel(value, xTicks.decimals));
  }
  // The longest y label, in characters, sets how far left of the frame the y name goes.
  std::size_t widest = 1;
  for (double value : yTicks.values) {
    const float y = static_cast<float>(value);
    const Point left[2] = {{x0, y}, {x0 + tickX, y}}, right[2] = {{x1, y}, {x1 - tickX, y}};
    figure.polyline(left);
    figure.polyline(right);
    const std::string label = tickLabel(value, yTicks.decimals);
    widest = std::max(widest, label.size());
    // Right-justified so each label ends half a tick and one character width left of the frame,
    // and lowered by 0.35 of a text height to sit level with its tick.
    figure.text({x0 - 0.5f * tickX - figure.dataWidthOfText(text.height, " "), y - 0.35f * gap}, text.height, 0.0f,
                1.0f, label);
  }
  if (!text.xName.empty())
    figure.text({0.5f * (x0 + x1), y0 - 2.9f * gap}, text.height, 0.0f, 0.5f, text.xName);
  if (!text.yName.empty()) {
    // The name is placed the width of the widest label plus two characters left of the frame,
    // turned 90 degrees and centred on the axis.
    const float nameX = x0 - figure.dataWidthOfText(text.height, std::string(widest + 2, 'x')) - 0.5f * tickX;
    figure.text({nameX, 0.5f * (y0 + y1)}, text.height, 90.0f, 0.5f, text.yName);
  }
  if (!text.title.empty()) figure.text({0.5f * (x0 + x1), y1 + 0.8f * gap}, text.height * 1.1f, 0.0f, 0.5f, text.title);
}
