// The two defect charts: each selected defect's depth ratio d/t along the
// horizontal axis against a chart-specific quantity along the vertical
// axis, drawn into a 940 x 550 metafile, saved next to the data file as
// *1.wmf (short defects) or *2.wmf (long defects) and shown in a view.
#ifndef TUBALIS_CHARTS_CHART_H_
#define TUBALIS_CHARTS_CHART_H_

#include <functional>
#include <optional>
#include <string>

#include "charts/axis.h"
#include "charts/canvas.h"
#include "charts/chart_view.h"
#include "charts/metafile.h"
#include "job/job.h"

namespace tubalis {

// The plot frame in drawing units: x 43..937, y 3..467.
constexpr int kPlotLeft = 43;
constexpr int kPlotTop = 3;
constexpr int kPlotWidth = 894;
constexpr int kPlotHeight = 464;

// What one chart supplies to DrawDefectChart. Texts are Windows-1250.
struct TChartSpec {
  int FileDigit = 1;                              // rura.txt -> rura<digit>.wmf
  std::function<bool(const TDefect&)> Selects;    // which defects are plotted
  std::function<double(const TDefect&)> ValueOf;  // vertical coordinate
  std::string Caption;                            // vertical axis caption
  int TickDecimals = 2;  // decimals of the intermediate vertical labels
  int LabelIndent = 26;  // vertical labels start this far left of the frame
  bool RefineHorizontal = false;  // d/t axis keeps a second digit below 2
  int HeaderX1 = 50;
  int HeaderX2 = 250;
  // A point is blue when MarkOf >= 1.0, otherwise numbered and red.
  std::function<double(const TDefect&)> MarkOf;
  // Chart-specific drawing after the axes (none when empty), with the
  // vertical and horizontal axes and the decimal separator.
  std::function<void(Canvas&, const TChartAxis&, const TChartAxis&, char)>
      Overlay;
};

// x of a d/t value: 43 + nint((v - H.Lo) * H.Scale), evaluated in extended
// precision, halves to even. A position beyond the 16-bit range of the
// metafile (only reference curves far off an unusual axis get there) is
// held at its edge.
int PlotX(const TChartAxis& horizontal, long double v);
// y of a vertical-axis value: 467 - nint((v - V.Lo) * V.Scale).
int PlotY(const TChartAxis& vertical, long double v);

// The data extent of one axis: the smallest and the largest value.
struct Extent {
  long double smallest = 0;
  long double largest = 0;
};

// The axis a chart draws: FitAxis of the extent where it has a result.
// Where it has none the chart is still drawn, on an axis an engineer reads
// naturally, that holds every value of the extent:
//   - no value at all (no defect selected):          0 to 1, 10 intervals
//   - every value 0 (say d/t of Depth 0):             0 to 1, 10 intervals
//   - smallest 0, largest above it: from 0 up to the largest rounded up as
//     FitAxis rounds it, intervals from its digit:   {0, 0.375} -> 0 to 0.4
//   - largest 0, smallest below it: from the smallest rounded down up to 0
//   - one value (or equal values) with a whole-numbered mantissa, whose
//     rounded span is 0: one unit of its last digit on either side:
//                                  {0.5, 0.5} -> 0.4 to 0.6, 20 intervals
//                        {1.0, 1.0} refined  -> 0.9 to 1.1, 20 intervals
//   - anything else FitAxis refuses (a result beyond the double range):
//     0 to 1, 10 intervals; points outside it stay on the frame's edge.
// The values are held as `precision` says, as FitAxis holds its own.
TChartAxis ChartAxis(const std::optional<Extent>& extent, int length,
                     bool refine, AxisPrecision precision);

// data_file_name with its last four characters replaced by the digit, ".",
// "w", "m", and "f" appended:
//   ChartFileName("D:\\dane\\rura.txt", 1) -> "D:\\dane\\rura1.wmf"
//   ChartFileName("x.text", 1)             -> "x.1.wmf"
std::string ChartFileName(const std::string& data_file_name, int digit);

// The chart file of the job: ChartFileName(DataFileName, digit) for a text
// data file; for a vendor's tally its name without the extension, the digit
// and ".wmf" ("/d/raport.xlsx", 1 -> "/d/raport1.wmf").
std::string ChartFileName(const Job& job, int digit);

// Records the chart of `job` as `spec` describes it: frame, axes with their
// labels and grid lines, the overlay, the six header texts and one circle
// per selected defect among 1..DefectCount. Number texts use `decimal`.
Metafile RecordDefectChart(const Job& job, const TChartSpec& spec,
                           char decimal);

// Clears the view (if any), records the chart, saves it to
// ChartFileName(job, spec.FileDigit) and shows it in the view.
// Failures (IoError "Cannot create file <path>", ...) propagate; the view
// then shows only its cleared rectangle.
void DrawDefectChart(const Job& job, const TChartSpec& spec, char decimal,
                     ChartView* view);

// The four green lines of constant pressure-reduction ratio 1.0, 0.9, 0.8
// and 0.7 over the L* (vertical) and d/t (horizontal) axes, each labelled
// at its lower end: "1.0" with a point whatever the separator, then
// FormatGeneral of 0.9, 0.8, 0.7. Leaves the pen solid, black, width 1.
void DrawReductionCurves(Canvas& canvas, const TChartAxis& vertical,
                         const TChartAxis& horizontal, char decimal);

// Short defects (IsShort) by L* over the reduction curves, *1.wmf; a point
// is red and numbered when its Reduction is below 1.
TChartSpec ShortDefectChartSpec();
void DrawShortDefectChart(const Job& job, char decimal, ChartView* view);

// Long defects (not IsShort) by LongReduction, *2.wmf; a point is red and
// numbered when its LongReduction is below 1.
TChartSpec LongDefectChartSpec();
void DrawLongDefectChart(const Job& job, char decimal, ChartView* view);

}  // namespace tubalis

#endif  // TUBALIS_CHARTS_CHART_H_
