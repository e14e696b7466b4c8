// The comparison on pairs of runs drawn from the differences measured
// between real runs of one line (MakeRealNoisePair): first that the drawn
// pairs do show those differences, then that the comparison pairs their
// welds and anomalies as precisely as an engineer needs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "compare/compare.h"
#include "compare/growth.h"
#include "synthetic_runs.h"

namespace tubalis {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Property;
using ::testing::Throws;

// The vector is taken by value and sorted, and the element at floor(p * (n - 1)) is returned with
// no interpolation. For example, with 5 values, p = 0.5 gives index 2 and p = 0.9 gives floor(3.6)
// = 3.
double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t k = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
  return values[k];
}

// Returns the signed shortest way from a to b on the 12-hour clock, within [-6, 6]. fmod keeps the
// sign of b - a, so d lies in (-12, 12) before folding. For a = 11.75 and b = 0.25, d is -11.5,
// and adding 12 gives +0.5.
double ClockDifference(double a, double b) {
  double d = std::fmod(b - a, 12.0);
  if (d > 6) d -= 12;
  if (d < -6) d += 12;
  return d;
}

class RealNoiseTest : public ::testing::TestWithParam<uint64_t> {
 protected:
  // Each seed's pair is built once and cached in a function-static map, so every test on that seed
  // reuses it. The returned reference stays valid because inserting into a std::map never moves
  // existing nodes.
  static const SyntheticPair& Pair() {
    static std::map<uint64_t, SyntheticPair> pairs;
    auto found = pairs.find(GetParam());
    if (found == pairs.end()) {
      RealNoiseOptions options;
      options.seed = GetParam();
      found = pairs.emplace(GetParam(), MakeRealNoisePair(options)).first;
    }
    return found->second;
  }
};

// The joint lengths of welds named alike in both runs, about the median
// difference (the later odometer's 2 per mille make every joint a few
// centimetres longer).
TEST_P(RealNoiseTest, JointLengthsDifferAsMeasuredOnRealRuns) {
  const SyntheticPair& pair = Pair();
  std::map<std::string, double> later;
  // Maps each joint name to its weld distance in the later run.
  for (const RunWeld& w : pair.current.welds) later[w.joint] = w.distance_m;
  std::vector<double> signed_difference;
  const auto& welds = pair.previous.welds;
  // For each two neighbouring earlier welds whose names both occur later, the difference between
  // the later and earlier joint lengths is recorded.
  for (size_t k = 0; k + 1 < welds.size(); ++k) {
    auto a = later.find(welds[k].joint), b = later.find(welds[k + 1].joint);
    if (a == later.end() || b == later.end()) continue;
    signed_difference.push_back((b->second - a->second) -
                                (welds[k + 1].distance_m - welds[k].distance_m));
  }
  const double median = Percentile(signed_difference, 0.5);
  // These are absolute deviations from the median difference, which measure joint-length noise
  // with the odometer drift removed.
  std::vector<double> off;
  for (double d : signed_difference) off.push_back(std::abs(d - median));
  EXPECT_GT(median, 0.01);  // the drift, about 0.025 m a joint
  EXPECT_LT(median, 0.04);
  EXPECT_GE(Percentile(off, 0.5), 0.014);
  EXPECT_LE(Percentile(off, 0.5), 0.032);
  EXPECT_GE(Percentile(off, 0.9), 0.05);
  EXPECT_LE(Percentile(off, 0.9), 0.08);
  EXPECT_GE(Percentile(off, 0.95), 0.09);
  EXPECT_LE(Percentile(off, 0.95), 0.14);
  EXPECT_GE(Percentile(off, 0.99), 0.17);
  EXPECT_LE(Percentile(off, 0.99), 0.25);
  EXPECT_GT(*std::max_element(off.begin(), off.end()), 0.25);  // a repair
  // 12 welds more in the later run, the odometers about 40 m apart at the
  // end.
  EXPECT_EQ(pair.current.welds.size(), pair.previous.welds.size() + 12);
  // The later odometer's reading at the last earlier weld minus the earlier reading there gives
  // the accumulated odometer offset.
  const double end_offset = later[welds.back().joint] - welds.back().distance_m;
  EXPECT_GT(end_offset, 30);
  EXPECT_LT(end_offset, 50);
}

TEST_P(RealNoiseTest, AnomaliesDifferAsMeasuredOnRealRuns) {
  const SyntheticPair& pair = Pair();
  std::vector<double> clock, length_ratio, growth;
  int internal_later = 0, internal_earlier = 0;
  for (const TruePair& t : pair.truth) {
    const RunAnomaly& a = pair.previous.anomalies[t.previous];
    const RunAnomaly& b = pair.current.anomalies[t.current];
    // The clock difference is taken the short way around the circle, then converted to minutes.
    clock.push_back(std::abs(ClockDifference(a.clock_h, b.clock_h)) * 60);
    length_ratio.push_back(b.length_mm / a.length_mm);
    // The depth change is divided by the 7 years between runs, giving mm per year.
    growth.push_back((b.depth_mm - a.depth_mm) / 7);
    internal_earlier += a.internal;
    internal_later += b.internal;
  }
  EXPECT_GE(Percentile(clock, 0.5), 4);
  EXPECT_LE(Percentile(clock, 0.5), 22);
  EXPECT_GE(Percentile(clock, 0.9), 10);
  EXPECT_LE(Percentile(clock, 0.9), 44);
  EXPECT_LE(Percentile(clock, 1), 60.001);
  // None of the earlier readings is internal, while more than 50 later ones are.
  EXPECT_EQ(internal_earlier, 0);
  EXPECT_GT(internal_later, 50);
  // This is the share of true pairs whose later length exceeds three times the earlier one.
  const double longer = static_cast<double>(std::count_if(
                            length_ratio.begin(), length_ratio.end(),
                            [](double r) { return r > 3; })) /
                        static_cast<double>(length_ratio.size());
  EXPECT_NEAR(longer, 2.0 / 3.0, 0.05);
  EXPECT_GE(Percentile(growth, 0.5), 0.05);
  EXPECT_LE(Percentile(growth, 0.5), 0.09);
  // This is the share of true pairs whose measured depth shrank between runs.
  const double negative = static_cast<double>(std::count_if(
                              growth.begin(), growth.end(),
                              [](double g) { return g < 0; })) /
                          static_cast<double>(growth.size());
  EXPECT_GE(negative, 0.12);
  EXPECT_LE(negative, 0.19);
}

TEST_P(RealNoiseTest, PairsWeldsAndAnomaliesPrecisely) {
  const SyntheticPair& pair = Pair();
  const Comparison comparison = CompareRuns(pair.previous, pair.current);
  // Weld scoring below only makes sense when the comparison aligned on welds.
  ASSERT_EQ(comparison.basis, AlignmentBasis::kWelds);
  const WeldQuality welds = ScoreWelds(pair, comparison.welds);
  // At least 98 % of the welds common to both runs must be paired correctly. Wrong pairs may make
  // up at most 1 % of all pairs made.
  EXPECT_GE(welds.correct, 0.98 * welds.common);
  EXPECT_LE(welds.paired - welds.correct, 0.01 * welds.paired);
  const MatchQuality anomalies = ScoreMatches(pair, comparison.result.matches);
  EXPECT_GE(anomalies.Precision(), 0.99);
  EXPECT_GE(anomalies.Recall(), 0.95);
}

// The test names become Seed1, Seed2 and Seed3.
INSTANTIATE_TEST_SUITE_P(Seeds, RealNoiseTest, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<uint64_t>& row) {
                           return "Seed" + std::to_string(row.param);
                         });

// Runs from two different seeds stand in for two different lines. Their names are set so the
// expected message can be checked to quote both.
TEST(RealNoise, RefusesRunsOfDifferentLines) {
  RealNoiseOptions options;
  options.seed = 31;
  InspectionRun previous = MakeRealNoisePair(options).previous;
  options.seed = 32;
  InspectionRun current = MakeRealNoisePair(options).current;
  previous.name = "linia-a.csv";
  current.name = "linia-b.csv";
  EXPECT_THAT(
      [&] { CompareRuns(previous, current); },
      Throws<CompareError>(Property(
          &CompareError::what,
          AllOf(HasSubstr("„linia-a.csv” i „linia-b.csv”"),
                HasSubstr("nie mają wspólnego układu spoin obwodowych")))));
}

TEST(RealNoise, RefusesRunsMadeInOppositeDirections) {
  RealNoiseOptions options;
  options.seed = 33;
  const SyntheticPair pair = MakeRealNoisePair(options);
  InspectionRun current = pair.current;
  // The same line inspected from its other end: distances from there.
  for (RunWeld& w : current.welds) w.distance_m = 18000 - w.distance_m;
  for (RunAnomaly& a : current.anomalies) a.distance_m = 18000 - a.distance_m;
  // The runs are not renamed here, so the message must quote the names the generated pair already
  // carries.
  EXPECT_THAT(
      [&] { CompareRuns(pair.previous, current); },
      Throws<CompareError>(Property(
          &CompareError::what,
          AllOf(HasSubstr("„2015.csv” i „2022.csv”"),
                HasSubstr("w przeciwnych kierunkach")))));
}

// Comparing a run with itself must pair each weld with itself. Each non-cluster anomaly must also
// match itself with confidence above 0.99 and zero growth over 7 years.
TEST(RealNoise, IdenticalCopyPairsEveryWeldAndAnomalyWithoutGrowth) {
  RealNoiseOptions options;
  options.seed = 34;
  const InspectionRun run = MakeRealNoisePair(options).current;
  const Comparison comparison = CompareRuns(run, run);
  ASSERT_EQ(comparison.welds.size(), run.welds.size());
  for (const WeldPair& p : comparison.welds) EXPECT_EQ(p.previous, p.current);
  size_t taking_part = 0;
  for (const RunAnomaly& a : run.anomalies) taking_part += !a.vendor_cluster;
  ASSERT_EQ(comparison.result.matches.size(), taking_part);
  for (const AnomalyMatch& m : comparison.result.matches) {
    EXPECT_EQ(m.previous, m.current);
    EXPECT_GT(m.confidence, 0.99);
    EXPECT_EQ(GrowthBetween(run.anomalies[m.previous],
                            run.anomalies[m.current], 7)
                  .depth_mm_per_year,
              0);
  }
}

}  // namespace
}  // namespace tubalis
