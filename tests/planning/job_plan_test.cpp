// The plan of a whole job: interaction through the job's defects, a
// cluster assessed as one defect, the remaining life against the methods,
// and the plan's members of the JSON result.
#include "planning/job_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "fixture_jobs.h"
#include "job/data_file.h"
#include "methods/defect_input.h"
#include "methods/json_result.h"
#include "row_name.h"

namespace tubalis {
namespace {

using test_support::RowName;

struct Finding {
  double position_m;
  double clock_h;
  double length_mm;
  double depth_mm;
  double wall_mm = 8;
  const char* side = " z";
};

// D 508 mm, SMYS 360 (SMTS 460 from the grade), MAOP 7 MPa.
Job JobOf(const std::vector<Finding>& findings) {
  Job job;
  job.DataFileName = "/tmp/rura.txt";
  job.Diameter = 508;
  job.Smys = 360;
  job.DesignPressure = 8.1;
  job.Maop = 7;
  job.DataLoaded = true;
  for (const Finding& f : findings) {
    TDefect& d = job.Defects[++job.DefectCount];
    d.Nr = job.DefectCount * 10;
    d.Position = f.position_m;
    d.Clock = f.clock_h;
    d.Length = f.length_mm;
    d.Depth = f.depth_mm;
    d.Wall = f.wall_mm;
    d.Side = f.side;
  }
  return job;
}

JobPlan Plan(const Job& job, double rate = 0.4,
             InteractionRule rule = InteractionRule::kDnv) {
  PlanSettings settings;
  settings.rule = rule;
  settings.growth_mm_per_year = rate;
  return PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
}

// D 508, t 8: 2 sqrt(D t) = 127.5 mm, 360 sqrt(t / D) = 45.2 degrees.
struct InteractionCase {
  const char* name;
  std::vector<Finding> findings;
  std::vector<std::vector<int>> clusters;  // slots
};

class PlanInteraction : public testing::TestWithParam<InteractionCase> {};

TEST_P(PlanInteraction, GroupsTheJobsDefects) {
  const Job job = JobOf(GetParam().findings);
  const JobPlan plan = Plan(job);
  std::vector<std::vector<int>> found;
  for (const ClusterPlan& cluster : plan.clusters) found.push_back(cluster.member_slots);
  EXPECT_EQ(found, GetParam().clusters);
  // The repair plan holds each cluster once and no member on its own.
  std::size_t members = 0;
  for (const auto& c : found) members += c.size();
  EXPECT_EQ(plan.repair_order.size(),
            job.DefectCount - members + found.size());
  for (const RepairItem& item : plan.repair_order) {
    if (!item.is_cluster) {
      EXPECT_EQ(plan.defects[item.index - 1].cluster, -1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    D508T8, PlanInteraction,
    testing::Values(
        InteractionCase{"Gap120", {{100.000, 3, 50, 2}, {100.170, 3, 50, 2}},
                        {{1, 2}}},
        InteractionCase{"Gap135", {{100.000, 3, 50, 2}, {100.185, 3, 50, 2}},
                        {}},
        // 46 degrees is 1.5333 h on the clock.
        InteractionCase{"Arcs46DegreesApart",
                        {{100.000, 3, 50, 2}, {100.000, 3 + 46.0 / 30, 50, 2}},
                        {}},
        InteractionCase{"ChainOfThree",
                        {{100.000, 3, 50, 2},
                         {100.170, 3, 50, 2},
                         {100.340, 3, 50, 2},
                         {105.000, 3, 50, 2}},
                        {{1, 2, 3}}}),
    RowName<InteractionCase>);

TEST(PlanJob, AssessesAClusterAsOneDefect) {
  // 0..50 mm deep 2 (wall 8), 170..200 mm deep 3 (wall 7.5).
  const Job job = JobOf({{100.000, 3, 50, 2, 8}, {100.170, 3, 30, 3, 7.5}});
  const JobPlan plan = Plan(job);
  ASSERT_EQ(plan.clusters.size(), 1u);
  const ClusterPlan& cluster = plan.clusters[0];
  EXPECT_NEAR(cluster.shape.length_mm, 200, 1e-9);
  EXPECT_EQ(cluster.shape.depth_mm, 3);
  EXPECT_EQ(cluster.shape.wall_mm, 7.5);

  MethodInput input{508, 7.5, 3, cluster.shape.length_mm, 360, 460, 7};
  for (const Method method : {Method::kB31g, Method::kModifiedB31g}) {
    EXPECT_EQ(cluster.methods[method].safe_pressure,
              AssessByMethod(method, input).safe_pressure)
        << MethodKey(method);
  }
  // DNV: the lowest Pf of the runs {first}, {second}, {both}.
  struct Run {
    double span;
    double depth;
  };
  const double span = cluster.shape.length_mm;
  const Run runs[] = {{50, 2}, {30, 3}, {span, (50 * 2 + 30 * 3) / span}};
  double lowest = std::numeric_limits<double>::infinity();
  Run worst{};
  for (const Run& run : runs) {
    MethodInput r = input;
    r.length = run.span;
    r.depth = run.depth;
    const double pf = *FailurePressureAt(Method::kDnvRpF101, r);
    if (pf < lowest) {
      lowest = pf;
      worst = run;
    }
  }
  EXPECT_NEAR(*cluster.methods[Method::kDnvRpF101].failure_pressure, lowest,
              1e-12 * lowest);
  EXPECT_NEAR(cluster.dnv_span_mm, worst.span, 1e-9);
  EXPECT_NEAR(cluster.dnv_depth_mm, worst.depth, 1e-12);

  // Governing: the lowest Ps of those that may govern.
  std::optional<Method> governing;
  for (const Method method : kMethods) {
    const MethodResult& r = cluster.methods[method];
    if (MayGovern(r) && (!governing || *r.safe_pressure <
                                           *cluster.methods[*governing].safe_pressure)) {
      governing = method;
    }
  }
  EXPECT_EQ(cluster.methods.governing, governing);
}

// At d + rate * Y the lowest Ps of the methods that apply today equals MAOP
// (or a depth limit is reached), and just before Y none has.
TEST(PlanJob, RemainingLifeAgreesWithTheMethods) {
  Job job = JobOf({{10, 3, 150, 4},
                   {20, 3, 400, 2},
                   {30, 3, 40, 5.5},
                   {40, 3, 1000, 1, 9.5},
                   {50, 3, 20, 0.5},
                   {60, 3, 600, 6}});  // Ps below MAOP today: 0 years
  job.Maop = 5;
  const double rate = 0.4;
  const JobPlan plan = Plan(job, rate);
  const double maop = job.Maop;
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const MethodSet& set = plan.sets[slot - 1];
    const RemainingLife& life = plan.defects[slot - 1].life.life;
    ASSERT_TRUE(life.computed);
    ASSERT_TRUE(life.years.has_value());
    const double y = *life.years;
    const MethodInput input = MethodInputFor(job, job.Defects[slot], {});
    const auto state = [&](double years, double& lowest_ps, bool& at_limit) {
      lowest_ps = std::numeric_limits<double>::infinity();
      at_limit = false;
      const double depth = input.depth + rate * years;
      for (const Method method : kMethods) {
        if (!set[method].applicable) continue;
        if (depth >= DepthLimitRatio(method) * input.wall) {
          at_limit = true;
          continue;
        }
        MethodInput grown = input;
        grown.depth = depth;
        lowest_ps = std::min(lowest_ps, *SafePressureAt(method, grown));
      }
    };
    double ps = 0;
    bool at_limit = false;
    state(y, ps, at_limit);
    if (y == 0) {
      EXPECT_TRUE(at_limit || ps <= maop) << "Ps " << ps << " today";
    } else {
      EXPECT_TRUE(at_limit || std::abs(ps - maop) <= 1e-9 * maop)
          << "Ps " << ps << " at " << y << " years";
      state(std::nextafter(y, 0.0), ps, at_limit);
      EXPECT_FALSE(at_limit);
      EXPECT_GT(ps, maop);
    }
    EXPECT_EQ(*life.next_inspection_years, y / 2);
  }
}

TEST(PlanJob, LivesAtTheEdges) {
  // Beyond every depth limit: over today. A zero rate: unlimited.
  const Job job = JobOf({{10, 3, 100, 7}, {20, 3, 100, 2}});
  JobPlan plan = Plan(job, 0.4);
  EXPECT_EQ(plan.defects[0].life.life.years, 0.0);
  plan = Plan(job, 0.0);
  EXPECT_TRUE(plan.defects[1].life.life.computed);
  EXPECT_FALSE(plan.defects[1].life.life.years.has_value());
  // The deep one comes first in the repair plan, the unlimited one last.
  ASSERT_EQ(plan.repair_order.size(), 2u);
  EXPECT_EQ(plan.repair_order[0].index, 1);
  EXPECT_EQ(plan.repair_order[1].index, 2);
}

// An internal and an external member overlapping add their depths: the
// cluster's DNV run reaches the wall while each member is still shallow,
// and the life ends there rather than failing.
TEST(PlanJob, OverlappingInternalAndExternalLossEndsTheClustersLife) {
  Job job = JobOf({{100.000, 3, 100, 3, 8, " z"}, {100.020, 3, 100, 3, 8, " w"}});
  job.Maop = 1;
  const JobPlan plan = Plan(job, 0.4);
  ASSERT_EQ(plan.clusters.size(), 1u);
  // Profile 0..20 mm deep 3, 20..100 deep 6 (3 + 3), 100..120 deep 3; the
  // run of both members, (60 + 480 + 60) / 120 = 5 mm, has the lowest Pf.
  EXPECT_NEAR(plan.clusters[0].dnv_depth_mm, 5, 1e-12);
  const RemainingLife& life = plan.clusters[0].life.life;
  ASSERT_TRUE(life.years.has_value());
  // The first member's run, 5.4 + 1.8 x mm after x mm of growth, reaches
  // the wall at x = 1.444 mm, 3.61 years: the life ends no later.
  EXPECT_GT(*life.years, 0);
  EXPECT_LE(*life.years, (8 - 5.4) / 1.8 / 0.4 + 1e-9);
}

TEST(PlanJob, DatesFollowTheInspectionDate) {
  const Job job = JobOf({{10, 3, 150, 4}});
  PlanSettings settings;
  settings.date = CalendarDate::Parse("2024-01-01");
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
  const PlanLife& life = plan.defects[0].life;
  ASSERT_TRUE(life.life.years.has_value());
  EXPECT_EQ(life.repair_date, DateAfterYears(*settings.date, *life.life.years));
  EXPECT_EQ(life.inspection_date,
            DateAfterYears(*settings.date, *life.life.years / 2));
}

TEST(PlanJob, ARatePerDefectIsUsedAndWritten) {
  const Job job = JobOf({{10, 3, 150, 4}, {20, 3, 150, 4}});
  PlanSettings settings;
  settings.rate_of = [](int slot) { return slot == 1 ? 0.2 : 0.8; };
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
  EXPECT_EQ(plan.defects[0].life.rate_mm_per_year, 0.2);
  EXPECT_EQ(plan.defects[1].life.rate_mm_per_year, 0.8);
  // Four times the rate, a quarter of the life.
  EXPECT_NEAR(*plan.defects[0].life.life.years,
              4 * *plan.defects[1].life.life.years, 1e-9);
}

TEST(TrailClusterOf, AddsTheClustersAssessmentToTheTrail) {
  const Job job = JobOf({{100.000, 3, 50, 2}, {100.170, 3, 50, 3},
                         {200, 3, 50, 2}});
  const JobPlan plan = Plan(job);
  EXPECT_FALSE(TrailClusterOf(job, plan, 3).has_value());
  const std::optional<TrailCluster> cluster = TrailClusterOf(job, plan, 1);
  ASSERT_TRUE(cluster.has_value());
  EXPECT_EQ(cluster->members, (std::vector<int>{10, 20}));
  const std::string alone = ExplainDefect(job, 1, ',', std::nullopt);
  const std::string trail = ExplainDefect(job, 1, ',', std::nullopt, cluster);
  EXPECT_EQ(trail.rfind(alone, 0), 0u);  // the defect's own trail first
  EXPECT_NE(trail.find("Klaster wad nr 10, 20"), std::string::npos) << trail;
  // Found in the workbook by the number it has there.
  EXPECT_EQ(cluster->number, 1);
  EXPECT_NE(trail.find("(oceniany jak jedna wada; nr 1 w arkuszu „klastry”)"),
            std::string::npos)
      << trail;
  EXPECT_NE(trail.find("L = 220,00 mm"), std::string::npos) << trail;
  EXPECT_NE(trail.find("d = 3,00 mm"), std::string::npos) << trail;
  EXPECT_EQ(ExplainDefect(job, 3, ',', std::nullopt, std::nullopt),
            ExplainDefect(job, 3, ',', std::nullopt));
}

// The bundled example at SMYS 360 and MAOP at the design pressure: its three
// deepest defects, beyond every method's depth limit, head the plan.
using test_support::ExampleJob;

TEST(PlanJob, DefectsBeyondEveryLimitOfTheExampleHeadThePlan) {
  const Job job = ExampleJob();
  const JobPlan plan = Plan(job);
  ASSERT_GE(plan.repair_order.size(), 3u);
  std::vector<int> first;
  for (std::size_t k = 0; k < 3; ++k) {
    const RepairItem& item = plan.repair_order[k];
    ASSERT_FALSE(item.is_cluster);
    first.push_back(job.Defects[item.index].Nr);
    const std::size_t i = static_cast<std::size_t>(item.index - 1);
    EXPECT_EQ(plan.defects[i].life.life.years, 0.0);
    EXPECT_FALSE(plan.sets[i].governing.has_value());
  }
  EXPECT_EQ(first, (std::vector<int>{9, 35, 42}));
  // The trail of defect 9 ends with the verdict and why.
  int slot9 = 0;
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    if (job.Defects[slot].Nr == 9) slot9 = slot;
  }
  const std::string trail = ExplainDefect(job, slot9, ',', std::nullopt,
                                          TrailClusterOf(job, plan, slot9));
  const std::string last =
      "  wada do naprawy natychmiast (pozostała trwałość 0): przy d/t = "
      "0,8861 żadna metoda nie ma zastosowania";
  const std::size_t at = trail.rfind('\n', trail.size() - 2);
  EXPECT_EQ(trail.substr(at + 1, last.size()), last) << trail;
}

TEST(TrailClusterOf, EndsWithTheClustersVerdict) {
  const Job job = JobOf({{100.000, 3, 50, 7}, {100.170, 3, 50, 7}});
  const JobPlan plan = Plan(job);
  ASSERT_EQ(plan.clusters.size(), 1u);
  EXPECT_EQ(plan.clusters[0].life.life.years, 0.0);
  const std::string trail =
      ExplainDefect(job, 1, ',', std::nullopt, TrailClusterOf(job, plan, 1));
  const std::string last =
      "klaster do naprawy natychmiast (pozostała trwałość 0): przy d/t = "
      "0,8750 żadna metoda nie ma zastosowania";
  const std::size_t at = trail.rfind('\n', trail.size() - 2);
  EXPECT_EQ(trail.substr(at + 1, last.size()), last) << trail;
}

// The verdict the trail and the pages give without a plan is the plan's
// own: a life of 0 exactly where RepairAtOnceOf names a reason.
TEST(PlanJob, LifeZeroIsWhereRepairAtOnceSaysSo) {
  Job job = ExampleJob();
  for (const double maop : {job.Maop, job.Maop * 1.3}) {
    job.Maop = maop;
    const JobPlan plan = Plan(job);
    int zero = 0;
    for (int slot = 1; slot <= job.DefectCount; ++slot) {
      const std::size_t i = static_cast<std::size_t>(slot - 1);
      const MethodInput in = MethodInputFor(job, job.Defects[slot], std::nullopt);
      const bool over = plan.defects[i].life.life.years == 0.0;
      zero += over;
      EXPECT_EQ(over, RepairAtOnceOf(plan.sets[i], in.depth, in.wall,
                                     in.maop) != RepairAtOnce::kNone)
          << "slot " << slot << " MAOP " << maop;
    }
    for (const ClusterPlan& c : plan.clusters) {
      EXPECT_EQ(c.life.life.years == 0.0,
                RepairAtOnceOf(c.methods, c.shape.depth_mm, c.shape.wall_mm,
                               c.maop_mpa) != RepairAtOnce::kNone);
    }
    EXPECT_GE(zero, 3);
  }
}

TEST(PlanJsonAdditions, AddThePlanToTheResult) {
  const Job job = JobOf({{100.000, 3, 50, 2}, {100.170, 3, 50, 2},
                         {200, 3, 50, 2}});
  const std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
  const JobPlan plan = PlanJob(job, sets, PlanSettings{});
  const nlohmann::ordered_json doc =
      JobResultJson(job, sets, std::nullopt, PlanJsonAdditions(job, plan));
  EXPECT_EQ(doc["interaction"], "dnv");
  EXPECT_EQ(doc["growth_mm_per_year"], 0.4);
  ASSERT_EQ(doc["clusters"].size(), 1u);
  const auto& cluster = doc["clusters"][0];
  EXPECT_EQ(cluster["members"], nlohmann::ordered_json({10, 20}));
  EXPECT_EQ(cluster["length_mm"], plan.clusters[0].shape.length_mm);
  EXPECT_EQ(cluster["methods"]["b31g"],
            MethodResultJson(plan.clusters[0].methods[Method::kB31g]));
  EXPECT_EQ(cluster["remaining_life_years"], *plan.clusters[0].life.life.years);
  EXPECT_EQ(doc["defects"][0]["cluster"], 0);
  EXPECT_TRUE(doc["defects"][2]["cluster"].is_null());
  EXPECT_EQ(doc["defects"][2]["used_growth_mm_per_year"], 0.4);
  EXPECT_EQ(doc["defects"][2]["remaining_life_years"],
            *plan.defects[2].life.life.years);
  EXPECT_EQ(doc["defects"][2]["next_inspection_years"],
            *plan.defects[2].life.life.next_inspection_years);
}

}  // namespace
}  // namespace tubalis
