#include "charts/axis.h"

#include <cfloat>
#include <cmath>

namespace tubalis {
namespace {

// The horizontal axis stores each rounded value as a double; a value beyond
// the double range cannot be stored and the axis is refused instead of
// carrying an infinity.
bool FitsDouble(long double x) { return std::fabs(x) <= DBL_MAX; }

long double Hold(long double x, AxisPrecision precision) {
  return precision == AxisPrecision::kDouble ? static_cast<double>(x) : x;
}

// One rounding of FitAxis: the split, the optional refinement of a leading
// digit 1, and the ceiling (up) or floor (down) of the mantissa. Returns
// the rounded digits and their power of ten.
struct Rounded {
  long double digits;  // an integer
  int exponent;
};

std::optional<Rounded> RoundDecade(long double x, bool refine, bool up) {
  std::optional<Decade> d = SplitDecade(x);
  if (!d) return std::nullopt;
  if (refine && std::fabs(d->mantissa) < 2) {
    d->mantissa *= 10;
    d->exponent -= 1;
  }
  return Rounded{up ? std::ceil(d->mantissa) : std::floor(d->mantissa),
                 d->exponent};
}

}  // namespace

std::optional<Decade> SplitDecade(long double x) {
  if (x == 0 || !std::isfinite(x)) return std::nullopt;
  Decade d{x, 0};
  while (std::fabs(d.mantissa) >= 10) {
    d.mantissa /= 10;
    d.exponent += 1;
  }
  while (std::fabs(d.mantissa) < 1) {
    d.mantissa *= 10;
    d.exponent -= 1;
  }
  return d;
}

long double PowerOfTen(int e) {
  // Squaring keeps every power up to 10^27 exact in the 64-bit significand;
  // a negative power is one rounding of the reciprocal.
  unsigned long n = e < 0 ? -static_cast<unsigned long>(e) : e;
  long double result = 1;
  long double base = 10;
  while (n != 0) {
    if (n & 1) result *= base;
    n >>= 1;
    if (n != 0) base *= base;
  }
  return e < 0 ? 1 / result : result;
}

std::optional<TChartAxis> FitAxis(long double smallest, long double largest,
                                  int length, bool refine,
                                  AxisPrecision precision) {
  if (precision == AxisPrecision::kDouble) {
    smallest = static_cast<double>(smallest);
    largest = static_cast<double>(largest);
  }
  const std::optional<Rounded> top = RoundDecade(largest, refine, true);
  const std::optional<Rounded> bottom = RoundDecade(smallest, refine, false);
  if (!top || !bottom) return std::nullopt;
  const long double hi_value = top->digits * PowerOfTen(top->exponent);
  const long double lo0_value = bottom->digits * PowerOfTen(bottom->exponent);
  if (precision == AxisPrecision::kDouble &&
      (!FitsDouble(hi_value) || !FitsDouble(lo0_value))) {
    return std::nullopt;
  }
  TChartAxis axis;
  axis.Hi = Hold(hi_value, precision);
  const long double lo0 = Hold(lo0_value, precision);

  // A negative span only comes from smallest > largest; both it and a zero
  // span have no axis.
  if (!(axis.Hi - lo0 > 0)) return std::nullopt;
  const std::optional<Rounded> span = RoundDecade(axis.Hi - lo0, refine, true);
  if (!span) return std::nullopt;
  const long double range = span->digits * PowerOfTen(span->exponent);
  if (precision == AxisPrecision::kDouble && !FitsDouble(range)) {
    return std::nullopt;
  }
  axis.Range = Hold(range, precision);
  const int n = static_cast<int>(span->digits);
  axis.Intervals = n < 3 ? 10 * n : n;
  axis.Lo = Hold(axis.Hi - axis.Range, precision);

  const long double scale = length / axis.Range;
  const long double step = axis.Range / axis.Intervals;
  if (!FitsDouble(scale) || !FitsDouble(step) || scale == 0) {
    return std::nullopt;
  }
  axis.Scale = static_cast<double>(scale);
  axis.Step = static_cast<double>(step);
  if (axis.Scale == 0 || axis.Step == 0) return std::nullopt;
  return axis;
}

}  // namespace tubalis
