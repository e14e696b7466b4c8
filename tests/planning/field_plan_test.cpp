// The plan for the field: repairs and reference points read from a tally,
// and the chosen assessment basis.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assessment/pressure.h"
#include "fixture_jobs.h"
#include "methods/defect_input.h"
#include "planning/field_location.h"
#include "planning/job_plan.h"
#include "planning/job_workbook.h"
#include "row_name.h"
#include "tally/tally.h"

namespace tubalis {
namespace {

using test_support::RowName;

// tests/data/tally/field_plan.csv as the batch command loads it: SMYS and
// MAOP from the report.
std::unique_ptr<Job> FieldPlanJob() {
  // Held by unique_ptr so a test can change the loaded job, as the second test clears its regions,
  // before planning it.
  auto job = std::make_unique<Job>();
  // Loads the tally used throughout this file: seven defects, a wrap at 13-14 m and another at
  // 26.125-26.375 m, and the weld and marker rows that the location cases measure from.
  test_support::LoadTallyAtSmys360(
      *job, std::string(TUBALIS_TEST_DATA) + "/tally/field_plan.csv");
  return job;
}

// Plans from the sets of AssessJobMethods with no override, the same sets the basis tests compare
// the governing method against; the settings default to an empty PlanSettings.
JobPlan PlanOf(const Job& job, PlanSettings settings = {}) {
  return PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
}

TEST(FieldPlan, AWrappedExternalAnomalyLeavesThePlanAndItsCluster) {
  const auto job = FieldPlanJob();
  ASSERT_EQ(job->DefectCount, 7);
  const JobPlan plan = PlanOf(*job);
  // 1: external, 13.25-13.35 m under the wrap 13-14 m; 6: the third member
  // of the cluster, under the wrap 26.125-26.375 m; 5 (25.875-26.075 m)
  // starts before the wrap's start less the margin.
  EXPECT_EQ(plan.repaired, (std::vector<int>{1, 6}));
  // 2 internal under the same wrap, 3 from 13.875 to 14.175 m (past 14.15):
  // in the plan, marked with the wrap.
  EXPECT_FALSE(plan.defects[1].repaired);
  EXPECT_FALSE(plan.defects[2].repaired);
  // Regions hold indices into job.Regions: 0 is the first wrap and 1 the second; slot 4 (index 3)
  // lies under neither.
  EXPECT_EQ(plan.defects[0].regions, std::vector<int>{0});
  EXPECT_EQ(plan.defects[1].regions, std::vector<int>{0});
  EXPECT_EQ(plan.defects[2].regions, std::vector<int>{0});
  EXPECT_EQ(plan.defects[5].regions, std::vector<int>{1});
  EXPECT_TRUE(plan.defects[3].regions.empty());
  // Three members 75 and 50 mm apart; without the wrapped one, the first
  // two.
  ASSERT_EQ(plan.clusters.size(), 1u);
  // member_slots are 1-based while plan.defects is 0-based, so defects[5] is slot 6, left out of
  // every cluster (-1) because it is repaired.
  EXPECT_EQ(plan.clusters[0].member_slots, (std::vector<int>{4, 5}));
  EXPECT_EQ(plan.defects[5].cluster, -1);
  // The plan: the cluster and 2, 3, 7; neither 1 nor 6.
  std::vector<int> singles;
  int clusters = 0;
  // repair_order mixes clusters and single defects; each single carries its 1-based slot in index,
  // and the slots are sorted because only the set is checked, not the order.
  for (const RepairItem& item : plan.repair_order) {
    if (item.is_cluster) {
      ++clusters;
    } else {
      singles.push_back(item.index);
    }
  }
  std::sort(singles.begin(), singles.end());
  EXPECT_EQ(clusters, 1);
  EXPECT_EQ(singles, (std::vector<int>{2, 3, 7}));
}

TEST(FieldPlan, WithoutTheWrapsTheClusterHasItsThreeMembers) {
  auto job = FieldPlanJob();
  // With both wraps gone nothing is repaired, so slot 6 stays in the cluster with slots 4 and 5.
  job->Regions.clear();
  const JobPlan plan = PlanOf(*job);
  EXPECT_TRUE(plan.repaired.empty());
  ASSERT_EQ(plan.clusters.size(), 1u);
  EXPECT_EQ(plan.clusters[0].member_slots, (std::vector<int>{4, 5, 6}));
}

// Expected location of one slot: nullopt where no weld lies on that side, and a marker index of -1
// where no marker does.
struct LocationCase {
  const char* name;
  int slot;
  std::optional<double> upstream_weld, to_upstream, to_downstream;
  int marker_up;  // -1: none
  double marker_up_m;
  int marker_down;
  double marker_down_m;
};

class FieldLocation : public testing::TestWithParam<LocationCase> {};

// Positions, welds and markers are binary fractions: the distances are
// exact.
TEST_P(FieldLocation, IsMeasuredFromTheWeldAndMarkerRows) {
  const LocationCase& c = GetParam();
  const auto job = FieldPlanJob();
  const JobPlan plan = PlanOf(*job);
  // slot is 1-based; each distance is the gap from the defect's position to the weld or marker row
  // on that side.
  const DefectLocation& at = plan.defects[c.slot - 1].location;
  EXPECT_EQ(at.upstream_weld_m, c.upstream_weld);
  EXPECT_EQ(at.to_upstream_weld_m, c.to_upstream);
  EXPECT_EQ(at.to_downstream_weld_m, c.to_downstream);
  ASSERT_EQ(at.marker_upstream.has_value(), c.marker_up >= 0);
  if (at.marker_upstream) {
    EXPECT_EQ(at.marker_upstream->marker, c.marker_up);
    EXPECT_EQ(at.marker_upstream->distance_m, c.marker_up_m);
  }
  ASSERT_EQ(at.marker_downstream.has_value(), c.marker_down >= 0);
  if (at.marker_downstream) {
    EXPECT_EQ(at.marker_downstream->marker, c.marker_down);
    EXPECT_EQ(at.marker_downstream->distance_m, c.marker_down_m);
  }
}

// Slot 1 at 13.25 m lies between welds at 12 and 24 m (1.25 and 10.75 m), marker 0 at 5 m and
// marker 1 at 25 m; slot 7 at 41.5 m has the weld at 36 m and marker 2 at 40 m upstream, and
// nothing downstream.
INSTANTIATE_TEST_SUITE_P(
    Tally, FieldLocation,
    testing::Values(
        LocationCase{"UnderTheFirstWrap", 1, 12.0, 1.25, 10.75, 0, 8.25, 1,
                     11.75},
        LocationCase{"ClusterMember", 4, 24.0, 1.75, 4.25, 1, 0.75, 2, 14.25},
        LocationCase{"AfterTheLastWeldAndMarker", 7, 36.0, 5.5, std::nullopt,
                     2, 1.5, -1, 0}),
    RowName<LocationCase>);

// A default Job has no weld or marker rows, so every part of the location stays empty even at 100
// m.
TEST(FieldLocation, ATextFilesDefectHasNoWeldOrMarker) {
  Job job;
  const DefectLocation at = FieldLocator(job).Locate(100.0);
  EXPECT_FALSE(at.upstream_weld_m || at.to_upstream_weld_m ||
               at.to_downstream_weld_m || at.marker_upstream ||
               at.marker_downstream);
}

TEST(FieldLocation, AWeldAtTheAnomalysPositionIsItsUpstreamWeld) {
  Job job;
  job.Welds = {{12.0, "20"}, {24.0, "30"}};
  const DefectLocation at = FieldLocator(job).Locate(12.0);
  EXPECT_EQ(at.upstream_weld_m, 12.0);
  EXPECT_EQ(at.to_upstream_weld_m, 0.0);
  EXPECT_EQ(at.to_downstream_weld_m, 12.0);
  // Half a metre before the first weld there is no upstream weld at all.
  EXPECT_FALSE(FieldLocator(job).Locate(11.5).upstream_weld_m);
}

// Position in metres, length in millimetres, margin in metres; the Internal row's " w" side is not
// repaired, while " z" and a blank side are.
struct RepairedCase {
  const char* name;
  RegionKind kind;
  double position_m;
  double length_mm;
  const char* side;
  double margin_m;
  bool repaired;
};

class RepairedRule : public testing::TestWithParam<RepairedCase> {};

// A region from 100 to 101 m.
TEST_P(RepairedRule, NeedsTheWholeExtentInsideAStructuralRepair) {
  const RepairedCase& c = GetParam();
  Job job;
  // Margin examples: with 0.15 m, a start at 99.9 m is within 99.85 m and counts, 99.8 m does not;
  // an end at 100.9 + 0.2 = 101.1 m is within 101.15 m, 100.9 + 0.3 = 101.2 m is not; with no
  // margin 99.9 m already falls outside.
  job.Regions = {{c.kind, 100.0, 101.0}};
  TDefect defect;
  defect.Position = c.position_m;
  defect.Length = c.length_mm;
  defect.Side = c.side;
  EXPECT_EQ(IsRepairedDefect(job, defect, c.margin_m), c.repaired);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, RepairedRule,
    testing::Values(
        RepairedCase{"Inside", RegionKind::kCompositeWrap, 100.5, 100, " z",
                     0.15, true},
        RepairedCase{"SleeveInside", RegionKind::kSleeve, 100.5, 100, " z",
                     0.15, true},
        RepairedCase{"UnreportedSurface", RegionKind::kSleeve, 100.5, 100, "  ",
                     0.15, true},
        RepairedCase{"Internal", RegionKind::kCompositeWrap, 100.5, 100, " w",
                     0.15, false},
        RepairedCase{"StartsWithinTheMargin", RegionKind::kCompositeWrap,
                     99.9, 100, " z", 0.15, true},
        RepairedCase{"StartsBeforeTheMargin", RegionKind::kCompositeWrap,
                     99.8, 100, " z", 0.15, false},
        RepairedCase{"EndsWithinTheMargin", RegionKind::kCompositeWrap, 100.9,
                     200, " z", 0.15, true},
        RepairedCase{"EndsPastTheMargin", RegionKind::kCompositeWrap, 100.9,
                     300, " z", 0.15, false},
        RepairedCase{"NoMargin", RegionKind::kCompositeWrap, 99.9, 100, " z",
                     0.0, false},
        RepairedCase{"RecoatIsNoRepair", RegionKind::kRecoat, 100.5, 100, " z",
                     0.15, false},
        RepairedCase{"RepairMarkerIsNoRepair", RegionKind::kRepairMarker,
                     100.5, 100, " z", 0.15, false},
        RepairedCase{"CasingIsNoRepair", RegionKind::kCasing, 100.5, 100, " z",
                     0.15, false}),
    RowName<RepairedCase>);

TEST(Regions, AreTheOverlappingOnesStructuralFirst) {
  Job job;
  job.Regions = {{RegionKind::kCasing, 10, 20},
                 {RegionKind::kRecoat, 30, 31},
                 {RegionKind::kSleeve, 15, 16},
                 {RegionKind::kCompositeWrap, 16.5, 17}};
  TDefect defect;
  defect.Position = 16;  // to 16.5: touches the sleeve's end and the wrap's start
  defect.Length = 500;
  // The 16-16.5 m defect touches the sleeve's end and the wrap's start, so touching counts; the
  // sleeve and wrap (2, 3) come before the casing (0), and the recoat at 30 m is not reached.
  EXPECT_EQ(RegionsOfDefect(job, defect), (std::vector<int>{2, 3, 0}));
}

// D 508, SMYS 360 (SMTS 460), MAOP 7, wall 8.
Job BasisJob() {
  Job job;
  job.DataFileName = "/tmp/rura.txt";
  job.Diameter = 508;
  job.Smys = 360;
  job.DesignPressure = 8.1;
  job.Maop = 5;
  job.DataLoaded = true;
  const double defects[][2] = {// length, depth
                               {150, 4},   {400, 2},  {40, 5.5}, {1000, 1},
                               {20, 0.4},  {600, 3},  {80, 6.5}, {300, 6}};
  for (const auto& [length, depth] : defects) {
    // Defects is indexed from 1: the pre-increment makes the first slot 1 and keeps DefectCount
    // equal to the last slot filled, each defect 100 m further along.
    TDefect& d = job.Defects[++job.DefectCount];
    d.Nr = job.DefectCount;
    d.Position = 100.0 * job.DefectCount;
    d.Length = length;
    d.Depth = depth;
    d.Wall = 8;
    d.Side = " z";
  }
  return job;
}

class Basis : public testing::TestWithParam<AssessmentBasis> {};

TEST_P(Basis, GovernsWhereItAppliesAndAloneGivesTheLife) {
  const AssessmentBasis basis = GetParam();
  // Each basis instantiated below names one method, so the optional is dereferenced without a
  // check.
  const Method method = *BasisMethod(basis);
  const Job job = BasisJob();
  PlanSettings settings;
  settings.basis = basis;
  const JobPlan plan = PlanOf(job, settings);
  const std::vector<MethodSet> lowest = AssessJobMethods(job, std::nullopt);
  int applied = 0;
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const MethodSet& set = plan.sets[slot - 1];
    const DefectPlan& d = plan.defects[slot - 1];
    const MethodResult& own = set[method];
    // B31G applies wherever it is applicable, even where the defect is acceptable without
    // calculation (slot 5, d/t 0.4 / 8 = 0.05); the other methods must also need a calculation.
    const bool applies = method == Method::kB31g
                             ? own.applicable
                             : own.applicable && !own.acceptable_without_calculation;
    EXPECT_EQ(d.basis_applied, applies);
    // Where the basis does not apply, the governing method and the life fall back to those of the
    // plan made without a basis.
    if (!applies) {
      EXPECT_EQ(set.governing, lowest[slot - 1].governing);
      EXPECT_EQ(d.life.life.years, PlanOf(job).defects[slot - 1].life.life.years);
      continue;
    }
    ++applied;
    EXPECT_EQ(set.governing, method);
    // The life by that method alone.
    const MethodInput input = MethodInputFor(job, job.Defects[slot], {});
    // Builds the expected life from the basis method only: its safe pressure at each grown depth,
    // with failure capped at DepthLimitRatio(method) times the wall, then ComputeRemainingLife
    // from today's depth at the MAOP.
    const std::vector<LifeMethod> alone = {LifeMethod(
        [&](double depth) {
          MethodInput grown = input;
          grown.depth = depth;
          return *SafePressureAt(method, grown);
        },
        DepthLimitRatio(method) * input.wall)};
    const RemainingLife expected =
        ComputeRemainingLife(input.depth, 0.4, input.maop, alone);
    ASSERT_TRUE(d.life.life.years && expected.years);
    EXPECT_NEAR(*d.life.life.years, *expected.years, 1e-9);
  }
  // At least five of the eight defects must take the basis, so the test cannot pass with the basis
  // applied nowhere.
  EXPECT_GE(applied, 5);
}

// Names each case by the basis's key, the same key ParseAssessmentBasis reads.
INSTANTIATE_TEST_SUITE_P(Plan, Basis,
                         testing::Values(AssessmentBasis::kB31g,
                                         AssessmentBasis::kModifiedB31g,
                                         AssessmentBasis::kDnvRpF101),
                         [](const auto& row) {
                           return std::string(AssessmentBasisKey(row.param));
                         });

// With PlanSettings left default, each defect counts as applied and keeps the governing method of
// AssessJobMethods.
TEST(Basis, LowestKeepsTodaysRuleAndIsAlwaysApplied) {
  const Job job = BasisJob();
  const JobPlan plan = PlanOf(job);
  const std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    EXPECT_TRUE(plan.defects[slot - 1].basis_applied);
    EXPECT_EQ(plan.sets[slot - 1].governing, sets[slot - 1].governing);
  }
}

TEST(Basis, B31gGovernsInItsShallowBandAndNotPastItsLimit) {
  const Job job = BasisJob();
  PlanSettings settings;
  settings.basis = AssessmentBasis::kB31g;
  const JobPlan plan = PlanOf(job, settings);
  // Slot 5: d/t 0.05, acceptable without calculation: B31G still governs.
  EXPECT_EQ(plan.sets[4].governing, Method::kB31g);
  EXPECT_TRUE(plan.defects[4].basis_applied);
  // Slot 7: d/t 0.8125, past B31G's 0.8: DNV-RP-F101 governs, said so.
  EXPECT_EQ(plan.sets[6].governing, Method::kDnvRpF101);
  EXPECT_FALSE(plan.defects[6].basis_applied);
}

TEST(Basis, IsReadByItsKey) {
  EXPECT_EQ(ParseAssessmentBasis("lowest"), AssessmentBasis::kLowest);
  EXPECT_EQ(ParseAssessmentBasis("dnv_rp_f101"), AssessmentBasis::kDnvRpF101);
  // Only the keys are accepted; "B31G" is refused with InputError.
  EXPECT_THROW(ParseAssessmentBasis("B31G"), InputError);
}

// The workbook: the plan's sheet lists the repaired defects apart, under
// "pod naprawą"; both sheets locate each defect for the crew.
TEST(FieldPlan, WorkbookListsTheRepairedApartAndLocatesEveryDefect) {
  const auto job = FieldPlanJob();
  PlanSettings settings;
  // Naming maop_mpa as assumed makes the data sheet end with the "Przyjęto MAOP" row checked at
  // the end.
  settings.assumed = {"maop_mpa"};
  const JobPlan plan = PlanOf(*job, settings);
  const std::vector<Sheet> sheets = PlanWorkbookSheets(*job, plan);
  const auto text = [](const char* t) { return Cell(std::string(t)); };
  const Sheet& results = sheets[0];
  // The location block is found by counting eleven columns back from the end, so columns added
  // before it do not shift these checks.
  const std::size_t field = results.columns.size() - 11;
  EXPECT_EQ(results.columns[field].title, "Nr rury");
  const std::vector<Cell>& first = results.rows[0];
  // Row 0 is slot 1: the same weld, distances and markers as the UnderTheFirstWrap case, then its
  // repair type and that it is repaired.
  EXPECT_EQ(first[field], text("20"));
  EXPECT_EQ(first[field + 1], Cell(12.0));
  EXPECT_EQ(first[field + 2], Cell(1.25));
  EXPECT_EQ(first[field + 3], Cell(10.75));
  EXPECT_EQ(first[field + 4], text("AGM: AGM 1 - AT ROAD CROSSING"));
  EXPECT_EQ(first[field + 5], Cell(8.25));
  EXPECT_EQ(first[field + 6], text("Valve: MLV 3"));
  EXPECT_EQ(first[field + 7], Cell(11.75));
  EXPECT_EQ(first[field + 8], text("opaska kompozytowa"));
  EXPECT_EQ(first[field + 9], text("tak"));
  // Slot 7 has no weld downstream, so its distance cell is empty.
  EXPECT_EQ(results.rows[6][field + 3], Cell());  // after the last weld

  const Sheet& repairs = sheets[2];
  EXPECT_EQ(repairs.name, "plan napraw");
  // Four lines of the plan, an empty row, the title, defects 1 and 6.
  ASSERT_EQ(repairs.rows.size(), 4u + 2u + 2u);
  EXPECT_EQ(repairs.rows[5][1], text("pod naprawą"));
  EXPECT_EQ(repairs.rows[6][1], text("1"));
  EXPECT_EQ(repairs.rows[7][1], text("6"));
  // None of the four plan lines is under a repair, so each holds "nie" in its second-to-last
  // column.
  for (std::size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(repairs.rows[r][repairs.columns.size() - 2], text("nie"));
  }
  const Sheet& data = sheets[3];
  EXPECT_EQ(data.rows.back()[0], text("Przyjęto MAOP"));
}

}  // namespace
}  // namespace tubalis
