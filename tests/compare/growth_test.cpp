/*
 * Tests the depth and length growth rate between two runs of an anomaly, the check on the years
 * between runs, and the rule that picks the rate used for planning. GrowthBetween divides each
 * difference by the years, and a shrink stays negative. It rejects zero, negative and NaN years
 * with the same message as CheckYears. It raises ArithmeticError when the quotient overflows.
 * UsedGrowthRate keeps a measured rate at or above the least rate, lifts a lower one to that least
 * rate, and gives the default rate when nothing was measured.
 */
#include "compare/growth.h"
#include "row_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace tubalis {
namespace {

using ::testing::Property;
using ::testing::StrEq;
using ::testing::Throws;

struct GrowthCase {
  std::string name;
  double depth_before, depth_after, length_before, length_after, years;
  double depth_rate, length_rate;
};

// Exact binary fractions, worked by hand.
const GrowthCase kGrowthCases[] = {
    {"Grows", 2.5, 3.25, 40, 46, 3, 0.25, 2},
    {"ShrinkingKeptAsMeasured", 3.0, 2.5, 40, 40, 2, -0.25, 0},
    {"HalfAYear", 1.0, 4.0, 10, 9, 0.5, 6, -2},
    {"NoChange", 4.0, 4.0, 25, 25, 7, 0, 0},
};

class GrowthBetweenTest : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(GrowthBetweenTest, IsTheDifferenceOverTheYears) {
  const GrowthCase& c = GetParam();
  RunAnomaly before, after;
  before.depth_mm = c.depth_before;
  before.length_mm = c.length_before;
  after.depth_mm = c.depth_after;
  after.length_mm = c.length_after;
  // Worked example for HalfAYear: (4.0 - 1.0) / 0.5 gives 6 mm a year for depth, and (9 - 10) /
  // 0.5 gives -2 for length. The negative length rate is kept as measured, not clamped.
  const MeasuredGrowth growth = GrowthBetween(before, after, c.years);
  EXPECT_EQ(growth.depth_mm_per_year, c.depth_rate);
  EXPECT_EQ(growth.length_mm_per_year, c.length_rate);
}

INSTANTIATE_TEST_SUITE_P(Cases, GrowthBetweenTest,
                         ::testing::ValuesIn(kGrowthCases),
                         test_support::RowName<GrowthCase>);

struct YearsCase {
  std::string name;
  double years;
  std::string message;
};

// Negative zero is reported as 0, and -1.5 is echoed with a decimal comma, so the message formats
// the number rather than printing it raw.
const YearsCase kYearsCases[] = {
    {"Zero", 0, "Liczba lat między przebiegami musi być dodatnia (podano 0)."},
    {"NegativeZero", -0.0,
     "Liczba lat między przebiegami musi być dodatnia (podano 0)."},
    {"Negative", -1.5,
     "Liczba lat między przebiegami musi być dodatnia (podano -1,5)."},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(),
     "Liczba lat między przebiegami musi być dodatnia (podano NAN)."},
};

class YearsTest : public ::testing::TestWithParam<YearsCase> {};

TEST_P(YearsTest, MustBePositive) {
  const YearsCase& c = GetParam();
  EXPECT_THAT(
      [&] { CheckYears(c.years); },
      Throws<CompareError>(Property(&CompareError::what, StrEq(c.message))));
  // GrowthBetween must throw the same message even with default anomalies, so it checks the years
  // before it uses the depths.
  EXPECT_THAT(
      [&] { GrowthBetween(RunAnomaly(), RunAnomaly(), c.years); },
      Throws<CompareError>(Property(&CompareError::what, StrEq(c.message))));
}

INSTANTIATE_TEST_SUITE_P(Cases, YearsTest, ::testing::ValuesIn(kYearsCases),
                         test_support::RowName<YearsCase>);

TEST(GrowthBetween, OverflowOfATinySpanIsAnError) {
  RunAnomaly before, after;
  after.depth_mm = 1;
  // A 1 mm difference over a subnormal span of 1e-310 years gives a quotient beyond the double
  // range. This must be an error, not an infinite rate.
  EXPECT_THROW(GrowthBetween(before, after, 1e-310), ArithmeticError);
}

struct RuleCase {
  std::string name;
  std::optional<double> measured;
  double rate;
  GrowthRule rule;
};

// The least rate is 0.1 and the default is 0.4. A rate exactly at the least rate still counts as
// measured. A rate above the default is not capped. A negative rate is lifted to the least rate
// like any rate that is too low.
const RuleCase kRuleCases[] = {
    {"Measured", 0.3, 0.3, GrowthRule::kMeasured},
    {"MeasuredAtTheMinimum", 0.1, 0.1, GrowthRule::kMeasured},
    {"MeasuredBelowTheMinimum", 0.05, 0.1, GrowthRule::kMinimum},
    {"NegativeMeasured", -0.05, 0.1, GrowthRule::kMinimum},
    {"MeasuredAboveTheDefault", 0.9, 0.9, GrowthRule::kMeasured},
    {"NotMatched", std::nullopt, 0.4, GrowthRule::kDefault},
};

class UsedGrowthRateTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(UsedGrowthRateTest, FollowsThePlanningRule) {
  const RuleCase& c = GetParam();
  const UsedGrowth used = UsedGrowthRate(c.measured, 0.1, 0.4);
  EXPECT_EQ(used.mm_per_year, c.rate);
  EXPECT_EQ(used.rule, c.rule);
}

INSTANTIATE_TEST_SUITE_P(Cases, UsedGrowthRateTest,
                         ::testing::ValuesIn(kRuleCases),
                         test_support::RowName<RuleCase>);

}  // namespace
}  // namespace tubalis
