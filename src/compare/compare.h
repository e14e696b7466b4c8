// Comparison of two runs of the same line: alignment of the previous run's
// odometer on the current one's, then matching of their anomalies, the
// judging of a pair learnt from the pairs that are beyond doubt.
#ifndef TUBALIS_COMPARE_COMPARE_H_
#define TUBALIS_COMPARE_COMPARE_H_

#include <vector>

#include "compare/alignment.h"
#include "compare/matching.h"
#include "compare/run.h"

namespace tubalis {

enum class AlignmentBasis {
  kWelds,      // both runs hold at least kMinWeldsToAlign welds
  kAnomalies,  // the anomalies' own pattern
};

struct ComparisonOptions {
  double min_confidence = 0.8;  // see MatchModel
  double unpaired_cost = 20;
};

struct Comparison {
  AlignmentBasis basis = AlignmentBasis::kWelds;
  OdometerMap map;              // previous odometer -> current odometer
  std::vector<WeldPair> welds;  // matched welds (none on kAnomalies)
  MatchModel model;             // as learnt for the last matching
  MatchResult result;
  // Root mean square of the matches' distance differences after alignment,
  // about their mean (model.distance_mean_m); 0 with no match.
  double residual_rms_m = 0;
};

// Aligns on the welds when both runs hold enough of them, else on the
// anomalies (AlignOnAnomalies); then matches the anomalies a few times, each
// time learning from the confident pairs the expected differences and their
// spreads (and, without welds, a finer map through those pairs), starting
// from loose ones: distance 0.15 m after a weld alignment, the anomalies'
// spread after the other, clock 0.25 h, depth 1 mm, length and width 30 mm.
//   two runs of one line, the current 0.2 % longer, re-measured with noise
//   -> every anomaly that both runs report matched, except where two
//      partners are nearly equally good
// Throws CompareError naming the run and row of a distance that is not a
// number or lies beyond 1000 km, or of a clock or size that is not a
// number:
//   "Przebieg „stary.csv”, wiersz 12: odległość [m] 2000000000 nie nadaje
//    się do porównania przebiegów."
// Throws CompareError naming both runs when their welds show no common
// pattern (AlignOnWelds), when without welds their anomalies show none
// (AlignOnAnomalies), or when fewer than max(3, 30 % of the anomalies of the
// run with fewer) find a partner without welds: no match is ever invented
// for runs of different lines.
Comparison CompareRuns(const InspectionRun& previous,
                       const InspectionRun& current,
                       const ComparisonOptions& options = {});

}  // namespace tubalis

#endif  // TUBALIS_COMPARE_COMPARE_H_
