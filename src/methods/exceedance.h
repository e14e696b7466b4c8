// The sizing tolerance of an in-line inspection tool as a normal depth
// error, and the probability of exceedance it leads to: the chance that a
// defect's true depth lies beyond the depth a method allows at MAOP. The
// allowable depth is capped at the method's depth limit, so this is the
// probability that the defect's ERF is 1 or more, not a probability of
// burst.
#ifndef TUBALIS_METHODS_EXCEEDANCE_H_
#define TUBALIS_METHODS_EXCEEDANCE_H_

#include <optional>
#include <string>

namespace tubalis {

// Phi(x), the standard normal distribution, by erfc so that the lower tail
// keeps its digits: Phi(-10) -> 7.6198530241605e-24.
double NormalCdf(double x);

// 1 - Phi(x), likewise without cancellation: NormalUpper(10) ->
// 7.6198530241605e-24, NormalUpper(0) -> 0.5 exactly.
double NormalUpper(double x);

// Phi^-1(p) for p in (0, 1) to full double precision: a rational first
// estimate refined by Halley steps on Phi computed with erfc.
//   0.5 -> 0, 0.9 -> 1.2815515655446004, 0.975 -> 1.959963984540054,
//   1e-300 -> -37.047096
// Throws InputError for p not in (0, 1).
double InverseNormal(double p);

// z for a two-sided certainty in per cent: Phi^-1(0.5 + certainty / 200);
// the true depth lies within +- z sd of the reported one with that
// probability. 80 -> 1.2815515655446004. Throws InputError unless the
// certainty lies in (0, 100).
double CertaintyZ(double certainty_percent);

// The standard deviation of the depth error, tolerance / z (mm).
double DepthSd(double tolerance_mm, double certainty_percent);

// The probability that the true depth, normal around `depth_mm` with
// `sd_mm` now and growing at `rate` mm/year with a spread `rate_sd` mm/year,
// exceeds `allowable_mm` after `years`:
//   1 - Phi((allowable - depth - rate T) / sqrt(sd^2 + (rate_sd T)^2))
// computed as NormalUpper, so that tiny values keep their digits. With no
// spread at all (sd 0 and no rate spread) the depth is certain: 1 when it
// exceeds the allowable depth, else 0.
//   allowable = depth -> 0.5; allowable = depth + z(80 %) sd -> 0.1
double ProbabilityOfExceedance(double depth_mm, double sd_mm,
                               double allowable_mm, double rate = 0,
                               double rate_sd = 0, double years = 0);

// The years until ProbabilityOfExceedance(..., years) reaches `target`:
// 0 when it does already, the smallest double T in (0, horizon] at which it
// does (found by bisection to the last bit), nullopt when it does not within
// `horizon` years. The probability falls with T nowhere before the first
// crossing (the argument of Phi only falls while the allowable depth is
// ahead; once behind, the search stops at the argument's lowest point), so
// the first crossing is the one found.
std::optional<double> YearsToProbability(double depth_mm, double sd_mm,
                                         double allowable_mm, double rate,
                                         double rate_sd, double target,
                                         double horizon = 100.0);

// A PoE for reading, with the decimal mark: below 0.1 in scientific form
// with two significant digits, 3.2e-5 -> "3,2·10⁻⁵", 7.6e-24 -> "7,6·10⁻²⁴";
// from 0.1 on two decimals, 0.5 -> "0,50", 1 -> "1,00"; 0 -> "0".
std::string PoeText(double poe, char decimal);

}  // namespace tubalis

#endif  // TUBALIS_METHODS_EXCEEDANCE_H_
