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
#ifndef TUBALIS_TESTS_SUPPORT_SYNTHETIC_RUNS_H_
#define TUBALIS_TESTS_SUPPORT_SYNTHETIC_RUNS_H_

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

// A pair of runs of one 24-inch line drawn from the differences measured
// between real runs of such a line, seven years apart:
//   - joint lengths differ by |d| median about 0.025 m, 90th percentile
//     about 0.07 m, 95th about 0.12 m, 99th about 0.2 m (each run places
//     each weld with a few centimetres of Gaussian noise and now and then
//     one a decimetre or two off); heavy-wall joints (12.7 mm among
//     8.74 mm) read 0.15 to 0.25 m longer in the later run, their welds
//     at the wall change placed differently; at repairs 0.3 to 0.7 m;
//   - the later odometer runs about 2.3 per mille long (40 m over 17.4 km)
//     from 0 at the start, with a slow wander of a metre or two;
//   - the later run has 12 welds more: 5 launcher welds before the earlier
//     run's first, 3 after its last, joints cut in (a weld numbered like
//     70.01 inside joint 70) and a section of about 4.3 m rebuilt from
//     three pieces (two of 0.7 to 1.4 m);
//   - anomalies measured from the upstream weld and scaled by the joint
//     lengths' ratio agree within median about 2 cm, 90th percentile about
//     8 cm, at most 0.2 m, the later run reading 3 cm short throughout;
//     clocks within median under 22 min, at most 60 min, the offset
//     wandering by up to 30 min along the line;
//   - the earlier run reports every anomaly external (unless
//     `earlier_tells_surface`), the later one tells internal ones apart;
//   - in two pairs of three the later run reports the anomaly 3 to 8
//     times longer (an area where the earlier saw a pit);
//   - depths grow at a rate of median 0.07 mm/year, sizing noise making
//     about 15 % of the measured rates negative.
// Welds carry the same joint name in both runs when they are the same
// weld; launcher welds are named "W-1", ... and "W+1", ...
struct RealNoiseOptions {
  uint64_t seed = 1;
  int joints = 1594;  // of the earlier run: 1595 welds, 1607 in the later
  double years = 7;
  double drift = 0.0023;  // m per m
  bool earlier_tells_surface = false;
  int cut_in_joints = 2;
  int rebuilt_sections = 1;
  int launcher_before = 5;
  int launcher_after = 3;
  double anomalies_per_joint = 1.5;
};

SyntheticPair MakeRealNoisePair(const RealNoiseOptions& options);

// One run of a long line whose joints repeat a stretch end to end, as a
// real tally of one stretch copied along a longer line: joints of 12 to
// 18 m, each with 1 to 3 anomalies but for some clean ones, a corroded
// patch of 10 to 40 anomalies now and then; every stretch holds the same
// joint lengths and anomalies as the first, moved along by its length.
// About 1.6 anomalies a joint; rows numbered as a tally numbers them.
struct RepeatingLineOptions {
  uint64_t seed = 1;
  int welds = 61000;
  int period = 1605;  // joints of the stretch repeated
};

InspectionRun MakeRepeatingLine(const RepeatingLineOptions& options);

// Welds paired against the truth of their joint names.
struct WeldQuality {
  int common = 0;   // welds in both runs
  int paired = 0;   // pairs made
  int correct = 0;  // pairs of the same weld
};

WeldQuality ScoreWelds(const SyntheticPair& pair,
                       const std::vector<WeldPair>& pairs);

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

#endif  // TUBALIS_TESTS_SUPPORT_SYNTHETIC_RUNS_H_
