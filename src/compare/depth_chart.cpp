/*
 * Draws the two comparison charts on a Canvas: the square chart of previous depth against current
 * depth, with one dot per match, and the history chart of each defect's depth over the years. Both
 * charts take their margins from the kGrowthChart constants and map values to drawing units
 * through a TChartAxis, using Position for the square and Along for the rectangle. Both colour
 * points through GrowthColor over kBands and finish with DrawLegend to the right of the plot.
 * GrowthChartX and GrowthChartY read the frame that GrowthChartLayout builds, so the layout must
 * come first.
 */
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

// One colour band. GrowthColor and BandText both read kBands, so adding a band changes the colours
// and the legend rows together.
struct Band {
  double from;  // mm/year, the band's lowest rate
  TColor color;
};
// Ascending; a rate belongs to the last band it reaches.
constexpr Band kBands[] = {
    {0.0, clGreen}, {0.1, clBlue}, {0.3, kGrowthOrange}, {0.5, clRed}};
constexpr int kBandCount = static_cast<int>(std::size(kBands));

// Depth to units from the axis' low end: (depth - Lo) * Scale, held to 0..side and rounded with
// halves to even. With Lo 0 and Scale 100 units per mm, 2.345 mm gives 234.5 and so 234.
int Position(const GrowthChartFrame& frame, double depth_mm) {
  const long double units =
      (static_cast<long double>(depth_mm) - frame.axis.Lo) * frame.axis.Scale;
  // A depth is never beyond the axis made from the depths; the hold only
  // keeps a stray value (a negative depth) on the plot's edge.
  const long double held =
      std::clamp(units, 0.0L, static_cast<long double>(frame.side));
  return static_cast<int>(RoundHalfEven(held));
}

// The charts' texts are Windows-1250, so each UTF-8 literal passes through here. Pure ASCII pieces
// such as " do " are joined unconverted.
std::string Text(const std::string& utf8) { return Utf8ToCp1250(utf8); }

// Pen and brush both take the colour and keep it after the call, so callers set the brush back to
// white and the pen back to black before writing text. The box runs from x - 3 to x + 4 (one
// past), giving the 7-unit circle centred on the point.
void DrawDot(Canvas& canvas, int x, int y, TColor color) {
  canvas.SetPenColor(color);
  canvas.SetBrushColor(color);
  canvas.Ellipse(x - kRadius, y - kRadius, x + kRadius + 1, y + kRadius + 1);
}

// Runs from (0, 0) to the axis' top, Lo + Range. Both directions share one axis on a square plot,
// so every point where now equals before lies on this diagonal. The pen goes back to solid so the
// marks drawn after it are not dotted.
void DrawNoGrowthLine(Canvas& canvas, const GrowthChartFrame& frame) {
  const double top = static_cast<double>(frame.axis.Lo + frame.axis.Range);
  canvas.SetPenStyle(TPenStyle::kDot);
  canvas.MoveTo(GrowthChartX(frame, 0), GrowthChartY(frame, 0));
  canvas.LineTo(GrowthChartX(frame, top), GrowthChartY(frame, top));
  canvas.SetPenStyle(TPenStyle::kSolid);
}

// The first band reads "below" the second band's start (poniżej 0,1). The last reads its own start
// "and more" (0,5 i więcej). Any other reads "start do next start" (0,1 do 0,3). This matches
// GrowthColor's rule that a rate belongs to the last band it reaches.
std::string BandText(int band, char decimal) {
  const std::string from = FormatGeneral(kBands[band].from, decimal);
  if (band == 0) {
    return Text("poniżej ") + FormatGeneral(kBands[1].from, decimal);
  }
  if (band == kBandCount - 1) return from + Text(" i więcej");
  return from + " do " + FormatGeneral(kBands[band + 1].from, decimal);
}

// The legend stands 24 units right of the plot, inside the kGrowthChartLegend margin. Each band
// gets a 16-unit row, with its dot 6 units down (about mid-line for 8-point text) and its text 12
// units in. With `no_growth_line` false the legend stops after the bands, for a chart that draws
// no dotted line.
void DrawLegend(Canvas& canvas, const GrowthChartFrame& frame, char decimal,
                bool no_growth_line = true) {
  const int x = frame.left + frame.side + 24;
  int y = frame.top;
  canvas.TextOut(x, y, Text("tempo głębokości [mm/rok]:"));
  for (int band = 0; band < kBandCount; ++band) {
    y += kLineHeight;
    DrawDot(canvas, x + kRadius, y + 6, kBands[band].color);
    // Undoes the band colour that DrawDot left on the brush, before the text.
    canvas.SetBrushColor(clWhite);
    canvas.TextOut(x + 12, y, BandText(band, decimal));
  }
  // The pen is left black on either return.
  canvas.SetPenColor(clBlack);
  if (!no_growth_line) return;
  y += kLineHeight;
  canvas.SetPenStyle(TPenStyle::kDot);
  canvas.MoveTo(x, y + 6);
  canvas.LineTo(x + 8, y + 6);
  canvas.SetPenStyle(TPenStyle::kSolid);
  canvas.TextOut(x + 12, y, Text("bez wzrostu"));
}

}  // namespace

// The side is the smaller of what width and height leave after the margins, at least 10. For 800 x
// 600 this is min(800 - 226, 600 - 74) = min(574, 526) = 526. With no match the extent stays
// empty, which ChartAxis turns into 0 to 1.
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
    // Starting at {0, 0} keeps 0 on the axis even when every depth is larger, and a negative depth
    // never lowers it.
    if (!extent) extent = Extent{0, 0};
    extent->largest = std::max(extent->largest, deepest);
  }
  frame.axis = ChartAxis(extent, frame.side, false, AxisPrecision::kDouble);
  return frame;
}

int GrowthChartX(const GrowthChartFrame& frame, double depth_mm) {
  return frame.left + Position(frame, depth_mm);
}

// Drawing y grows downward, so the depth is counted up from the plot's bottom edge, top + side.
int GrowthChartY(const GrowthChartFrame& frame, double depth_mm) {
  return frame.top + frame.side - Position(frame, depth_mm);
}

void DrawGrowthChartAxes(Canvas& canvas, const GrowthChartFrame& frame,
                         char decimal, const std::string& x_title,
                         int x_title_shift, const std::string& y_title) {
  const int bottom = frame.top + frame.side;
  const int right = frame.left + frame.side;
  canvas.MoveTo(frame.left, frame.top);
  canvas.LineTo(frame.left, bottom);
  canvas.LineTo(right + 1, bottom);
  const TChartAxis& axis = frame.axis;
  // Twenty intervals (an extent led by a 1 or 2) would crowd the labels.
  const int every = axis.Intervals > 10 ? 2 : 1;
  // Both directions share one scale, so each value Lo + i * Step gets a tick below the bottom edge
  // and a tick left of the left edge. Labels are sized at kCharWidth per character: centred under
  // x ticks, set right against y ticks, and raised 6 units to sit level with the tick.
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
  // The x title's width is not measured, so the caller passes how far left of the middle it
  // starts. The y title sits 40 units left of the plot but never left of 0.
  canvas.TextOut(frame.left + frame.side / 2 - x_title_shift, bottom + 22,
                 x_title);
  canvas.TextOut(std::max(frame.left - 40, 0), frame.top - 16, y_title);
}

// Keeps the last band the rate reaches: 0.3 gives orange and 0.29 gives blue. A negative rate or
// NaN reaches none and stays green.
TColor GrowthColor(double depth_mm_per_year) {
  TColor color = kBands[0].color;
  for (const Band& band : kBands) {
    if (depth_mm_per_year >= band.from) color = band.color;
  }
  return color;
}

// Drawing order: axes, then the no-growth line, then the dots over both. Pen and brush are reset
// after the dots so the note and legend text do not take the last dot's colour.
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
  DrawGrowthChartAxes(canvas, frame, decimal,
                      Text("głębokość poprzednia [mm]"), 70,
                      Text("głębokość obecna [mm]"));
  DrawNoGrowthLine(canvas, frame);
  for (const JobMatch& m : comparison.matches) {
    DrawDot(canvas, GrowthChartX(frame, m.previous_depth_mm),
            GrowthChartY(frame, m.current_depth_mm),
            GrowthColor(m.growth.depth_mm_per_year));
  }
  canvas.SetPenColor(clBlack);
  canvas.SetBrushColor(clWhite);
  // The note tells a comparison that failed (error set) apart from one that paired nothing.
  if (comparison.matches.empty()) {
    canvas.TextOut(frame.left + 10, frame.top + 10,
                   Text(comparison.error ? "Porównania nie wykonano."
                                         : "Brak sparowanych wad."));
  }
  DrawLegend(canvas, frame, decimal);
}

namespace {

// A value's place along an axis of `length` units from its low end, held
// inside.
int Along(const TChartAxis& axis, int length, double value) {
  // Position's mapping for an axis of any length, so the rectangle's width and height can each use
  // their own axis.
  const long double units =
      (static_cast<long double>(value) - axis.Lo) * axis.Scale;
  return static_cast<int>(RoundHalfEven(
      std::clamp(units, 0.0L, static_cast<long double>(length))));
}

}  // namespace

void DrawDepthHistoryChart(Canvas& canvas, const JobComparison& comparison,
                           int width, int height, char decimal) {
  const int left = kGrowthChartLeft, top = kGrowthChartTop;
  // This plot is a rectangle: width and height each keep what the margins leave, at least 10, and
  // each has its own axis.
  const int plot_width =
      std::max(10, width - kGrowthChartLeft - kGrowthChartLegend);
  const int plot_height =
      std::max(10, height - kGrowthChartTop - kGrowthChartBottom);
  std::optional<Extent> years, depths;
  int drawn = 0;
  // Only defects with at least two points are counted and drawn. The drawing loop applies the same
  // test, so the extents and the lines cover the same defects. Time is plotted as -years_before,
  // which puts the current run at 0 and older runs to its left. Both extents start at {0, 0}; with
  // nothing drawn they stay empty and both axes run 0 to 1.
  for (const DefectGrowth& g : comparison.growth_of_slot) {
    if (g.points.size() < 2) continue;
    ++drawn;
    for (const DepthPoint& p : g.points) {
      if (!years) years = Extent{0, 0};
      if (!depths) depths = Extent{0, 0};
      years->smallest = std::min<long double>(years->smallest, -p.years_before);
      depths->largest = std::max<long double>(depths->largest, p.depth_mm);
    }
  }
  const TChartAxis x_axis =
      ChartAxis(years, plot_width, false, AxisPrecision::kDouble);
  const TChartAxis y_axis =
      ChartAxis(depths, plot_height, false, AxisPrecision::kDouble);
  auto x_of = [&](double t) { return left + Along(x_axis, plot_width, t); };
  auto y_of = [&](double d) {
    return top + plot_height - Along(y_axis, plot_height, d);
  };
  canvas.SetFontName("Arial");
  canvas.SetFontSize(8);
  canvas.TextOut(left, 2,
                 Text("Głębokości wad w czasie: przebiegów ") +
                     std::to_string(comparison.history.size() + 1) +
                     Text(", wad w co najmniej dwóch ") +
                     std::to_string(drawn));
  // Axes, ticks and labels.
  const int bottom = top + plot_height, right = left + plot_width;
  canvas.SetPenColor(clBlack);
  canvas.MoveTo(left, top);
  canvas.LineTo(left, bottom);
  canvas.LineTo(right + 1, bottom);
  for (int i = 0; i <= x_axis.Intervals; ++i) {
    const double value = static_cast<double>(x_axis.Lo + i * x_axis.Step);
    const int x = x_of(value);
    canvas.MoveTo(x, bottom);
    canvas.LineTo(x, bottom + kTick + 1);
    // Labels follow the square chart's rule: every other one once there are more than ten
    // intervals.
    if (x_axis.Intervals > 10 && i % 2 != 0) continue;
    const std::string label = FormatGeneral(value, decimal);
    canvas.TextOut(x - static_cast<int>(label.size()) * kCharWidth / 2,
                   bottom + kTick + 2, label);
  }
  for (int i = 0; i <= y_axis.Intervals; ++i) {
    const double value = static_cast<double>(y_axis.Lo + i * y_axis.Step);
    const int y = y_of(value);
    canvas.MoveTo(left - kTick, y);
    canvas.LineTo(left + 1, y);
    if (y_axis.Intervals > 10 && i % 2 != 0) continue;
    const std::string label = FormatGeneral(value, decimal);
    canvas.TextOut(left - kTick - 3 - static_cast<int>(label.size()) * kCharWidth,
                   y - 6, label);
  }
  // Shifted 90 units left of the middle to centre this longer title.
  canvas.TextOut(left + plot_width / 2 - 90, bottom + 22,
                 Text("lata przed bieżącym przebiegiem"));
  canvas.TextOut(std::max(left - 40, 0), top - 16, Text("głębokość [mm]"));
  for (const DefectGrowth& g : comparison.growth_of_slot) {
    if (g.points.size() < 2) continue;
    // The colour comes from the defect's fitted rate, so the whole line and all its dots share it.
    const TColor color = GrowthColor(g.rate_mm_per_year);
    canvas.SetPenColor(color);
    // Draws a polyline through the points in stored order; the first LineTo goes to the starting
    // point itself. The dots follow the whole line so they cover it.
    canvas.MoveTo(x_of(-g.points.front().years_before),
                  y_of(g.points.front().depth_mm));
    for (const DepthPoint& p : g.points) {
      canvas.LineTo(x_of(-p.years_before), y_of(p.depth_mm));
    }
    for (const DepthPoint& p : g.points) {
      DrawDot(canvas, x_of(-p.years_before), y_of(p.depth_mm), color);
    }
  }
  canvas.SetPenColor(clBlack);
  canvas.SetBrushColor(clWhite);
  if (drawn == 0) {
    canvas.TextOut(left + 10, top + 10,
                   Text(comparison.error ? "Porównania nie wykonano."
                                         : "Brak wad znalezionych w dwóch "
                                           "przebiegach."));
  }
  // The legend of the rate bands, as the chart of two runs has it, beside
  // the rectangle.
  GrowthChartFrame beside;
  // DrawLegend reads only left, top and side, so no axis is needed. side = plot_width puts the
  // legend 24 units right of the rectangle. false drops the no-growth row, since this chart draws
  // no such line.
  beside.left = left;
  beside.top = top;
  beside.side = plot_width;
  DrawLegend(canvas, beside, decimal, false);
}

}  // namespace tubalis
