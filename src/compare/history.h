// Three or more runs of one line: each earlier run aligned and matched with
// the next newer one and with the current run, each current defect followed
// back through every run that reported it, and its depth growth fitted to
// all those depths.
#ifndef TUBALIS_COMPARE_HISTORY_H_
#define TUBALIS_COMPARE_HISTORY_H_

#include <optional>
#include <string>
#include <vector>

#include "compare/job_comparison.h"
#include "job/job.h"

namespace tubalis {

// An earlier run as the user named it: its file, its date as written
// (RRRR-MM-DD, none when the years were given instead) and the years from
// it to the current run (above 0).
struct EarlierRun {
  std::string path;
  std::optional<std::string> date;
  double years = 0;
};

// The least-squares slope of depth over time through the points (years
// before the current run, depth mm) and its standard error:
//   slope = Sxy / Sxx, se = sqrt(sum of squared residuals / (n - 2) / Sxx)
// with time t = -years. Needs 3 or more points at 2 or more times.
//   (-8, 2.0), (-7... see the tests
struct DepthFit {
  double slope_mm_per_year = 0;
  double sd_mm_per_year = 0;
};
DepthFit FitDepthOverTime(const std::vector<std::pair<double, double>>& points);

// Compares the current job with every earlier run, `earlier` sorted oldest
// first, dates distinct and before the current run's (the caller checks).
// The result is the newest earlier run's comparison as ComparePreviousFile
// gives it, with `history` (one entry per earlier run) and
// `growth_of_slot` filled. A run that cannot be read or compared keeps its
// reason in its history entry and takes no part in the following; when it
// is the newest, the whole comparison carries the error as today.
JobComparison CompareHistory(const std::vector<EarlierRun>& earlier,
                             const Job& current);

// The JSON members of the history: at the top
//   "history": [{"file": "2007.csv", "date": "2007-06-01" (null with
//                --years), "welds_matched": 1583 (null when not compared),
//                "weld_matches": [...with the next newer run]}, ...]
// and on each defect
//   "depth_history": [{"file": ..., "source_row": ..., "depth_mm": ...}]
//     (oldest first, the current run last; empty when the comparison
//     failed)
//   "growth_fit": "least_squares" | "two_runs" | null
//   "growth_fit_sd_mm_per_year": the slope's standard error, or null.
// Each run's weld pairs are written as the file is, one at a time: the
// history must be complete when the hooks are made, and `comparison` must
// outlive them.
JsonAdditions HistoryJsonAdditions(const JobComparison& comparison);

}  // namespace tubalis

#endif  // TUBALIS_COMPARE_HISTORY_H_
