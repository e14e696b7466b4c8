// The tool's sizing tolerance in the integrity plan: each defect's (and
// cluster's) depth with tolerance, every method evaluated again there, the
// probability of exceedance (PoE) of each method's allowable depth today,
// and the years until the PoE reaches a target as the depth grows.
//
// The depth error is normal with sd = tolerance / z, z = Phi^-1(0.5 +
// certainty / 200): the true depth lies within +- the tolerance of the
// reported one with the stated certainty. A measured rate's spread is
// sqrt(sd_previous^2 + sd_current^2) / years; the previous run's sd is taken
// as the current one's (one stated tool tolerance for both runs); a rate
// fitted through three or more runs spreads by the slope's standard error.
#ifndef TUBALIS_PLANNING_TOLERANCE_PLAN_H_
#define TUBALIS_PLANNING_TOLERANCE_PLAN_H_

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/job.h"
#include "methods/exceedance.h"
#include "methods/methods.h"

namespace tubalis {

struct JobComparison;

// Tolerance of the depth when neither the tally nor the user gives one,
// % of the wall.
inline constexpr double kDefaultTolerancePercent = 10.0;
inline constexpr double kDefaultCertaintyPercent = 80.0;
// The target PoE of the plan: our assumption of an acceptable chance that a
// defect's ERF has reached 1 before it is repaired.
inline constexpr double kDefaultTargetPoe = 1e-3;
// The years within which the target PoE is looked for.
inline constexpr double kPoeHorizonYears = 100.0;

struct ToleranceSettings {
  std::optional<double> percent;  // typed tolerance, % of the wall
  std::optional<double> mm;       // typed absolute tolerance, mm
  double certainty = kDefaultCertaintyPercent;  // two-sided, per cent
  double target_poe = kDefaultTargetPoe;
  std::optional<double> growth_sd;  // typed spread of every rate, mm/year
};

// Throws InputError (Polish) for a typed tolerance negative or (in per
// cent) at or above 100, both tolerances typed, a certainty not in (0, 100),
// a target PoE not in (0, 1) or a negative or non-numeric rate spread.
void CheckToleranceSettings(const ToleranceSettings& settings);

// kField: a depth the crew measured in the excavation, at the field's
// tolerance; kFieldVerification: a tolerance the verification against the
// field widened (the tool scatters more than stated).
enum class ToleranceSource {
  kTally,
  kOption,
  kDefault,
  kField,
  kFieldVerification
};

// "tally", "option", "default", "field", "field_verification".
std::string_view ToleranceSourceKey(ToleranceSource source);
// "raport", "podana", "domyślna", "pomiar w wykopie", "po weryfikacji w
// terenie" (UTF-8).
std::string_view ToleranceSourceName(ToleranceSource source);

// A defect's (or cluster's) tolerance and what follows from it.
struct ToleranceResult {
  double tolerance_mm = 0;
  ToleranceSource source = ToleranceSource::kDefault;
  double sd_mm = 0;
  double depth_with_tolerance_mm = 0;
  double rate_sd_mm_per_year = 0;  // s_r
  // Every method at the depth with tolerance, with the governing method by
  // the same rule as at the reported depth.
  MethodSet at_tolerance;
  // PoE today per method (kMethods order), for the methods that apply
  // today; absent for the others.
  std::array<std::optional<double>, 3> poe;
  // The shortest, over the methods that apply today, of the years until
  // the PoE reaches the target; 0 when it does already or no method
  // applies; absent when it does not within kPoeHorizonYears.
  std::optional<double> years_to_target_poe;
};

// The tolerance of `defect`: the typed one (mm, or per cent of its wall),
// else the tally's, else kDefaultTolerancePercent of its wall; the depth
// with tolerance the tally's where it gives one and no tolerance is typed,
// else depth + tolerance. Throws InputError for a typed mm tolerance not
// below the defect's wall.
struct DefectTolerance {
  double tolerance_mm = 0;
  ToleranceSource source = ToleranceSource::kDefault;
  double depth_with_tolerance_mm = 0;
};
DefectTolerance ToleranceOf(const TDefect& defect,
                            const ToleranceSettings& settings);

// The tolerance of defect `slot` where something other than the tool's
// stated accuracy decides it (a depth measured in the excavation, a
// tolerance widened by the verification against the field); nullopt, or an
// empty function: ToleranceOf's.
using SlotTolerance = std::function<std::optional<DefectTolerance>(int slot)>;

// `slot`'s tolerance: `override`'s where it gives one, else ToleranceOf's.
DefectTolerance ToleranceOfSlot(const Job& job, int slot,
                                const ToleranceSettings& settings,
                                const SlotTolerance& override);

// The PoE of `set`'s methods that apply (their allowable depth against
// `depth_mm(method)`), and the years until the shortest reaches the target;
// under a named basis that applies, the years of the basis method alone.
struct PoeFigures {
  std::array<std::optional<double>, 3> poe;
  std::optional<double> years;
};
PoeFigures PoeOf(const MethodSet& set,
                 const std::function<double(Method)>& depth_mm, double sd_mm,
                 double rate, double rate_sd, double target,
                 AssessmentBasis basis = AssessmentBasis::kLowest);

// The spread of each defect's rate by the comparison's rule: a rate fitted
// through three or more runs, the slope's standard error; a rate measured
// between two runs (or at the minimum), sqrt(2) sd / years between them;
// an assumed rate 0.
// `comparison` must outlive it.
std::function<double(int slot, double sd_mm)> RateSpreads(
    const JobComparison& comparison, double min_growth, double default_growth);


}  // namespace tubalis

#endif  // TUBALIS_PLANNING_TOLERANCE_PLAN_H_
