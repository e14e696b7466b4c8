/*
 * Turns two measurements of one anomaly, and the years between them, into mm/year rates of depth
 * and length. It also picks the rate to use when none was measured or when the measured one falls
 * below a floor.
 */
#include "compare/growth.h"

#include <cmath>

#include "common/fp_check.h"
#include "common/number_forms.h"

namespace tubalis {

void CheckYears(double years) {
  // Written as a negation so that NaN fails too.
  if (!(years > 0)) {
    throw CompareError(
        "Liczba lat między przebiegami musi być dodatnia "
        "(podano " +
        FormatGeneral(years, ',') + ").");
  }
}

MeasuredGrowth GrowthBetween(const RunAnomaly& previous,
                             const RunAnomaly& current, double years) {
  CheckYears(years);
  // A tiny span of years could overflow the rate.
  return CheckedArithmetic("przyrost korozji", [&] {
    MeasuredGrowth growth;
    growth.depth_mm_per_year = (current.depth_mm - previous.depth_mm) / years;
    growth.length_mm_per_year =
        (current.length_mm - previous.length_mm) / years;
    return growth;
  });
}

UsedGrowth UsedGrowthRate(std::optional<double> measured, double min_growth,
                          double default_growth) {
  // With no measured rate the default is used. A measured 0.05 against a floor of 0.1 gives 0.1 as
  // kMinimum; a rate equal to the floor stays kMeasured.
  if (!measured) return {default_growth, GrowthRule::kDefault};
  if (*measured < min_growth) return {min_growth, GrowthRule::kMinimum};
  return {*measured, GrowthRule::kMeasured};
}

}  // namespace tubalis
