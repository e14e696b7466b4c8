/*
 * Turns a job's field measurements into a reassessment. Each measurement becomes a FieldRecord
 * comparing the tool's depth with the crew's, taken back to the inspection date where a measured
 * rate allows. The comparisons go to VerifyRun, and its figures give a bias shift and, when the
 * tool fails, its own spread. A copy of the job is then assessed: measured anomalies at their
 * measured sizes, the others shifted or given a wider tolerance. record_of_slot and
 * tolerance_of_slot, indexed by slot − 1, link slots to records and tolerances. ExplainField,
 * FieldJsonAdditions and ApplyFieldToPlan read the finished result.
 */
#include "planning/field_reassessment.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include "assessment/assess.h"
#include "common/error.h"
#include "common/fp_check.h"
#include "common/number_forms.h"
#include "methods/exceedance.h"
#include "methods/trail_numbers.h"

namespace tubalis {
namespace {

// "3,25": a depth in a warning, as the user types it.
std::string Mm(double value) { return FormatGeneral(value, ','); }

// The depth the crew measured brought back to the inspection date: the
// anomaly grew at its measured rate between the two dates, so the depth the
// tool saw is the measured one less that growth, never below no loss at
// all. Only a measured rate is used: the assumed rate is deliberately high,
// and taking the depth back by it would hide a tool that reads shallow.
struct ComparedDepth {
  double depth_mm = 0;
  // True only when a date, an inspection date and a measured rate were all present.
  bool taken_back = false;
};
// For example, 4.0 mm measured two years after the inspection at 0.3 mm a year gives 4.0 − 0.6 =
// 3.4 mm. A negative span of years counts as 0, and the result never falls below 0.
ComparedDepth DepthAtInspection(const FieldMeasurement& m,
                                const std::optional<CalendarDate>& inspection,
                                const std::optional<double>& rate) {
  if (!m.date || !inspection || !rate) return {m.depth_mm, false};
  const long double years = YearsBetween(*inspection, *m.date);
  const long double back = m.depth_mm - *rate * std::max(0.0L, years);
  return {static_cast<double>(std::max(0.0L, back)), true};
}

// The tool error compares the inspection's depth with the depth taken back. The through-wall test
// uses the depth as measured, against the measured wall or else the inspection's, and written as
// !(<) it also flags a NaN. The shape comes from the inspection's length, width and wall.
FieldRecord MakeRecord(const Job& job, const FieldMeasurement& m,
                       const ToleranceSettings& tolerance,
                       const std::optional<CalendarDate>& inspection,
                       const std::optional<double>& rate) {
  const TDefect& defect = job.Defects[m.slot];
  FieldRecord r;
  r.slot = m.slot;
  r.row = m.row;
  r.date = m.date;
  r.depth_mm = m.depth_mm;
  r.length_mm = m.length_mm;
  r.width_mm = m.width_mm;
  r.wall_mm = m.wall_mm;
  r.tolerance_mm = m.tolerance_mm;
  const ComparedDepth compared = DepthAtInspection(m, inspection, rate);
  r.compared_depth_mm = compared.depth_mm;
  r.taken_back = compared.taken_back;
  r.ili_depth_mm = defect.Depth;
  r.ili_tolerance_mm = ToleranceOf(defect, tolerance).tolerance_mm;
  r.combined_tolerance_mm =
      CombinedTolerance(r.ili_tolerance_mm, r.tolerance_mm);
  r.error_mm = SizingError(r.ili_depth_mm, r.compared_depth_mm);
  r.within = WithinTolerance(r.error_mm, r.combined_tolerance_mm);
  r.through_wall = !(m.depth_mm < m.wall_mm.value_or(defect.Wall));
  r.shape = ClassifyShape(defect.Length, defect.Width, defect.Wall);
  return r;
}

std::string NotTakenBackNote(int count) {
  return "Głębokości zmierzonej w wykopie nie sprowadzono do daty inspekcji "
         "u " +
         std::to_string(count) +
         " anomalii (bez zmierzonego tempa wzrostu albo bez daty "
         "inspekcji): porównano ją tak, jak zmierzono.";
}

// Opens each per-anomaly warning with the file and the defect number.
std::string WhereOf(const FieldReassessment& out, const TDefect& defect) {
  return "Plik " + out.settings.file + ": wada nr " +
         std::to_string(defect.Nr);
}

// The measured anomaly in the assessed job: its sizes as measured where
// given, at the field's tolerance.
void PutMeasured(const FieldRecord& r, TDefect& defect,
                 FieldReassessment& out) {
  // The assessed depth is the depth as measured, not the one taken back. The depth with tolerance
  // adds the field tolerance in long double: 3.2 + 0.5 gives 3.7.
  defect.Depth = r.depth_mm;
  if (r.length_mm) defect.Length = *r.length_mm;
  if (r.width_mm) defect.Width = *r.width_mm;
  if (r.wall_mm) defect.Wall = *r.wall_mm;
  // The tally's tolerance was the tool's: it no longer describes the depth.
  defect.TallyTolerance.reset();
  defect.TallyDepthWithTolerance.reset();
  out.tolerance_of_slot[static_cast<std::size_t>(r.slot - 1)] =
      DefectTolerance{r.tolerance_mm, ToleranceSource::kField,
                      static_cast<double>(static_cast<long double>(r.depth_mm) +
                                          r.tolerance_mm)};
  // A measured depth that reaches the wall puts the slot in at_wall_slots and adds a warning.
  if (r.through_wall) {
    out.at_wall_slots.push_back(r.slot);
    out.warnings.push_back(
        WhereOf(out, defect) + ": zmierzona głębokość " + Mm(r.depth_mm) +
        " mm sięga ścianki (" + Mm(defect.Wall) +
        " mm); wada do naprawy natychmiast.");
  }
}

// An anomaly not measured, corrected by what the verification found: the
// bias's shift of its depth (and of the tally's depth with tolerance with
// it), and the tool's own spread where it fails its stated accuracy.
void PutCorrected(int slot, TDefect& defect, const ToleranceSettings& tolerance,
                  double z_certainty, FieldReassessment& out) {
  // The shift is applied only when positive, to the depth and to the tally's depth with tolerance
  // alike; afterwards the depth is checked against the wall again.
  if (out.depth_shift_mm > 0) {
    defect.Depth = static_cast<double>(static_cast<long double>(defect.Depth) +
                                       out.depth_shift_mm);
    if (defect.TallyDepthWithTolerance) {
      defect.TallyDepthWithTolerance = static_cast<double>(
          static_cast<long double>(*defect.TallyDepthWithTolerance) +
          out.depth_shift_mm);
    }
    if (!(defect.Depth < defect.Wall)) {
      out.at_wall_slots.push_back(slot);
      out.warnings.push_back(
          WhereOf(out, defect) + ": głębokość po weryfikacji w terenie " +
          Mm(defect.Depth) + " mm sięga ścianki (" + Mm(defect.Wall) +
          " mm); wada do naprawy natychmiast.");
    }
  }
  // Whenever the tool's spread is known, every unmeasured anomaly gets a tolerance_of_slot entry,
  // whether or not its tolerance widened. Only the widened ones are counted and listed.
  if (!out.tool_sd_mm) return;
  const DefectTolerance own = ToleranceOf(defect, tolerance);
  const WidenedTolerance widened = WidenTolerance(
      defect.Depth, own.tolerance_mm, *out.tool_sd_mm, z_certainty);
  // Where the tool's sd is not the larger the tolerance stays, but the
  // depth with it is depth + tolerance all the same: the report's own
  // column rests on the accuracy the verification did not confirm.
  if (widened.widened) {
    ++out.widened;
    out.widened_slots.push_back(slot);
  }
  out.tolerance_of_slot[static_cast<std::size_t>(slot - 1)] =
      DefectTolerance{widened.tolerance_mm,
                      ToleranceSource::kFieldVerification,
                      widened.depth_with_tolerance_mm};
}

}  // namespace

// The key the JSON output uses for the depth source.
std::string_view DepthSourceKey(DepthSource source) {
  return source == DepthSource::kField ? "field" : "inspection";
}

namespace {

// One record per measurement, in slot order, with `out`'s index of them;
// returns what the verification compares.
std::vector<MeasuredDepth> Record(
    const Job& job, const FieldFile& field, const ToleranceSettings& tolerance,
    const std::optional<CalendarDate>& inspection_date,
    const std::function<std::optional<double>(int slot)>& measured_rate_of,
    FieldReassessment& out) {
  // Measurements naming a slot outside 1..DefectCount are skipped. A rate is asked for only when
  // measured_rate_of is set. The comparisons keep the order of the reader's measurements, while
  // the records are sorted and indexed afterwards.
  std::vector<MeasuredDepth> measured;
  measured.reserve(field.measurements.size());
  out.records.reserve(field.measurements.size());
  for (const FieldMeasurement& m : field.measurements) {
    if (m.slot < 1 || m.slot > job.DefectCount) continue;
    const std::optional<double> rate =
        measured_rate_of ? measured_rate_of(m.slot) : std::nullopt;
    FieldRecord r = CheckedArithmetic("weryfikacja narzędzia", [&] {
      return MakeRecord(job, m, tolerance, inspection_date, rate);
    });
    // A row without a date was measured at the inspection: nothing to take
    // back.
    if (m.date && !r.taken_back) ++out.not_taken_back;
    measured.push_back({r.ili_depth_mm, r.ili_tolerance_mm,
                        r.compared_depth_mm, r.tolerance_mm, r.shape});
    out.records.push_back(std::move(r));
  }
  // The reader gives them in slot order; the records promise it.
  std::stable_sort(out.records.begin(), out.records.end(),
                   [](const FieldRecord& a, const FieldRecord& b) {
                     return a.slot < b.slot;
                   });
  // record_of_slot maps slot − 1 to the record's position; slots with no record keep -1.
  for (std::size_t k = 0; k < out.records.size(); ++k) {
    out.record_of_slot[static_cast<std::size_t>(out.records[k].slot - 1)] =
        static_cast<int>(k);
  }
  return measured;
}

// The job at the depths assessed, with its B31G results (the workbook
// shows them beside the methods) of those depths.
std::shared_ptr<const Job> Assessed(const Job& job,
                                    const ToleranceSettings& tolerance,
                                    double z_certainty,
                                    FieldReassessment& out) {
  // Works on a copy, so the caller's job keeps the inspection's values. PutCorrected reads
  // depth_shift_mm and tool_sd_mm, which must therefore be set before this runs.
  auto assessed = std::make_shared<Job>(job);
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    TDefect& defect = assessed->Defects[slot];
    if (const FieldRecord* r = out.RecordOf(slot)) {
      PutMeasured(*r, defect, out);
    } else {
      PutCorrected(slot, defect, tolerance, z_certainty, out);
    }
  }
  AssessDefects(*assessed);
  return assessed;
}

}  // namespace

// A negative DefectCount gives empty slot tables. The reader's warnings come first and the
// warnings added here follow them. The steps must run in this order: the records feed VerifyRun,
// its figures give the shift and the tool's spread, and Assessed uses both.
FieldReassessment ReassessFromField(
    const Job& job, const FieldFile& field, const FieldSettings& settings,
    const ToleranceSettings& tolerance,
    const std::optional<CalendarDate>& inspection_date,
    const std::function<std::optional<double>(int slot)>& measured_rate_of) {
  const double z_confidence = VerificationZ(settings.confidence);
  const double z_certainty = CertaintyZ(tolerance.certainty);
  const std::size_t count =
      static_cast<std::size_t>(std::max(job.DefectCount, 0));
  FieldReassessment out;
  out.settings = settings;
  out.certainty = tolerance.certainty;
  out.record_of_slot.assign(count, -1);
  out.tolerance_of_slot.assign(count, std::nullopt);
  out.warnings = field.warnings;
  const std::vector<MeasuredDepth> measured =
      Record(job, field, tolerance, inspection_date, measured_rate_of, out);

  out.figures = VerifyRun(measured, settings.confidence, tolerance.certainty);
  if (out.not_taken_back > 0) {
    // A space separates the reader's note from the one added here.
    if (!out.figures.note.empty()) out.figures.note += ' ';
    out.figures.note += NotTakenBackNote(out.not_taken_back);
  }
  out.depth_shift_mm = BiasShift(out.figures.all, z_confidence);
  // The tool's own spread is derived only when the verification fails and a standard deviation
  // exists.
  if (out.figures.outcome == VerificationOutcome::kFails &&
      out.figures.all.sd_mm) {
    out.tool_sd_mm = ToolSd(*out.figures.all.sd_mm,
                            settings.field_tolerance_mm, z_certainty);
  }
  out.assessed = Assessed(job, tolerance, z_certainty, out);
  return out;
}

namespace {

// Builds the explanation text for a measured anomaly. Each size line appears only when that size
// was measured, and the taken-back depth appears only when one was computed.
std::string MeasuredTrail(const FieldReassessment& field,
                          const FieldRecord& r, const TDefect& inspected,
                          const TrailNumbers& n) {
  std::string out = "Pomiar w wykopie (wiersz " + std::to_string(r.row) +
                    " pliku " + field.settings.file;
  out += r.date ? ", " + r.date->ToString() + ")\n"
                : ", bez daty: przyjęto dzień inspekcji)\n";
  out += "  głębokość zmierzona w wykopie " + n.Short(r.depth_mm, 3) +
         " mm (z inspekcji " + n.Short(inspected.Depth, 3) + " mm)\n";
  const auto size = [&](const char* what, const std::optional<double>& value,
                        double inspection) {
    if (!value) return;
    out += std::string("  ") + what + " zmierzona " + n.Short(*value, 3) +
           " mm (z inspekcji " + n.Short(inspection, 3) + " mm)\n";
  };
  size("długość", r.length_mm, inspected.Length);
  size("szerokość", r.width_mm, inspected.Width);
  size("ścianka", r.wall_mm, inspected.Wall);
  out += "  tolerancja pomiaru " + n.Short(r.tolerance_mm, 3) +
         " mm (pomiar w wykopie): wada oceniona przy zmierzonej głębokości\n";
  if (r.taken_back) {
    out += "  głębokość sprowadzona do daty inspekcji: " +
           n.Short(r.compared_depth_mm, 3) + " mm\n";
  }
  out += "  błąd narzędzia e = " + n.Short(r.ili_depth_mm, 3) + " − " +
         n.Short(r.compared_depth_mm, 3) + " = " + n.Short(r.error_mm, 3) +
         " mm; tol_c = √(" + n.Short(r.ili_tolerance_mm, 3) + "² + " +
         n.Short(r.tolerance_mm, 3) + "²) = " +
         n.Fixed(r.combined_tolerance_mm, 3) + " mm: " +
         (r.within ? "w tolerancji" : "poza tolerancją") + "\n";
  if (r.through_wall) {
    out += "  zmierzona głębokość sięga ścianki: wada do naprawy "
           "natychmiast\n";
  }
  return out;
}

// Returns an empty string when there is no positive shift and no tolerance entry for the slot. The
// binary search is valid because PutCorrected appends widened slots in ascending slot order.
std::string CorrectedTrail(const FieldReassessment& field, int slot,
                           const TDefect& inspected, const TrailNumbers& n) {
  const std::size_t i = static_cast<std::size_t>(slot - 1);
  const std::optional<DefectTolerance>& widened = field.tolerance_of_slot[i];
  if (!(field.depth_shift_mm > 0) && !widened) return {};
  std::string out = "Wada niezmierzona, po weryfikacji w terenie\n";
  if (field.depth_shift_mm > 0) {
    out += "  głębokość " + n.Short(inspected.Depth, 3) + " + " +
           n.Fixed(field.depth_shift_mm, 3) + " = " +
           n.Fixed(field.AssessedDepth(slot), 3) +
           " mm: narzędzie zaniża głębokość średnio o " +
           n.Fixed(field.depth_shift_mm, 3) + " mm\n";
  }
  if (widened && field.tool_sd_mm) {
    const bool wider = std::binary_search(field.widened_slots.begin(),
                                          field.widened_slots.end(), slot);
    out += "  narzędzie nie spełnia deklarowanej dokładności; jego rozrzut "
           "sd = " +
           n.Fixed(*field.tool_sd_mm, 4) + " mm" +
           (wider ? " jest większy niż deklarowany"
                  : " nie jest większy niż deklarowany") +
           ": tolerancja " + n.Fixed(widened->tolerance_mm, 3) +
           " mm, d + tolerancja = " +
           n.Fixed(widened->depth_with_tolerance_mm, 3) + " mm\n";
  }
  // Checks the assessed depth against the assessed job's wall, which for an unmeasured anomaly is
  // the inspection's wall.
  if (!(field.AssessedDepth(slot) < field.assessed->Defects[slot].Wall)) {
    out += "  głębokość sięga ścianki: wada do naprawy natychmiast\n";
  }
  return out;
}

}  // namespace

std::string ExplainField(const FieldReassessment& field, const Job& job,
                         int slot, char decimal) {
  // The size check also refuses a slot beyond a reassessment built for a job with fewer defects.
  if (slot < 1 || slot > job.DefectCount ||
      slot > static_cast<int>(field.record_of_slot.size())) {
    return {};
  }
  const TrailNumbers n(decimal);
  if (const FieldRecord* r = field.RecordOf(slot)) {
    return MeasuredTrail(field, *r, job.Defects[slot], n);
  }
  return CorrectedTrail(field, slot, job.Defects[slot], n);
}

namespace {

using Json = nlohmann::ordered_json;

Json OrNull(const std::optional<double>& value) {
  return value ? Json(*value) : Json();
}

// Only '/' separates path parts here.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Json ErrorFiguresJson(const ErrorFigures& f) {
  Json out;
  out["n"] = f.n;
  out["within"] = f.within;
  out["fraction"] = OrNull(f.fraction);
  out["bias_mm"] = OrNull(f.bias_mm);
  out["sd_mm"] = OrNull(f.sd_mm);
  return out;
}

// Values that are absent come out as JSON null, including the interval and the outcome.
Json VerificationJson(const FieldReassessment& field) {
  const VerificationFigures& f = field.figures;
  Json out;
  out["file"] = BaseName(field.settings.file);
  out["n"] = f.all.n;
  out["within"] = f.all.within;
  out["fraction"] = OrNull(f.all.fraction);
  out["confidence"] = f.confidence;
  out["interval"] =
      f.interval ? Json::array({f.interval->lower, f.interval->upper}) : Json();
  out["certainty"] = f.certainty;
  out["outcome"] =
      f.outcome ? Json(std::string(VerificationOutcomeKey(*f.outcome))) : Json();
  out["bias_mm"] = OrNull(f.all.bias_mm);
  out["sd_mm"] = OrNull(f.all.sd_mm);
  out["tool_sd_mm"] = OrNull(field.tool_sd_mm);
  out["depth_shift_mm"] = field.depth_shift_mm;
  out["note"] = f.note;
  Json by_class = Json::object();
  for (const auto& [shape, figures] : f.by_class) {
    by_class[std::string(ShapeClassKey(shape))] = ErrorFiguresJson(figures);
  }
  out["by_class"] = std::move(by_class);
  return out;
}

Json FieldRecordJson(const FieldRecord& r) {
  Json out;
  out["date"] = r.date ? Json(r.date->ToString()) : Json();
  out["depth_mm"] = r.depth_mm;
  out["length_mm"] = OrNull(r.length_mm);
  out["width_mm"] = OrNull(r.width_mm);
  out["wall_mm"] = OrNull(r.wall_mm);
  out["tolerance_mm"] = r.tolerance_mm;
  out["error_mm"] = r.error_mm;
  out["within"] = r.within;
  return out;
}

}  // namespace

// Both functions capture the pointer, so the reassessment must outlive them. Without one, only a
// null "verification" is added and the per-defect hook is left unset.
JsonAdditions FieldJsonAdditions(const FieldReassessment* field) {
  JsonAdditions additions;
  additions.job = [field](Json& top) {
    top["verification"] = field ? VerificationJson(*field) : Json();
  };
  if (!field) return additions;
  additions.defect = [field](int slot, Json& defect) {
    defect["assessed_depth_mm"] = field->AssessedDepth(slot);
    defect["depth_source"] = std::string(DepthSourceKey(field->SourceOf(slot)));
    const FieldRecord* r = field->RecordOf(slot);
    defect["field"] = r ? FieldRecordJson(*r) : Json();
  };
  return additions;
}

// Both tables are copied into shared vectors, so the plan's functions do not depend on the
// reassessment staying alive. A slot of 0 wraps to a huge index and yields nullopt. life_start_of
// gives a slot's measurement date, and nullopt for unmeasured or undated anomalies.
void ApplyFieldToPlan(const FieldReassessment& field, PlanSettings& settings) {
  auto tolerances =
      std::make_shared<const std::vector<std::optional<DefectTolerance>>>(
          field.tolerance_of_slot);
  settings.tolerance_of_slot =
      [tolerances](int slot) -> std::optional<DefectTolerance> {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    return i < tolerances->size() ? (*tolerances)[i] : std::nullopt;
  };
  auto starts = std::make_shared<std::vector<std::optional<CalendarDate>>>(
      field.record_of_slot.size());
  for (const FieldRecord& r : field.records) {
    (*starts)[static_cast<std::size_t>(r.slot - 1)] = r.date;
  }
  settings.life_start_of = [starts](int slot) -> std::optional<CalendarDate> {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    return i < starts->size() ? (*starts)[i] : std::nullopt;
  };
}

}  // namespace tubalis
