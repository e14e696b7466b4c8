#include "methods/exceedance.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <numbers>
#include <string>

#include "common/error.h"
#include "common/number_forms.h"

namespace tubalis {
namespace {

constexpr double kSqrt2 = std::numbers::sqrt2;
// 1 / sqrt(2 pi), the standard normal density at 0.
constexpr double kDensityAtZero = 0.3989422804014327;

// Below this Phi(x) is smaller than the least double and the density
// underflows: the search for a quantile stays above it.
constexpr double kLowestQuantile = -38.5;

// Phi^-1(p) for p in (0, 0.5]: Halley steps on Phi(x) - p from a tail
// estimate, kept inside a bracket that shrinks with every step (a step
// leaving it is replaced by the bracket's midpoint), until a step no longer
// moves x.
double LowerQuantile(double p) {
  if (p == 0.5) return 0.0;
  double lo = kLowestQuantile;
  double hi = 0.0;
  double x = std::max(-std::sqrt(-2.0 * std::log(p)), lo);
  for (int i = 0; i < 200; ++i) {
    const double f = NormalCdf(x) - p;
    if (f == 0) return x;
    if (f < 0) {
      lo = x;
    } else {
      hi = x;
    }
    const double density = kDensityAtZero * std::exp(-0.5 * x * x);
    double next = 0.5 * (lo + hi);
    if (density > 0) {
      const double u = f / density;
      const double halley = x - u / (1.0 + 0.5 * x * u);
      if (std::isfinite(halley) && halley > lo && halley < hi) next = halley;
    }
    if (next == x || lo >= hi) return x;
    // Converged: the step is below a unit in the last place of x.
    if (std::fabs(next - x) <= 2e-16 * std::fabs(x)) return next;
    x = next;
  }
  return x;
}

const char* const kSuperscripts[] = {"⁰", "¹", "²", "³", "⁴",
                                     "⁵", "⁶", "⁷", "⁸", "⁹"};

// z with NormalUpper(z) = target, for a target below one half; the last
// one is kept, as a plan asks for one target thousands of times.
double UpperQuantile(double target) {
  thread_local double last_target = -1;
  thread_local double last_z = 0;
  if (target != last_target) {
    last_z = -InverseNormal(target);
    last_target = target;
  }
  return last_z;
}

// The T at which (margin - rate T) / sqrt(sd^2 + (rate_sd T)^2) falls to
// z(target), by the quadratic (margin - r T)^2 = z^2 (sd^2 + s^2 T^2) on
// the side where margin - r T >= 0; absent where it has no such root or the
// target is not below one half.
std::optional<double> CrossingEstimate(double margin, double sd, double rate,
                                       double rate_sd, double target) {
  if (!(target < 0.5) || !(margin > 0) || !(rate > 0)) return std::nullopt;
  const double z = UpperQuantile(target);
  const double a = rate * rate - z * z * rate_sd * rate_sd;
  const double b = -2 * margin * rate;
  const double c = margin * margin - z * z * sd * sd;
  double t = 0;
  if (std::fabs(a) <= 1e-12 * rate * rate) {
    t = -c / b;
  } else {
    const double discriminant = b * b - 4 * a * c;
    if (!(discriminant >= 0)) return std::nullopt;
    const double root = std::sqrt(discriminant);
    // The smaller positive root.
    const double t1 = (-b - root) / (2 * a);
    const double t2 = (-b + root) / (2 * a);
    t = t1 > 0 && (t1 <= t2 || !(t2 > 0)) ? t1 : t2;
  }
  if (!(t > 0) || !std::isfinite(t) || margin - rate * t < 0) {
    return std::nullopt;
  }
  return t;
}

}  // namespace

double NormalCdf(double x) { return 0.5 * std::erfc(-x / kSqrt2); }

double NormalUpper(double x) { return 0.5 * std::erfc(x / kSqrt2); }

double InverseNormal(double p) {
  if (!(p > 0.0 && p < 1.0)) {
    throw InputError("Prawdopodobieństwo " + std::to_string(p) +
                     " nie leży w przedziale (0, 1).");
  }
  // The upper half by symmetry: 1 - p is exact for p >= 0.5.
  if (p > 0.5) return -LowerQuantile(1.0 - p);
  return LowerQuantile(p);
}

double CertaintyZ(double certainty_percent) {
  if (!(certainty_percent > 0.0 && certainty_percent < 100.0)) {
    throw InputError("Pewność " + std::to_string(certainty_percent) +
                     " % nie leży w przedziale (0, 100).");
  }
  return InverseNormal(0.5 + certainty_percent / 200.0);
}

double DepthSd(double tolerance_mm, double certainty_percent) {
  return tolerance_mm / CertaintyZ(certainty_percent);
}

double ProbabilityOfExceedance(double depth_mm, double sd_mm,
                               double allowable_mm, double rate,
                               double rate_sd, double years) {
  const double margin = (allowable_mm - depth_mm) - rate * years;
  const double spread = std::hypot(sd_mm, rate_sd * years);
  if (spread == 0) return margin < 0 ? 1.0 : 0.0;
  return NormalUpper(margin / spread);
}

std::optional<double> YearsToProbability(double depth_mm, double sd_mm,
                                         double allowable_mm, double rate,
                                         double rate_sd, double target,
                                         double horizon) {
  const auto reached = [&](double years) {
    return ProbabilityOfExceedance(depth_mm, sd_mm, allowable_mm, rate,
                                   rate_sd, years) >= target;
  };
  if (reached(0.0)) return 0.0;
  // With the allowable depth behind today's depth, the argument of Phi is
  // lowest at r sd^2 / (|d_allow - d| s_r^2) and rises after it: a target
  // not reached there is never reached.
  double hi = horizon;
  const double margin = allowable_mm - depth_mm;
  if (margin < 0 && rate_sd > 0) {
    hi = std::min(hi, rate * sd_mm * sd_mm / (-margin * rate_sd * rate_sd));
  }
  if (!(hi > 0) || !reached(hi)) return std::nullopt;
  double lo = 0.0;
  // The crossing solved in closed form first (the argument of Phi equal to
  // z = -Phi^-1(target)), then the search kept to a narrow bracket around
  // it where both its ends confirm it: the same first double as from
  // [0, hi], at a third of the steps.
  if (const auto estimate =
          CrossingEstimate(margin, sd_mm, rate, rate_sd, target)) {
    const double below = *estimate * (1 - 1e-9);
    const double above = std::min(hi, *estimate * (1 + 1e-9));
    if (below > 0 && below < above && !reached(below) && reached(above)) {
      lo = below;
      hi = above;
    }
  }
  for (;;) {
    const double mid = lo + 0.5 * (hi - lo);
    if (mid <= lo || mid >= hi) return hi;
    if (reached(mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
}

std::string PoeText(double poe, char decimal) {
  if (poe == 0) return "0";
  if (poe >= 0.1) {
    return FormatFixed(poe, {.precision = 15, .digits = 2, .decimal = decimal});
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1e", poe);
  // "3.2e-05": the mantissa, then the exponent.
  std::string mantissa(text, 3);
  mantissa[1] = decimal;
  const int exponent = std::atoi(text + 4);
  std::string out = mantissa + "·10";
  if (exponent < 0) out += "⁻";
  for (const char digit : std::to_string(std::abs(exponent))) {
    out += kSuperscripts[digit - '0'];
  }
  return out;
}

}  // namespace tubalis
