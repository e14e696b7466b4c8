// Matching quality on synthetic pairs of runs whose truth is known: tallies
// with welds and text-like runs without, a few fixed seeds each.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "compare/compare.h"
#include "compare/growth.h"
#include "row_name.h"
#include "synthetic_runs.h"

namespace tubalis {
namespace {

using test_support::RowName;

// Each row chooses whether the synthetic runs carry welds and which generator seed to use. The
// name becomes the test's suffix through RowName.
struct QualityCase {
  std::string name;
  bool welds;
  uint64_t seed;
};

// There are three seeds with welds and the same three without. The welds flag also decides which
// alignment basis the first test expects.
const QualityCase kQualityCases[] = {
    {"TallySeed1", true, 1}, {"TallySeed2", true, 2}, {"TallySeed3", true, 3},
    {"TextSeed1", false, 1}, {"TextSeed2", false, 2}, {"TextSeed3", false, 3},
};

class QualityTest : public ::testing::TestWithParam<QualityCase> {
 protected:
  // GetParam is static in gtest's parameter interface, so this static helper can read the row.
  // Each test builds its own pair from the row's seed with about 900 joints.
  static SyntheticPair Pair() {
    SyntheticOptions options;
    options.seed = GetParam().seed;
    options.welds = GetParam().welds;
    options.joints = 900;  // about 1000 anomalies, as a text file holds
    return MakeSyntheticPair(options);
  }
};

TEST_P(QualityTest, MatchesPreciselyAndFindsMostPairs) {
  const SyntheticPair pair = Pair();
  const Comparison comparison = CompareRuns(pair.previous, pair.current);
  // ScoreMatches weighs the comparison's matches against the pair's known truth. The thresholds
  // allow up to 3 % wrong pairs and up to 15 % of true pairs missed.
  const MatchQuality quality = ScoreMatches(pair, comparison.result.matches);
  EXPECT_GE(quality.Precision(), 0.97);
  EXPECT_GE(quality.Recall(), 0.85);
  EXPECT_EQ(comparison.basis, GetParam().welds ? AlignmentBasis::kWelds
                                               : AlignmentBasis::kAnomalies);
  // Positions were re-measured with 5 cm of noise.
  EXPECT_NEAR(comparison.residual_rms_m, 0.05, 0.01);
}

TEST_P(QualityTest, ListsEveryAnomalyOnceAndNoVendorCluster) {
  const SyntheticPair pair = Pair();
  const MatchResult result = CompareRuns(pair.previous, pair.current).result;
  // Each anomaly's index is counted across matches and both leftover lists. A vendor cluster must
  // appear zero times and every other anomaly exactly once, so an index both matched and listed as
  // not found again gives 2 and fails.
  std::vector<int> previous_seen(pair.previous.anomalies.size(), 0);
  std::vector<int> current_seen(pair.current.anomalies.size(), 0);
  for (const AnomalyMatch& m : result.matches) {
    ++previous_seen[m.previous];
    ++current_seen[m.current];
    EXPECT_GE(m.confidence, 0.8);
    EXPECT_LE(m.confidence, 1);
  }
  for (int i : result.not_found_again) ++previous_seen[i];
  for (int j : result.new_anomalies) ++current_seen[j];
  for (size_t i = 0; i < previous_seen.size(); ++i) {
    EXPECT_EQ(previous_seen[i],
              pair.previous.anomalies[i].vendor_cluster ? 0 : 1);
  }
  for (size_t j = 0; j < current_seen.size(); ++j) {
    EXPECT_EQ(current_seen[j],
              pair.current.anomalies[j].vendor_cluster ? 0 : 1);
  }
}

TEST_P(QualityTest, MeasuredGrowthFollowsTheTrueRate) {
  // Depths re-measured with 3 % of a wall of 6.4 to 12.7 mm over 6 years:
  // a single rate is off by about 0.05 mm/year, their mean by far less.
  const SyntheticPair pair = Pair();
  const Comparison comparison = CompareRuns(pair.previous, pair.current);
  // A -1 marks a previous anomaly with no true partner. Matches to it are skipped at 463, so the
  // growth error is taken only over truly paired anomalies.
  std::vector<double> rate_of(pair.previous.anomalies.size(), -1);
  for (const TruePair& t : pair.truth) rate_of[t.previous] = t.depth_rate;
  double error_sum = 0, abs_sum = 0;
  int n = 0;
  for (const AnomalyMatch& m : comparison.result.matches) {
    if (rate_of[m.previous] < 0) continue;
    const MeasuredGrowth growth =
        GrowthBetween(pair.previous.anomalies[m.previous],
                      pair.current.anomalies[m.current], 6);
    error_sum += growth.depth_mm_per_year - rate_of[m.previous];
    abs_sum += std::abs(growth.depth_mm_per_year - rate_of[m.previous]);
    ++n;
  }
  ASSERT_GT(n, 500);
  // The mean signed error checks for bias, while the mean absolute error checks the spread of
  // single rates.
  EXPECT_LT(std::abs(error_sum / n), 0.01);
  EXPECT_LT(abs_sum / n, 0.06);
}

INSTANTIATE_TEST_SUITE_P(Seeds, QualityTest, ::testing::ValuesIn(kQualityCases),
                         RowName<QualityCase>);

}  // namespace
}  // namespace tubalis
