#include "compare/matching.h"
#include "row_name.h"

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
                         test_support::RowName<ClockCase>);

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

// The rules the comparison of real runs uses: surface a soft cue when a
// run does not tell surfaces apart, sizes a heavy-tailed cost that never
// vetoes, the clock against the pair's offset, place and clock as the
// lesser of a core and a tail.
MatchModel RealRunModel() {
  MatchModel model = QuarterModel();
  model.surface_veto = false;
  model.size_gate = false;
  return model;
}

TEST(PairCost, SurfaceIsASoftCueWithoutTheVeto) {
  RunAnomaly internal = At(100.25, 3.25, 3);
  internal.internal = true;
  // 1 + 1 + 3 ln(1 + 1/3) for the depth, + 2 for the surface.
  const double same = PairCost(At(100, 3), At(100.25, 3.25, 3), OdometerMap(),
                               RealRunModel());
  EXPECT_DOUBLE_EQ(same, 2 + 3 * std::log1p(1.0 / 3));
  EXPECT_DOUBLE_EQ(
      PairCost(At(100, 3), internal, OdometerMap(), RealRunModel()), same + 2);
}

TEST(PairCost, SizesNeverVetoAndGrowOnlyWithTheLog) {
  // Depth 4 mm off (4 standard deviations) and a length five times longer.
  RunAnomaly longer = At(100, 3, 6);
  longer.length_mm = 200;
  MatchModel model = RealRunModel();
  model.length_sigma_mm = 40;
  const double cost = PairCost(At(100, 3), longer, OdometerMap(), model);
  EXPECT_DOUBLE_EQ(cost, 3 * std::log1p(16.0 / 3) +
                             0.5 * 3 * std::log1p(16.0 / 3));
  // Place and clock keep the gate.
  EXPECT_EQ(PairCost(At(100, 3), At(101, 3), OdometerMap(), model), kInf);
  EXPECT_EQ(PairCost(At(100, 0.5), At(100, 1.5), OdometerMap(), model), kInf);
}

TEST(PairCost, ClockAgainstTheLearntOffsetAroundTheCircle) {
  MatchModel model = RealRunModel();
  model.clock_mean_h = 0.5;
  // 11:45 read as 0:15 by a tool half an hour ahead: no clock cost.
  EXPECT_DOUBLE_EQ(
      PairCost(At(100, 11.75), At(100, 0.25), OdometerMap(), model), 0);
  // The offset wanders: -0.5 h at 0 m, +0.5 h at 1000 m.
  model.clock_offsets = {{0, -0.5}, {1000, 0.5}};
  EXPECT_DOUBLE_EQ(ClockOffsetAt(model, 500), 0);
  EXPECT_DOUBLE_EQ(ClockOffsetAt(model, -10), -0.5);
  EXPECT_DOUBLE_EQ(ClockOffsetAt(model, 750), 0.25);
  EXPECT_DOUBLE_EQ(PairCost(At(750, 3), At(750, 3.25), OdometerMap(), model),
                   0);
}

TEST(PairCost, PlaceCostsTheLesserOfCoreAndTail) {
  MatchModel model = RealRunModel();
  model.distance_core_sigma_m = 0.02;
  model.distance_sigma_m = 0.1;
  // 0.02 m off: the core's 1. 0.2 m off: the tail's 4 + 4 (the core's
  // would be 100). 0.4 m: at the gate.
  EXPECT_NEAR(PairCost(At(100, 3), At(100.02, 3), OdometerMap(), model), 1,
              1e-9);
  EXPECT_NEAR(PairCost(At(100, 3), At(100.2, 3), OdometerMap(), model), 8,
              1e-9);
  EXPECT_EQ(PairCost(At(100, 3), At(100.4, 3), OdometerMap(), model), kInf);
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

// Two readings of one anomaly seven years apart as real runs give them:
// 3.5 cm apart after alignment, the later one reported five times longer,
// their clocks `minutes` apart after the learnt offset of 15 minutes. The
// earlier run has no other anomaly within a metre; the later run none
// within half a metre and two hours. The judging is as learnt on real
// runs: clocks within 15 minutes (core 7), places within 8 cm (core 2).
MatchModel LearntOnRealRuns() {
  MatchModel model;
  model.distance_sigma_m = 0.08;
  model.distance_core_sigma_m = 0.02;
  model.clock_sigma_h = 0.25;
  model.clock_core_sigma_h = 0.12;
  model.clock_mean_h = 0.25;
  model.depth_mean_mm = 0.5;
  model.depth_sigma_mm = 0.35;
  model.surface_veto = false;
  model.size_gate = false;
  return model;
}

RunAnomaly Reading(double distance, double clock, double depth,
                   double length) {
  RunAnomaly a = At(distance, clock, depth);
  a.length_mm = length;
  return a;
}

struct LoneRuns {
  InspectionRun previous;
  InspectionRun current;
};

LoneRuns LoneAnomaly(double minutes) {
  LoneRuns runs;
  runs.previous = RunOf({Reading(100, 3, 2, 40), Reading(101.05, 3, 2, 40)});
  runs.current = RunOf({Reading(100.035, 3.25 + minutes / 60, 2.5, 200),
                        Reading(100.55, 3.25, 2.5, 40),
                        Reading(100.2, 3.25 + 2.1, 2.5, 40)});
  return runs;
}

struct LoneCase {
  std::string name;
  double minutes;
  bool paired;
};

// Place (0.035 / 0.02)^2, clock 4, length 0.5 * 3 ln(1 + (160 / 30)^2 / 3):
// 10.5869 in all, confidence 1 - exp(-(20 - 10.5869) / 2) = 0.99096; at 44
// minutes the clock's own term (0.7333 / 0.25)^2 + 4 would make it 19.19,
// too close to leaving both alone, and at 60 it is at the gate.
const LoneCase kLoneCases[] = {
    {"FortyFourMinutes", 44, true},
    {"SixtyMinutes", 60, true},
    {"EightyNineMinutes", 89, true},
    {"NinetyOneMinutes", 91, false},
};

class LonePairTest : public ::testing::TestWithParam<LoneCase> {};

TEST_P(LonePairTest, PairsTwoLoneAnomaliesWithinNinetyMinutes) {
  const LoneRuns runs = LoneAnomaly(GetParam().minutes);
  const MatchResult result = MatchAnomalies(runs.previous, runs.current,
                                            OdometerMap(), LearntOnRealRuns());
  if (!GetParam().paired) {
    EXPECT_TRUE(result.matches.empty());
    EXPECT_EQ(result.not_found_again, (std::vector<int>{0, 1}));
    return;
  }
  ASSERT_EQ(result.matches.size(), 1u);
  EXPECT_EQ(result.matches[0].previous, 0);
  EXPECT_EQ(result.matches[0].current, 0);
  EXPECT_NEAR(result.matches[0].cost, 10.586915047458364, 1e-12);
  EXPECT_NEAR(result.matches[0].confidence, 0.9909640342996371, 1e-12);
  EXPECT_TRUE(result.declined.empty());
  EXPECT_EQ(result.not_found_again, std::vector<int>{1});
  EXPECT_EQ(result.new_anomalies, (std::vector<int>{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Cases, LonePairTest, ::testing::ValuesIn(kLoneCases),
                         test_support::RowName<LoneCase>);

// Another anomaly of either run within the place gate and 90 minutes of
// clock, paired or not, may be the one: no lone pair is made.
struct NeighbourCase {
  std::string name;
  std::vector<RunAnomaly> previous_more;
  std::vector<RunAnomaly> current_more;
  size_t matches;  // of the neighbours among themselves
};

const NeighbourCase kNeighbourCases[] = {
    {"LaterAnomalyEightyMinutesOff", {}, {Reading(100.2, 3.25 + 80.0 / 60, 2.5, 40)}, 0},
    {"EarlierAnomalySeventyFourMinutesOff", {Reading(99.8, 2.5, 2, 40)}, {}, 0},
    {"NeighboursPairedWithEachOther",
     {Reading(100.25, 4.35, 2, 40)},
     {Reading(100.25, 4.6, 2.5, 40)},
     1},
};

class LoneNeighbourTest : public ::testing::TestWithParam<NeighbourCase> {};

TEST_P(LoneNeighbourTest, KeepsTheAnomaliesApart) {
  LoneRuns runs = LoneAnomaly(44);
  for (const RunAnomaly& a : GetParam().previous_more) {
    runs.previous.anomalies.push_back(a);
  }
  for (const RunAnomaly& a : GetParam().current_more) {
    runs.current.anomalies.push_back(a);
  }
  const MatchResult result = MatchAnomalies(runs.previous, runs.current,
                                            OdometerMap(), LearntOnRealRuns());
  ASSERT_EQ(result.matches.size(), GetParam().matches);
  for (const AnomalyMatch& m : result.matches) {
    EXPECT_NE(m.previous, 0);
    EXPECT_NE(m.current, 0);
  }
  EXPECT_EQ(result.not_found_again.front(), 0);
  EXPECT_EQ(result.new_anomalies.front(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoneNeighbourTest,
                         ::testing::ValuesIn(kNeighbourCases),
                         test_support::RowName<NeighbourCase>);

TEST(LonePairCost, CountsTheClockAsFourWithinNinetyMinutes) {
  // As PairCost's worked example, the clock 44 minutes off: 1 + 4 + 1.
  EXPECT_EQ(LonePairCost(At(100, 3), At(100.25, 3 + 44.0 / 60, 3),
                         OdometerMap(), QuarterModel()),
            6);
  EXPECT_EQ(LonePairCost(At(100, 3), At(100.25, 3 + 91.0 / 60, 3),
                         OdometerMap(), QuarterModel()),
            kInf);
  // Place and surface rule as in PairCost.
  EXPECT_EQ(LonePairCost(At(100, 3), At(101, 3.5, 3), OdometerMap(),
                         QuarterModel()),
            kInf);
  RunAnomaly internal = At(100.25, 3.5, 3);
  internal.internal = true;
  EXPECT_EQ(LonePairCost(At(100, 3), internal, OdometerMap(), QuarterModel()),
            kInf);
}

}  // namespace
}  // namespace tubalis
