/*
 * Turns jobs into InspectionRuns for CompareRuns, then maps the run-level result back onto current
 * defect slots, with each match's rows, depths and measured growth. ComparePreviousFile and
 * ComparePreviousJob wrap CompareJobs so that an Error becomes a comparison carrying its message
 * instead of a throw. UsedGrowthOf picks each defect's rate from the history fit when there is
 * one, otherwise from its single match. GrowthRates and the JSON hooks read that rate through a
 * reference to the comparison, which must outlive them.
 */
#include "compare/job_comparison.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/error.h"
#include "job/data_file.h"
#include "tally/tally.h"

namespace tubalis {
namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// A SourceRow of 0 or below means the defect came from no tally record, so its number Nr stands
// in.
int RowOf(const TDefect& defect) {
  return defect.SourceRow > 0 ? defect.SourceRow : defect.Nr;
}

InspectionRun RunOfJob(const Job& job) {
  InspectionRun run;
  run.name = BaseName(job.DataFileName);
  // A negative DefectCount counts as none; Defects is 1-based, so anomaly i is slot i + 1.
  const int count = std::max(job.DefectCount, 0);
  run.anomalies.reserve(static_cast<size_t>(count));
  for (int slot = 1; slot <= count; ++slot) {
    const TDefect& d = job.Defects[slot];
    RunAnomaly a;
    a.row = RowOf(d);
    a.distance_m = d.Position;
    a.clock_h = d.Clock;
    a.internal = IsInternal(d);
    a.depth_mm = d.Depth;
    a.length_mm = d.Length;
    a.width_mm = d.Width;
    a.wall_mm = d.Wall;
    a.vendor_cluster = d.VendorCluster;
    run.anomalies.push_back(a);
  }
  run.welds.reserve(job.Welds.size());
  for (size_t i = 0; i < job.Welds.size(); ++i) {
    // A weld read from a tally is known by its record; one without (a job
    // built in code) by its place in the list.
    const TWeld& weld = job.Welds[i];
    run.welds.push_back({weld.SourceRow > 0 ? weld.SourceRow
                                            : static_cast<int>(i + 1),
                         weld.Position, weld.Joint, weld.Wall});
  }
  return run;
}

void LoadPreviousRun(Job& previous, const std::string& path,
                     const Job& current) {
  // A file that is not a tally goes to the ordinary data-file reader with no options.
  if (!IsTallyFile(path)) {
    LoadDataFile(previous, path);
    return;
  }
  TallyOptions options;
  options.previous_run = true;
  try {
    LoadTallyFile(previous, path, options);
  } catch (const TallyDiameterMissing&) {
    // Matching reads no pressure, and the line is the same pipe.
    options.diameter = current.Diameter;
    // The reload happens only when the tally lacks a diameter; any other error, or one from the
    // reload, reaches the caller.
    LoadTallyFile(previous, path, options);
  }
}

const JobMatch* JobComparison::MatchOf(int slot) const {
  // Slots outside 1..match_of_slot.size() and slots mapped to -1 both give nullptr; a failed
  // comparison has every slot at -1.
  if (slot < 1 || slot > static_cast<int>(match_of_slot.size())) return nullptr;
  const int index = match_of_slot[static_cast<size_t>(slot - 1)];
  return index < 0 ? nullptr : &matches[static_cast<size_t>(index)];
}

JobComparison CompareJobs(const Job& previous, const std::string& previous_file,
                          const Job& current, double years) {
  // Checked first, so a bad years value throws before anything is read or matched.
  CheckYears(years);
  JobComparison result;
  result.previous_file = BaseName(previous_file);
  result.years = years;
  result.warnings = previous.ColumnWarnings;
  InspectionRun old_run = RunOfJob(previous);
  // The run takes the previous file's base name rather than the DataFileName stored in the job.
  old_run.name = result.previous_file;
  const InspectionRun new_run = RunOfJob(current);
  const Comparison comparison = CompareRuns(old_run, new_run);

  result.basis = comparison.basis;
  result.welds_matched = static_cast<int>(comparison.welds.size());
  // WeldPair holds 0-based indices into the two weld lists, and these become file rows here.
  for (const WeldPair& w : comparison.welds) {
    result.weld_matches.push_back(
        {old_run.welds[static_cast<size_t>(w.previous)].row,
         new_run.welds[static_cast<size_t>(w.current)].row});
  }
  // New and gone weld counts are filled only for weld alignment; with anomaly alignment both stay
  // 0.
  if (comparison.basis == AlignmentBasis::kWelds) {
    result.welds_new =
        static_cast<int>(new_run.welds.size()) - result.welds_matched;
    result.welds_gone =
        static_cast<int>(old_run.welds.size()) - result.welds_matched;
  }
  result.residual_rms_m = comparison.residual_rms_m;
  // Every current anomaly starts at -1, and each match then writes its own position in matches
  // into its slot's entry.
  result.match_of_slot.assign(new_run.anomalies.size(), -1);
  for (const AnomalyMatch& m : comparison.result.matches) {
    const RunAnomaly& a = old_run.anomalies[static_cast<size_t>(m.previous)];
    const RunAnomaly& b = new_run.anomalies[static_cast<size_t>(m.current)];
    JobMatch match;
    match.slot = m.current + 1;
    match.previous_index = m.previous;
    match.previous_row = a.row;
    match.source_row = b.row;
    match.confidence = m.confidence;
    match.previous_depth_mm = a.depth_mm;
    match.current_depth_mm = b.depth_mm;
    // GrowthBetween checks the years again; depth 2.5 to 3.25 mm over 3 years gives 0.25 mm/year.
    match.growth = GrowthBetween(a, b, years);
    result.match_of_slot[static_cast<size_t>(m.current)] =
        static_cast<int>(result.matches.size());
    result.matches.push_back(match);
  }
  for (const int i : comparison.result.new_anomalies) {
    // New anomalies are reported as 1-based slots, while not_found_again holds previous rows.
    result.new_slots.push_back(i + 1);
  }
  for (const int i : comparison.result.not_found_again) {
    result.not_found_again.push_back(
        old_run.anomalies[static_cast<size_t>(i)].row);
  }
  return result;
}

namespace {

// No comparison, and why: every current defect new, no match.
JobComparison FailedComparison(const std::string& path, const Job& current,
                               double years, const std::string& why) {
  JobComparison failed;
  failed.previous_file = BaseName(path);
  failed.years = years;
  failed.error = why;
  // Sized to the current defect count, so that MatchOf returns nullptr for every slot.
  failed.match_of_slot.assign(
      static_cast<size_t>(std::max(current.DefectCount, 0)), -1);
  return failed;
}

}  // namespace

JobComparison ComparePreviousFile(const std::string& path, const Job& current,
                                  double years, std::unique_ptr<Job>* read) {
  CheckYears(years);
  // A run read but not compared still says which columns it left out.
  std::vector<std::string> warnings;
  try {
    // A run of several thousand defects is large; unless the caller keeps
    // it, it lives only as long as the matching.
    auto previous = std::make_unique<Job>();
    LoadPreviousRun(*previous, path, current);
    warnings = previous->ColumnWarnings;
    // The reference stays valid after the pointer is handed to *read, since moving a unique_ptr
    // leaves the Job where it is. Without read, the Job is destroyed when the try block ends,
    // after matching.
    const Job& run = *previous;
    // *read is set before matching, so the caller keeps the run even when the comparison then
    // fails.
    if (read) *read = std::move(previous);
    return CompareJobs(run, path, current, years);
  } catch (const Error& e) {
    JobComparison failed = FailedComparison(path, current, years, e.what());
    failed.warnings = std::move(warnings);
    return failed;
  }
}

JobComparison ComparePreviousJob(const Job& previous, const std::string& path,
                                 const Job& current, double years) {
  // CheckYears sits outside the try, so a bad years value throws rather than becoming an error
  // entry.
  CheckYears(years);
  try {
    return CompareJobs(previous, path, current, years);
  } catch (const Error& e) {
    JobComparison failed = FailedComparison(path, current, years, e.what());
    failed.warnings = previous.ColumnWarnings;
    return failed;
  }
}

const DefectGrowth* JobComparison::FittedGrowthOf(int slot) const {
  if (slot < 1 || slot > static_cast<int>(growth_of_slot.size())) {
    return nullptr;
  }
  const DefectGrowth& growth = growth_of_slot[static_cast<size_t>(slot - 1)];
  // A slot without a fit, such as a defect seen only in the current run, gives nullptr.
  return growth.fit == GrowthFit::kNone ? nullptr : &growth;
}

UsedGrowth UsedGrowthOf(const JobComparison& comparison, int slot,
                        double min_growth, double default_growth) {
  // The history fit comes first. When a history exists but gave this slot no fit, the default rate
  // is used without consulting MatchOf.
  if (const DefectGrowth* fitted = comparison.FittedGrowthOf(slot)) {
    return UsedGrowthRate(fitted->rate_mm_per_year, min_growth,
                          default_growth);
  }
  if (!comparison.growth_of_slot.empty()) {
    return UsedGrowthRate(std::nullopt, min_growth, default_growth);
  }
  // Only a single comparison reaches this point. A match measured at -0.05 with a minimum of 0.1
  // gives 0.1 as kMinimum, and no match gives the default.
  const JobMatch* match = comparison.MatchOf(slot);
  return UsedGrowthRate(
      match ? std::optional<double>(match->growth.depth_mm_per_year)
            : std::nullopt,
      min_growth, default_growth);
}

std::function<double(int slot)> GrowthRates(const JobComparison& comparison,
                                            double min_growth,
                                            double default_growth) {
  // The two rates are copied into the closure, but comparison is held by reference.
  return [&comparison, min_growth, default_growth](int slot) {
    return UsedGrowthOf(comparison, slot, min_growth, default_growth)
        .mm_per_year;
  };
}

// kDefault breaks out to the final return, so any value outside the enum also gives "default".
const char* GrowthRuleKey(GrowthRule rule) {
  switch (rule) {
    case GrowthRule::kMeasured:
      return "measured";
    case GrowthRule::kMinimum:
      return "minimum";
    case GrowthRule::kDefault:
      break;
  }
  return "default";
}

const char* GrowthRuleName(GrowthRule rule) {
  switch (rule) {
    case GrowthRule::kMeasured:
      return "zmierzone";
    case GrowthRule::kMinimum:
      return "minimalne";
    case GrowthRule::kDefault:
      break;
  }
  return "domyślne";
}

JsonAdditions ComparisonJsonAdditions(const JobComparison& comparison,
                                      double min_growth,
                                      double default_growth) {
  using Json = nlohmann::ordered_json;
  JsonAdditions additions;
  additions.job = [&comparison](Json& top) {
    Json previous = Json::object();
    previous["file"] = comparison.previous_file;
    // Null when no comparison was made, so a zero from a failed run is never shown as a weld
    // count.
    previous["welds_matched"] =
        comparison.error ? Json() : Json(comparison.welds_matched);
    previous["years"] = comparison.years;
    if (comparison.error) previous["error"] = *comparison.error;
    // Every comparison made lists its welds: none when it was aligned on
    // the anomalies.
    if (!comparison.error && (comparison.basis == AlignmentBasis::kAnomalies ||
                              !comparison.weld_matches.empty())) {
      // One pair per weld of the line: written as the file is, below.
      previous["weld_matches"] = Json::array();
    }
    top["previous"] = std::move(previous);
    // One element per matched anomaly and per anomaly not found again: on
    // a long line hundreds of thousands, written as the file is, below.
    top["matches"] = Json::array();
    top["not_found_again"] = Json::array();
  };
  // Each array hook is keyed by the path of an empty array that the job hook placed, and is called
  // once per index with the comparison read by reference.
  additions.arrays["previous/weld_matches"] = {
      comparison.weld_matches.size(),
      [&comparison](size_t index, Json& pair) {
        pair["previous_row"] = comparison.weld_matches[index].previous_row;
        pair["source_row"] = comparison.weld_matches[index].source_row;
      }};
  additions.arrays["matches"] = {
      comparison.matches.size(), [&comparison](size_t index, Json& match) {
        const JobMatch& m = comparison.matches[index];
        match["previous_row"] = m.previous_row;
        match["source_row"] = m.source_row;
        match["confidence"] = m.confidence;
        match["growth_mm_per_year"] = m.growth.depth_mm_per_year;
        match["length_growth_mm_per_year"] = m.growth.length_mm_per_year;
      }};
  additions.arrays["not_found_again"] = {
      comparison.not_found_again.size(),
      [&comparison](size_t index, Json& row) {
        // Each element is a bare previous row number, not an object.
        row = comparison.not_found_again[index];
      }};
  additions.defect = [&comparison, min_growth, default_growth](int slot,
                                                               Json& defect) {
    const JobMatch* match = comparison.MatchOf(slot);
    defect["previous_row"] = match ? Json(match->previous_row) : Json();
    const DefectGrowth* fitted = comparison.FittedGrowthOf(slot);
    // The fitted history rate takes precedence over the single match's measured rate; with
    // neither, the value is null.
    defect["measured_growth_mm_per_year"] =
        fitted  ? Json(fitted->rate_mm_per_year)
        : match ? Json(match->growth.depth_mm_per_year)
                : Json();
    // The rule comes from the same UsedGrowthOf call that GrowthRates uses, so growth_source
    // agrees with the rate the plan takes for this slot.
    defect["growth_source"] = GrowthRuleKey(
        UsedGrowthOf(comparison, slot, min_growth, default_growth).rule);
  };
  return additions;
}

}  // namespace tubalis
