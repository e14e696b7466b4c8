// The chart of a comparison: each matched anomaly's depth in the previous
// run along the horizontal axis against its depth now along the vertical
// one, both in mm on one scale from 0, with the dotted line of no growth
// (now = before) and each point coloured by its measured depth rate.
// Drawn through the chart canvas, so the window shows it as it shows the
// defect charts.
#ifndef TUBALIS_COMPARE_DEPTH_CHART_H_
#define TUBALIS_COMPARE_DEPTH_CHART_H_

#include <string>

#include "charts/axis.h"
#include "charts/canvas.h"
#include "compare/job_comparison.h"

namespace tubalis {

// The square plot of a width x height drawing: its left edge, its top edge
// and its side in drawing units, and the one axis both directions share:
// 0 up to the largest depth of either run rounded up as the defect charts
// round an extent from 0 (ChartAxis), 0 to 1 without a match.
//   depths up to 2.6 mm -> 0 to 3, 3 intervals
//   depths up to 4.5 mm -> 0 to 5, 5 intervals
struct GrowthChartFrame {
  int left = 0;
  int top = 0;
  int side = 0;
  TChartAxis axis;
};

// Margins about the plot: the labels left of it and below it, the title
// above it, the legend right of it. The side is what the drawing leaves,
// at least 10 units.
constexpr int kGrowthChartLeft = 56;
constexpr int kGrowthChartTop = 34;
constexpr int kGrowthChartBottom = 40;
constexpr int kGrowthChartLegend = 170;

GrowthChartFrame GrowthChartLayout(const JobComparison& comparison, int width,
                                   int height);

// Where a depth lies: x = left + nint(depth * Scale), y = top + side -
// nint(depth * Scale) (halves to even), held inside the plot.
int GrowthChartX(const GrowthChartFrame& frame, double depth_mm);
int GrowthChartY(const GrowthChartFrame& frame, double depth_mm);

// The plot's two axes on one depth scale, with ticks at every interval and
// labels at every (or, past ten intervals, every other) one; `x_title`
// (Windows-1250) centred below, `x_title_shift` units left of the middle,
// and `y_title` above the vertical axis.
void DrawGrowthChartAxes(Canvas& canvas, const GrowthChartFrame& frame,
                         char decimal, const std::string& x_title,
                         int x_title_shift, const std::string& y_title);

// The bands of the measured depth rate, mm/year, each with its colour:
//   below 0.1 (sizing noise or none) green, 0.1 up to 0.3 blue,
//   0.3 up to 0.5 orange, 0.5 and above red.
//   GrowthColor(-0.05) -> clGreen, GrowthColor(0.1) -> clBlue,
//   GrowthColor(0.49) -> kGrowthOrange, GrowthColor(0.5) -> clRed
constexpr TColor kGrowthOrange{230, 140, 0};
TColor GrowthColor(double depth_mm_per_year);

// Draws the chart over width x height drawing units: the title naming the
// previous run, the axes with ticks and labels (decimal mark `decimal`),
// the dotted line of no growth from (0, 0) to the axis' top, one filled
// circle of 7 units per match centred on its point, and the legend of the
// bands. Without a match (none found, or no comparison made) the axes from
// 0 to 1 and a note in the plot. Texts are Windows-1250.
void DrawGrowthChart(Canvas& canvas, const JobComparison& comparison,
                     int width, int height, char decimal);

// The chart of three or more runs: each defect found in at least two runs
// as a line through its depths (mm, vertical, from 0) over time (years
// before the current run, horizontal, negative, up to 0), a dot at each
// run, coloured by its fitted depth rate as above; the title naming the
// number of runs and of defects drawn, the legend of the bands. Drawn over
// width x height units with the margins of the chart above (the plot a
// rectangle, not a square). Without such a defect the axes from 0 to 1 and
// a note. Texts are Windows-1250.
void DrawDepthHistoryChart(Canvas& canvas, const JobComparison& comparison,
                           int width, int height, char decimal);

}  // namespace tubalis

#endif  // TUBALIS_COMPARE_DEPTH_CHART_H_
