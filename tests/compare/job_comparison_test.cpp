// The comparison from the files through the job: synthetic pairs written as
// a tally and as a text data file, read back as the program reads them,
// and compared as the batch command and the window compare them.
#include "compare/job_comparison.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "job/data_file.h"
#include "methods/json_result.h"
#include "row_name.h"
#include "run_files.h"
#include "synthetic_runs.h"
#include "tally/tally.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;

class JobComparisonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tubalis-job-comparison-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const {
    return (dir_ / name).string();
  }

  // The pair as two tallies, read into jobs.
  void LoadTallies(const SyntheticPair& pair) {
    WriteTextFile(Path("stary.csv"), TallyCsvText(pair.previous, 508));
    WriteTextFile(Path("nowy.csv"), TallyCsvText(pair.current, 508));
    LoadTallyFile(*previous_, Path("stary.csv"));
    LoadTallyFile(*current_, Path("nowy.csv"));
  }

  fs::path dir_;
  std::unique_ptr<Job> previous_ = std::make_unique<Job>();
  std::unique_ptr<Job> current_ = std::make_unique<Job>();
};

SyntheticPair SmallPair(uint64_t seed, bool welds = true) {
  SyntheticOptions options;
  options.seed = seed;
  options.welds = welds;
  options.joints = 300;
  return MakeSyntheticPair(options);
}

// The comparison's matches as indices into the synthetic runs: anomaly i
// of a run is defect slot i + 1 of the job read from its tally.
std::vector<AnomalyMatch> AsAnomalyMatches(const JobComparison& comparison) {
  std::vector<AnomalyMatch> matches;
  for (const JobMatch& m : comparison.matches) {
    matches.push_back({m.previous_index, m.slot - 1, 0, m.confidence});
  }
  return matches;
}

TEST_F(JobComparisonTest, TalliesReadBackMatchAsTheRunsDo) {
  const SyntheticPair pair = SmallPair(7);
  LoadTallies(pair);
  ASSERT_EQ(current_->DefectCount,
            static_cast<int>(pair.current.anomalies.size()));

  const JobComparison c = CompareJobs(*previous_, Path("stary.csv"), *current_, 6);
  EXPECT_FALSE(c.error);
  EXPECT_EQ(c.previous_file, "stary.csv");
  EXPECT_EQ(c.basis, AlignmentBasis::kWelds);
  EXPECT_GT(c.welds_matched, 250);
  const MatchQuality quality = ScoreMatches(pair, AsAnomalyMatches(c));
  EXPECT_GE(quality.Precision(), 0.97);
  EXPECT_GE(quality.Recall(), 0.85);

  // Rows are the tally's records; growth is taken of the depths the jobs
  // hold, absolute, over the years given.
  for (const JobMatch& m : c.matches) {
    const TDefect& now = current_->Defects[m.slot];
    const TDefect& then = previous_->Defects[m.previous_index + 1];
    EXPECT_EQ(m.source_row, now.SourceRow);
    EXPECT_EQ(m.previous_row, then.SourceRow);
    EXPECT_EQ(m.source_row, pair.current.anomalies[m.slot - 1].row);
    EXPECT_EQ(m.growth.depth_mm_per_year, (now.Depth - then.Depth) / 6);
    EXPECT_EQ(m.growth.length_mm_per_year, (now.Length - then.Length) / 6);
    EXPECT_EQ(c.MatchOf(m.slot), &m);
  }
  // Every defect is matched, new or a vendor cluster; every previous
  // anomaly matched, not found again or a vendor cluster.
  size_t clusters_now = 0, clusters_then = 0;
  for (int slot = 1; slot <= current_->DefectCount; ++slot) {
    clusters_now += current_->Defects[slot].VendorCluster;
  }
  for (int slot = 1; slot <= previous_->DefectCount; ++slot) {
    clusters_then += previous_->Defects[slot].VendorCluster;
  }
  EXPECT_EQ(c.matches.size() + c.new_slots.size() + clusters_now,
            static_cast<size_t>(current_->DefectCount));
  EXPECT_EQ(c.matches.size() + c.not_found_again.size() + clusters_then,
            static_cast<size_t>(previous_->DefectCount));
  for (const int row : c.not_found_again) {
    const auto found = std::find_if(
        c.matches.begin(), c.matches.end(),
        [row](const JobMatch& m) { return m.previous_row == row; });
    EXPECT_EQ(found, c.matches.end()) << row;
  }
}

TEST_F(JobComparisonTest, TextDataFileAgainstTallyAlignsOnTheAnomalies) {
  // A text file has no welds and knows its defects by their numbers.
  const SyntheticPair pair = SmallPair(8, /*welds=*/false);
  WriteTextFile(Path("stary.txt"), DataFileText(pair.previous, 508));
  WriteTextFile(Path("nowy.csv"), TallyCsvText(pair.current, 508));
  // Without weld rows the tally gives no diameter.
  TallyOptions options;
  options.diameter = 508;
  LoadTallyFile(*current_, Path("nowy.csv"), options);

  const JobComparison c = ComparePreviousFile(Path("stary.txt"), *current_, 6);
  ASSERT_FALSE(c.error) << *c.error;
  EXPECT_EQ(c.basis, AlignmentBasis::kAnomalies);
  EXPECT_EQ(c.welds_matched, 0);
  // Most anomalies found again, each by the number it has in the text file:
  // the text file lists the previous run's anomalies (no vendor cluster) in
  // odometer order from 1.
  std::vector<int> nr_of(pair.previous.anomalies.size(), 0);
  int nr = 0;
  for (size_t i = 0; i < pair.previous.anomalies.size(); ++i) {
    if (!pair.previous.anomalies[i].vendor_cluster) nr_of[i] = ++nr;
  }
  int correct = 0;
  for (const TruePair& t : pair.truth) {
    const JobMatch* m = c.MatchOf(t.current + 1);
    if (m != nullptr && m->previous_row == nr_of[t.previous]) ++correct;
  }
  EXPECT_GE(correct, static_cast<int>(0.85 * pair.truth.size()));
  EXPECT_GE(correct, static_cast<int>(0.97 * c.matches.size()));
}

TEST_F(JobComparisonTest, RunOfTheExampleTally) {
  LoadTallyFile(*current_, TUBALIS_EXAMPLES "/raport.csv");
  const InspectionRun run = RunOfJob(*current_);
  EXPECT_EQ(run.name, "raport.csv");
  ASSERT_EQ(run.anomalies.size(), static_cast<size_t>(current_->DefectCount));
  ASSERT_EQ(run.welds.size(), current_->Welds.size());
  for (int slot = 1; slot <= current_->DefectCount; ++slot) {
    const TDefect& d = current_->Defects[slot];
    const RunAnomaly& a = run.anomalies[static_cast<size_t>(slot - 1)];
    EXPECT_EQ(a.row, d.SourceRow);
    EXPECT_EQ(a.distance_m, d.Position);
    EXPECT_EQ(a.depth_mm, d.Depth);
    EXPECT_EQ(a.internal, d.Side == " w");
    EXPECT_EQ(a.vendor_cluster, d.VendorCluster);
  }
  // The example's first defect: row 4, 844.721 m, 15 % of 8.7 mm, external.
  EXPECT_EQ(run.anomalies[0].row, 4);
  EXPECT_EQ(run.anomalies[0].distance_m, 844.721);
  EXPECT_FALSE(run.anomalies[0].internal);
  EXPECT_EQ(run.welds[0].distance_m, 2.41);
}

TEST_F(JobComparisonTest, RunOfATextFileKnowsDefectsByNumber) {
  LoadDataFile(*current_, TUBALIS_EXAMPLES "/rura.txt");
  const InspectionRun run = RunOfJob(*current_);
  EXPECT_TRUE(run.welds.empty());
  for (int slot = 1; slot <= current_->DefectCount; ++slot) {
    EXPECT_EQ(run.anomalies[static_cast<size_t>(slot - 1)].row,
              current_->Defects[slot].Nr);
  }
}

TEST_F(JobComparisonTest, APreviousRunThatCannotBeComparedLeavesAReason) {
  const SyntheticPair pair = SmallPair(9);
  WriteTextFile(Path("nowy.csv"), TallyCsvText(pair.current, 508));
  LoadTallyFile(*current_, Path("nowy.csv"));
  const int count = current_->DefectCount;

  struct Case {
    std::string file;
    std::string contents;  // empty: the file is not there
    std::string reason;    // a part of the message
  };
  const SyntheticPair other = SmallPair(10);  // a different line
  const Case cases[] = {
      {"brak.csv", "", "brak.csv"},
      {"zly.csv", "Joint Number,Log Dist. [m]\n1,abc\n", "zly.csv"},
      {"inny.csv", TallyCsvText(other.previous, 508), "spoin"},
  };
  for (const Case& k : cases) {
    if (!k.contents.empty()) WriteTextFile(Path(k.file), k.contents);
    const JobComparison c = ComparePreviousFile(Path(k.file), *current_, 6);
    ASSERT_TRUE(c.error) << k.file;
    EXPECT_NE(c.error->find(k.reason), std::string::npos) << *c.error;
    EXPECT_TRUE(c.matches.empty()) << k.file;
    EXPECT_EQ(c.previous_file, k.file);
    // No defect has a partner; the current job is untouched.
    EXPECT_EQ(c.MatchOf(1), nullptr);
    EXPECT_EQ(current_->DefectCount, count);
    EXPECT_EQ(UsedGrowthOf(c, 1, 0.1, 0.4).rule, GrowthRule::kDefault);
  }
  EXPECT_THROW(ComparePreviousFile(Path("brak.csv"), *current_, 0),
               CompareError);
}

// The run read once and compared again with other years: the same pairs as
// reading it anew, their growth over the new years; a run that could not be
// read is not handed over, one read but not comparable is.
TEST_F(JobComparisonTest, ARunReadOnceIsComparedAgainWithOtherYears) {
  const SyntheticPair pair = SmallPair(11);
  WriteTextFile(Path("stary.csv"), TallyCsvText(pair.previous, 508));
  WriteTextFile(Path("nowy.csv"), TallyCsvText(pair.current, 508));
  LoadTallyFile(*current_, Path("nowy.csv"));

  std::unique_ptr<Job> read;
  const JobComparison first =
      ComparePreviousFile(Path("stary.csv"), *current_, 6, &read);
  ASSERT_FALSE(first.error) << *first.error;
  ASSERT_NE(read, nullptr);
  const JobComparison again =
      ComparePreviousJob(*read, Path("stary.csv"), *current_, 3);
  const JobComparison anew = ComparePreviousFile(Path("stary.csv"), *current_, 3);
  ASSERT_FALSE(again.error);
  ASSERT_EQ(again.matches.size(), anew.matches.size());
  ASSERT_EQ(again.matches.size(), first.matches.size());
  for (size_t i = 0; i < again.matches.size(); ++i) {
    EXPECT_EQ(again.matches[i].slot, anew.matches[i].slot);
    EXPECT_EQ(again.matches[i].previous_row, anew.matches[i].previous_row);
    EXPECT_EQ(again.matches[i].growth.depth_mm_per_year,
              anew.matches[i].growth.depth_mm_per_year);
    EXPECT_EQ(again.matches[i].growth.depth_mm_per_year,
              2 * first.matches[i].growth.depth_mm_per_year);
  }
  EXPECT_EQ(again.not_found_again, anew.not_found_again);
  EXPECT_EQ(again.previous_file, "stary.csv");

  std::unique_ptr<Job> none;
  EXPECT_TRUE(ComparePreviousFile(Path("brak.csv"), *current_, 6, &none).error);
  EXPECT_EQ(none, nullptr);
  const SyntheticPair other = SmallPair(12);  // a different line
  WriteTextFile(Path("inny.csv"), TallyCsvText(other.previous, 508));
  std::unique_ptr<Job> other_run;
  EXPECT_TRUE(
      ComparePreviousFile(Path("inny.csv"), *current_, 6, &other_run).error);
  ASSERT_NE(other_run, nullptr);
  EXPECT_TRUE(
      ComparePreviousJob(*other_run, Path("inny.csv"), *current_, 6).error);
  EXPECT_THROW(ComparePreviousJob(*read, Path("stary.csv"), *current_, 0),
               CompareError);
}

TEST_F(JobComparisonTest, ATallyWithoutDiameterTakesTheCurrentOne) {
  LoadTallyFile(*current_, TUBALIS_EXAMPLES "/raport.csv");
  // The example without its diameter column: the weld rows lose their last
  // value.
  std::string text =
      "Joint Number,Log Dist. [m],Event Description,WT [mm],Depth [%],"
      "Length [mm],Width [mm],O'clock [hh:mm],ID/OD\n"
      "10,2.410,Girth Weld,8.7,,,,,\n"
      "10,844.721,Metal Loss,,15,1264,38,11:30,External\n";
  WriteTextFile(Path("bez_srednicy.csv"), text);
  LoadPreviousRun(*previous_, Path("bez_srednicy.csv"), *current_);
  EXPECT_EQ(previous_->Diameter, current_->Diameter);
  EXPECT_EQ(previous_->DefectCount, 1);
}

struct RateCase {
  std::string name;
  std::optional<double> measured;  // none: no partner
  double used;
  GrowthRule rule;
};

class GrowthRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(GrowthRateTest, MatchedAtMeasuredButNotBelowTheLeastRate) {
  JobComparison c;
  c.years = 2;
  c.match_of_slot = {-1, -1, -1};
  if (GetParam().measured) {
    JobMatch m;
    m.slot = 2;
    m.growth.depth_mm_per_year = *GetParam().measured;
    c.matches.push_back(m);
    c.match_of_slot[1] = 0;
  }
  const UsedGrowth used = UsedGrowthOf(c, 2, 0.1, 0.4);
  EXPECT_EQ(used.mm_per_year, GetParam().used);
  EXPECT_EQ(used.rule, GetParam().rule);
  EXPECT_EQ(GrowthRates(c, 0.1, 0.4)(2), GetParam().used);
  // The others grow at the default rate.
  EXPECT_EQ(GrowthRates(c, 0.1, 0.4)(1), 0.4);
  EXPECT_EQ(UsedGrowthOf(c, 3, 0.1, 0.4).rule, GrowthRule::kDefault);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, GrowthRateTest,
    ::testing::Values(RateCase{"Measured", 0.25, 0.25, GrowthRule::kMeasured},
                      RateCase{"AtTheLeast", 0.1, 0.1, GrowthRule::kMeasured},
                      RateCase{"BelowTheLeast", 0.04, 0.1, GrowthRule::kMinimum},
                      RateCase{"Shrinking", -0.3, 0.1, GrowthRule::kMinimum},
                      RateCase{"NoPartner", std::nullopt, 0.4,
                               GrowthRule::kDefault}),
    test_support::RowName<RateCase>);

TEST(ComparisonJson, MembersAtTheTopAndOnEachDefect) {
  JobComparison c;
  c.previous_file = "stary.csv";
  c.years = 3;
  c.welds_matched = 12;
  c.match_of_slot = {0, -1};
  JobMatch m;
  m.slot = 1;
  m.previous_row = 14;
  m.source_row = 15;
  m.confidence = 0.97;
  m.growth = {0.05, 1.5};
  c.matches = {m};
  c.new_slots = {2};
  c.not_found_again = {20, 31};

  const JsonAdditions additions = ComparisonJsonAdditions(c, 0.1, 0.4);
  nlohmann::ordered_json top = nlohmann::ordered_json::object();
  additions.job(top);
  // The matches and the rows not found again are made element by element
  // as the file is written, into the places the job hook keeps for them.
  FillJsonArrays(additions, top);
  EXPECT_EQ(top.dump(),
            R"({"previous":{"file":"stary.csv","welds_matched":12,"years":3.0},)"
            R"("matches":[{"previous_row":14,"source_row":15,"confidence":0.97,)"
            R"("growth_mm_per_year":0.05,"length_growth_mm_per_year":1.5}],)"
            R"("not_found_again":[20,31]})");
  nlohmann::ordered_json defect = nlohmann::ordered_json::object();
  additions.defect(1, defect);
  EXPECT_EQ(defect.dump(),
            R"({"previous_row":14,"measured_growth_mm_per_year":0.05,)"
            R"("growth_source":"minimum"})");
  additions.defect(2, defect);
  EXPECT_EQ(defect.dump(),
            R"({"previous_row":null,"measured_growth_mm_per_year":null,)"
            R"("growth_source":"default"})");

  JobComparison failed;
  failed.previous_file = "brak.csv";
  failed.years = 3;
  failed.error = "Nie można otworzyć pliku.";
  nlohmann::ordered_json failed_top = nlohmann::ordered_json::object();
  ComparisonJsonAdditions(failed, 0.1, 0.4).job(failed_top);
  EXPECT_EQ(failed_top.dump(),
            R"({"previous":{"file":"brak.csv","welds_matched":null,"years":3.0,)"
            R"("error":"Nie można otworzyć pliku."},"matches":[],)"
            R"("not_found_again":[]})");
}

TEST(ComparisonJson, WeldPairsByTheirRows) {
  JobComparison c;
  c.previous_file = "stary.csv";
  c.years = 7;
  c.welds_matched = 2;
  c.weld_matches = {{3, 8}, {5, 10}};
  nlohmann::ordered_json top = nlohmann::ordered_json::object();
  const JsonAdditions additions = ComparisonJsonAdditions(c, 0.1, 0.4);
  additions.job(top);
  FillJsonArrays(additions, top);
  EXPECT_EQ(top["previous"].dump(),
            R"({"file":"stary.csv","welds_matched":2,"years":7.0,)"
            R"("weld_matches":[{"previous_row":3,"source_row":8},)"
            R"({"previous_row":5,"source_row":10}]})");
  // Aligned on the anomalies: the list is there, empty.
  JobComparison anomalies;
  anomalies.previous_file = "stary.txt";
  anomalies.years = 7;
  anomalies.basis = AlignmentBasis::kAnomalies;
  top = nlohmann::ordered_json::object();
  const JsonAdditions on_anomalies =
      ComparisonJsonAdditions(anomalies, 0.1, 0.4);
  on_anomalies.job(top);
  FillJsonArrays(on_anomalies, top);
  EXPECT_EQ(top["previous"]["weld_matches"], nlohmann::ordered_json::array());
}

TEST_F(JobComparisonTest, WeldPairsNamedByTheirTallyRows) {
  const SyntheticPair pair = SmallPair(9);
  LoadTallies(pair);
  const JobComparison c =
      CompareJobs(*previous_, Path("stary.csv"), *current_, 6);
  ASSERT_FALSE(c.error);
  ASSERT_EQ(c.weld_matches.size(), static_cast<size_t>(c.welds_matched));
  EXPECT_EQ(c.welds_new + c.welds_matched,
            static_cast<int>(pair.current.welds.size()));
  EXPECT_EQ(c.welds_gone + c.welds_matched,
            static_cast<int>(pair.previous.welds.size()));
  // The synthetic runs' rows are the tallies' records; a weld pair joins
  // welds of one joint name.
  std::map<int, std::string> previous_joint, current_joint;
  for (const RunWeld& w : pair.previous.welds) previous_joint[w.row] = w.joint;
  for (const RunWeld& w : pair.current.welds) current_joint[w.row] = w.joint;
  int same = 0;
  for (const JobWeldMatch& w : c.weld_matches) {
    ASSERT_TRUE(previous_joint.count(w.previous_row)) << w.previous_row;
    ASSERT_TRUE(current_joint.count(w.source_row)) << w.source_row;
    same += previous_joint[w.previous_row] == current_joint[w.source_row];
  }
  EXPECT_GE(same, c.welds_matched - 3);
}

TEST_F(JobComparisonTest, ATallyAgainstItsCopyPairsEverythingWithoutGrowth) {
  // A tally with welds, corroded joints and vendor cluster rows, read
  // twice from two files of the same bytes.
  SyntheticOptions options;
  options.seed = 5;
  options.joints = 40;
  const InspectionRun run = MakeSyntheticPair(options).previous;
  ASSERT_GE(run.welds.size(), 6u);
  WriteTextFile(Path("stary.csv"), TallyCsvText(run, 508));
  WriteTextFile(Path("kopia.csv"), TallyCsvText(run, 508));
  LoadTallyFile(*previous_, Path("stary.csv"));
  LoadTallyFile(*current_, Path("kopia.csv"));
  const JobComparison c =
      CompareJobs(*previous_, Path("stary.csv"), *current_, 7);
  ASSERT_FALSE(c.error);
  EXPECT_EQ(c.welds_matched, static_cast<int>(run.welds.size()));
  EXPECT_EQ(c.welds_new, 0);
  EXPECT_EQ(c.welds_gone, 0);
  for (const JobWeldMatch& w : c.weld_matches) {
    EXPECT_EQ(w.previous_row, w.source_row);
  }
  int clusters = 0;
  for (const RunAnomaly& a : run.anomalies) clusters += a.vendor_cluster;
  EXPECT_EQ(c.matches.size(), run.anomalies.size() - clusters);
  EXPECT_TRUE(c.new_slots.empty());
  EXPECT_TRUE(c.not_found_again.empty());
  for (const JobMatch& m : c.matches) {
    EXPECT_EQ(m.previous_row, m.source_row);
    EXPECT_GT(m.confidence, 0.99) << m.source_row;
    EXPECT_EQ(m.growth.depth_mm_per_year, 0);
    EXPECT_EQ(m.growth.length_mm_per_year, 0);
  }
}

TEST(ComparisonJson, ChainedAfterTheOtherMembers) {
  JsonAdditions first;
  first.job = [](nlohmann::ordered_json& top) { top["a"] = 1; };
  first.defect = [](int slot, nlohmann::ordered_json& d) { d["x"] = slot; };
  JsonAdditions second;
  second.job = [](nlohmann::ordered_json& top) { top["b"] = 2; };
  const JsonAdditions both = ChainJsonAdditions(first, second);
  nlohmann::ordered_json top = nlohmann::ordered_json::object();
  both.job(top);
  nlohmann::ordered_json defect = nlohmann::ordered_json::object();
  both.defect(5, defect);
  EXPECT_EQ(top.dump(), R"({"a":1,"b":2})");
  EXPECT_EQ(defect.dump(), R"({"x":5})");
}

}  // namespace
}  // namespace tubalis
