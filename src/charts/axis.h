// Scaling of one chart axis from the data it shows: the largest value is
// rounded up and the smallest down to one significant decimal digit (two
// when the leading digit is 1 and the axis asks for the refinement); the
// span between them is rounded up the same way and hung below the rounded
// top; the number of tick intervals follows from the span's leading digit.
#ifndef TUBALIS_CHARTS_AXIS_H_
#define TUBALIS_CHARTS_AXIS_H_

#include <limits>
#include <optional>

// The extended holding and the decade splitting below round in the x87
// extended format; their roundings decide the axes drawn.
static_assert(std::numeric_limits<long double>::digits == 64,
              "chart axes are rounded in the x87 extended format");

namespace tubalis {

// How the rounded values of an axis are held. The vertical axis of a chart
// keeps everything from the data extent to Range and Lo in extended
// precision; the horizontal (d/t) axis holds its extent, Hi, Lo and Range
// each as a double. Step and Scale are doubles on both. The difference
// decides roundings: a span of 1.2 - 0.8 is just above 0.4 in extended
// precision (Range 0.5) but just below it in doubles (Range 0.4).
enum class AxisPrecision { kExtended, kDouble };

struct TChartAxis {
  long double Hi = 0;     // value at the top or right end
  long double Lo = 0;     // value at the bottom or left end: Hi - Range
  long double Range = 0;  // rounded span, > 0
  int Intervals = 0;      // 3 to 20 tick intervals
  double Step = 0;        // Range / Intervals
  double Scale = 0;       // drawing units per unit of value: length / Range
};

struct Decade {
  long double mantissa = 0;  // 1 <= |mantissa| < 10, sign of x
  int exponent = 0;
};

// x as mantissa * 10^exponent, each division or multiplication by 10
// rounded to extended precision, so a double just below a decimal value
// keeps a mantissa just below the digit:
//   SplitDecade(1370)  -> {1.37, 3}
//   SplitDecade(-0.53) -> {-5.3, -1}
//   SplitDecade(0.7)   -> {6.99999999999999955591, -1}  (0.7 is a double)
// nullopt for 0, infinity or NaN (the loops would never end).
std::optional<Decade> SplitDecade(long double x);

// 10^e in extended precision by repeated squaring; the reciprocal of
// 10^|e| for a negative e: PowerOfTen(3) -> 1000, PowerOfTen(-1) -> 0.1L.
long double PowerOfTen(int e);

// Fits an axis of `length` drawing units to the data extent
// [smallest, largest]. With `refine`, a mantissa below 2 keeps a second
// digit (1.37 -> 1.4 rather than 2).
//   (0.42, 1.37, 464, refine)   -> Hi 1.4, Lo 0.4, Range 1, 10 intervals
//   (0.05, 0.55, 894, no)       -> Hi 0.6, Lo 0, Range 0.6, 6 intervals
//   (-0.53, -0.21, 464, refine) -> Hi -0.2, Lo -0.7, Range 0.5, 5 intervals
// nullopt when the extent cannot be rounded: a smallest or largest value of
// 0, infinity or NaN, a zero (or negative) span after rounding (a single
// value with a whole-numbered mantissa such as 0.5), or a result that does
// not fit the holding precision.
std::optional<TChartAxis> FitAxis(long double smallest, long double largest,
                                  int length, bool refine,
                                  AxisPrecision precision);

}  // namespace tubalis

#endif  // TUBALIS_CHARTS_AXIS_H_
