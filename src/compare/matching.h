// One-to-one matching of the anomalies of two aligned runs. A wrong match
// gives a wrong growth rate and so a wrong repair date: where two partners
// are nearly equally good, no match is made.
#ifndef TUBALIS_COMPARE_MATCHING_H_
#define TUBALIS_COMPARE_MATCHING_H_

#include <vector>

#include "compare/alignment.h"
#include "compare/run.h"

namespace tubalis {

// How a pair (previous, current) is judged: for each quantity the expected
// difference current - previous and its standard deviation. The distance is
// the current one against the previous one mapped onto the current
// odometer, its deviation widened by the map's uncertainty there; the clock
// difference is taken around the circle, the short way, and expected to be 0.
// The depth's mean difference is the growth between the runs, and its spread
// includes how much growth differs between anomalies.
struct MatchModel {
  double distance_mean_m = 0;
  double distance_sigma_m = 0.15;
  double clock_sigma_h = 0.25;
  double depth_mean_mm = 0;
  double depth_sigma_mm = 1.0;
  double length_mean_mm = 0;
  double length_sigma_mm = 30;
  double width_mean_mm = 0;
  double width_sigma_mm = 30;
  // A pair costing this much or more is never made (see AssignWithGaps).
  double unpaired_cost = 20;
  // Pairs of the optimal assignment below this confidence are declined.
  double min_confidence = 0.8;
};

// The sum over distance, clock, depth, length and width of the squared
// difference from the expected one in standard deviations; a pair on
// different surfaces (internal, external), or with one quantity 4 standard
// deviations or more off, or costing unpaired_cost or more, is no candidate
// at all: +infinity. Vendor clusters are not looked at here.
//   distance and clock sigma 0.25, depth sigma 1, means 0, identity map;
//   previous at 100 m, 3 h, depth 2 mm; current at 100.25 m, 3:15
//   (3.25 h), depth 3 mm, the same length and width -> 1 + 1 + 1 = 3
//   the same with the clocks 0:15 and 11:45 -> 0.5 h apart: 1 + 4 + 1 = 6
//   the clocks 0:30 and 1:30 -> 1 h apart, 4 standard deviations: +inf
double PairCost(const RunAnomaly& previous, const RunAnomaly& current,
                const OdometerMap& map, const MatchModel& model);

// 1 - exp(-gap / 2): 0 when the best alternative is as good, 1 when it is
// far worse. With the costs as squared standard deviations, exp(-gap / 2)
// is how likely the best alternative explanation of the same anomalies is
// against this pair.
//   ConfidenceFromGap(0) -> 0; ConfidenceFromGap(2 ln 5) -> 0.8
double ConfidenceFromGap(double gap);

// A pair made: indices into previous.anomalies and current.anomalies.
struct AnomalyMatch {
  int previous = 0;
  int current = 0;
  double cost = 0;
  double confidence = 0;
};

struct MatchResult {
  std::vector<AnomalyMatch> matches;   // ordered by current index
  std::vector<AnomalyMatch> declined;  // optimal but too close to call
  std::vector<int> new_anomalies;      // current indices, increasing
  std::vector<int> not_found_again;    // previous indices, increasing
};

// The assignment of least total cost (pairs plus unpaired_cost / 2 for
// each anomaly left alone), solved exactly within each group of anomalies
// linked by candidate pairs (a corroded joint, usually); each pair's
// confidence comes from the cost of the best assignment without it. Pairs
// below min_confidence are declined and their anomalies listed as new and
// not found again. Vendor clusters take no part and are listed nowhere.
//   previous: one anomaly; current: two anomalies equally near it
//     -> no match, one declined, both current new, the previous not found
//   previous: two anomalies at 3 h and 9 h; current: the same re-measured
//     -> two matches, both confident
MatchResult MatchAnomalies(const InspectionRun& previous,
                           const InspectionRun& current, const OdometerMap& map,
                           const MatchModel& model);

}  // namespace tubalis

#endif  // TUBALIS_COMPARE_MATCHING_H_
