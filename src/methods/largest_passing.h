// The boundary of a condition that holds up to some value and fails beyond
// it (a safe pressure still reaching MAOP as a defect grows), found to the
// last double.
#ifndef TUBALIS_METHODS_LARGEST_PASSING_H_
#define TUBALIS_METHODS_LARGEST_PASSING_H_

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <optional>

namespace tubalis {

// Shrinks [lo, hi] around `estimate` (lo < estimate < hi), keeping
// passes(lo) and !passes(hi): steps of 1, 2, 4, ... units in the last place
// away from the estimate until passes changes. A closed form good to a few
// units costs a few calls; a poor one still ends in a valid bracket.
template <class Passes>
void NarrowToEstimate(Passes& passes, double estimate, double& lo, double& hi) {
  const double unit =
      std::nextafter(estimate, std::numeric_limits<double>::infinity()) -
      estimate;
  if (passes(estimate)) {
    lo = estimate;
    for (double step = unit;; step *= 2) {
      const double x = estimate + step;
      if (x >= hi) return;
      if (!passes(x)) {
        hi = x;
        return;
      }
      lo = x;
    }
  }
  hi = estimate;
  for (double step = unit;; step *= 2) {
    const double x = estimate - step;
    if (x <= lo) return;
    if (passes(x)) {
      lo = x;
      return;
    }
    hi = x;
  }
}

// The largest x in [lo, hi] with passes(x) true and passes(next double
// above x) false. Needs passes(lo) and !passes(hi), 0 <= lo < hi, hi far
// below the largest double. An `estimate` inside (lo, hi) (a closed form's
// answer) is tried first and narrows the bracket (NarrowToEstimate). The
// bisection runs until the midpoint equals an end, so the bracket always
// ends as two neighbouring doubles, however wide it began and whatever the
// estimate was worth.
//   passes = x * x <= 2, lo 0, hi 2 -> 1.414213562373095 (its square
//   rounds to 1.9999999999999996; the next double, sqrt(2) rounded, squares
//   to 2.0000000000000004)
template <class Passes>
double LargestPassing(Passes&& passes, double lo, double hi,
                      std::optional<double> estimate) {
  assert(0 <= lo && lo < hi && std::isfinite(hi));
  if (estimate && *estimate > lo && *estimate < hi) {
    NarrowToEstimate(passes, *estimate, lo, hi);
  }
  for (;;) {
    const double mid = lo + (hi - lo) / 2;
    if (mid == lo || mid == hi) return lo;
    if (passes(mid)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
}

}  // namespace tubalis

#endif  // TUBALIS_METHODS_LARGEST_PASSING_H_
