// Three runs of one line through their files: the depth fit over time, the
// defect a middle run missed still followed, and the JSON of the history.
#include "compare/history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "run_files.h"
#include "synthetic_runs.h"
#include "tally/tally.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;

// The first case lies exactly on a line of 0.5 mm a year, so its standard error must be zero.
TEST(FitDepthOverTime, SlopeAndItsStandardErrorAsWorkedByHand) {
  const DepthFit straight = FitDepthOverTime({{-2, 1.0}, {-1, 1.5}, {0, 2.0}});
  EXPECT_NEAR(straight.slope_mm_per_year, 0.5, 1e-15);
  EXPECT_NEAR(straight.sd_mm_per_year, 0, 1e-15);
  // Residuals 1/6, -1/3, 1/6: their squares sum to 1/6; one degree of
  // freedom; Sxx = 2.
  const DepthFit bent = FitDepthOverTime({{-2, 1.0}, {-1, 1.0}, {0, 2.0}});
  EXPECT_NEAR(bent.slope_mm_per_year, 0.5, 1e-15);
  // The squared residuals sum to 1/6 over one degree of freedom, which gives a variance of 1/6.
  // Divided by Sxx = 2, that is 1/12, and its square root is the standard error.
  EXPECT_NEAR(bent.sd_mm_per_year, std::sqrt(1.0 / 12), 1e-15);
  // Points that all share one time give Sxx = 0, so no slope can be fitted and a CompareError is
  // expected.
  EXPECT_THROW(FitDepthOverTime({{-1, 1.0}, {-1, 2.0}, {-1, 3.0}}),
               CompareError);
}

// The run with the anomalies for which `keep` says false left out, its
// rows numbered again 2, 3, ... in their order.
InspectionRun Without(const InspectionRun& run,
                      const std::function<bool(size_t)>& keep) {
  InspectionRun out;
  out.name = run.name;
  // Welds are stored as -1 - k, so one sorted vector holds both kinds by old row. For example,
  // weld 0 becomes -1 and is decoded back as -1 - (-1) = 0.
  std::vector<std::pair<int, int>> rows;  // old row, -1 - weld or anomaly
  for (size_t k = 0; k < run.welds.size(); ++k) {
    rows.emplace_back(run.welds[k].row, -1 - static_cast<int>(k));
  }
  for (size_t k = 0; k < run.anomalies.size(); ++k) {
    if (keep(k)) rows.emplace_back(run.anomalies[k].row, static_cast<int>(k));
  }
  // Sorting by old row keeps the file's order of welds and anomalies before the rows are numbered
  // again.
  std::sort(rows.begin(), rows.end());
  int row = 2;
  for (const auto& [old_row, which] : rows) {
    if (which < 0) {
      out.welds.push_back(run.welds[static_cast<size_t>(-1 - which)]);
      out.welds.back().row = row++;
    } else {
      out.anomalies.push_back(run.anomalies[static_cast<size_t>(which)]);
      out.anomalies.back().row = row++;
    }
  }
  return out;
}

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the directory name keeps test processes that run at the same time from
    // sharing files.
    dir_ = fs::temp_directory_path() /
           ("tubalis-history-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const {
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(HistoryTest, FollowsEachDefectThroughEveryRunThatReportedIt) {
  RealNoiseOptions options;
  options.seed = 41;
  options.joints = 300;
  const SyntheticPair pair = MakeRealNoisePair(options);
  // 2007: the pair's earlier run; 2015: its later run with every tenth
  // anomaly missed; 2022: the 2015 run re-read 0.35 mm deeper throughout.
  const InspectionRun& oldest = pair.previous;
  const InspectionRun middle =
      Without(pair.current, [](size_t k) { return k % 10 != 3; });
  InspectionRun newest = pair.current;
  for (RunAnomaly& a : newest.anomalies) a.depth_mm += 0.35;
  WriteTextFile(Path("2007.csv"), TallyCsvText(oldest, 610));
  WriteTextFile(Path("2015.csv"), TallyCsvText(middle, 610));
  WriteTextFile(Path("2022.csv"), TallyCsvText(newest, 610));
  Job current;
  LoadTallyFile(current, Path("2022.csv"));

  const double years_oldest = 15.25, years_middle = 7.25;
  // Older runs are given oldest first, each with its years back from the current job, which stands
  // as the newest run.
  const JobComparison c = CompareHistory(
      {{Path("2007.csv"), "2007-06-01", years_oldest},
       {Path("2015.csv"), "2015-06-01", years_middle}},
      current);
  ASSERT_FALSE(c.error) << *c.error;
  // The previous file is the most recent of the older runs.
  EXPECT_EQ(c.previous_file, "2015.csv");
  ASSERT_EQ(c.history.size(), 2u);
  EXPECT_EQ(c.history[0].file, "2007.csv");
  EXPECT_EQ(c.history[0].date, "2007-06-01");
  EXPECT_EQ(c.history[0].next_file, "2015.csv");
  EXPECT_GT(c.history[0].welds_matched, 290);
  ASSERT_TRUE(c.history[0].with_next);
  EXPECT_FALSE(c.history[0].with_next->error);
  // Each history entry names the next newer run it was compared with. The last is compared with
  // the current file, so its weld count equals the top-level one.
  EXPECT_EQ(c.history[1].next_file, "2022.csv");
  EXPECT_EQ(c.history[1].welds_matched, c.welds_matched);

  // The truth: which oldest anomaly each current one is.
  std::map<int, int> oldest_of;  // current index -> oldest index
  for (const TruePair& t : pair.truth) oldest_of[t.current] = t.previous;
  int three = 0, followed_past_a_gap = 0, wrong = 0, from_oldest = 0;
  for (int slot = 1; slot <= current.DefectCount; ++slot) {
    // Slots are counted from 1, so slot - 1 indexes both growth_of_slot and the synthetic
    // anomalies.
    const DefectGrowth& g = c.growth_of_slot[static_cast<size_t>(slot - 1)];
    const size_t k = static_cast<size_t>(slot - 1);
    // A defect with no partner in any older run has no fit and is skipped.
    if (g.fit == GrowthFit::kNone) continue;
    ASSERT_GE(g.points.size(), 2u);
    EXPECT_EQ(g.points.back().file, "2022.csv");
    EXPECT_EQ(g.points.back().depth_mm, current.Defects[slot].Depth);
    // When a chain reaches back to 2007, its first point must be the true oldest anomaly, which is
    // checked by its source row.
    if (g.points.front().file == "2007.csv") {
      ++from_oldest;
      auto truth = oldest_of.find(static_cast<int>(k));
      if (truth == oldest_of.end() ||
          oldest.anomalies[static_cast<size_t>(truth->second)].row !=
              g.points.front().source_row) {
        ++wrong;
      }
    }
    if (g.points.size() == 3) {
      ++three;
      EXPECT_EQ(g.fit, GrowthFit::kLeastSquares);
      // The three points fall at -15.25, -7.25 and 0 years. A direct fit of the same points must
      // give exactly the stored slope and error.
      const DepthFit fit = FitDepthOverTime(
          {{-years_oldest, g.points[0].depth_mm},
           {-years_middle, g.points[1].depth_mm},
           {0, g.points[2].depth_mm}});
      EXPECT_EQ(g.rate_mm_per_year, fit.slope_mm_per_year);
      EXPECT_EQ(g.sd_mm_per_year, fit.sd_mm_per_year);
      // A least rate of -1e9 never lifts the slope, so the used rate must be the fitted slope
      // itself.
      EXPECT_EQ(UsedGrowthOf(c, slot, -1e9, 0.4).mm_per_year,
                fit.slope_mm_per_year);
    } else {
      EXPECT_EQ(g.fit, GrowthFit::kTwoRuns);
      EXPECT_EQ(g.sd_mm_per_year, 0);
      // Missed by 2015, still found in 2007.
      if (k % 10 == 3 && g.points.front().file == "2007.csv") {
        ++followed_past_a_gap;
        EXPECT_NEAR(g.rate_mm_per_year,
                    (g.points[1].depth_mm - g.points[0].depth_mm) / years_oldest,
                    1e-12);
      }
    }
  }
  EXPECT_GT(three, 400) << from_oldest;
  EXPECT_GT(followed_past_a_gap, 40);
  // The oldest run's depths are as right as its matching with the newer
  // runs: a short run of dense corrosion pairs a few in a hundred wrongly.
  EXPECT_LE(wrong, 3 * from_oldest / 100) << from_oldest;

  // The JSON members.
  const JsonAdditions additions = HistoryJsonAdditions(c);
  // The job hook places the top-level members first, and FillJsonArrays then fills the arrays it
  // leaves.
  nlohmann::ordered_json top = nlohmann::ordered_json::object();
  additions.job(top);
  FillJsonArrays(additions, top);
  ASSERT_EQ(top["history"].size(), 2u);
  EXPECT_EQ(top["history"][0]["file"], "2007.csv");
  EXPECT_EQ(top["history"][0]["date"], "2007-06-01");
  EXPECT_EQ(top["history"][0]["weld_matches"].size(),
            static_cast<size_t>(c.history[0].welds_matched));
  for (int slot = 1; slot <= current.DefectCount; ++slot) {
    const DefectGrowth& g = c.growth_of_slot[static_cast<size_t>(slot - 1)];
    if (g.fit != GrowthFit::kLeastSquares) continue;
    nlohmann::ordered_json defect = nlohmann::ordered_json::object();
    additions.defect(slot, defect);
    EXPECT_EQ(defect["growth_fit"], "least_squares");
    EXPECT_EQ(defect["growth_fit_sd_mm_per_year"], g.sd_mm_per_year);
    ASSERT_EQ(defect["depth_history"].size(), 3u);
    EXPECT_EQ(defect["depth_history"][1]["file"], "2015.csv");
    nlohmann::ordered_json measured = nlohmann::ordered_json::object();
    // The comparison's own additions report the fitted slope as the measured growth, not the
    // two-run rate.
    ComparisonJsonAdditions(c, 0.1, 0.4).defect(slot, measured);
    EXPECT_EQ(measured["measured_growth_mm_per_year"], g.rate_mm_per_year);
    // Only the first least-squares defect is checked.
    break;
  }
}

TEST_F(HistoryTest, AnUnreadableOlderRunLeavesTheNewerComparison) {
  SyntheticOptions options;
  options.seed = 3;
  options.joints = 200;
  const SyntheticPair pair = MakeSyntheticPair(options);
  WriteTextFile(Path("stary.csv"), TallyCsvText(pair.previous, 508));
  WriteTextFile(Path("nowy.csv"), TallyCsvText(pair.current, 508));
  Job current;
  LoadTallyFile(current, Path("nowy.csv"));
  // brak.csv is never written, so that entry fails while the comparison with stary.csv still goes
  // ahead.
  const JobComparison c = CompareHistory(
      {{Path("brak.csv"), "2001-01-01", 20}, {Path("stary.csv"), "2015-01-01", 6}},
      current);
  ASSERT_FALSE(c.error);
  ASSERT_EQ(c.history.size(), 2u);
  EXPECT_TRUE(c.history[0].error);
  EXPECT_FALSE(c.history[1].error);
  EXPECT_GT(c.matches.size(), 100u);
  for (const JobMatch& m : c.matches) {
    // With no usable older chain, every match has a fitted growth that is just the two-run rate.
    const DefectGrowth* g = c.FittedGrowthOf(m.slot);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->fit, GrowthFit::kTwoRuns);
    EXPECT_EQ(g->rate_mm_per_year, m.growth.depth_mm_per_year);
  }
}

}  // namespace
}  // namespace tubalis
