// The run verified against the crew's measurements and assessed again with
// what was measured: the measured anomalies at their measured size and the
// field's tolerance, the others corrected where the verification shows the
// tool reading shallow (a depth shift) or scattering more than stated (a
// wider tolerance).
//
// The listings, the charts and the inspection's own depth in the outputs
// stay the inspection's; the methods, PoE, life, plan, trail, workbook and
// excavation sheets take the assessed job below.
#ifndef TUBALIS_PLANNING_FIELD_REASSESSMENT_H_
#define TUBALIS_PLANNING_FIELD_REASSESSMENT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assessment/shape_class.h"
#include "job/job.h"
#include "methods/json_result.h"
#include "planning/calendar_date.h"
#include "planning/field_measurements.h"
#include "planning/field_verification.h"
#include "planning/job_plan.h"
#include "planning/tolerance_plan.h"

namespace tubalis {

// What the user chose for the verification.
struct FieldSettings {
  // Where the measurements were read from, as given.
  std::string file;
  // The tolerance of a measurement whose row gives none (mm), at the same
  // certainty as the tool's.
  double field_tolerance_mm = kDefaultFieldToleranceMm;
  // The confidence of the verification's intervals, per cent.
  double confidence = kDefaultVerificationConfidence;
};

enum class DepthSource { kInspection, kField };

// "inspection", "field".
std::string_view DepthSourceKey(DepthSource source);

// One anomaly the crew measured, as every output reports it.
struct FieldRecord {
  int slot = 0;     // the defect's slot (1-based)
  int32_t row = 0;  // the field file's row
  std::optional<CalendarDate> date;  // as written; absent: none given
  // As measured (mm); absent members were not given.
  double depth_mm = 0;
  std::optional<double> length_mm;
  std::optional<double> width_mm;
  std::optional<double> wall_mm;
  double tolerance_mm = 0;  // the row's, else the default
  // The depth compared with the inspection's: taken back to the inspection
  // date at the defect's measured rate (not below 0) where both dates are
  // known and the rate was measured; else the depth as measured.
  double compared_depth_mm = 0;
  bool taken_back = false;
  // The inspection's depth and tolerance (mm) the error is taken against.
  double ili_depth_mm = 0;
  double ili_tolerance_mm = 0;
  double combined_tolerance_mm = 0;  // sqrt(tol_ILI^2 + tol_field^2)
  double error_mm = 0;               // d_ILI - compared depth
  bool within = false;               // |error| <= combined tolerance
  // The measured depth is at or beyond the wall (the measured wall where
  // given, else the inspection's): repair at once.
  bool through_wall = false;
  std::optional<ShapeClass> shape;  // of the anomaly as inspected
};

// The verification and the re-assessment of one job.
struct FieldReassessment {
  FieldSettings settings;
  double certainty = 0;  // per cent: the tolerances' stated certainty
  VerificationFigures figures;
  // The corrections of the anomalies not measured: the depth shift (mm, 0
  // where the bias's interval does not lie wholly below 0) and, where the
  // outcome is "fails", the tool's own sd (mm; absent otherwise) and how
  // many tolerances it widened.
  double depth_shift_mm = 0;
  std::optional<double> tool_sd_mm;
  int widened = 0;
  // Measured anomalies whose depth could not be taken back to the
  // inspection date (no measured rate, or a date unknown).
  int not_taken_back = 0;
  // One per measured anomaly, in slot order.
  std::vector<FieldRecord> records;
  // Per slot (element slot - 1): index into `records`, or -1.
  std::vector<int> record_of_slot;
  // Per slot: the tolerance the plan takes instead of ToleranceOf's, where
  // the field set it (a measured anomaly's; where the outcome is "fails",
  // every unmeasured one's, at the larger of its own sd and the tool's).
  std::vector<std::optional<DefectTolerance>> tolerance_of_slot;
  // The unmeasured slots whose tolerance the tool's spread widened (its sd
  // above their own), in slot order; `widened` is their count.
  std::vector<int> widened_slots;
  // Unmeasured anomalies whose shifted depth reached the wall, and measured
  // ones found through the wall: repair at once.
  std::vector<int> at_wall_slots;
  // The job at the depths assessed: a copy of the inspection's with each
  // measured anomaly's sizes replaced and the others shifted.
  std::shared_ptr<const Job> assessed;
  // UTF-8 sentences for the run's warnings.
  std::vector<std::string> warnings;

  const FieldRecord* RecordOf(int slot) const {
    const int k = record_of_slot[static_cast<std::size_t>(slot - 1)];
    return k < 0 ? nullptr : &records[static_cast<std::size_t>(k)];
  }
  DepthSource SourceOf(int slot) const {
    return RecordOf(slot) ? DepthSource::kField : DepthSource::kInspection;
  }
  double AssessedDepth(int slot) const { return assessed->Defects[slot].Depth; }
};

// Verifies `job` (loaded and assessed) against `field` and makes the job to
// be planned. `rate_of` gives a defect's measured rate (mm/year) by slot,
// absent for a defect growing only at the assumed rate; `tolerance` is the
// run's tolerance settings (certainty and typed tolerance). Throws
// InputError for a confidence or certainty outside (0, 100), ArithmeticError
// where a figure would not be finite.
FieldReassessment ReassessFromField(
    const Job& job, const FieldFile& field, const FieldSettings& settings,
    const ToleranceSettings& tolerance,
    const std::optional<CalendarDate>& inspection_date,
    const std::function<std::optional<double>(int slot)>& measured_rate_of);

// The field's lines of defect `slot`'s calculation trail (UTF-8, numbers
// with `decimal`; `job` the inspection's): for a measured anomaly
//   "Pomiar w wykopie (wiersz 5 pliku pomiary.csv, 2024-05-02)"
//   "  głębokość zmierzona w wykopie 4,1 mm (z inspekcji 3,2 mm)"
// with the sizes measured, the field tolerance, the depth compared and the
// error against the combined tolerance; for one the verification corrected
//   "Wada niezmierzona, po weryfikacji w terenie"
//   "  głębokość 3,2 + 0,3 = 3,5 mm: ..."
// with the shift and the widened tolerance; empty for any other defect
// (and for a slot the job does not have).
std::string ExplainField(const FieldReassessment& field, const Job& job,
                         int slot, char decimal);

// The JSON members of the verification (after every other's). Without a
// field file (`field` null) only the top's "verification": null. With one,
// at the top
//   "verification": {"file": "pomiary.csv", "n": 25, "within": 21,
//     "fraction": 0.84, "confidence": 95.0, "interval": [0.647, 0.942],
//     "certainty": 80.0, "outcome": "consistent", "bias_mm": -0.1,
//     "sd_mm": 0.4, "tool_sd_mm": null, "depth_shift_mm": 0.0, "note": "",
//     "by_class": {"pitting": {"n", "within", "fraction", "bias_mm",
//     "sd_mm"}, ...}}
// ("file" without its folder; "interval" and "outcome" null with nothing
// measured, "tool_sd_mm" null unless the outcome is "fails"; "by_class"
// the classes with at least kMinClassMeasurements measurements), and on
// each defect "assessed_depth_mm", "depth_source" ("inspection" or
// "field") and "field": {"date", "depth_mm", "length_mm", "width_mm",
// "wall_mm", "tolerance_mm", "error_mm", "within"} for a measured anomaly
// (members not given null), null for the others. `field` must outlive the
// hooks.
JsonAdditions FieldJsonAdditions(const FieldReassessment* field);

// Makes `settings` plan the assessed job as the field decided: each slot's
// tolerance from tolerance_of_slot where set (PlanSettings::
// tolerance_of_slot), and a measured anomaly's life counted from its
// measurement date (PlanSettings::life_start_of; a row without a date, and
// every other defect, from the inspection date). The hooks hold their own
// copies: `field` need not outlive them.
void ApplyFieldToPlan(const FieldReassessment& field, PlanSettings& settings);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_FIELD_REASSESSMENT_H_
