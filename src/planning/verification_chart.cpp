/*
 * Draws the verification's unity chart on a Canvas and records it into a metafile saved beside the
 * data file. Layout fixes a square plot from the drawing size and scales one axis to the deepest
 * ILI or compared depth, and ChartTolerance picks the median combined tolerance for the dotted
 * lines and the legend. DrawVerificationChart draws in a fixed order: title, axes, lines, points,
 * legend. It sets black on white again before the legend, because DrawPoint leaves its own colours
 * set. RecordVerificationChart and WriteVerificationChart wrap this for the batch path.
 */
#include "planning/verification_chart.h"

#include <algorithm>
#include <vector>

#include "charts/chart.h"
#include "common/codepage.h"
#include "common/number_forms.h"
#include "compare/depth_chart.h"

namespace tubalis {
namespace {

// Margins about the square plot: two title lines and the vertical axis'
// title above it, the labels left of it and below it, the legend right of
// it (its widest line, the tolerance's, about 220 units).
constexpr int kLeft = 56;
constexpr int kTop = 50;
constexpr int kBottom = 40;
constexpr int kLegend = 260;
constexpr int kRadius = 3;      // a point is a circle of 2 * 3 + 1 units
constexpr int kRing = 4;        // a ring is wider, to read as hollow
constexpr int kLineHeight = 16;

// Fixed Polish literals go from UTF-8 to Windows-1250 here; texts taken from input, such as the
// file name and the note, go through Utf8ToCp1250Replacing instead.
std::string Text(const std::string& utf8) { return Utf8ToCp1250(utf8); }

// The part after the last '/', or the whole path when it has none; a path ending in '/' gives an
// empty name.
std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Fixed(long double value, int digits, char decimal) {
  return FormatFixed(value, {.precision = 15, .digits = digits,
                             .decimal = decimal});
}

// A fraction as a per cent with one decimal and `decimal` as the mark: 0.875 gives 87.5, then "
// %".
std::string Percent(double fraction, char decimal) {
  return Fixed(static_cast<long double>(fraction) * 100, 1, decimal) + " %";
}

GrowthChartFrame Layout(const FieldReassessment& field, int width,
                        int height) {
  GrowthChartFrame frame;
  frame.left = kLeft;
  frame.top = kTop;
  // The plot is a square: the smaller of the two rooms left by the margins and the legend, and
  // never under 10 units. Over 940 x 550, 940 - 56 - 260 = 624 and 550 - 50 - 40 = 460, so the
  // side is 460.
  frame.side = std::max(
      10, std::min(width - kLeft - kLegend, height - kTop - kBottom));
  // The extent starts at 0, so the scale begins there, and grows to the deepest ILI or compared
  // depth; without a record it stays nullopt.
  std::optional<Extent> extent;
  for (const FieldRecord& r : field.records) {
    if (!extent) extent = Extent{0, 0};
    extent->largest = std::max<long double>(
        extent->largest, std::max(r.ili_depth_mm, r.compared_depth_mm));
  }
  frame.axis = ChartAxis(extent, frame.side, false, AxisPrecision::kDouble);
  return frame;
}

void DrawTitle(Canvas& canvas, const FieldReassessment& field,
               const GrowthChartFrame& frame, char decimal) {
  const VerificationFigures& v = field.figures;
  // The outcome on the first line, the figures it rests on below: each
  // line well inside the drawing's width at 8 points.
  std::string head = Text("Weryfikacja narzędzia pomiarami w wykopach (") +
                     Utf8ToCp1250Replacing(BaseName(field.settings.file)) +
                     ")";
  // Without an outcome, an interval or a fraction the figures line cannot be written, so the
  // second line carries the verification's note instead.
  if (!v.outcome || !v.interval || !v.all.fraction) {
    canvas.TextOut(frame.left, 2, head);
    canvas.TextOut(frame.left, 2 + kLineHeight, Utf8ToCp1250Replacing(v.note));
    return;
  }
  canvas.TextOut(frame.left, 2,
                 head + ": " +
                     Text(std::string(VerificationOutcomeText(*v.outcome))));
  canvas.TextOut(
      frame.left, 2 + kLineHeight,
      Text("zmierzonych ") + std::to_string(v.all.n) +
          Text(", w tolerancji ") + std::to_string(v.all.within) + " (" +
          Percent(*v.all.fraction, decimal) + Text("); przedział ") +
          Percent(v.interval->lower, decimal) + " do " +
          Percent(v.interval->upper, decimal) + Text(" przy ufności ") +
          FormatGeneral(v.confidence, decimal) +
          Text(" %; pewność deklarowana ") +
          FormatGeneral(v.certainty, decimal) + " %");
}

// The line of no error and, where the tolerance leaves room on the plot,
// the two at +- the tolerance, each cut at the plot's edges.
void DrawLines(Canvas& canvas, const GrowthChartFrame& frame,
               const std::optional<double>& tolerance) {
  // The axis' upper end in mm, shared by both axes, so the 1:1 line runs from corner to corner.
  const double top = static_cast<double>(frame.axis.Lo + frame.axis.Range);
  canvas.MoveTo(GrowthChartX(frame, 0), GrowthChartY(frame, 0));
  canvas.LineTo(GrowthChartX(frame, top), GrowthChartY(frame, top));
  // The negated comparisons also turn away a NaN. A tolerance of 0 would lie on the 1:1 line, and
  // one reaching the top would fall wholly off the plot.
  if (!tolerance || !(*tolerance > 0) || !(*tolerance < top)) return;
  const double t = *tolerance;
  // Each dotted line stops at the plot's edge. With top 10 and t 1, the upper line runs from (0,
  // 1) to (9, 10) and the lower from (1, 0) to (10, 9).
  const double end = static_cast<double>(static_cast<long double>(top) - t);
  canvas.SetPenStyle(TPenStyle::kDot);
  // Inspection deeper than found: y = x + t.
  canvas.MoveTo(GrowthChartX(frame, 0), GrowthChartY(frame, t));
  canvas.LineTo(GrowthChartX(frame, end), GrowthChartY(frame, top));
  // Inspection shallower than found: y = x - t.
  canvas.MoveTo(GrowthChartX(frame, t), GrowthChartY(frame, 0));
  canvas.LineTo(GrowthChartX(frame, top), GrowthChartY(frame, end));
  canvas.SetPenStyle(TPenStyle::kSolid);
}

void DrawPoint(Canvas& canvas, int x, int y, bool within) {
  // The colours stay set after the call, so callers set black on white again before drawing text.
  if (within) {
    canvas.SetPenColor(clBlue);
    canvas.SetBrushColor(clBlue);
    canvas.Ellipse(x - kRadius, y - kRadius, x + kRadius + 1, y + kRadius + 1);
  } else {
    canvas.SetPenColor(clRed);
    canvas.SetBrushColor(clWhite);
    canvas.Ellipse(x - kRing, y - kRing, x + kRing + 1, y + kRing + 1);
  }
}

// True when any record's combined tolerance differs from the first one's. An empty span gives
// false: the lambda never runs, so front() is never reached.
bool TolerancesDiffer(std::span<const FieldRecord> records) {
  return std::any_of(records.begin(), records.end(),
                     [&records](const FieldRecord& r) {
                       return r.combined_tolerance_mm !=
                              records.front().combined_tolerance_mm;
                     });
}

void DrawLegend(Canvas& canvas, const FieldReassessment& field,
                const GrowthChartFrame& frame,
                const std::optional<double>& tolerance, char decimal) {
  // The legend starts 24 units right of the plot, inside the kLegend margin, with one kLineHeight
  // row per entry. Each sample point sits at x + kRing, so a ring's left edge lines up with x.
  const int x = frame.left + frame.side + 24;
  int y = frame.top;
  DrawPoint(canvas, x + kRing, y + 6, true);
  canvas.SetPenColor(clBlack);
  canvas.SetBrushColor(clWhite);
  canvas.TextOut(x + 14, y, Text("w tolerancji łącznej"));
  y += kLineHeight;
  DrawPoint(canvas, x + kRing, y + 6, false);
  canvas.SetPenColor(clBlack);
  canvas.SetBrushColor(clWhite);
  canvas.TextOut(x + 14, y, Text("poza tolerancją łączną"));
  y += kLineHeight;
  canvas.MoveTo(x, y + 6);
  canvas.LineTo(x + 9, y + 6);
  canvas.TextOut(x + 14, y, Text("1:1, bez błędu"));
  if (tolerance) {
    y += kLineHeight;
    canvas.SetPenStyle(TPenStyle::kDot);
    canvas.MoveTo(x, y + 6);
    canvas.LineTo(x + 9, y + 6);
    canvas.SetPenStyle(TPenStyle::kSolid);
    // With differing tolerances the dotted lines show only the median, so the legend says so and
    // adds that each point is judged by its own tolerance.
    const bool differ = TolerancesDiffer(field.records);
    canvas.TextOut(x + 14, y,
                   Text("± tolerancja łączna ") + Fixed(*tolerance, 2, decimal) +
                       Text(differ ? " mm (mediana)" : " mm"));
    if (differ) {
      y += kLineHeight;
      canvas.TextOut(x + 14, y, Text("każdy punkt wg własnej tolerancji"));
    }
  }
  // A count line is added only where some measurement was taken back to the inspection date.
  const int taken_back = static_cast<int>(std::count_if(
      field.records.begin(), field.records.end(),
      [](const FieldRecord& r) { return r.taken_back; }));
  if (taken_back > 0) {
    y += kLineHeight;
    canvas.TextOut(x, y,
                   Text("cofniętych do daty inspekcji: ") +
                       std::to_string(taken_back));
  }
}

}  // namespace

// A dot marks an extension only when it comes after the last '/' and not right after it, so a
// leading-dot name is kept whole: "/d/.x" gives "/d/.x-weryfikacja.wmf".
std::string VerificationChartPath(const std::string& data_file) {
  const auto slash = data_file.find_last_of('/');
  const auto dot = data_file.find_last_of('.');
  const bool has_extension = dot != std::string::npos &&
                             (slash == std::string::npos || dot > slash + 1);
  const std::string stem = has_extension ? data_file.substr(0, dot) : data_file;
  return stem + "-weryfikacja.wmf";
}

std::optional<double> ChartTolerance(std::span<const FieldRecord> records) {
  if (records.empty()) return std::nullopt;
  // The tolerances are copied before sorting, which leaves the records in their order.
  std::vector<double> tolerances;
  tolerances.reserve(records.size());
  for (const FieldRecord& r : records) {
    tolerances.push_back(r.combined_tolerance_mm);
  }
  std::sort(tolerances.begin(), tolerances.end());
  const std::size_t middle = tolerances.size() / 2;
  if (tolerances.size() % 2 == 1) return tolerances[middle];
  // An even count averages the middle two in long double: {1.0, 1.4} has middle 1 and gives (1.0 +
  // 1.4) / 2 = 1.2.
  return static_cast<double>(
      (static_cast<long double>(tolerances[middle - 1]) + tolerances[middle]) /
      2);
}

void DrawVerificationChart(Canvas& canvas, const FieldReassessment& field,
                           int width, int height, char decimal) {
  const GrowthChartFrame frame = Layout(field, width, height);
  const std::optional<double> tolerance = ChartTolerance(field.records);
  canvas.SetFontName("Arial");
  canvas.SetFontSize(8);
  canvas.SetPenColor(clBlack);
  canvas.SetBrushColor(clWhite);
  DrawTitle(canvas, field, frame, decimal);
  DrawGrowthChartAxes(canvas, frame, decimal,
                      Text("głębokość zmierzona w terenie [mm]"), 100,
                      Text("głębokość wg inspekcji [mm]"));
  DrawLines(canvas, frame, tolerance);
  // Those outside last, so that a dot within never hides one.
  for (const bool within : {true, false}) {
    for (const FieldRecord& r : field.records) {
      if (r.within != within) continue;
      DrawPoint(canvas, GrowthChartX(frame, r.compared_depth_mm),
                GrowthChartY(frame, r.ili_depth_mm), r.within);
    }
  }
  // DrawPoint leaves the last point's colours set; the legend's texts need black on white.
  canvas.SetPenColor(clBlack);
  canvas.SetBrushColor(clWhite);
  DrawLegend(canvas, field, frame, tolerance, decimal);
}

Metafile RecordVerificationChart(const FieldReassessment& field,
                                 char decimal) {
  Metafile metafile;
  {
    MetafileCanvas canvas(metafile);
    DrawVerificationChart(canvas, field, Metafile::kWidth, Metafile::kHeight,
                          decimal);
  }
  return metafile;
}

void WriteVerificationChart(const FieldReassessment& field,
                            const std::string& data_file, char decimal) {
  RecordVerificationChart(field, decimal)
      .SaveToFile(VerificationChartPath(data_file));
}

}  // namespace tubalis
