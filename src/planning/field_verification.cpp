/*
 * Compares the inspection's depths with the crew's. Each error is inspection minus field depth,
 * and it counts as within when its magnitude is at most the root-sum-square of both tolerances.
 * VerifyRun takes counts, bias and sd overall and per shape class, puts an Agresti–Coull interval
 * on the within fraction and judges it against the stated certainty. BiasShift, ToolSd and
 * WidenTolerance turn those figures into corrections for the anomalies not measured.
 */
#include "planning/field_verification.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/error.h"
#include "common/fp_check.h"
#include "common/number_forms.h"
#include "methods/exceedance.h"

namespace tubalis {
namespace {

constexpr char kNothingMeasured[] =
    "Nie zmierzono w terenie żadnej anomalii: weryfikacji narzędzia nie "
    "przeprowadzono.";

// Running sums of the errors, in extended precision: the mean and the
// spread of a few hundred errors of a few tenths of a millimetre.
struct ErrorSums {
  int n = 0;
  int within = 0;
  long double sum = 0;

  void Add(const MeasuredDepth& m) {
    const double error = SizingError(m.ili_depth_mm, m.field_depth_mm);
    ++n;
    // The bool adds 0 or 1.
    within += WithinTolerance(
        error, CombinedTolerance(m.ili_tolerance_mm, m.field_tolerance_mm));
    sum += error;
  }
};

// The sample standard deviation from the squares of the deviations from
// the mean, not from the sum of squares: the errors are small beside their
// mean's digits only rarely, but the two-pass form never cancels.
ErrorFigures Figures(std::span<const MeasuredDepth> measured) {
  ErrorSums sums;
  for (const MeasuredDepth& m : measured) sums.Add(m);
  ErrorFigures figures;
  figures.n = sums.n;
  figures.within = sums.within;
  // With nothing measured, fraction, bias and sd keep ErrorFigures' defaults.
  if (sums.n == 0) return figures;
  figures.fraction =
      static_cast<double>(static_cast<long double>(sums.within) / sums.n);
  // A single measurement gets a fraction but no bias or sd, since the sample sd divides by n - 1.
  if (sums.n < 2) return figures;
  const long double mean = sums.sum / sums.n;
  long double squares = 0;
  for (const MeasuredDepth& m : measured) {
    const long double deviation =
        SizingError(m.ili_depth_mm, m.field_depth_mm) - mean;
    squares += deviation * deviation;
  }
  figures.bias_mm = static_cast<double>(mean);
  figures.sd_mm = static_cast<double>(std::sqrt(squares / (sums.n - 1)));
  return figures;
}

// A percentage the user gave, in (0, 100); `what` names it in the message,
// with the value as typed ("100", "99,5"; not "100.000000").
void CheckPercent(double percent, const char* what) {
  if (percent > 0.0 && percent < 100.0) return;
  throw InputError(std::string(what) + " " + FormatGeneral(percent, ',') +
                   " % nie leży w przedziale (0, 100).");
}

}  // namespace

double VerificationZ(double confidence_percent) {
  CheckPercent(confidence_percent, "Ufność weryfikacji");
  // Two-sided: 95 % gives the 0.975 quantile, z ≈ 1.96.
  return InverseNormal(0.5 + confidence_percent / 200.0);
}

double SizingError(double ili_depth_mm, double field_depth_mm) {
  // A negative error means the tool read shallower than the field: 3.2 against 4.1 gives -0.9.
  return static_cast<double>(static_cast<long double>(ili_depth_mm) -
                             field_depth_mm);
}

double CombinedTolerance(double ili_tolerance_mm, double field_tolerance_mm) {
  const long double a = ili_tolerance_mm;
  const long double b = field_tolerance_mm;
  // For example, 0.8 and 0.5 combine to sqrt(0.89) ≈ 0.943.
  return static_cast<double>(std::sqrt(a * a + b * b));
}

bool WithinTolerance(double error_mm, double combined_tolerance_mm) {
  return std::fabs(error_mm) <= combined_tolerance_mm;
}

// Adds z² pseudo-trials, half of them successes. For n 25, k 21, z 1.96: ñ 28.84, p̃ 0.795, half
// 0.147, giving [0.647, 0.942], clamped to [0, 1].
ProportionInterval AgrestiCoullInterval(int n, int k, double z) {
  const long double z2 = static_cast<long double>(z) * z;
  const long double n_tilde = n + z2;
  const long double p_tilde = (k + z2 / 2) / n_tilde;
  const long double half = z * std::sqrt(p_tilde * (1 - p_tilde) / n_tilde);
  return ProportionInterval{
      static_cast<double>(std::max<long double>(0, p_tilde - half)),
      static_cast<double>(std::min<long double>(1, p_tilde + half))};
}

VerificationOutcome OutcomeAgainst(const ProportionInterval& interval,
                                   double certainty_percent) {
  const double c = certainty_percent / 100.0;
  // Comparisons are strict, so a certainty on an interval end is consistent. Certainty 80 %
  // against [0.647, 0.942] is consistent.
  if (interval.lower > c) return VerificationOutcome::kExceeds;
  if (interval.upper < c) return VerificationOutcome::kFails;
  return VerificationOutcome::kConsistent;
}

std::string_view VerificationOutcomeKey(VerificationOutcome outcome) {
  switch (outcome) {
    case VerificationOutcome::kExceeds:
      return "exceeds";
    case VerificationOutcome::kConsistent:
      return "consistent";
    case VerificationOutcome::kFails:
      return "fails";
  }
  return "";
}

std::string_view VerificationOutcomeText(VerificationOutcome outcome) {
  switch (outcome) {
    case VerificationOutcome::kExceeds:
      return "narzędzie spełnia deklarowaną dokładność z nadwyżką";
    case VerificationOutcome::kConsistent:
      return "wyniki zgodne z deklarowaną dokładnością";
    case VerificationOutcome::kFails:
      return "narzędzie nie spełnia deklarowanej dokładności";
  }
  return "";
}

ErrorFigures FiguresOf(std::span<const MeasuredDepth> measured) {
  return CheckedArithmetic("weryfikacja narzędzia",
                           [&] { return Figures(measured); });
}

VerificationFigures VerifyRun(std::span<const MeasuredDepth> measured,
                              double confidence_percent,
                              double certainty_percent) {
  // Confidence is checked, then certainty, before anything is computed.
  const double z = VerificationZ(confidence_percent);
  CheckPercent(certainty_percent, "Pewność");
  VerificationFigures result;
  result.confidence = confidence_percent;
  result.certainty = certainty_percent;
  result.all = FiguresOf(measured);
  // The interval and outcome stay unset, and only the note explains.
  if (result.all.n == 0) {
    result.note = kNothingMeasured;
    return result;
  }
  result.interval = CheckedArithmetic("weryfikacja narzędzia", [&] {
    return AgrestiCoullInterval(result.all.n, result.all.within, z);
  });
  result.outcome = OutcomeAgainst(*result.interval, certainty_percent);

  // Per class: the measurements grouped by class, each group in its order.
  std::array<std::vector<MeasuredDepth>, std::size(kShapeClasses)> groups;
  for (const MeasuredDepth& m : measured) {
    // Measurements without a shape count only in the overall figures.
    if (m.shape) groups[static_cast<std::size_t>(*m.shape)].push_back(m);
  }
  for (ShapeClass shape : kShapeClasses) {
    const auto& group = groups[static_cast<std::size_t>(shape)];
    // Classes with too few measurements are left out. by_class follows kShapeClasses' order.
    if (static_cast<int>(group.size()) < kMinClassMeasurements) continue;
    result.by_class.emplace_back(shape, FiguresOf(group));
  }
  return result;
}

double BiasShift(const ErrorFigures& figures, double z) {
  // No shift without both bias and sd, that is, with fewer than two measurements.
  if (!figures.bias_mm || !figures.sd_mm) return 0;
  const long double upper =
      *figures.bias_mm + z * static_cast<long double>(*figures.sd_mm) /
                             std::sqrt(static_cast<long double>(figures.n));
  // The shift applies only when even the upper bound mean + z·sd/√n lies below 0. For bias -0.3,
  // sd 0.4, n 25, z 1.96, the bound is -0.143, so the shift is 0.3.
  return upper < 0 ? std::fabs(*figures.bias_mm) : 0;
}

double ToolSd(double error_sd_mm, double field_tolerance_mm, double z) {
  // The field tolerance over z is taken as the field's sd, and its variance is removed from the
  // errors'. For e 0.6, tolerance 0.5, z 1.96 this gives 0.543. It clamps to 0 when the field
  // scatter explains everything.
  const long double field_sd = field_tolerance_mm / static_cast<long double>(z);
  const long double e = error_sd_mm;
  return static_cast<double>(
      std::sqrt(std::max<long double>(0, e * e - field_sd * field_sd)));
}

WidenedTolerance WidenTolerance(double depth_mm, double tolerance_mm,
                                double tool_sd_mm, double z) {
  const long double own_sd = tolerance_mm / static_cast<long double>(z);
  WidenedTolerance result;
  // Widens only when the tool's sd strictly exceeds the defect's own, tolerance / z. With
  // tolerance 0.8 and z 1.96 (own 0.408), a tool sd of 0.543 gives tolerance 1.064, so depth 3.2
  // reaches 4.264.
  result.widened = tool_sd_mm > own_sd;
  if (!result.widened) {
    result.sd_mm = static_cast<double>(own_sd);
    result.tolerance_mm = tolerance_mm;
  } else {
    result.sd_mm = tool_sd_mm;
    result.tolerance_mm =
        static_cast<double>(z * static_cast<long double>(tool_sd_mm));
  }
  result.depth_with_tolerance_mm = static_cast<double>(
      static_cast<long double>(depth_mm) + result.tolerance_mm);
  return result;
}

}  // namespace tubalis
