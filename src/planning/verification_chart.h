// The unity chart of a verification: each measured anomaly's depth found
// in the excavation along the horizontal axis against the depth the tool
// reported along the vertical one, both in mm on one scale from 0, with the
// line of no error (1:1) and the lines of plus and minus the combined
// tolerance about it. A point within its tolerance is a filled blue dot, a
// point outside a hollow red ring, so that the two tell apart in print too.
// Drawn through the chart canvas: the batch command records it into a
// metafile written beside the data file, the window shows it on a page.
#ifndef TUBALIS_PLANNING_VERIFICATION_CHART_H_
#define TUBALIS_PLANNING_VERIFICATION_CHART_H_

#include <optional>
#include <span>
#include <string>

#include "charts/canvas.h"
#include "charts/metafile.h"
#include "planning/field_reassessment.h"

namespace tubalis {

// The chart's name beside the data file: its stem and "-weryfikacja.wmf".
//   "/d/rura.txt" -> "/d/rura-weryfikacja.wmf"; "raport.xlsx" ->
//   "raport-weryfikacja.wmf"; "/d.x/plik" -> "/d.x/plik-weryfikacja.wmf"
std::string VerificationChartPath(const std::string& data_file);

// The combined tolerance the chart's two tolerance lines are drawn at: the
// median of the records' (the mean of the middle two of an even count);
// nullopt without a record. Each anomaly's own tolerance can differ (a
// tally's column, a wall of its own), so a point is marked by its own,
// not by these lines.
//   {1.0} -> 1.0;  {0.9, 1.3, 1.0} -> 1.0;  {0.9, 1.0, 1.2, 1.3} -> 1.1
std::optional<double> ChartTolerance(std::span<const FieldRecord> records);

// Draws the chart over width x height drawing units: a title of two lines
// (the field file and the outcome in words; the count measured and
// within, the interval of the fraction at the verification's confidence
// and the stated certainty; or, where nothing was measured, the
// verification's note), the axes
// with ticks and labels (decimal mark `decimal`) titled "głębokość
// zmierzona w terenie [mm]" (the depth compared: taken back to the
// inspection date where it was) and "głębokość wg inspekcji [mm]", the
// solid 1:1 line, the dotted lines at +- ChartTolerance, the points, and
// the legend. Without a record the axes from 0 to 1. Texts are
// Windows-1250.
void DrawVerificationChart(Canvas& canvas, const FieldReassessment& field,
                           int width, int height, char decimal);

// The chart recorded over the metafile's 940 x 550 units.
Metafile RecordVerificationChart(const FieldReassessment& field, char decimal);

// Records the chart and writes it to VerificationChartPath(data_file).
// Throws IoError as Metafile::SaveToFile does.
void WriteVerificationChart(const FieldReassessment& field,
                            const std::string& data_file, char decimal);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_VERIFICATION_CHART_H_
