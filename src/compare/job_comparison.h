// The comparison of the job with the previous run of its line: the previous
// run read as the job's own file would be, its anomalies matched to the
// job's defects, each match's measured corrosion growth, and the rate the
// remaining life of each defect then uses.
#ifndef TUBALIS_COMPARE_JOB_COMPARISON_H_
#define TUBALIS_COMPARE_JOB_COMPARISON_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compare/compare.h"
#include "compare/growth.h"
#include "compare/run.h"
#include "job/job.h"
#include "methods/json_result.h"

namespace tubalis {

// Least rate a matched anomaly is taken to grow at, mm/year: sizing noise
// can make a real rate look like zero.
constexpr double kDefaultMinGrowth = 0.1;

// The row by which a defect is known in its file: the tally's record number
// (the header being 1); a text data file has no records of its own, so its
// defects are known by their number Nr.
int RowOf(const TDefect& defect);

// The job as one run for the comparison: anomaly i is defect slot i + 1
// (its row as RowOf, internal for the side letter "w", vendor clusters
// marked so that they take no part), the welds in the job's order.
InspectionRun RunOfJob(const Job& job);

// Reads the file at `path` (a text data file or a tally, as the job's own
// file is read) into `previous`, for matching only: a tally that gives no
// outside diameter takes `current`'s; its tolerance columns are never used
// (TallyOptions::previous_run). Throws DataFileError or TallyError.
void LoadPreviousRun(Job& previous, const std::string& path, const Job& current);

// One matched anomaly: the defect's slot (1-based) in the current job, the
// index of the previous run's anomaly (its slot - 1), both rows (RowOf),
// the confidence (0 to 1) and the measured growth.
struct JobMatch {
  int slot = 0;
  int previous_index = 0;
  int previous_row = 0;
  int source_row = 0;
  double confidence = 0;
  double previous_depth_mm = 0;
  double current_depth_mm = 0;
  MeasuredGrowth growth;
};

// A girth weld found in both runs, by the rows of the two files (as
// RunWeld::row: a tally's record, the header being 1).
struct JobWeldMatch {
  int previous_row = 0;
  int source_row = 0;
};

// How a defect's depth growth was found from the runs that reported it.
enum class GrowthFit {
  kNone,          // found in the current run only
  kTwoRuns,       // (current - earlier depth) / years, as between two runs
  kLeastSquares,  // the slope through three or more runs' depths
};

// A run's reading of one defect: the run's file (no folder), the row by
// which it knows the defect (RowOf) and the depth it reported.
struct DepthPoint {
  std::string file;
  int source_row = 0;
  double depth_mm = 0;
  double years_before = 0;  // from the run to the current one; 0 for it
};

struct DefectGrowth {
  std::vector<DepthPoint> points;  // oldest first, the current run last
  GrowthFit fit = GrowthFit::kNone;
  double rate_mm_per_year = 0;  // with a fit
  double sd_mm_per_year = 0;    // with kLeastSquares: the slope's error
};

struct JobComparison;

// An earlier run of several: its file (no folder), its date as given (none
// with --years), the years to the current run, and its comparison with the
// next newer run (the newest's is the comparison itself, so none here).
struct HistoryRun {
  std::string file;
  std::optional<std::string> date;
  double years = 0;
  std::optional<std::string> error;  // why it takes no part
  int welds_matched = 0;             // with the next newer run
  std::vector<JobWeldMatch> weld_matches;
  std::string next_file;  // the next newer run (the current one's last)
  std::shared_ptr<const JobComparison> with_next;
};

struct JobComparison {
  std::string previous_file;  // the previous run's name without its folder
  double years = 0;
  // Why no comparison was made (the previous run could not be read, the two
  // runs show no common pattern), in Polish; then there are no matches.
  std::optional<std::string> error;
  // The columns of the earlier runs' tallies left out (Job::ColumnWarnings),
  // oldest run first, to be shown as warnings.
  std::vector<std::string> warnings;
  AlignmentBasis basis = AlignmentBasis::kWelds;
  int welds_matched = 0;
  std::vector<JobWeldMatch> weld_matches;  // in odometer order
  int welds_new = 0;   // current welds without a partner
  int welds_gone = 0;  // previous welds without a partner
  double residual_rms_m = 0;
  std::vector<JobMatch> matches;       // by slot
  std::vector<int> new_slots;          // current defects without a partner
  std::vector<int> not_found_again;    // previous rows without a partner
  // Index into matches of each slot - 1; -1 for no partner.
  std::vector<int> match_of_slot;
  // Made by CompareHistory: every earlier run, oldest first, and each
  // slot's depths in all runs with the growth fitted to them (slot - 1).
  // Empty otherwise.
  std::vector<HistoryRun> history;
  std::vector<DefectGrowth> growth_of_slot;

  // The fitted growth of defect `slot`, if the history gives it one.
  const DefectGrowth* FittedGrowthOf(int slot) const;

  // The match of defect `slot`, if it has one.
  const JobMatch* MatchOf(int slot) const;
};

// Matches `previous` (loaded, need not be assessed) to `current` (loaded).
// A run that cannot be compared throws CompareError (see CompareRuns), as
// `years` not above 0 does.
JobComparison CompareJobs(const Job& previous, const std::string& previous_file,
                          const Job& current, double years);

// Reads the previous run and compares it; every failure of that is kept in
// `error` rather than thrown, since the current job stands without it.
// `years` must be above 0 (CheckYears throws CompareError). With `read`,
// the run read is handed over there (left as it was when the file could
// not be read), to be compared again by ComparePreviousJob.
JobComparison ComparePreviousFile(const std::string& path, const Job& current,
                                  double years,
                                  std::unique_ptr<Job>* read = nullptr);

// The same with the previous run already read from `path`: a comparison
// made again with other years need not read it anew.
JobComparison ComparePreviousJob(const Job& previous, const std::string& path,
                                 const Job& current, double years);

// The rate defect `slot` grows at: a matched defect its measured depth
// growth (the rate fitted over the runs, with a history) but never below
// `min_growth`, any other `default_growth`.
UsedGrowth UsedGrowthOf(const JobComparison& comparison, int slot,
                        double min_growth, double default_growth);

// UsedGrowthOf as the plan's rate of each slot. `comparison` must outlive it.
std::function<double(int slot)> GrowthRates(const JobComparison& comparison,
                                            double min_growth,
                                            double default_growth);

// "measured", "minimum" or "default".
const char* GrowthRuleKey(GrowthRule rule);
// "zmierzone", "minimalne" or "domyślne" (UTF-8).
const char* GrowthRuleName(GrowthRule rule);

// The JSON members of the comparison: at the top
//   "previous": {"file": "stary.csv", "welds_matched": 120, "years": 3.0,
//                "weld_matches": [{"previous_row": 3, "source_row": 8}, ...]},
//   "matches": [{"previous_row": 14, "source_row": 15, "confidence": 0.97,
//                "growth_mm_per_year": 0.12,
//                "length_growth_mm_per_year": 1.5}, ...],
//   "not_found_again": [previous rows]
// ("previous" also holds "error" with the reason and welds_matched null,
// and no weld_matches, when no comparison was made; weld_matches is empty
// when the runs were aligned on their anomalies), and on each defect "previous_row" (null
// without a partner), "measured_growth_mm_per_year" (null likewise) and
// "growth_source" (GrowthRuleKey of UsedGrowthOf). `comparison` must
// outlive the hooks.
JsonAdditions ComparisonJsonAdditions(const JobComparison& comparison,
                                      double min_growth, double default_growth);

}  // namespace tubalis

#endif  // TUBALIS_COMPARE_JOB_COMPARISON_H_
