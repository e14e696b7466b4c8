#include "methods/exceedance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "common/error.h"
#include "row_name.h"

namespace tubalis {
namespace {

using test_support::RowName;

// Quantiles of the standard normal distribution as the tables give them.
struct Quantile {
  std::string name;
  double p;
  double z;
};

class InverseNormalTable : public testing::TestWithParam<Quantile> {};

TEST_P(InverseNormalTable, MatchesTheTabulatedQuantile) {
  const Quantile& q = GetParam();
  EXPECT_NEAR(InverseNormal(q.p), q.z, 1e-12);
  // The lower tail by symmetry, and the distribution back again.
  EXPECT_NEAR(InverseNormal(1.0 - q.p), -q.z, 1e-12);
  EXPECT_NEAR(NormalCdf(InverseNormal(q.p)), q.p, 4e-16);
}

INSTANTIATE_TEST_SUITE_P(
    Tabulated, InverseNormalTable,
    testing::Values(Quantile{"p90", 0.90, 1.281551565545},
                    Quantile{"p95", 0.95, 1.644853626951},
                    Quantile{"p975", 0.975, 1.959963984540},
                    Quantile{"p99", 0.99, 2.326347874041},
                    Quantile{"p995", 0.995, 2.575829303549},
                    Quantile{"p999", 0.999, 3.090232306168},
                    Quantile{"p9999", 0.9999, 3.719016485456},
                    Quantile{"p75", 0.75, 0.674489750196},
                    Quantile{"p60", 0.60, 0.253347103136}),
    RowName<Quantile>);

TEST(CertaintyZ, TwoSidedCertaintiesOfStatedToolTolerances) {
  EXPECT_NEAR(CertaintyZ(80), 1.281551565545, 1e-12);
  EXPECT_NEAR(CertaintyZ(90), 1.644853626951, 1e-12);
  EXPECT_NEAR(CertaintyZ(95), 1.959963984540, 1e-12);
  EXPECT_EQ(InverseNormal(0.5), 0.0);
}

TEST(InverseNormal, DeepTailsKeepTheirDigits) {
  // Phi(-10) = 7.6198530241605e-24: the quantile comes back to -10.
  EXPECT_NEAR(InverseNormal(7.6198530241605269e-24), -10.0, 1e-12);
  const double z = InverseNormal(1e-300);
  EXPECT_NEAR(NormalCdf(z) / 1e-300, 1.0, 1e-13);
  EXPECT_TRUE(std::isfinite(
      InverseNormal(std::numeric_limits<double>::denorm_min())));
}

TEST(InverseNormal, RefusesWhatIsNoProbability) {
  for (const double p : {0.0, 1.0, -0.1, 1.5, std::nan("")}) {
    EXPECT_THROW(InverseNormal(p), InputError) << p;
  }
  for (const double c : {0.0, 100.0, -5.0, 120.0}) {
    EXPECT_THROW(CertaintyZ(c), InputError) << c;
  }
}

TEST(ProbabilityOfExceedance, ChecksOfTheModel) {
  const double sd = DepthSd(0.8, 80);  // 10 % of an 8 mm wall
  EXPECT_EQ(ProbabilityOfExceedance(3.0, sd, 3.0), 0.5);
  EXPECT_NEAR(ProbabilityOfExceedance(3.0, sd, 3.0 + CertaintyZ(80) * sd), 0.1,
              1e-12);
  const double tiny = ProbabilityOfExceedance(3.0, 0.1, 3.0 + 10 * 0.1);
  EXPECT_NEAR(tiny / 7.6198530241605e-24, 1.0, 1e-9);
  // Far above the allowable depth nothing cancels: 1e-300 keeps its digits.
  const double z300 = -InverseNormal(1e-300);
  EXPECT_NEAR(ProbabilityOfExceedance(0.0, 1.0, z300) / 1e-300, 1.0, 1e-12);
  // Deeper than allowed: above one half.
  EXPECT_GT(ProbabilityOfExceedance(4.0, sd, 3.0), 0.5);
  // No spread: certain either way.
  EXPECT_EQ(ProbabilityOfExceedance(3.0, 0.0, 3.5), 0.0);
  EXPECT_EQ(ProbabilityOfExceedance(3.5, 0.0, 3.0), 1.0);
}

TEST(ProbabilityOfExceedance, OverTimeWithTheRateAndItsSpread) {
  // d 2, sd 0.5, d_allow 4, r 0.2, s_r 0.05, T 5:
  // (4 - 2 - 1) / sqrt(0.25 + 0.0625) = 1 / 0.5590169943749474
  const double expected = NormalUpper(1.0 / std::sqrt(0.3125));
  EXPECT_NEAR(ProbabilityOfExceedance(2.0, 0.5, 4.0, 0.2, 0.05, 5.0), expected,
              1e-15);
}

TEST(YearsToProbability, FirstYearTheTargetIsReached) {
  // Without rate spread: (d_allow - d - r T) / sd = z, z = -Phi^-1(target).
  const double sd = 0.5;
  const double target = 1e-3;
  const double z = -InverseNormal(target);
  const auto years = YearsToProbability(2.0, sd, 4.0, 0.2, 0.0, target);
  ASSERT_TRUE(years);
  EXPECT_NEAR(*years, (2.0 - z * sd) / 0.2, 1e-9);
  // The smallest double at which it is reached.
  EXPECT_GE(ProbabilityOfExceedance(2.0, sd, 4.0, 0.2, 0.0, *years), target);
  EXPECT_LT(ProbabilityOfExceedance(2.0, sd, 4.0, 0.2, 0.0,
                                    std::nextafter(*years, 0.0)),
            target);
  // Reached already: 0; never within the horizon: absent.
  EXPECT_EQ(YearsToProbability(3.9, sd, 4.0, 0.2, 0.0, target), 0.0);
  EXPECT_FALSE(YearsToProbability(2.0, sd, 4.0, 0.0, 0.0, target));
  EXPECT_FALSE(YearsToProbability(2.0, sd, 40.0, 0.2, 0.0, target));
  // With a rate spread the target comes sooner.
  const auto spread = YearsToProbability(2.0, sd, 4.0, 0.2, 0.05, target);
  ASSERT_TRUE(spread);
  EXPECT_LT(*spread, *years);
  // A target above one half with the allowable depth behind today's: the
  // probability is highest at r sd^2 / (|margin| s_r^2) and falls after.
  // d 4.1, d_allow 4, sd 0.5, r 0.01, s_r 0.1: peak at 2.5 years.
  const double peak = ProbabilityOfExceedance(4.1, 0.5, 4.0, 0.01, 0.1, 2.5);
  const auto late = YearsToProbability(4.1, 0.5, 4.0, 0.01, 0.1, peak * 0.999);
  ASSERT_TRUE(late);
  EXPECT_LT(*late, 2.5);
  EXPECT_FALSE(YearsToProbability(4.1, 0.5, 4.0, 0.01, 0.1, peak * 1.001));
}

// The first double at which the target is reached, by plain bisection over
// [0, 100]: what YearsToProbability's narrowed search must agree with.
std::optional<double> PlainSearch(double d, double sd, double allow, double r,
                                  double s, double target) {
  const auto reached = [&](double t) {
    return ProbabilityOfExceedance(d, sd, allow, r, s, t) >= target;
  };
  if (reached(0)) return 0.0;
  double lo = 0, hi = 100;
  if (!reached(hi)) return std::nullopt;
  for (;;) {
    const double mid = lo + 0.5 * (hi - lo);
    if (mid <= lo || mid >= hi) return hi;
    (reached(mid) ? hi : lo) = mid;
  }
}

TEST(YearsToProbability, TheClosedFormStartFindsTheSameFirstDouble) {
  std::mt19937_64 random(19);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 2000; ++i) {
    const double wall = 5 + 15 * unit(random);
    const double depth = 0.8 * wall * unit(random);
    const double allow = 0.8 * wall * unit(random);
    const double sd = 0.1 * wall * unit(random) / 1.28;
    const double rate = 0.5 * unit(random);
    const double spread = i % 2 == 0 ? 0.0 : 0.1 * unit(random);
    const double target = std::pow(10.0, -6 * unit(random));
    EXPECT_EQ(YearsToProbability(depth, sd, allow, rate, spread, target),
              PlainSearch(depth, sd, allow, rate, spread, target))
        << depth << " " << sd << " " << allow << " " << rate << " " << spread
        << " " << target;
  }
}

}  // namespace
}  // namespace tubalis
