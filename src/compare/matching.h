// One-to-one matching of the anomalies of two aligned runs. A wrong match
// gives a wrong growth rate and so a wrong repair date: where two partners
// are nearly equally good, no match is made.
#ifndef TUBALIS_COMPARE_MATCHING_H_
#define TUBALIS_COMPARE_MATCHING_H_

#include <utility>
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
  // The later run's clock reads this much more on average, h, around the
  // circle: the two tools' references differ.
  double clock_mean_h = 0;
  // Real places and clocks agree within a narrow core for most pairs and a
  // wide tail for the rest: with a core deviation above 0, the distance and
  // clock each cost the lesser of the core's squared standard deviations
  // and the wide one's (the sigma above) plus 4, the gate still at 4 of
  // the wide deviation. 0: a single Gaussian.
  double distance_core_sigma_m = 0;
  double clock_core_sigma_h = 0;
  // Where the offset wanders along the line: (current distance m, offset h)
  // increasing in distance, linear between and constant beyond; when
  // given it replaces clock_mean_h.
  std::vector<std::pair<double, double>> clock_offsets;
  // Whether a pair on different surfaces (internal, external) is no
  // candidate at all; without it a disagreement costs `surface_cost`. A
  // run that reports every metal loss on one surface does not tell them
  // apart, and then the surface is evidence only.
  bool surface_veto = true;
  double surface_cost = 2;
  // Whether depth, length and width rule a pair out at 4 standard
  // deviations as distance and clock do; without it they add a
  // heavy-tailed cost (see PairCost) and never veto, length and width at
  // `size_weight` of it: tools of different makes disagree on sizes far
  // more than on places.
  bool size_gate = true;
  double size_weight = 0.5;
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
// Without `surface_veto` a surface disagreement adds surface_cost instead.
// Without `size_gate` depth, length and width each add 3 ln(1 + z^2 / 3)
// for z standard deviations off (about z^2 near the expected value, growing
// only with the log far from it; length and width times size_weight) and
// never veto; the gate stays on distance and clock.
//   distance and clock sigma 0.25, depth sigma 1, means 0, identity map;
//   previous at 100 m, 3 h, depth 2 mm; current at 100.25 m, 3:15
//   (3.25 h), depth 3 mm, the same length and width -> 1 + 1 + 1 = 3
//   the same with the clocks 0:15 and 11:45 -> 0.5 h apart: 1 + 4 + 1 = 6
//   the clocks 0:30 and 1:30 -> 1 h apart, 4 standard deviations: +inf
// The clock offset expected at `current_m` on the current odometer.
double ClockOffsetAt(const MatchModel& model, double current_m);

double PairCost(const RunAnomaly& previous, const RunAnomaly& current,
                const OdometerMap& map, const MatchModel& model);

// Two anomalies that are each other's only anomaly of the other run within
// the place gate and kLoneClock of clock are the same one even when their
// clocks lie in the tail: a reading of one anomaly differs by up to about an
// hour between real runs, on top of the drift of the learnt offset.
constexpr double kLoneClock = 1.5;     // h, after the learnt offset
constexpr double kLoneClockCost = 4;   // squared standard deviations

// The cost of such a lone pair: as PairCost, with the clock counted as
// kLoneClockCost whatever its difference within kLoneClock (beyond it, or
// past the place gate, or costing unpaired_cost or more: +infinity).
//   distance and clock sigma 0.25, depth sigma 1, means 0, identity map;
//   previous at 100 m, 3 h, depth 2 mm; current at 100.25 m, 3:44, depth
//   3 mm -> 1 + 4 + 1 = 6; the same at 4:31 (91 minutes) -> +inf
double LonePairCost(const RunAnomaly& previous, const RunAnomaly& current,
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
// not found again. Then two anomalies left unpaired that are each other's
// only anomaly of the other run (paired or not) within the place gate and
// kLoneClock are paired at LonePairCost when its confidence, from the gap
// to leaving both alone (unpaired_cost - cost), reaches min_confidence.
// Vendor clusters take no part and are listed nowhere.
//   previous: one anomaly; current: two anomalies equally near it
//     -> no match, one declined, both current new, the previous not found
//   previous: two anomalies at 3 h and 9 h; current: the same re-measured
//     -> two matches, both confident
MatchResult MatchAnomalies(const InspectionRun& previous,
                           const InspectionRun& current, const OdometerMap& map,
                           const MatchModel& model);

}  // namespace tubalis

#endif  // TUBALIS_COMPARE_MATCHING_H_
