/*
 * Builds a comparison over several earlier runs. Every earlier run is loaded once, and the newest
 * is compared with the current job to form the base result. Each older run is compared both with
 * the next newer run and directly with the current job, and those comparisons fill one history
 * entry per run. Each current defect is then traced back run by run, and its depths give a two-run
 * rate or a least-squares slope in growth_of_slot. HistoryJsonAdditions writes all of this through
 * hooks that read the finished comparison by reference.
 */
#include "compare/history.h"

#include <cmath>
#include <memory>
#include <utility>

#include "common/error.h"

namespace tubalis {
namespace {

// "runs/2007.csv" gives "2007.csv"; a name without a slash comes back whole.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The earlier anomaly (index into that run's defects, slot - 1) matched to
// the newer run's anomaly of index `newer`, or -1.
int EarlierIndexOf(const JobComparison& comparison, int newer) {
  // MatchOf takes a 1-based slot, hence newer + 1; previous_index is 0-based, so the depth lookup
  // below adds 1 to reach Defects.
  const JobMatch* match = comparison.MatchOf(newer + 1);
  return match ? match->previous_index : -1;
}

// A null pointer stands for a run that could not be read, so it never counts.
bool Usable(const JobComparison* comparison) {
  return comparison != nullptr && !comparison->error;
}

}  // namespace

// Ordinary least squares with t in negative years. Example: (-4, 2.0), (-2, 2.5), (0, 3.0) give
// means -2 and 2.5, stt 8 and std_ 2, so the slope is 0.25 mm/year; all three points lie on the
// line, so the error is 0.
DepthFit FitDepthOverTime(
    const std::vector<std::pair<double, double>>& points) {
  const double n = static_cast<double>(points.size());
  double mean_t = 0, mean_d = 0;
  for (const auto& [t, d] : points) {
    mean_t += t;
    mean_d += d;
  }
  mean_t /= n;
  mean_d /= n;
  double stt = 0, std_ = 0;
  for (const auto& [t, d] : points) {
    stt += (t - mean_t) * (t - mean_t);
    std_ += (t - mean_t) * (d - mean_d);
  }
  DepthFit fit;
  // stt is 0 when all points share one time, and the negated test also rejects NaN.
  if (!(stt > 0)) throw CompareError("Przebiegi mają tę samą datę.");
  fit.slope_mm_per_year = std_ / stt;
  double residuals = 0;
  for (const auto& [t, d] : points) {
    const double r = d - (mean_d + fit.slope_mm_per_year * (t - mean_t));
    residuals += r * r;
  }
  // With two points the line fits exactly and n - 2 is 0, so the error is written as 0.
  fit.sd_mm_per_year = points.size() > 2 ? std::sqrt(residuals / (n - 2) / stt) : 0;
  return fit;
}

JobComparison CompareHistory(const std::vector<EarlierRun>& earlier,
                             const Job& current) {
  const size_t n = earlier.size();
  std::vector<std::unique_ptr<Job>> jobs(n);
  std::vector<std::optional<std::string>> unreadable(n);
  // A run that throws keeps its message in unreadable[i] and leaves jobs[i] null, and later steps
  // test that before using it.
  for (size_t i = 0; i < n; ++i) {
    try {
      auto job = std::make_unique<Job>();
      LoadPreviousRun(*job, earlier[i].path, current);
      jobs[i] = std::move(job);
    } catch (const Error& e) {
      unreadable[i] = e.what();
    }
  }
  // When the newest run could not be read, ComparePreviousFile tries it again, so the base result
  // carries that run's error in the usual form.
  JobComparison result =
      jobs[n - 1] ? ComparePreviousJob(*jobs[n - 1], earlier[n - 1].path,
                                       current, earlier[n - 1].years)
                  : ComparePreviousFile(earlier[n - 1].path, current,
                                        earlier[n - 1].years);

  // CompareJobs put only the newest run's warnings here; they are rebuilt from every run read,
  // oldest first.
  result.warnings.clear();
  for (const std::unique_ptr<Job>& job : jobs) {
    if (!job) continue;
    result.warnings.insert(result.warnings.end(), job->ColumnWarnings.begin(),
                           job->ColumnWarnings.end());
  }

  // Each older run with the next newer one and with the current run.
  std::vector<std::shared_ptr<const JobComparison>> with_next(n), with_current(n);
  for (size_t i = 0; i + 1 < n; ++i) {
    // A run 8 years back and the next at 5 years back are 3 years apart.
    const double years = earlier[i].years - earlier[i + 1].years;
    if (jobs[i] && jobs[i + 1]) {
      with_next[i] = std::make_shared<JobComparison>(ComparePreviousJob(
          *jobs[i], earlier[i].path, *jobs[i + 1], years));
    } else {
      auto failed = std::make_shared<JobComparison>();
      failed->previous_file = BaseName(earlier[i].path);
      failed->years = years;
      // The older run's read error is used when it has one, otherwise the newer run's.
      failed->error = unreadable[i] ? *unreadable[i] : *unreadable[i + 1];
      with_next[i] = std::move(failed);
    }
    if (jobs[i]) {
      with_current[i] = std::make_shared<JobComparison>(ComparePreviousJob(
          *jobs[i], earlier[i].path, current, earlier[i].years));
    }
  }

  for (size_t i = 0; i < n; ++i) {
    HistoryRun run;
    run.file = BaseName(earlier[i].path);
    run.date = earlier[i].date;
    run.years = earlier[i].years;
    // The newest earlier run's next run is the current job, so its entry takes the base result's
    // welds and error.
    const JobComparison& next = i + 1 < n ? *with_next[i] : result;
    run.error = unreadable[i] ? unreadable[i] : next.error;
    if (!next.error) {
      run.welds_matched = next.welds_matched;
      run.weld_matches = next.weld_matches;
    }
    if (i + 1 < n) run.with_next = with_next[i];
    run.next_file = i + 1 < n ? BaseName(earlier[i + 1].path)
                              : BaseName(current.DataFileName);
    result.history.push_back(std::move(run));
  }

  // Each current defect followed back run by run: through the next newer
  // run where that one reported it, and straight from the current run, so
  // that a defect a middle run missed is still found in the older one.
  const int count = std::max(current.DefectCount, 0);
  const std::string current_file = BaseName(current.DataFileName);
  result.growth_of_slot.assign(static_cast<size_t>(count), DefectGrowth{});
  // For the defect in hand, index_in[k] is its 0-based index in run k, or -1.
  std::vector<int> index_in(n);
  for (int slot = 1; slot <= count; ++slot) {
    DefectGrowth& growth = result.growth_of_slot[static_cast<size_t>(slot - 1)];
    const TDefect& now = current.Defects[slot];
    if (now.VendorCluster) continue;
    // Runs go newest to oldest, because the chained lookup for run k needs index_in[k + 1] already
    // set for this defect.
    for (size_t k = n; k-- > 0;) {
      int found = -1;
      if (k + 1 == n) {
        if (!result.error) found = EarlierIndexOf(result, slot - 1);
      } else {
        int chained = -1, direct = -1;
        if (index_in[k + 1] >= 0 && Usable(with_next[k].get())) {
          chained = EarlierIndexOf(*with_next[k], index_in[k + 1]);
        }
        if (Usable(with_current[k].get())) {
          direct = EarlierIndexOf(*with_current[k], slot - 1);
        }
        // Where the two ways disagree one of them paired wrongly, and a
        // wrong depth would bend the fit: the run is left out.
        found = chained < 0 ? direct
                : direct < 0 || direct == chained ? chained
                                                  : -1;
      }
      // Chained 5 with direct 5 gives 5, and chained -1 with direct 7 gives 7. Chained 5 with
      // direct 7 gives -1, so this run is skipped, but an older run can still be reached through
      // its direct comparison.
      index_in[k] = found;
    }
    std::vector<std::pair<double, double>> depth_over_time;
    for (size_t k = 0; k < n; ++k) {
      if (index_in[k] < 0) continue;
      const TDefect& then = jobs[k]->Defects[index_in[k] + 1];
      growth.points.push_back({BaseName(earlier[k].path), RowOf(then),
                               then.Depth, earlier[k].years});
      // Times are negative years before the current run, which sits at 0.
      depth_over_time.emplace_back(-earlier[k].years, then.Depth);
    }
    // A defect found in no earlier run keeps kNone and no points.
    if (growth.points.empty()) continue;
    growth.points.push_back({current_file, RowOf(now), now.Depth, 0});
    depth_over_time.emplace_back(0, now.Depth);
    // One earlier run plus the current one: 2.5 mm three years back and 3.25 mm now give (3.25 -
    // 2.5) / 3 = 0.25 mm/year.
    if (depth_over_time.size() == 2) {
      growth.fit = GrowthFit::kTwoRuns;
      growth.rate_mm_per_year = (depth_over_time[1].second - depth_over_time[0].second) /
                                (-depth_over_time[0].first);
      continue;
    }
    const DepthFit fit = FitDepthOverTime(depth_over_time);
    growth.fit = GrowthFit::kLeastSquares;
    growth.rate_mm_per_year = fit.slope_mm_per_year;
    growth.sd_mm_per_year = fit.sd_mm_per_year;
  }
  return result;
}

JsonAdditions HistoryJsonAdditions(const JobComparison& comparison) {
  using Json = nlohmann::ordered_json;
  JsonAdditions additions;
  // The hooks hold references into comparison, and each weld hook holds one into a history entry's
  // vector, so the history must stay unchanged until writing ends.
  additions.job = [&comparison](Json& top) {
    Json history = Json::array();
    for (const HistoryRun& run : comparison.history) {
      Json entry = Json::object();
      entry["file"] = run.file;
      entry["date"] = run.date ? Json(*run.date) : Json();
      entry["welds_matched"] = run.error ? Json() : Json(run.welds_matched);
      // One pair per weld of the line: written as the file is, below.
      entry["weld_matches"] = Json::array();
      if (run.error) entry["error"] = *run.error;
      history.push_back(std::move(entry));
    }
    top["history"] = std::move(history);
  };
  for (size_t run = 0; run < comparison.history.size(); ++run) {
    const std::vector<JobWeldMatch>& welds =
        comparison.history[run].weld_matches;
    // The key is the path of the empty array placed above, such as "history/0/weld_matches" for
    // the oldest run.
    additions.arrays["history/" + std::to_string(run) + "/weld_matches"] = {
        welds.size(), [&welds](size_t index, Json& pair) {
          pair["previous_row"] = welds[index].previous_row;
          pair["source_row"] = welds[index].source_row;
        }};
  }
  additions.defect = [&comparison](int slot, Json& defect) {
    Json points = Json::array();
    // Any slot outside growth_of_slot, which means every slot when no history was made, gets an
    // empty depth_history and a null fit.
    const DefectGrowth* growth =
        slot >= 1 && slot <= static_cast<int>(comparison.growth_of_slot.size())
            ? &comparison.growth_of_slot[static_cast<size_t>(slot - 1)]
            : nullptr;
    if (growth) {
      for (const DepthPoint& p : growth->points) {
        Json point = Json::object();
        point["file"] = p.file;
        point["source_row"] = p.source_row;
        point["depth_mm"] = p.depth_mm;
        points.push_back(std::move(point));
      }
    }
    defect["depth_history"] = std::move(points);
    const GrowthFit fit = growth ? growth->fit : GrowthFit::kNone;
    defect["growth_fit"] = fit == GrowthFit::kLeastSquares ? Json("least_squares")
                           : fit == GrowthFit::kTwoRuns    ? Json("two_runs")
                                                           : Json();
    defect["growth_fit_sd_mm_per_year"] =
        fit == GrowthFit::kLeastSquares ? Json(growth->sd_mm_per_year) : Json();
  };
  return additions;
}

}  // namespace tubalis
