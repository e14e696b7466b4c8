#include "compare/compare.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "row_name.h"
#include "synthetic_runs.h"

namespace tubalis {
namespace {

using ::testing::Property;
using ::testing::StrEq;
using ::testing::Throws;

struct UnusableCase {
  std::string name;
  void (*spoil)(InspectionRun& run);
  std::string message;
};

const UnusableCase kUnusableCases[] = {
    {"DistanceBeyondAnyLine",
     [](InspectionRun& run) { run.anomalies[3].distance_m = 2e9; },
     "Przebieg „stary.csv”, wiersz 12: odległość [m] 2000000000 nie nadaje "
     "się do porównania przebiegów."},
    {"DistanceNotANumber",
     [](InspectionRun& run) {
       run.anomalies[3].distance_m = std::numeric_limits<double>::quiet_NaN();
     },
     "Przebieg „stary.csv”, wiersz 12: odległość [m] NAN nie nadaje się do "
     "porównania przebiegów."},
    {"DepthInfinite",
     [](InspectionRun& run) {
       run.anomalies[3].depth_mm = std::numeric_limits<double>::infinity();
     },
     "Przebieg „stary.csv”, wiersz 12: głębokość [mm] INF nie nadaje się do "
     "porównania przebiegów."},
    {"WeldBeyondAnyLine",
     [](InspectionRun& run) { run.welds[1].distance_m = -3e6; },
     "Przebieg „stary.csv”, wiersz 7: odległość spoiny [m] -3000000 nie "
     "nadaje się do porównania przebiegów."},
};

class UnusableValueTest : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableValueTest, IsRefusedWithItsRow) {
  SyntheticOptions options;
  options.joints = 60;
  SyntheticPair pair = MakeSyntheticPair(options);
  pair.previous.name = "stary.csv";
  pair.previous.anomalies[3].row = 12;
  pair.previous.welds[1].row = 7;
  GetParam().spoil(pair.previous);
  EXPECT_THAT([&] { CompareRuns(pair.previous, pair.current); },
              Throws<CompareError>(
                  Property(&CompareError::what, StrEq(GetParam().message))));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableValueTest,
                         ::testing::ValuesIn(kUnusableCases),
                         test_support::RowName<UnusableCase>);

TEST(CompareRuns, AlignsOnAnomaliesWhenOneRunHasNoWelds) {
  // A tally compared with a text file of the same line.
  SyntheticOptions options;
  options.joints = 400;
  SyntheticPair pair = MakeSyntheticPair(options);
  pair.previous.welds.clear();
  const Comparison comparison = CompareRuns(pair.previous, pair.current);
  EXPECT_EQ(comparison.basis, AlignmentBasis::kAnomalies);
  EXPECT_TRUE(comparison.welds.empty());
  const MatchQuality quality = ScoreMatches(pair, comparison.result.matches);
  EXPECT_GE(quality.Precision(), 0.97);
  EXPECT_GE(quality.Recall(), 0.85);
}

TEST(CompareRuns, LearnsTheGrowthAndTheSpreadsFromTheRuns) {
  // Depths grew 0.05 to 0.35 mm/year over 6 years: 1.2 mm at the median.
  SyntheticOptions options;
  options.joints = 600;
  const SyntheticPair pair = MakeSyntheticPair(options);
  const Comparison comparison = CompareRuns(pair.previous, pair.current);
  EXPECT_NEAR(comparison.model.depth_mean_mm, 1.2, 0.1);
  EXPECT_NEAR(comparison.model.distance_sigma_m, 0.05, 0.01);
  EXPECT_NEAR(comparison.model.clock_sigma_h, 0.15, 0.02);
  EXPECT_NEAR(comparison.model.length_sigma_mm, 10, 1.5);
}


// A line whose joints repeat one stretch end to end (a tally of one stretch
// copied along a longer line) against an identical copy of itself: every
// stretch matches every other, and only the odometers tell which is which.
// Every weld and anomaly pairs with itself, however many times the stretch
// recurs (up to 150 here: more than a joint's neighbourhood could ever
// tell apart).
struct RepeatingCase {
  std::string name;
  int welds;
  int period;
};

const RepeatingCase kRepeatingCases[] = {
    {"TwentyStretches", 3000, 150},
    {"SeventyFiveStretches", 3000, 40},
    {"HundredFiftyStretches", 3000, 20},
};

class RepeatingLineTest : public ::testing::TestWithParam<RepeatingCase> {};

TEST_P(RepeatingLineTest, IdenticalCopyPairsEveryWeldAndAnomaly) {
  RepeatingLineOptions options;
  options.welds = GetParam().welds;
  options.period = GetParam().period;
  const InspectionRun run = MakeRepeatingLine(options);
  const Comparison comparison = CompareRuns(run, run);
  ASSERT_EQ(comparison.welds.size(), run.welds.size());
  for (const WeldPair& p : comparison.welds) ASSERT_EQ(p.previous, p.current);
  ASSERT_EQ(comparison.result.matches.size(), run.anomalies.size());
  for (const AnomalyMatch& m : comparison.result.matches) {
    ASSERT_EQ(m.previous, m.current);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatingLineTest,
                         ::testing::ValuesIn(kRepeatingCases),
                         test_support::RowName<RepeatingCase>);

}  // namespace
}  // namespace tubalis
