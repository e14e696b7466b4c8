#include "compare/matching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tubalis {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Spreads that make the hand-worked costs exact binary fractions.
MatchModel QuarterModel() {
  MatchModel model;
  model.distance_sigma_m = 0.25;
  model.clock_sigma_h = 0.25;
  model.depth_sigma_mm = 1;
  return model;
}

RunAnomaly At(double distance, double clock, double depth = 2) {
  RunAnomaly a;
  a.distance_m = distance;
  a.clock_h = clock;
  a.depth_mm = depth;
  a.length_mm = 40;
  a.width_mm = 30;
  a.wall_mm = 8;
  return a;
}

struct ClockCase {
  std::string name;
  double previous;
  double current;
  double cost;  // distance and depth add 1 each
};

const ClockCase kClockCases[] = {
    {"Same", 3, 3.25, 3},
    {"AcrossTwelveForward", 0.25, 11.75, 6},
    {"AcrossTwelveBackward", 11.75, 0.25, 6},
    {"TwelveIsZero", 0, 12, 2},
    {"FromTwelve", 12, 0.5, 6},
    {"ThreeSigmaAcrossTwelve", 11.5, 0.25, 11},
    {"AtTheGate", 0.5, 1.5, kInf},
    {"OppositeSides", 6, 0.5, kInf},
};

class PairCostClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(PairCostClockTest, TakesTheShortWayAroundTheCircle) {
  const ClockCase& c = GetParam();
  EXPECT_EQ(PairCost(At(100, c.previous), At(100.25, c.current, 3),
                     OdometerMap(), QuarterModel()),
            c.cost);
}

INSTANTIATE_TEST_SUITE_P(Cases, PairCostClockTest,
                         ::testing::ValuesIn(kClockCases),
                         [](const ::testing::TestParamInfo<ClockCase>& row) {
                           return row.param.name;
                         });

TEST(PairCost, RulesOutOtherSurfaceAndFarQuantities) {
  const MatchModel model = QuarterModel();
  RunAnomaly internal = At(100.25, 3.25, 3);
  internal.internal = true;
  EXPECT_EQ(PairCost(At(100, 3), internal, OdometerMap(), model), kInf);
  EXPECT_EQ(PairCost(At(100, 3), At(101, 3, 3), OdometerMap(), model), kInf);
  EXPECT_EQ(PairCost(At(100, 3), At(100, 3, 6), OdometerMap(), model), kInf);
  // Each term within its gate, but the sum at the unpaired cost.
  MatchModel tight = model;
  tight.unpaired_cost = 3;
  EXPECT_EQ(PairCost(At(100, 3), At(100.25, 3.25, 3), OdometerMap(), tight),
            kInf);
}

TEST(PairCost, ComparesOnTheAlignedOdometer) {
  // The current odometer reads 5 m further: 105.25 against 100 is 0.25 off.
  EXPECT_EQ(
      PairCost(At(100, 3), At(105.25, 3, 2), OdometerMap(1, 5), QuarterModel()),
      1);
}

TEST(ConfidenceFromGap, IsZeroForATieAndNearOneForAClearMatch) {
  EXPECT_EQ(ConfidenceFromGap(0), 0);
  EXPECT_NEAR(ConfidenceFromGap(2 * std::log(5.0)), 0.8, 1e-15);
  EXPECT_GT(ConfidenceFromGap(40), 0.999999);
}

InspectionRun RunOf(std::vector<RunAnomaly> anomalies) {
  InspectionRun run;
  run.anomalies = std::move(anomalies);
  return run;
}

TEST(MatchAnomalies, DeclinesTwoNearlyEqualPartners) {
  const InspectionRun previous = RunOf({At(100, 3)});
  const InspectionRun current = RunOf({At(99.95, 3), At(100.05, 3)});
  const MatchResult result =
      MatchAnomalies(previous, current, OdometerMap(), MatchModel());
  EXPECT_TRUE(result.matches.empty());
  ASSERT_EQ(result.declined.size(), 1u);
  EXPECT_LT(result.declined[0].confidence, 0.01);
  EXPECT_EQ(result.new_anomalies, (std::vector<int>{0, 1}));
  EXPECT_EQ(result.not_found_again, std::vector<int>{0});
}

TEST(MatchAnomalies, TakesTheClearlyBetterPartner) {
  const InspectionRun previous = RunOf({At(100, 3)});
  const InspectionRun current = RunOf({At(100.4, 3), At(100, 3)});
  const MatchResult result =
      MatchAnomalies(previous, current, OdometerMap(), MatchModel());
  ASSERT_EQ(result.matches.size(), 1u);
  EXPECT_EQ(result.matches[0].previous, 0);
  EXPECT_EQ(result.matches[0].current, 1);
  // The other partner costs (0.4 / 0.15)^2 more.
  EXPECT_NEAR(result.matches[0].confidence,
              1 - std::exp(-(0.4 / 0.15) * (0.4 / 0.15) / 2), 1e-9);
  EXPECT_EQ(result.new_anomalies, std::vector<int>{0});
  EXPECT_TRUE(result.not_found_again.empty());
}

TEST(MatchAnomalies, AssignsAGroupAsAWhole) {
  // Previous 1 lies nearest to current 0; taking that pair first would
  // leave previous 0 with current 1, 0.5 m away. The best whole assignment
  // pairs 0 with 0 and 1 with 1.
  const InspectionRun previous = RunOf({At(100, 3), At(100.3, 3)});
  const InspectionRun current = RunOf({At(100.2, 3), At(100.5, 3)});
  const MatchResult result =
      MatchAnomalies(previous, current, OdometerMap(), MatchModel());
  ASSERT_EQ(result.matches.size(), 2u);
  EXPECT_EQ(result.matches[0].previous, 0);
  EXPECT_EQ(result.matches[0].current, 0);
  EXPECT_EQ(result.matches[1].previous, 1);
  EXPECT_EQ(result.matches[1].current, 1);
}

TEST(MatchAnomalies, KeepsVendorClustersOut) {
  RunAnomaly cluster = At(100, 3);
  cluster.vendor_cluster = true;
  const InspectionRun previous = RunOf({cluster, At(200, 6)});
  const InspectionRun current = RunOf({At(100, 3), At(200, 6), cluster});
  const MatchResult result =
      MatchAnomalies(previous, current, OdometerMap(), MatchModel());
  ASSERT_EQ(result.matches.size(), 1u);
  EXPECT_EQ(result.matches[0].previous, 1);
  EXPECT_EQ(result.matches[0].current, 1);
  EXPECT_EQ(result.new_anomalies, std::vector<int>{0});
  EXPECT_TRUE(result.not_found_again.empty());
}

TEST(MatchAnomalies, LooksForPartnersWiderWhereTheMapIsUncertain) {
  // 3 m from the nearest knot with a drift of 0.25 the map may be 0.75 m
  // off: a partner 0.9 m away is still found.
  const OdometerMap map({{0, 0}, {97, 97}}, 1, 0.25);
  const InspectionRun previous = RunOf({At(100, 3)});
  const InspectionRun current = RunOf({At(100.9, 3)});
  EXPECT_EQ(MatchAnomalies(previous, current, map, MatchModel()).matches.size(),
            1u);
  EXPECT_TRUE(MatchAnomalies(previous, current, OdometerMap(), MatchModel())
                  .matches.empty());
}

}  // namespace
}  // namespace tubalis
