#include "charts/chart.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "assessment/b31g_constants.h"
#include "assessment/pressure.h"
#include "common/codepage.h"
#include "common/file_names.h"
#include "common/number_forms.h"

namespace tubalis {
namespace {

constexpr int kPlotRight = kPlotLeft + kPlotWidth;   // 937
constexpr int kPlotBottom = kPlotTop + kPlotHeight;  // 467

// Room a chart reserves for its recording: the frame, axes and header, the
// four reduction curves (about 500 steps each on an axis from near zero)
// and at most four primitives a point. A chart that records more only lets
// the list grow.
constexpr std::size_t kChartPrimitives = 2560;
constexpr std::size_t kPointPrimitives = 4;

// Metafile coordinates are 16-bit.
constexpr long double kCoordinateLimit = 32767;

int ToUnit(long double v) {
  return static_cast<int>(
      RoundHalfEven(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)));
}

long double Hold(long double x, AxisPrecision precision) {
  return precision == AxisPrecision::kDouble ? static_cast<double>(x) : x;
}

// An axis from its top, its span and the digit count of the span, held and
// checked as FitAxis holds and checks its own.
std::optional<TChartAxis> MakeAxis(long double hi, long double range,
                                   int digits, int length,
                                   AxisPrecision precision) {
  TChartAxis axis;
  axis.Hi = Hold(hi, precision);
  axis.Range = Hold(range, precision);
  axis.Lo = Hold(axis.Hi - axis.Range, precision);
  axis.Intervals = digits < 3 ? 10 * digits : digits;
  if (!std::isfinite(axis.Hi) || !std::isfinite(axis.Lo) ||
      !std::isfinite(axis.Range) || !(axis.Range > 0)) {
    return std::nullopt;
  }
  const long double scale = length / axis.Range;
  const long double step = axis.Range / axis.Intervals;
  if (!(scale <= DBL_MAX) || !(step <= DBL_MAX)) return std::nullopt;
  axis.Scale = static_cast<double>(scale);
  axis.Step = static_cast<double>(step);
  if (axis.Scale == 0 || axis.Step == 0) return std::nullopt;
  return axis;
}

// The decade of x, refined as FitAxis refines it.
std::optional<Decade> AxisDecade(long double x, bool refine) {
  std::optional<Decade> d = SplitDecade(x);
  if (d && refine && std::fabs(d->mantissa) < 2) {
    d->mantissa *= 10;
    d->exponent -= 1;
  }
  return d;
}

// The fallback rules of ChartAxis for an extent FitAxis refuses.
std::optional<TChartAxis> FallbackAxis(const Extent& e, int length, bool refine,
                                       AxisPrecision precision) {
  const long double lo = Hold(e.smallest, precision);
  const long double hi = Hold(e.largest, precision);
  if (lo == 0 && hi == 0) return MakeAxis(1, 1, 1, length, precision);
  if (lo == 0 && hi > 0) {
    const std::optional<Decade> d = AxisDecade(hi, refine);
    if (!d) return std::nullopt;
    const long double digits = std::ceil(d->mantissa);
    const long double top = digits * PowerOfTen(d->exponent);
    return MakeAxis(top, top, static_cast<int>(digits), length, precision);
  }
  if (hi == 0 && lo < 0) {
    const std::optional<Decade> d = AxisDecade(lo, refine);
    if (!d) return std::nullopt;
    const long double digits = std::floor(d->mantissa);
    const long double bottom = digits * PowerOfTen(d->exponent);
    return MakeAxis(0, -bottom, static_cast<int>(-digits), length, precision);
  }
  if (lo == hi) {
    // A whole-numbered mantissa rounds to itself at both ends: widen by one
    // unit of the last digit on either side so the value sits mid-axis.
    const std::optional<Decade> d = AxisDecade(lo, refine);
    if (!d) return std::nullopt;
    const long double below = std::floor(d->mantissa) - 1;
    const long double above = std::ceil(d->mantissa) + 1;
    const long double unit = PowerOfTen(d->exponent);
    return MakeAxis(above * unit, (above - below) * unit,
                    static_cast<int>(above - below), length, precision);
  }
  return std::nullopt;
}

// Rounds a tick value to `decimals` decimals, halves to even on the scaled
// value. A value too large for that has no decimals worth rounding and is
// shown as it is.
long double RoundToDecimals(long double value, int decimals) {
  const long double power = PowerOfTen(decimals);
  const long double scaled = value * power;
  if (!(std::fabs(scaled) < 0x1p62L)) return value;
  return RoundHalfEven(scaled) / power;
}

// A one-character label gets blanks in front so it stands under (or beside)
// its tick like the longer ones.
std::string Prefixed(std::string text, const char* blanks) {
  return text.size() == 1 ? blanks + text : text;
}

// A tally's job may hold more than the text file's 1000 defects; the count
// is only kept within the slots that exist.
int LoadedCount(const Job& job) {
  return std::clamp<int>(job.DefectCount, 0, job.Defects.Size());
}

// A defect with a non-finite coordinate has no place on a chart; it is left
// out of the extents and the points alike.
bool Plottable(const TDefect& d, const TChartSpec& spec) {
  return spec.Selects(d) && std::isfinite(DepthRatio(d)) &&
         std::isfinite(spec.ValueOf(d));
}

void Widen(std::optional<Extent>& extent, long double v) {
  if (!extent) {
    extent = Extent{v, v};
  } else {
    extent->smallest = std::min(extent->smallest, v);
    extent->largest = std::max(extent->largest, v);
  }
}

void DrawFrame(Canvas& canvas) {
  canvas.SetPenWidth(2);
  canvas.MoveTo(kPlotLeft, kPlotTop);
  canvas.LineTo(kPlotLeft, kPlotBottom);
  canvas.LineTo(kPlotRight, kPlotBottom);
  canvas.LineTo(kPlotRight, kPlotTop);
  canvas.LineTo(kPlotLeft, kPlotTop);
  canvas.SetPenWidth(1);
}

// Tick positions are accumulated step by step in doubles, each step
// evaluated in extended precision.
double Advance(double position, const TChartAxis& axis, int direction) {
  return static_cast<double>(
      position +
      direction * (static_cast<long double>(axis.Step) * axis.Scale));
}

void DrawVerticalAxis(Canvas& canvas, const TChartAxis& v,
                      const TChartSpec& spec, char decimal) {
  const int label_x = kPlotLeft - spec.LabelIndent;
  canvas.TextOut(label_x, kPlotBottom - 5,
                 Prefixed(FormatGeneral(v.Lo, decimal), "  "));
  canvas.TextOut(2, kPlotBottom / 3, spec.Caption);
  canvas.SetPenStyle(TPenStyle::kDot);
  double y_position = kPlotBottom;
  for (int k = 1; k < v.Intervals; ++k) {
    y_position = Advance(y_position, v, -1);
    const int y = ToUnit(y_position);
    const long double value = RoundToDecimals(
        static_cast<long double>(k) * v.Step + v.Lo, spec.TickDecimals);
    canvas.TextOut(label_x, y - 5,
                   Prefixed(FormatGeneral(value, decimal), "  "));
    canvas.MoveTo(kPlotLeft, y);
    canvas.LineTo(kPlotRight, y);
  }
  y_position = Advance(y_position, v, -1);
  canvas.TextOut(label_x, ToUnit(y_position) - 2,
                 Prefixed(FormatGeneral(v.Hi, decimal), "  "));
}

void DrawHorizontalAxis(Canvas& canvas, const TChartAxis& h, char decimal) {
  canvas.SetPenStyle(TPenStyle::kDot);
  canvas.TextOut(kPlotLeft - 4, kPlotBottom + 4, FormatGeneral(h.Lo, decimal));
  double x_position = kPlotLeft;
  for (int k = 1; k < h.Intervals; ++k) {
    x_position = Advance(x_position, h, +1);
    const int x = ToUnit(x_position);
    const long double value = static_cast<long double>(k) * h.Step + h.Lo;
    canvas.TextOut(x - 7, kPlotBottom + 4,
                   Prefixed(FormatGeneral(value, decimal), "   "));
    canvas.MoveTo(x, kPlotBottom);
    canvas.LineTo(x, kPlotBottom - kPlotHeight);
  }
  x_position = Advance(x_position, h, +1);
  const int x = ToUnit(x_position);
  canvas.TextOut(x - 19, kPlotBottom + 4,
                 Prefixed(FormatGeneral(h.Hi, decimal), "   "));
  canvas.TextOut(x / 2, kPlotBottom + 16, "d/t");
}

// SMYS and MAOP as the listings give them: a tally's lowest over its
// defects when its joints differ.
void DrawHeader(Canvas& canvas, const Job& job, const TChartSpec& spec,
                char decimal) {
  static const std::string kSmys = Utf8ToCp1250("granica plastyczności SMYS: ");
  static const std::string kDesign = Utf8ToCp1250("ciśnienie projektowe: ");
  static const std::string kMaop =
      Utf8ToCp1250("ciśnienie operacyjne MAOP:   ");
  canvas.SetBrushColor(clWhite);
  canvas.TextOut(spec.HeaderX1, 5, job.TitleLine1);
  canvas.TextOut(spec.HeaderX2, 5, job.TitleLine2);
  canvas.TextOut(
      spec.HeaderX1, 25,
      job.DiameterLabel + "  " + FormatGeneral(job.Diameter, decimal) + "[mm]");
  canvas.TextOut(spec.HeaderX2, 25,
                 kSmys + FormatGeneral(LowestSmys(job), decimal) + "[MPa]");
  canvas.TextOut(
      spec.HeaderX1, 45,
      kDesign +
          FormatFixed(job.DesignPressure,
                      {.precision = 5, .digits = 1, .decimal = decimal}) +
          "[MPa]");
  canvas.TextOut(spec.HeaderX2, 45,
                 kMaop + FormatGeneral(LowestMaop(job), decimal) + "[MPa]");
}

// Points lie inside the frame on every fitted axis; only the last-resort
// fallback axis can leave one outside, and it is then kept on the edge.
void DrawPoints(Canvas& canvas, const Job& job, const TChartSpec& spec,
                const TChartAxis& v, const TChartAxis& h) {
  for (int k = 1; k <= LoadedCount(job); ++k) {
    const TDefect& d = job.Defects[k];
    if (!Plottable(d, spec)) continue;
    const int px = std::clamp(PlotX(h, DepthRatio(d)), kPlotLeft, kPlotRight);
    const int py = std::clamp(PlotY(v, spec.ValueOf(d)), kPlotTop, kPlotBottom);
    canvas.SetBrushColor(clWhite);
    if (spec.MarkOf(d) >= 1.0) {
      canvas.SetBrushColor(clBlue);
    } else {
      canvas.TextOut(px, py, std::to_string(d.Nr));
      canvas.SetBrushColor(clRed);
    }
    canvas.Ellipse(px - 3, py - 3, px + 3, py + 3);
  }
}

// d/t at which the short-defect relation gives the ratio u for the
// normalised length l, with the chart's eight-digit constants; A, q and d
// are each held as a double.
double CurveDepthRatio(double u, double l) {
  const double a = static_cast<double>(kLengthFactorCoefficient * l);
  const double q = static_cast<double>(
      kCurveAreaFactor * u / std::sqrt(static_cast<long double>(a) * a + 1));
  return static_cast<double>((u - kFlowStressFactor) /
                             (q - kCurveFlowAreaFactor));
}

// Every fitted axis reaches L* 0.51 in at most a few thousand steps of a
// five-hundredth of its span; the bound only guards the loop's end.
constexpr int kMaxCurveSteps = 100000;

void DrawReductionCurve(Canvas& canvas, double u, const TChartAxis& v,
                        const TChartAxis& h, char decimal) {
  const double dl = static_cast<double>((v.Hi - v.Lo) / 500.0L);
  double l = static_cast<double>(v.Hi);
  int x = PlotX(h, CurveDepthRatio(u, l));
  int y = PlotY(v, l);
  canvas.MoveTo(x, y);
  for (int step = 0; step < kMaxCurveSteps; ++step) {
    const double next = static_cast<double>(static_cast<long double>(l) - dl);
    if (!(next < l)) break;  // a step too small to move on
    l = next;
    const double d = CurveDepthRatio(u, l);
    if (d >= kCurveDeepLimit || d - h.Lo >= h.Range ||
        l <= kCurveShortestLength) {
      break;
    }
    x = PlotX(h, d);
    y = PlotY(v, l);
    canvas.LineTo(x, y);
  }
  std::string label = FormatGeneral(u, decimal);
  if (label.size() < 2) label += ".0";
  canvas.TextOut(x - 20, y - 11, label);
}

}  // namespace

int PlotX(const TChartAxis& horizontal, long double v) {
  return kPlotLeft + ToUnit((v - horizontal.Lo) * horizontal.Scale);
}

int PlotY(const TChartAxis& vertical, long double v) {
  return kPlotBottom - ToUnit((v - vertical.Lo) * vertical.Scale);
}

TChartAxis ChartAxis(const std::optional<Extent>& extent, int length,
                     bool refine, AxisPrecision precision) {
  if (extent) {
    if (std::optional<TChartAxis> axis = FitAxis(
            extent->smallest, extent->largest, length, refine, precision)) {
      return *axis;
    }
    if (std::optional<TChartAxis> axis =
            FallbackAxis(*extent, length, refine, precision)) {
      return *axis;
    }
  }
  std::optional<TChartAxis> unit = MakeAxis(1, 1, 1, length, precision);
  assert(unit);
  return *unit;
}

std::string ChartFileName(const std::string& data_file_name, int digit) {
  return ReplaceLastChars(data_file_name, 4, std::to_string(digit) + ".wm") +
         "f";
}

std::string ChartFileName(const Job& job, int digit) {
  if (IsTallyJob(job)) {
    return StemWith(job.DataFileName, std::to_string(digit) + ".wmf");
  }
  return ChartFileName(job.DataFileName, digit);
}

Metafile RecordDefectChart(const Job& job, const TChartSpec& spec,
                           char decimal) {
  assert(spec.Selects && spec.ValueOf && spec.MarkOf);
  Metafile metafile;
  MetafileCanvas canvas(metafile);
  canvas.SetFontName("Arial");
  DrawFrame(canvas);

  std::optional<Extent> vertical_extent;
  std::optional<Extent> horizontal_extent;
  for (int k = 1; k <= LoadedCount(job); ++k) {
    const TDefect& d = job.Defects[k];
    if (!Plottable(d, spec)) continue;
    Widen(vertical_extent, spec.ValueOf(d));
    Widen(horizontal_extent, DepthRatio(d));
  }
  // Room for every defect, not only this chart's: both charts of a job ask
  // the same, so the second takes the memory the first gave back.
  metafile.Reserve(kChartPrimitives +
                   kPointPrimitives *
                       static_cast<std::size_t>(LoadedCount(job)));
  const TChartAxis v =
      ChartAxis(vertical_extent, kPlotHeight, true, AxisPrecision::kExtended);
  const TChartAxis h = ChartAxis(horizontal_extent, kPlotWidth,
                                 spec.RefineHorizontal, AxisPrecision::kDouble);

  DrawVerticalAxis(canvas, v, spec, decimal);
  DrawHorizontalAxis(canvas, h, decimal);
  if (spec.Overlay) spec.Overlay(canvas, v, h, decimal);
  DrawHeader(canvas, job, spec, decimal);
  canvas.SetFontSize(7);
  DrawPoints(canvas, job, spec, v, h);
  return metafile;
}

void DrawDefectChart(const Job& job, const TChartSpec& spec, char decimal,
                     ChartView* view) {
  if (view != nullptr) view->Clear();
  const Metafile metafile = RecordDefectChart(job, spec, decimal);
  metafile.SaveToFile(ChartFileName(job, spec.FileDigit));
  if (view != nullptr) view->Show(metafile);
}

void DrawReductionCurves(Canvas& canvas, const TChartAxis& vertical,
                         const TChartAxis& horizontal, char decimal) {
  canvas.SetPenStyle(TPenStyle::kSolid);
  canvas.SetPenColor(clGreen);
  for (int i = 0; i <= 3; ++i) {
    const double u = static_cast<double>(1.0L - i * 0.1L);
    DrawReductionCurve(canvas, u, vertical, horizontal, decimal);
  }
  canvas.SetPenColor(clBlack);
}

TChartSpec ShortDefectChartSpec() {
  TChartSpec spec;
  spec.FileDigit = 1;
  spec.Selects = [](const TDefect& d) { return d.IsShort; };
  spec.ValueOf = [](const TDefect& d) { return d.LStar; };
  spec.Caption = "L*";
  spec.TickDecimals = 2;
  spec.LabelIndent = 26;
  spec.RefineHorizontal = false;
  spec.HeaderX1 = 50;
  spec.HeaderX2 = 250;
  spec.MarkOf = [](const TDefect& d) { return d.Reduction; };
  spec.Overlay = DrawReductionCurves;
  return spec;
}

void DrawShortDefectChart(const Job& job, char decimal, ChartView* view) {
  DrawDefectChart(job, ShortDefectChartSpec(), decimal, view);
}

TChartSpec LongDefectChartSpec() {
  TChartSpec spec;
  spec.FileDigit = 2;
  spec.Selects = [](const TDefect& d) { return !d.IsShort; };
  spec.ValueOf = [](const TDefect& d) { return d.LongReduction; };
  spec.Caption = "reduk.";
  spec.TickDecimals = 3;
  spec.LabelIndent = 29;
  spec.RefineHorizontal = true;
  spec.HeaderX1 = 500;
  spec.HeaderX2 = 700;
  spec.MarkOf = [](const TDefect& d) { return d.LongReduction; };
  return spec;
}

void DrawLongDefectChart(const Job& job, char decimal, ChartView* view) {
  DrawDefectChart(job, LongDefectChartSpec(), decimal, view);
}

}  // namespace tubalis
