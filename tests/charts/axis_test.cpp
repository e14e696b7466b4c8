#include "charts/axis.h"
#include "row_name.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

namespace tubalis {
namespace {

// 10^-1 as the axis rounding forms it: the reciprocal of 10, rounded once to
// extended precision (0xCCCCCCCCCCCCCCCDp-67, a fifth of a unit above 0.1).
const long double kTenth = 1 / 10.0L;
const long double kHundredth = 1 / 100.0L;

using test_support::PrintTo;
using test_support::RowName;

TEST(PowerOfTen, IsExactUpwardsAndOneReciprocalDownwards) {
  EXPECT_EQ(PowerOfTen(0), 1.0L);
  EXPECT_EQ(PowerOfTen(1), 10.0L);
  EXPECT_EQ(PowerOfTen(3), 1000.0L);
  EXPECT_EQ(PowerOfTen(27), 1e27L);  // 5^27 < 2^64: still exact
  EXPECT_EQ(PowerOfTen(-1), kTenth);
  EXPECT_EQ(PowerOfTen(-2), kHundredth);
  EXPECT_EQ(PowerOfTen(-5), 1 / 100000.0L);
}

TEST(SplitDecade, KeepsADoubleJustBelowItsDigit) {
  // 0.7 is the double 0.6999999999999999555910790149937..., and every
  // multiplication by 10 is rounded to extended precision only.
  const std::optional<Decade> d = SplitDecade(0.7);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->exponent, -1);
  EXPECT_LT(d->mantissa, 7.0L);
  EXPECT_GT(d->mantissa, 6.9999999999L);
}

struct DecadeCase {
  const char* name;
  long double x;
  int exponent;
  long double floor_of_mantissa;
};

class Decades : public ::testing::TestWithParam<DecadeCase> {};

TEST_P(Decades, WriteMantissaAndExponent) {
  const DecadeCase& c = GetParam();
  const std::optional<Decade> d = SplitDecade(c.x);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->exponent, c.exponent);
  EXPECT_EQ(std::floor(d->mantissa), c.floor_of_mantissa);
  EXPECT_GE(std::fabs(d->mantissa), 1.0L);
  EXPECT_LT(std::fabs(d->mantissa), 10.0L);
}

INSTANTIATE_TEST_SUITE_P(
    SplitDecade, Decades,
    ::testing::Values(DecadeCase{"Thousands", 1370, 3, 1},
                      DecadeCase{"JustBelowTen", 9.99L, 0, 9},
                      DecadeCase{"Ten", 10, 1, 1},
                      DecadeCase{"Hundredths", 0.05, -2, 5},
                      DecadeCase{"NegativeTenths", -0.53, -1, -6},
                      DecadeCase{"MinusOne", -1, 0, -1},
                      // The subnormal double 9.9998...e-321.
                      DecadeCase{"Subnormal", 1e-320, -321, 9},
                      DecadeCase{"LargestDouble", DBL_MAX, 308, 1}),
    RowName<DecadeCase>);

TEST(SplitDecade, RefusesWhatWouldLoopForever) {
  EXPECT_FALSE(SplitDecade(0.0L));
  EXPECT_FALSE(SplitDecade(-0.0L));
  EXPECT_FALSE(SplitDecade(std::numeric_limits<long double>::infinity()));
  EXPECT_FALSE(SplitDecade(-std::numeric_limits<long double>::infinity()));
  EXPECT_FALSE(SplitDecade(std::numeric_limits<long double>::quiet_NaN()));
}

struct AxisCase {
  const char* name;
  long double smallest, largest;
  int length;
  bool refine;
  AxisPrecision precision;
  long double hi, lo, range;
  int intervals;
  double step, scale;
};

// Long defects of Length 600 in Wall 8 on D 508, SMYS 360, MAOP 7.0: the
// LongReduction 1.1 * P * (1 - d/t) / MAOP of Depth 1 and Depth 3 mm.
constexpr double kLongReductionDepth1 = 1.1225196850393702;
constexpr double kLongReductionDepth3 = 0.80179977502812148;

const AxisCase kAxisCases[] = {
    // 1.37 -> 13.7 -> 14; 0.42 -> 4; the span 14/10 - 4/10 comes out as 1.0
    // exactly (a tie to even), refined to 10 * 10^-1.
    {"Refined0_42To1_37", 0.42, 1.37, 464, true, AxisPrecision::kExtended,
     14 * kTenth, 14 * kTenth - 1, 1, 10, 0.1, 464},
    // Hi 0.6, Lo0 0.05, span 0.55 -> 6: the axis hangs 0.6 below 0.6.
    {"Plain0_05To0_55", 0.05, 0.55, 894, false, AxisPrecision::kDouble, 0.6, 0,
     0.6, 6, 0x1.9999999999999p-4, 1490},
    // A span of exactly 1 has the digit 1: 10 intervals of 0.1.
    {"Plain1To2", 1, 2, 894, false, AxisPrecision::kDouble, 2, 1, 1, 10, 0.1,
     894},
    // 0.3 - 0.2 in doubles is just below 0.1: digit 10, Range 10 * 10^-2.
    {"Plain0_2To0_3", 0.2, 0.3, 894, false, AxisPrecision::kDouble, 0.3,
     static_cast<double>(static_cast<long double>(0.3) - 0.1), 0.1, 10, 0.01,
     8940},
    // The double 0.7 lies below 0.7: as the smallest value it rounds down
    // to 0.6, so the span 0.8 - 0.6 rounds up to 0.3 (from 0.7 it would
    // have been 0.2).
    {"Smallest0_7", 0.7, 0.75, 894, false, AxisPrecision::kDouble, 0.8,
     static_cast<double>(static_cast<long double>(0.8) - 0.3), 0.3, 3,
     0x1.9999999999999p-4, 2980},
    // ... and as the largest it rounds up to 0.7 itself; 0.7 - 0.5 is just
    // below 0.2, so the digit is 2 and there are 20 intervals.
    {"Largest0_7", 0.5, 0.7, 894, false, AxisPrecision::kDouble, 0.7,
     static_cast<double>(static_cast<long double>(0.7) - 0.2), 0.2, 20, 0.01,
     4470},
    // ceil(-2.1) = -2, floor(-5.3) = -6; -2/10 + 6/10 is just above 0.4 in
    // extended precision, so the digit rounds up to 5.
    {"Minus0_53ToMinus0_21", -0.53, -0.21, 464, true, AxisPrecision::kExtended,
     -2 * kTenth, -2 * kTenth - 5 * kTenth, 5 * kTenth, 5, 0.1, 928},
    // The long-defect chart's vertical axis: Hi 1.2, Lo0 0.8, span just
    // above 0.4 in extended precision -> Range 0.5, Lo 0.7.
    {"Vertical0_802To1_12", kLongReductionDepth3, kLongReductionDepth1, 464,
     true, AxisPrecision::kExtended, 12 * kTenth, 12 * kTenth - 0.5L, 0.5L, 5,
     0.1, 928},
    // Its d/t axis, refined: 0.125 -> 12.5 -> 0.12; Hi 0.4; span 0.28 -> 3.
    {"Horizontal0_125To0_375Refined", 0.125, 0.375, 894, true,
     AxisPrecision::kDouble, 0.4,
     static_cast<double>(static_cast<long double>(0.4) - 0.3), 0.3, 3,
     0x1.9999999999999p-4, 2980},
    // Without the refinement the same extent gives 0 to 0.4.
    {"Horizontal0_125To0_375Plain", 0.125, 0.375, 894, false,
     AxisPrecision::kDouble, 0.4, 0, 0.4, 4, 0.1, 2235},
    // The d/t axis holds the rounded-down smallest value as a double too:
    // 0.9 (above 0.9) rounds up to 1; 0.375 rounds down to the double 0.3,
    // which lies below 0.3, so the span 1 - 0.3 is just above 0.7 and its
    // digit rounds up to 8 (held in extended precision, 3/10 lies above
    // 0.3 and the span below 0.7: 7 intervals from 0.3).
    {"Horizontal0_375To0_9Plain", 0.375, 0.9, 894, false,
     AxisPrecision::kDouble, 1, 1 - 0.8, 0.8, 8, 0.1, 1117.5},
};

class Fitted : public ::testing::TestWithParam<AxisCase> {};

TEST_P(Fitted, MatchesTable) {
  const AxisCase& c = GetParam();
  const std::optional<TChartAxis> axis =
      FitAxis(c.smallest, c.largest, c.length, c.refine, c.precision);
  ASSERT_TRUE(axis);
  EXPECT_EQ(axis->Hi, c.hi);
  EXPECT_EQ(axis->Lo, c.lo);
  EXPECT_EQ(axis->Range, c.range);
  EXPECT_EQ(axis->Intervals, c.intervals);
  EXPECT_EQ(axis->Step, c.step);
  EXPECT_EQ(axis->Scale, c.scale);
}

INSTANTIATE_TEST_SUITE_P(FitAxis, Fitted, ::testing::ValuesIn(kAxisCases),
                         RowName<AxisCase>);

TEST(FitAxis, HorizontalPrecisionLosesTheDigitThatExtendedKeeps) {
  // The same extent on an axis held in doubles: 1.2 - 0.8 is just below 0.4,
  // so Range is 0.4 and the axis starts at 0.8.
  const std::optional<TChartAxis> axis =
      FitAxis(kLongReductionDepth3, kLongReductionDepth1, 464, true,
              AxisPrecision::kDouble);
  ASSERT_TRUE(axis);
  EXPECT_EQ(axis->Range, 0.4);  // the double 0.4, not 0.4L
  EXPECT_EQ(axis->Intervals, 4);
  EXPECT_EQ(axis->Lo, static_cast<double>(static_cast<long double>(1.2) - 0.4));
}

TEST(FitAxis, IntervalsAreNeverOneOrTwo) {
  for (bool refine : {false, true}) {
    for (int digit = 1; digit <= 9; ++digit) {
      SCOPED_TRACE(digit);
      const std::optional<TChartAxis> axis =
          FitAxis(1, 1 + digit, 894, refine, AxisPrecision::kDouble);
      ASSERT_TRUE(axis);
      EXPECT_GE(axis->Intervals, 3);
      EXPECT_LE(axis->Intervals, 20);
    }
  }
}

const long double kInf = std::numeric_limits<long double>::infinity();
const long double kNan = std::numeric_limits<long double>::quiet_NaN();

struct RefusedCase {
  const char* name;
  long double smallest, largest;
  AxisPrecision precision;
};

const RefusedCase kRefusedCases[] = {
    {"Smallest0", 0, 0.5, AxisPrecision::kDouble},
    {"Largest0", -0.5, 0, AxisPrecision::kExtended},
    {"Both0", 0, 0, AxisPrecision::kDouble},
    {"Single0_5ZeroSpan", 0.5, 0.5, AxisPrecision::kDouble},
    {"Single1_0RefinedZeroSpan", 1, 1, AxisPrecision::kExtended},
    {"Infinite", 0.5, kInf, AxisPrecision::kExtended},
    {"NotANumber", kNan, 0.5, AxisPrecision::kDouble},
    {"Reversed", 0.9, 0.1, AxisPrecision::kDouble},
    {"BeyondTheDoubleRange", DBL_MAX, DBL_MAX, AxisPrecision::kDouble},
    {"ScaleBeyondTheDoubleRange", 1e-320, 2e-320, AxisPrecision::kDouble},
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, ExtentCannotBeRounded) {
  const RefusedCase& c = GetParam();
  EXPECT_FALSE(FitAxis(c.smallest, c.largest, 894, true, c.precision));
}

INSTANTIATE_TEST_SUITE_P(FitAxis, Refused, ::testing::ValuesIn(kRefusedCases),
                         RowName<RefusedCase>);

}  // namespace
}  // namespace tubalis
