#include "compare/depth_chart.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "charts/chart.h"
#include "common/codepage.h"
#include "common/number_forms.h"

namespace tubalis {
namespace {

constexpr int kRadius = 3;      // a point is a circle of 2 * 3 + 1 units
constexpr int kTick = 4;        // units a tick reaches out of the plot
constexpr int kCharWidth = 6;   // of an 8-point digit, to set labels right
constexpr int kLineHeight = 16;

struct Band {
  double from;  // mm/year, the band's lowest rate
  TColor color;
};
// Ascending; a rate belongs to the last band it reaches.
constexpr Band kBands[] = {
    {0.0, clGreen}, {0.1, clBlue}, {0.3, kGrowthOrange}, {0.5, clRed}};
constexpr int kBandCount = static_cast<int>(std::size(kBands));

int Position(const GrowthChartFrame& frame, double depth_mm) {
  const long double units =
      (static_cast<long double>(depth_mm) - frame.axis.Lo) * frame.axis.Scale;
  // A depth is never beyond the axis made from the depths; the hold only
  // keeps a stray value (a negative depth) on the plot's edge.
  const long double held =
      std::clamp(units, 0.0L, static_cast<long double>(frame.side));
  return static_cast<int>(RoundHalfEven(held));
}

std::string Text(const std::string& utf8) { return Utf8ToCp1250(utf8); }

void DrawDot(Canvas& canvas, int x, int y, TColor color) {
  canvas.SetPenColor(color);
  canvas.SetBrushColor(color);
  canvas.Ellipse(x - kRadius, y - kRadius, x + kRadius + 1, y + kRadius + 1);
}

void DrawAxes(Canvas& canvas, const GrowthChartFrame& frame, char decimal) {
  const int bottom = frame.top + frame.side;
  const int right = frame.left + frame.side;
  canvas.MoveTo(frame.left, frame.top);
  canvas.LineTo(frame.left, bottom);
  canvas.LineTo(right + 1, bottom);
  const TChartAxis& axis = frame.axis;
  // Twenty intervals (an extent led by a 1 or 2) would crowd the labels.
  const int every = axis.Intervals > 10 ? 2 : 1;
  for (int i = 0; i <= axis.Intervals; ++i) {
    const double value = static_cast<double>(axis.Lo + i * axis.Step);
    const int x = GrowthChartX(frame, value);
    const int y = GrowthChartY(frame, value);
    canvas.MoveTo(x, bottom);
    canvas.LineTo(x, bottom + kTick + 1);
    canvas.MoveTo(frame.left - kTick, y);
    canvas.LineTo(frame.left + 1, y);
    if (i % every != 0) continue;
    const std::string label = FormatGeneral(value, decimal);
    const int width = static_cast<int>(label.size()) * kCharWidth;
    canvas.TextOut(x - width / 2, bottom + kTick + 2, label);
    canvas.TextOut(frame.left - kTick - 3 - width, y - 6, label);
  }
  canvas.TextOut(frame.left + frame.side / 2 - 70, bottom + 22,
                 Text("głębokość poprzednia [mm]"));
  canvas.TextOut(std::max(frame.left - 40, 0), frame.top - 16,
                 Text("głębokość obecna [mm]"));
}

void DrawNoGrowthLine(Canvas& canvas, const GrowthChartFrame& frame) {
  const double top = static_cast<double>(frame.axis.Lo + frame.axis.Range);
  canvas.SetPenStyle(TPenStyle::kDot);
  canvas.MoveTo(GrowthChartX(frame, 0), GrowthChartY(frame, 0));
  canvas.LineTo(GrowthChartX(frame, top), GrowthChartY(frame, top));
  canvas.SetPenStyle(TPenStyle::kSolid);
}

std::string BandText(int band, char decimal) {
  const std::string from = FormatGeneral(kBands[band].from, decimal);
  if (band == 0) {
    return Text("poniżej ") + FormatGeneral(kBands[1].from, decimal);
  }
  if (band == kBandCount - 1) return from + Text(" i więcej");
  return from + " do " + FormatGeneral(kBands[band + 1].from, decimal);
}

void DrawLegend(Canvas& canvas, const GrowthChartFrame& frame, char decimal) {
  const int x = frame.left + frame.side + 24;
  int y = frame.top;
  canvas.TextOut(x, y, Text("tempo głębokości [mm/rok]:"));
  for (int band = 0; band < kBandCount; ++band) {
    y += kLineHeight;
    DrawDot(canvas, x + kRadius, y + 6, kBands[band].color);
    canvas.SetBrushColor(clWhite);
    canvas.TextOut(x + 12, y, BandText(band, decimal));
  }
  canvas.SetPenColor(clBlack);
  y += kLineHeight;
  canvas.SetPenStyle(TPenStyle::kDot);
  canvas.MoveTo(x, y + 6);
  canvas.LineTo(x + 8, y + 6);
  canvas.SetPenStyle(TPenStyle::kSolid);
  canvas.TextOut(x + 12, y, Text("bez wzrostu"));
}

}  // namespace

GrowthChartFrame GrowthChartLayout(const JobComparison& comparison, int width,
                                   int height) {
  GrowthChartFrame frame;
  frame.left = kGrowthChartLeft;
  frame.top = kGrowthChartTop;
  frame.side = std::max(
      10, std::min(width - kGrowthChartLeft - kGrowthChartLegend,
                   height - kGrowthChartTop - kGrowthChartBottom));
  std::optional<Extent> extent;
  for (const JobMatch& m : comparison.matches) {
    const long double deepest = std::max(m.previous_depth_mm, m.current_depth_mm);
    if (!extent) extent = Extent{0, 0};
    extent->largest = std::max(extent->largest, deepest);
  }
  frame.axis = ChartAxis(extent, frame.side, false, AxisPrecision::kDouble);
  return frame;
}

int GrowthChartX(const GrowthChartFrame& frame, double depth_mm) {
  return frame.left + Position(frame, depth_mm);
}

int GrowthChartY(const GrowthChartFrame& frame, double depth_mm) {
  return frame.top + frame.side - Position(frame, depth_mm);
}

TColor GrowthColor(double depth_mm_per_year) {
  TColor color = kBands[0].color;
  for (const Band& band : kBands) {
    if (depth_mm_per_year >= band.from) color = band.color;
  }
  return color;
}

void DrawGrowthChart(Canvas& canvas, const JobComparison& comparison,
                     int width, int height, char decimal) {
  const GrowthChartFrame frame = GrowthChartLayout(comparison, width, height);
  canvas.SetFontName("Arial");
  canvas.SetFontSize(8);
  canvas.TextOut(frame.left, 2,
                 Text("Porównanie z ") +
                     Utf8ToCp1250Replacing(comparison.previous_file) +
                     Text(": wad sparowanych ") +
                     std::to_string(comparison.matches.size()));
  DrawAxes(canvas, frame, decimal);
  DrawNoGrowthLine(canvas, frame);
  for (const JobMatch& m : comparison.matches) {
    DrawDot(canvas, GrowthChartX(frame, m.previous_depth_mm),
            GrowthChartY(frame, m.current_depth_mm),
            GrowthColor(m.growth.depth_mm_per_year));
  }
  canvas.SetPenColor(clBlack);
  canvas.SetBrushColor(clWhite);
  if (comparison.matches.empty()) {
    canvas.TextOut(frame.left + 10, frame.top + 10,
                   Text(comparison.error ? "Porównania nie wykonano."
                                         : "Brak sparowanych wad."));
  }
  DrawLegend(canvas, frame, decimal);
}

}  // namespace tubalis
