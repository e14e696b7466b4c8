// Corrosion growth of a matched anomaly between two runs, and the rate the
// remaining life and the repair plan use for each anomaly.
#ifndef TUBALIS_COMPARE_GROWTH_H_
#define TUBALIS_COMPARE_GROWTH_H_

#include <optional>

#include "compare/run.h"

namespace tubalis {

// mm per year, as measured: negative when the current run reads the anomaly
// smaller (sizing noise), kept so.
struct MeasuredGrowth {
  double depth_mm_per_year = 0;
  double length_mm_per_year = 0;
};

// (current - previous) / years for the depth and the length, both depths
// absolute as the runs read them (never a percentage of the old depth).
//   depth 2.5 -> 3.25, length 40 -> 46, 3 years -> 0.25 and 2 mm/year
//   depth 3.0 -> 2.5, length 40 -> 40, 2 years  -> -0.25 and 0 mm/year
// Throws CompareError when `years` is not a positive number.
MeasuredGrowth GrowthBetween(const RunAnomaly& previous,
                             const RunAnomaly& current, double years);

// Throws CompareError "Liczba lat między przebiegami musi być dodatnia
// (podano 0)." when `years` is not above 0 (NaN included); the number as
// FormatGeneral writes it with a decimal comma.
void CheckYears(double years);

// Which rate a line of the plan used.
enum class GrowthRule {
  kMeasured,  // the anomaly's own measured depth growth
  kMinimum,   // measured, but below the least rate allowed
  kDefault,   // no partner in the previous run: the assumed rate
};

struct UsedGrowth {
  double mm_per_year = 0;
  GrowthRule rule = GrowthRule::kDefault;
};

// A matched anomaly grows at its measured depth rate but never below
// `min_growth` (sizing noise can make a real rate look like zero); any
// other anomaly at `default_growth`.
//   UsedGrowthRate(0.3, 0.1, 0.4)           -> 0.3, kMeasured
//   UsedGrowthRate(0.1, 0.1, 0.4)           -> 0.1, kMeasured
//   UsedGrowthRate(-0.05, 0.1, 0.4)         -> 0.1, kMinimum
//   UsedGrowthRate(std::nullopt, 0.1, 0.4)  -> 0.4, kDefault
UsedGrowth UsedGrowthRate(std::optional<double> measured, double min_growth,
                          double default_growth);

}  // namespace tubalis

#endif  // TUBALIS_COMPARE_GROWTH_H_
