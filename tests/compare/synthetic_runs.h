// Synthetic pairs of runs of one line, with the truth of which anomaly is
// which, for the comparison's tests and benchmark.
//
// The previous run is drawn as a real tally looks: joints about 12 m long
// (now and then a short pup), on average about one anomaly per joint, most
// joints clean and a few corroded ones holding ten to twenty anomalies close
// together, vendor cluster rows over some of those. The current run reads
// the same line again some years later: its odometer distorted (scale,
// offset and a slow wave), every anomaly re-measured with Gaussian noise,
// depths grown at a rate drawn for each anomaly, some anomalies no longer
// reported, some new ones, a few welds missed and a pipe replaced.
// Everything is drawn from one std::mt19937_64 seeded with `seed`, with
// the Gaussians made by Box-Muller, so a seed gives the same pair anywhere.
#ifndef TUBALIS_TESTS_COMPARE_SYNTHETIC_RUNS_H_
#define TUBALIS_TESTS_COMPARE_SYNTHETIC_RUNS_H_

#include <cstdint>
#include <vector>

#include "compare/alignment.h"
#include "compare/matching.h"
#include "compare/run.h"

namespace tubalis {

struct SyntheticOptions {
  uint64_t seed = 1;
  int joints = 1000;
  bool welds = true;  // false: runs as a text file gives them, no welds
  double years = 6;
  // Current odometer = offset + scale * previous + amplitude * sin(...).
  double scale = 1.002;
  double offset_m = 3.7;
  double wave_amplitude_m = 2;
  double wave_length_m = 3000;
  // Standard deviations of the re-measurement.
  double position_noise_m = 0.05;
  double weld_noise_m = 0.02;
  double clock_noise_h = 0.15;  // 9 minutes
  double depth_noise_of_wall = 0.03;
  double length_noise_mm = 10;
  double width_noise_mm = 10;
  // Depth growth of each anomaly, mm/year, uniform in [min, max].
  double min_rate = 0.05;
  double max_rate = 0.35;
  double dropped = 0.05;  // of the previous anomalies, not reported again
  double added = 0.08;    // of them, new in the current run
  int missed_welds_current = 3;
  int missed_welds_previous = 1;
  int replaced_pipes = 1;
};

// The same anomaly in both runs: indices into the runs' anomalies.
struct TruePair {
  int previous = 0;
  int current = 0;
  double depth_rate = 0;  // mm/year it was grown by
};

struct SyntheticPair {
  InspectionRun previous;
  InspectionRun current;
  std::vector<TruePair> truth;
};

SyntheticPair MakeSyntheticPair(const SyntheticOptions& options);

struct MatchQuality {
  int reported = 0;
  int correct = 0;
  int truth = 0;
  double Precision() const;  // correct / reported, 1 with none reported
  double Recall() const;     // correct / truth
};

MatchQuality ScoreMatches(const SyntheticPair& pair,
                          const std::vector<AnomalyMatch>& matches);

// The plain way, for comparison: current anomalies in odometer order, each
// taking the previous anomaly not yet taken that is nearest by distance and
// clock (PairCost with `model`'s spreads, sizes left out) and within its
// gates. Vendor clusters take no part; every match has confidence 1.
std::vector<AnomalyMatch> GreedyNearestMatches(const InspectionRun& previous,
                                               const InspectionRun& current,
                                               const OdometerMap& map,
                                               const MatchModel& model);

}  // namespace tubalis

#endif  // TUBALIS_TESTS_COMPARE_SYNTHETIC_RUNS_H_
