// Verification of an inspection run against the depths a crew measured in
// the excavations: the binomial method operators use to check a tool's
// stated sizing performance against field data, and the two corrections it
// leads to for the anomalies not dug.
//
// For each measured anomaly the error e = d_ILI - d_field (mm) and the
// combined tolerance tol_c = sqrt(tol_ILI^2 + tol_field^2); it is within
// where |e| <= tol_c. With n measured and k within, the fraction k / n and
// its two-sided Agresti-Coull interval at the verification confidence are
// set against the stated certainty c: the tool "exceeds" its stated
// accuracy where the interval lies wholly above c, "fails" where it lies
// wholly below, and is "consistent" with it otherwise.
#ifndef TUBALIS_PLANNING_FIELD_VERIFICATION_H_
#define TUBALIS_PLANNING_FIELD_VERIFICATION_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assessment/shape_class.h"

namespace tubalis {

// The confidence of the verification's interval, per cent: the level
// operators verify a tool at.
inline constexpr double kDefaultVerificationConfidence = 95.0;
// The sizing tolerance of a depth measured in the field (mm), at the same
// certainty as the tool's: our assumption for a pit gauge or an ultrasonic
// probe in the hands of a crew.
inline constexpr double kDefaultFieldToleranceMm = 0.5;
// The fewest measurements of one shape class whose figures are given.
inline constexpr int kMinClassMeasurements = 3;

// z of a two-sided confidence in per cent: Phi^-1(0.5 + confidence / 200).
//   95 -> 1.959963984540054, 80 -> 1.2815515655446004
// Throws InputError unless the confidence lies in (0, 100):
//   "Ufność weryfikacji 100 % nie leży w przedziale (0, 100)."
double VerificationZ(double confidence_percent);

// e = d_ILI - d_field (mm); negative where the tool reads shallower than
// the crew found.  ILI 3.1, field 3.6 -> -0.5
double SizingError(double ili_depth_mm, double field_depth_mm);

// sqrt(tol_ILI^2 + tol_field^2) (mm).  0.8 and 0.6 -> 1
double CombinedTolerance(double ili_tolerance_mm, double field_tolerance_mm);

// |e| <= tol_c: an error exactly at the combined tolerance is within.
bool WithinTolerance(double error_mm, double combined_tolerance_mm);

struct ProportionInterval {
  double lower = 0;
  double upper = 0;
};

// The two-sided Agresti-Coull interval of k successes in n > 0 trials:
// n~ = n + z^2, p~ = (k + z^2 / 2) / n~, bounds p~ -+ z sqrt(p~ (1 - p~) /
// n~), clipped to [0, 1].
//   n 25, k 21, z(95 %) -> [0.6473, 0.9421];  n 25, k 14 -> [0.3705, 0.7335]
//   n 50, k 46          -> [0.8065, 0.9736]
// Requires 0 <= k <= n, n > 0 and z > 0.
ProportionInterval AgrestiCoullInterval(int n, int k, double z);

enum class VerificationOutcome { kExceeds, kConsistent, kFails };

// Against the stated certainty c (per cent): "exceeds" where the lower
// bound > c / 100, "fails" where the upper bound < c / 100, otherwise
// "consistent" (a bound exactly at c is consistent).
//   [0.647, 0.942], 80 -> consistent;  [0.371, 0.733] -> fails;
//   [0.806, 0.974] -> exceeds
VerificationOutcome OutcomeAgainst(const ProportionInterval& interval,
                                   double certainty_percent);

// "exceeds", "consistent", "fails".
std::string_view VerificationOutcomeKey(VerificationOutcome outcome);
// The outcome in words (UTF-8): "narzędzie spełnia deklarowaną dokładność z
// nadwyżką", "wyniki zgodne z deklarowaną dokładnością", "narzędzie nie
// spełnia deklarowanej dokładności".
std::string_view VerificationOutcomeText(VerificationOutcome outcome);

// One measured anomaly: its inspection depth and tolerance, the depth the
// crew measured (taken back to the inspection date where that applies) and
// its tolerance, and the anomaly's shape class.
struct MeasuredDepth {
  double ili_depth_mm = 0;
  double ili_tolerance_mm = 0;
  double field_depth_mm = 0;
  double field_tolerance_mm = 0;
  std::optional<ShapeClass> shape;
};

// The figures of a set of measurements: n, k within, k / n, and the mean
// error (bias) and the sample standard deviation s_e of the errors (mm),
// both null for n < 2; the fraction null for n = 0.
struct ErrorFigures {
  int n = 0;
  int within = 0;
  std::optional<double> fraction;
  std::optional<double> bias_mm;
  std::optional<double> sd_mm;
};

struct VerificationFigures {
  ErrorFigures all;
  double confidence = kDefaultVerificationConfidence;  // per cent
  double certainty = 0;                                // per cent
  // Null with n = 0, and `note` then says why.
  std::optional<ProportionInterval> interval;
  std::optional<VerificationOutcome> outcome;
  std::string note;  // UTF-8; empty when there is nothing to say
  // The classes with at least kMinClassMeasurements measurements, in the
  // order of kShapeClasses; for information only.
  std::vector<std::pair<ShapeClass, ErrorFigures>> by_class;
};

// The errors' figures of `measured` alone.
//   e = -0.5, 0.1, 0.4 with tol_c 0.45 -> n 3, within 2, fraction 2/3,
//   bias 0, sd sqrt(0.21)
ErrorFigures FiguresOf(std::span<const MeasuredDepth> measured);

// The run's verification at `confidence_percent` against
// `certainty_percent` (both in (0, 100); throws InputError otherwise).
// With nothing measured: outcome null, note "Nie zmierzono w terenie
// żadnej anomalii: weryfikacji narzędzia nie przeprowadzono." Throws
// ArithmeticError where a figure would not be finite.
VerificationFigures VerifyRun(std::span<const MeasuredDepth> measured,
                              double confidence_percent,
                              double certainty_percent);

// The corrections of the anomalies not measured.
//
// Bias: where the interval of the mean error at the verification
// confidence, bias +- z s_e / sqrt(n), lies wholly below 0 (the tool reads
// shallower than found, whatever the outcome), their depths are deeper by
// |bias|; the shift in mm, or 0 where there is none (also for n < 2).
//   bias -0.30, s_e 0.40, n 25, z 1.96 -> upper -0.143 -> 0.30
//   bias -0.10, s_e 0.40, n 25         -> upper  0.057 -> 0
double BiasShift(const ErrorFigures& figures, double z);

// Spread: the tool's own standard deviation once the field's share is
// taken out, sqrt(max(0, s_e^2 - sd_field^2)), sd_field = field tolerance /
// z, with z that of the certainty the tolerances are stated at.
//   s_e 0.8, field tolerance 0.5, z(80 %) -> sqrt(0.64 - 0.1522) = 0.6984
//   s_e 0.3, field tolerance 0.5          -> 0
double ToolSd(double error_sd_mm, double field_tolerance_mm, double z);

// A depth's tolerance where the outcome is "fails": its standard deviation
// the larger of its own (tolerance / z) and the tool's, the tolerance
// z * sd, the depth with tolerance depth + tolerance. `widened` tells
// whether the tool's was the larger.
//   depth 3, tolerance 0.8, tool sd 0.6984, z(80 %) -> sd 0.6984,
//   tolerance 0.8950, with tolerance 3.8950, widened
struct WidenedTolerance {
  double sd_mm = 0;
  double tolerance_mm = 0;
  double depth_with_tolerance_mm = 0;
  bool widened = false;
};
WidenedTolerance WidenTolerance(double depth_mm, double tolerance_mm,
                                double tool_sd_mm, double z);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_FIELD_VERIFICATION_H_
