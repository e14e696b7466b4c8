// The sizing tolerance in the plan: the depth with tolerance from a tally
// or the options, every method there, the probability of exceedance, the
// years to the target and the plan ordered by them.
#include "planning/tolerance_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assessment/pressure.h"
#include "common/error.h"
#include "compare/job_comparison.h"
#include "fixture_jobs.h"
#include "methods/defect_input.h"
#include "methods/exceedance.h"
#include "methods/json_result.h"
#include "planning/job_plan.h"
#include "planning/repair_plan.h"
#include "row_name.h"
#include "tally/tally.h"

namespace tubalis {
namespace {

using test_support::RowName;

// tests/data/tally/tolerancja.csv: D 508, t 8, SMYS 360, MAOP 7. Its
// defects: 1 tolerance 10 % and depth + tolerance 32 %; 2 "±12" only;
// 3 depth + tolerance 35 % only; 4 neither; 5 "+/-8".
std::unique_ptr<Job> FixtureJob() {
  auto job = std::make_unique<Job>();
  // Slots are 1-based, so Defects[slot] pairs with defect_tolerance[slot - 1] throughout these
  // tests.
  test_support::LoadTallyAtSmys360(
      *job, std::string(TUBALIS_TEST_DATA) + "/tally/tolerancja.csv");
  return job;
}

JobPlan PlanOf(const Job& job, const PlanSettings& settings = {}) {
  // The methods are assessed once with the settings' user SMTS, and PlanJob reads the same
  // settings again for tolerance, growth and order.
  return PlanJob(job, AssessJobMethods(job, settings.user_smts), settings);
}

TEST(TolerancePlan, DepthWithToleranceFromTheTallyOrDepthPlusTolerance) {
  const auto job = FixtureJob();
  const JobPlan plan = PlanOf(*job);
  ASSERT_EQ(plan.defect_tolerance.size(), 5u);
  const auto& t = plan.defect_tolerance;
  // The tally's depth + tolerance where it gives one.
  EXPECT_EQ(t[0].source, ToleranceSource::kTally);
  // No tolerance is typed, so defect 1's 10 % of the 8 mm wall gives 0.8 mm.
  EXPECT_EQ(t[0].tolerance_mm, 0.8);
  // 32 % of 8 mm is 2.56 mm, taken straight from the tally rather than summed.
  EXPECT_EQ(t[0].depth_with_tolerance_mm, 2.56);
  // Only the tolerance: depth + tolerance.
  EXPECT_EQ(t[1].source, ToleranceSource::kTally);
  // Defect 2's ±12 is 12 % of 8 mm, which is 0.96 mm, added to its own depth.
  EXPECT_EQ(t[1].depth_with_tolerance_mm, job->Defects[2].Depth + 0.96);
  // Only the depth + tolerance: the tolerance is the difference.
  EXPECT_EQ(t[2].depth_with_tolerance_mm, 2.8);
  // 35 % of 8 mm is 2.8 mm, and defect 3's depth is 2.0 mm.
  EXPECT_EQ(t[2].tolerance_mm, 2.8 - 2.0);
  // Neither: 10 % of the wall.
  EXPECT_EQ(t[3].source, ToleranceSource::kDefault);
  // Defect 4 has neither column, so the default 10 % of the wall applies.
  EXPECT_EQ(t[3].tolerance_mm, 0.8);
  EXPECT_EQ(t[3].depth_with_tolerance_mm, job->Defects[4].Depth + 0.8);
  for (const ToleranceResult& r : t) {
    // The spread is the tolerance divided by the normal quantile of the default 80 % certainty.
    EXPECT_EQ(r.sd_mm, r.tolerance_mm / CertaintyZ(80));
  }
}

TEST(TolerancePlan, ATypedToleranceOverridesBothColumns) {
  const auto job = FixtureJob();
  for (const bool in_mm : {false, true}) {
    PlanSettings settings;
    if (in_mm) {
      settings.tolerance.mm = 0.4;
    } else {
      // 5 % of the 8 mm wall equals the millimetre branch's 0.4 mm, so both branches expect the
      // same numbers.
      settings.tolerance.percent = 5;  // of 8 mm
    }
    settings.tolerance.certainty = 90;
    const JobPlan plan = PlanOf(*job, settings);
    for (int slot = 1; slot <= job->DefectCount; ++slot) {
      const ToleranceResult& r = plan.defect_tolerance[slot - 1];
      EXPECT_EQ(r.source, ToleranceSource::kOption) << slot;
      EXPECT_EQ(r.tolerance_mm, 0.4) << slot;
      EXPECT_EQ(r.depth_with_tolerance_mm, job->Defects[slot].Depth + 0.4);
      // 1.644853626951 leaves 5 % in each tail of a normal distribution, so certainty 90 is read
      // as a two-sided interval.
      EXPECT_NEAR(r.sd_mm, 0.4 / 1.644853626951, 1e-12);
    }
  }
}

TEST(TolerancePlan, EveryMethodAtToleranceIsTheMethodAtThatDepth) {
  const auto job = FixtureJob();
  const JobPlan plan = PlanOf(*job);
  for (int slot = 1; slot <= job->DefectCount; ++slot) {
    const ToleranceResult& r = plan.defect_tolerance[slot - 1];
    MethodInput input = MethodInputFor(*job, job->Defects[slot], std::nullopt);
    input.depth = job->Defects[slot].Depth + r.tolerance_mm;
    // Defect 1's depth with tolerance comes from the tally column, not from depth plus tolerance,
    // so the expected input uses that value directly.
    if (slot == 1) input.depth = 2.56;  // the tally's depth + tolerance
    for (const Method method : kMethods) {
      const MethodResult expected = AssessByMethod(method, input);
      const MethodResult& got = r.at_tolerance[method];
      // Same function, same bits.
      EXPECT_EQ(got.failure_pressure, expected.failure_pressure) << slot;
      EXPECT_EQ(got.safe_pressure, expected.safe_pressure) << slot;
      EXPECT_EQ(got.erf, expected.erf) << slot;
      EXPECT_EQ(got.applicable, expected.applicable) << slot;
      EXPECT_EQ(got.note, expected.note) << slot;
    }
    // The governing method at tolerance is the one GoverningMethod picks among all methods at the
    // depth with tolerance.
    EXPECT_EQ(r.at_tolerance.governing,
              GoverningMethod(AssessAllMethods(input)));
  }
}

TEST(TolerancePlan, PoeAgainstEachAllowableDepthAndTheShortestYears) {
  const auto job = FixtureJob();
  PlanSettings settings;
  settings.growth_mm_per_year = 0.2;
  settings.tolerance.growth_sd = 0.02;
  const JobPlan plan = PlanOf(*job, settings);
  for (int slot = 1; slot <= job->DefectCount; ++slot) {
    const ToleranceResult& r = plan.defect_tolerance[slot - 1];
    const MethodSet& set = plan.sets[slot - 1];
    const double depth = job->Defects[slot].Depth;
    std::optional<double> shortest;
    bool any = false;
    for (const Method method : kMethods) {
      // PoE uses the measured depth, not the depth with tolerance, against each method's allowable
      // depth; inapplicable methods have no PoE.
      const auto& poe = r.poe[MethodIndex(method)];
      if (!set[method].applicable) {
        EXPECT_FALSE(poe);
        continue;
      }
      ASSERT_TRUE(poe);
      EXPECT_EQ(*poe, ProbabilityOfExceedance(depth, r.sd_mm,
                                              *set[method].allowable_depth));
      const auto years =
          YearsToProbability(depth, r.sd_mm, *set[method].allowable_depth,
                             0.2, 0.02, kDefaultTargetPoe);
      // The first applicable method sets the result even when it never reaches the target; after
      // that only a finite, shorter time replaces it, so any finite time beats never.
      if (!any || (years && (!shortest || *years < *shortest))) {
        shortest = years;
      }
      any = true;
    }
    // A defect with no applicable method counts as already at the target, which is 0 years.
    EXPECT_EQ(r.years_to_target_poe, any ? shortest : 0.0) << slot;
    // A typed growth spread is passed to every defect unchanged.
    EXPECT_EQ(r.rate_sd_mm_per_year, 0.02);
  }
}

TEST(TolerancePlan, ATypedMillimetreToleranceMustStayBelowTheWall) {
  const auto job = FixtureJob();
  PlanSettings settings;
  settings.tolerance.mm = 8.0;
  // 8 mm is the whole wall, so planning refuses it; 7.99 mm, just below, is accepted.
  EXPECT_THROW(PlanOf(*job, settings), InputError);
  ToleranceSettings below;
  below.mm = 7.99;
  EXPECT_NO_THROW(ToleranceOf(job->Defects[1], below));
}

struct BadSettings {
  std::string name;
  ToleranceSettings settings;
};

class ToleranceSettingsRefused : public testing::TestWithParam<BadSettings> {};

TEST_P(ToleranceSettingsRefused, WithAPolishSentence) {
  EXPECT_THROW(CheckToleranceSettings(GetParam().settings), InputError);
}

// Starts from default settings and applies one change, so each row below breaks exactly one rule.
ToleranceSettings With(void (*change)(ToleranceSettings&)) {
  ToleranceSettings s;
  change(s);
  return s;
}

// The rows are the refused ranges: a percent below 0 or at 100, percent and millimetres together,
// negative millimetres, certainty at 0 or 100, target PoE at 0 or 1, and a negative rate spread.
INSTANTIATE_TEST_SUITE_P(
    Bad, ToleranceSettingsRefused,
    testing::Values(
        BadSettings{"NegativePercent",
                    With([](ToleranceSettings& s) { s.percent = -1; })},
        BadSettings{"WholeWall",
                    With([](ToleranceSettings& s) { s.percent = 100; })},
        BadSettings{"Both", With([](ToleranceSettings& s) {
                      s.percent = 10;
                      s.mm = 1;
                    })},
        BadSettings{"NegativeMm", With([](ToleranceSettings& s) { s.mm = -1; })},
        BadSettings{"CertaintyZero",
                    With([](ToleranceSettings& s) { s.certainty = 0; })},
        BadSettings{"CertaintyHundred",
                    With([](ToleranceSettings& s) { s.certainty = 100; })},
        BadSettings{"TargetZero",
                    With([](ToleranceSettings& s) { s.target_poe = 0; })},
        BadSettings{"TargetOne",
                    With([](ToleranceSettings& s) { s.target_poe = 1; })},
        BadSettings{"NegativeRateSpread",
                    With([](ToleranceSettings& s) { s.growth_sd = -0.1; })}),
    RowName<BadSettings>);

// D 508, SMYS 360, MAOP 7; t 8 unless said.
Job SyntheticJob(const std::vector<std::pair<double, double>>& at_depth) {
  Job job;
  job.DataFileName = "/tmp/rura.txt";
  job.Diameter = 508;
  job.Smys = 360;
  job.DesignPressure = 8.1;
  job.Maop = 7;
  job.DataLoaded = true;
  for (const auto& [position, depth] : at_depth) {
    // The count is incremented first, so slot 0 stays unused and defects take slots 1, 2, and so
    // on, with Nr equal to the slot.
    TDefect& d = job.Defects[++job.DefectCount];
    d.Nr = job.DefectCount;
    d.Position = position;
    d.Clock = 3;
    d.Length = 100;
    d.Width = 20;
    d.Depth = depth;
    d.Wall = 8;
    d.Side = " z";
  }
  return job;
}

TEST(TolerancePlan, PlanOrderedByTheYearsToTheTargetPoe) {
  // 1 shallow and not growing: never; 2 deep: already; 3 growing: finite.
  const Job job = SyntheticJob({{100, 1.0}, {200, 5.5}, {300, 1.5}});
  PlanSettings settings;
  // Slot 1 does not grow; every other slot grows 0.3 mm a year.
  settings.rate_of = [](int slot) { return slot == 1 ? 0.0 : 0.3; };
  const JobPlan life = PlanOf(job, settings);
  settings.order = PlanOrder::kPoe;
  const JobPlan poe = PlanOf(job, settings);
  // Slot 1, at 1.0 mm with no growth, never reaches the target, so it has no years.
  ASSERT_FALSE(life.defect_tolerance[0].years_to_target_poe);
  // Slot 2, at 5.5 mm, is already past the target PoE.
  ASSERT_EQ(life.defect_tolerance[1].years_to_target_poe, 0.0);
  ASSERT_GT(*life.defect_tolerance[2].years_to_target_poe, 0.0);
  std::vector<int> slots;
  for (const RepairItem& item : poe.repair_order) slots.push_back(item.index);
  // The PoE order puts 0 years first, then finite years, then never; the repair items carry
  // 1-based slots here.
  EXPECT_EQ(slots, (std::vector<int>{2, 3, 1}));
  // The life order, by remaining life, puts the unlimited life last too,
  // but is otherwise its own.
  std::vector<int> life_slots;
  for (const RepairItem& item : life.repair_order) life_slots.push_back(item.index);
  EXPECT_EQ(life_slots.back(), 1);
}

TEST(PoeOrder, ZeroFirstThenFiniteThenNeverThenErf) {
  const std::vector<std::optional<double>> years = {std::nullopt, 3.0, 0.0,
                                                    3.0};
  const std::vector<std::optional<double>> erf = {2.0, 1.1, 0.5, 1.3};
  const std::vector<std::size_t> life = {0, 1, 2, 3};
  // Index 2 leads at 0 years; indices 3 and 1 tie at 3 years and ERF 1.3 beats 1.1; index 0 never
  // reaches the target and goes last despite ERF 2.0.
  EXPECT_EQ(PoeOrder(years, erf, life),
            (std::vector<std::size_t>{2, 3, 1, 0}));
  // Full ties keep the life order given.
  const std::vector<std::optional<double>> same(3, 1.0);
  const std::vector<std::optional<double>> no_erf(3);
  // Equal years and no ERF leave the given life order {2, 0, 1} unchanged.
  EXPECT_EQ(PoeOrder(same, no_erf, std::vector<std::size_t>{2, 0, 1}),
            (std::vector<std::size_t>{2, 0, 1}));
  EXPECT_EQ(ParsePlanOrder("poe"), PlanOrder::kPoe);
  EXPECT_EQ(ParsePlanOrder("life"), PlanOrder::kLife);
  EXPECT_THROW(ParsePlanOrder("x"), InputError);
}

TEST(TolerancePlan, AClusterAtItsMembersDepthsWithTolerance) {
  // Two defects 50 mm apart on one clock interact (DNV rule).
  const Job job = SyntheticJob({{100.0, 2.0}, {100.15, 3.0}});
  const JobPlan plan = PlanOf(job);
  ASSERT_EQ(plan.clusters.size(), 1u);
  const ToleranceResult& c = plan.cluster_tolerance[0];
  // The cluster takes the deepest member's spread and depth with tolerance, from defect 2 at 3.0
  // mm.
  const ToleranceResult& deepest = plan.defect_tolerance[1];
  EXPECT_EQ(c.sd_mm, deepest.sd_mm);
  EXPECT_EQ(c.depth_with_tolerance_mm, deepest.depth_with_tolerance_mm);
  // Modified B31G of the cluster at tolerance: the cluster's length at the
  // deepest member's depth with tolerance.
  MethodInput input = plan.clusters[0].common;
  input.length = plan.clusters[0].shape.length_mm;
  // 3.0 mm plus the default 10 % of the 8 mm wall.
  input.depth = 3.0 + 0.8;
  EXPECT_EQ(c.at_tolerance[Method::kModifiedB31g].safe_pressure,
            AssessByMethod(Method::kModifiedB31g, input).safe_pressure);
  // The cluster's PoE uses the deepest member's measured 3.0 mm against the cluster's own
  // allowable depth.
  EXPECT_EQ(*c.poe[MethodIndex(Method::kModifiedB31g)],
            ProbabilityOfExceedance(
                3.0, c.sd_mm,
                *plan.clusters[0].methods[Method::kModifiedB31g]
                     .allowable_depth));
}

TEST(TolerancePlan, JsonMembersPerDefectMethodClusterAndTop) {
  const Job job = SyntheticJob({{100.0, 2.0}, {100.15, 3.0}, {300, 1.0}});
  const JobPlan plan = PlanOf(job);
  const nlohmann::ordered_json doc = JobResultJson(
      job, plan.sets, std::nullopt,
      ChainJsonAdditions(PlanJsonAdditions(job, plan),
                         ToleranceJsonAdditions(plan)));
  // With no settings typed, the top level carries the default certainty 80 and target 1e-3, and
  // the growth spread is null.
  EXPECT_EQ(doc["certainty"], 80.0);
  EXPECT_EQ(doc["target_poe"], 1e-3);
  EXPECT_TRUE(doc["growth_sd_mm_per_year"].is_null());
  const std::vector<std::string> tail = {
      "tolerance_mm",          "tolerance_source",       "depth_sd_mm",
      "depth_with_tolerance_mm", "governing_at_tolerance", "years_to_target_poe"};
  const auto check = [&tail](const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    // An ASSERT inside the lambda returns only from the lambda, so a short object skips the key
    // slice while the other objects are still checked.
    ASSERT_GE(keys.size(), tail.size());
    // The six tolerance members close each defect and cluster object, in this order.
    EXPECT_EQ(std::vector<std::string>(keys.end() - 6, keys.end()), tail);
    for (const auto& [key, method] : object["methods"].items()) {
      const auto& at = method["at_tolerance"];
      std::vector<std::string> at_keys;
      for (const auto& [k, v] : at.items()) at_keys.push_back(k);
      EXPECT_EQ(at_keys,
                (std::vector<std::string>{"failure_pressure_mpa",
                                          "safe_pressure_mpa", "erf",
                                          "applicable", "note"}));
      EXPECT_TRUE(method.contains("poe"));
    }
  };
  for (const auto& defect : doc["defects"]) check(defect);
  ASSERT_EQ(doc["clusters"].size(), 1u);
  check(doc["clusters"][0]);
  // The third synthetic defect has no tally columns, so its source is the default.
  EXPECT_EQ(doc["defects"][2]["tolerance_source"], "default");
  // poe[1] is the modified B31G entry, the index that MethodIndex gives for that method elsewhere.
  EXPECT_EQ(doc["defects"][2]["methods"]["modified_b31g"]["poe"],
            *plan.defect_tolerance[2].poe[1]);
}

TEST(TolerancePlan, AMeasuredRateSpreadsBySqrtTwoSdOverTheYears) {
  const Job job = SyntheticJob({{100, 2.0}, {200, 3.0}, {300, 2.5}});
  JobComparison comparison;
  comparison.years = 4;
  // Slot 1 maps to match 0, slot 2 has no match, and slot 3 maps to match 1.
  comparison.match_of_slot = {0, -1, 1};
  JobMatch measured;
  measured.slot = 1;
  measured.growth = {0.3, 1.0};
  JobMatch floored = measured;  // below the least rate: still measured
  floored.slot = 3;
  floored.growth = {0.01, 1.0};
  comparison.matches = {measured, floored};
  PlanSettings settings;
  settings.rate_of = GrowthRates(comparison, 0.1, 0.4);
  settings.rate_sd_of = RateSpreads(comparison, 0.1, 0.4);
  const JobPlan plan = PlanOf(job, settings);
  // The default 0.8 mm tolerance over the 80 % quantile; two depths each with this spread differ
  // by sqrt(2) times it, spread over the comparison's 4 years.
  const double sd = 0.8 / CertaintyZ(80);
  EXPECT_DOUBLE_EQ(plan.defect_tolerance[0].rate_sd_mm_per_year,
                   std::sqrt(2.0) * sd / 4);
  // The unmatched slot gets no spread.
  EXPECT_EQ(plan.defect_tolerance[1].rate_sd_mm_per_year, 0.0);  // assumed
  EXPECT_DOUBLE_EQ(plan.defect_tolerance[2].rate_sd_mm_per_year,
                   std::sqrt(2.0) * sd / 4);
  // A rate fitted through three runs: the slope's standard error; through
  // two of several runs: over the years between those two.
  comparison.growth_of_slot.assign(3, {});
  comparison.growth_of_slot[0].fit = GrowthFit::kLeastSquares;
  comparison.growth_of_slot[0].rate_mm_per_year = 0.25;
  comparison.growth_of_slot[0].sd_mm_per_year = 0.03;
  comparison.growth_of_slot[2].fit = GrowthFit::kTwoRuns;
  comparison.growth_of_slot[2].rate_mm_per_year = 0.2;
  comparison.growth_of_slot[2].points = {{"a.csv", 1, 2.0, 8.0},
                                         {"c.csv", 3, 2.5, 0.0}};
  const JobPlan fitted = PlanOf(job, settings);
  // A least-squares fit passes on its own slope spread, 0.03, unchanged.
  EXPECT_EQ(fitted.defect_tolerance[0].rate_sd_mm_per_year, 0.03);
  // The divisor 8 is the span between the two points' 8.0 and 0.0, not the comparison's 4 years.
  EXPECT_DOUBLE_EQ(fitted.defect_tolerance[2].rate_sd_mm_per_year,
                   std::sqrt(2.0) * sd / 8);
  // A typed spread applies to every defect instead.
  settings.tolerance.growth_sd = 0.07;
  // A typed spread replaces every measured or fitted one.
  for (const ToleranceResult& r : PlanOf(job, settings).defect_tolerance) {
    EXPECT_EQ(r.rate_sd_mm_per_year, 0.07);
  }
}

TEST(PoeText, ScientificBelowOneTenthWithTheDecimalMark) {
  EXPECT_EQ(PoeText(3.2e-5, ','), "3,2·10⁻⁵");
  EXPECT_EQ(PoeText(7.6198530241605e-24, ','), "7,6·10⁻²⁴");
  // 0.0999 is below one tenth, so it is written in scientific form even though its one-decimal
  // mantissa rounds up to 1.0.
  EXPECT_EQ(PoeText(0.0999, '.'), "1.0·10⁻¹");
  EXPECT_EQ(PoeText(0.5, ','), "0,50");
  EXPECT_EQ(PoeText(1.0, ','), "1,00");
  // Zero is written plainly, not as a power of ten.
  EXPECT_EQ(PoeText(0.0, ','), "0");
  EXPECT_EQ(PoeText(1e-300, ','), "1,0·10⁻³⁰⁰");
}

}  // namespace
}  // namespace tubalis
