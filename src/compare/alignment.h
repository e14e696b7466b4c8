// Alignment of two runs of the same line: where a distance read by the
// previous run's odometer lies on the current run's odometer. The two
// odometers disagree by metres over a few kilometres (a different wheel
// slip, a different start) and not even by one constant scale.
#ifndef TUBALIS_COMPARE_ALIGNMENT_H_
#define TUBALIS_COMPARE_ALIGNMENT_H_

#include <vector>

#include "compare/run.h"

namespace tubalis {

// A point both odometers agree on: the same place read by each.
struct Knot {
  double previous_m = 0;
  double current_m = 0;
};

// Previous odometer -> current odometer, piecewise-linear through the knots
// and, beyond the first and the last knot, along the overall scale.
//   OdometerMap(1.5, 2.0).ToCurrent(4)                   -> 8
//   OdometerMap({{0, 0}, {10, 12}}, 1.25).ToCurrent(5)   -> 6
//   OdometerMap({{0, 0}, {10, 12}}, 1.25).ToCurrent(20)  -> 24.5
//   OdometerMap({{0, 0}, {10, 12}}, 1.25).ToCurrent(-10) -> -12.5
//   OdometerMap({{5, 7}}, 2.0).ToCurrent(6)              -> 9
class OdometerMap {
 public:
  // The identity.
  OdometerMap() = default;
  // current = scale * previous + offset.
  OdometerMap(double scale, double offset);
  // Knots strictly increasing on both odometers (asserted); with none, the
  // map is scale * previous. `drift` (m per m) is how far the odometers may
  // wander apart between knots, when the knots are not the only places the
  // map was fitted to.
  OdometerMap(std::vector<Knot> knots, double scale, double drift = 0);

  double ToCurrent(double previous_m) const;

  // How far ToCurrent may be off (one standard deviation) at a place
  // `distance` from the nearest knot: drift * distance; 0 without knots.
  //   OdometerMap({{0, 0}, {100, 100}}, 1, 0.01).Uncertainty(30) -> 0.3
  //   OdometerMap({{0, 0}, {100, 100}}, 1, 0.01).Uncertainty(-50) -> 0.5
  double Uncertainty(double previous_m) const;

  const std::vector<Knot>& knots() const { return knots_; }
  double scale() const { return scale_; }

 private:
  std::vector<Knot> knots_;
  double scale_ = 1;
  double offset_ = 0;  // used only without knots
  double drift_ = 0;
};

// A girth weld found in both runs: indices into previous.welds and
// current.welds.
struct WeldPair {
  int previous = 0;
  int current = 0;
};

// The welds matched by their pattern of joint lengths and the map through
// them (a knot per matched weld).
struct WeldAlignment {
  std::vector<WeldPair> pairs;  // increasing on both odometers
  OdometerMap map;
  // Standard deviation of the core of one joint's length difference, m, as
  // learnt from the pair.
  double joint_sigma_m = 0;
};

// Least number of welds each run needs before its welds are used at all.
constexpr int kMinWeldsToAlign = 6;

// Matches the two weld sequences by the lengths of the joints between them.
// Copes with a weld one run missed (two joints of one run stand for one of
// the other) and with a replaced pipe (a few welds of each run around it
// have no partner), and with the runs starting or ending at different
// welds. Both runs must hold at least kMinWeldsToAlign welds (asserted).
//   previous welds at 0, 12.0, 23.5, 36.1, 47.9, 60.2, 71.0 and current the
//   same read 0.2 % longer, the weld at 23.5 missing in current -> the six
//   other welds paired, 23.5 maps between 12.0 and 36.1.
// Throws CompareError naming both runs when fewer than max(5, half the welds
// of the run with fewer) find a partner: the runs are not of the same line,
// or not of the same stretch of it.
WeldAlignment AlignOnWelds(const InspectionRun& previous,
                           const InspectionRun& current);

// A first straight-line map found from the anomalies' own pattern, for runs
// without welds: the scale and offset under which the most distinctive
// (deepest) anomalies of the two runs fall on each other, regardless of how
// far apart the odometers start. `spread_m` is the root mean square of the
// distance residuals of the pairs that agree with it (the odometers' slow
// wander included), at least 0.1 m.
struct CoarseAlignment {
  OdometerMap map;
  double spread_m = 0;
};

// Scales from 0.98 to 1.02 are searched. Throws CompareError naming both
// runs when either holds fewer than 3 anomalies (vendor clusters do not
// count) or no scale and offset bring clearly more anomalies together than
// chance would.
CoarseAlignment AlignOnAnomalies(const InspectionRun& previous,
                                 const InspectionRun& current);

// The map through matched anomalies (previous, current distances, any
// order): a knot at each pair (skipping pairs less than 1 m after the last
// knot) on the straight line fitted to the pairs within 50 m either side
// (at least the 3 nearest), or on their mean offset when those lie within a
// few metres; beyond the ends the overall scale of a straight line fitted to
// all pairs. That scale is 1, with the mean difference as offset, when the
// pairs span less than 100 m or the fit leaves 0.98..1.02. Fewer than 3
// pairs give that straight line alone; no pairs, the identity. The drift is
// 1 %: between the pairs the odometers' wander is not known.
//   pairs at 0, 10, .., 990 m, current = 1.001 * previous + 3
//     -> knots on that line; ToCurrent(2000) -> 2005
OdometerMap MapThroughPairs(std::vector<Knot> pairs);

}  // namespace tubalis

#endif  // TUBALIS_COMPARE_ALIGNMENT_H_
