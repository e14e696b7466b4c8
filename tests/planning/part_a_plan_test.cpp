// DNV-RP-F101 Part A in the plan: each defect and cluster assessed beside
// the three methods, never governing under "lowest", flagged where the plan
// passes what Part A does not, and its members of the JSON result.
#include "planning/part_a_plan.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "common/error.h"
#include "methods/defect_input.h"
#include "methods/exceedance.h"
#include "methods/json_result.h"
#include "planning/job_plan.h"

namespace tubalis {
namespace {

// Position in metres, clock in hours, and length, depth and wall in millimetres. The wall defaults
// to 8 mm.
struct Finding {
  double position_m;
  double clock_h;
  double length_mm;
  double depth_mm;
  double wall_mm = 8;
};

// D 508 mm, SMYS 360 (SMTS 460 from the grade), MAOP 7 MPa.
Job JobOf(const std::vector<Finding>& findings) {
  // The design pressure of 8.1 MPa sits above the 7 MPa MAOP.
  Job job;
  job.DataFileName = "/tmp/rura.txt";
  job.Diameter = 508;
  job.Smys = 360;
  job.DesignPressure = 8.1;
  job.Maop = 7;
  job.DataLoaded = true;
  for (const Finding& f : findings) {
    // Slots start at 1 because the count is incremented first. `Nr` is ten times the slot, so
    // defect numbers never equal slots: the second finding lands in slot 2 as number 20.
    TDefect& d = job.Defects[++job.DefectCount];
    d.Nr = job.DefectCount * 10;
    d.Position = f.position_m;
    d.Clock = f.clock_h;
    d.Length = f.length_mm;
    d.Depth = f.depth_mm;
    d.Wall = f.wall_mm;
    d.Side = " z";
  }
  return job;
}

// Plans with the default basis and order, changing only the Part A settings.
JobPlan Plan(const Job& job, const PartASettings& part_a = {}) {
  PlanSettings settings;
  settings.part_a = part_a;
  return PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
}

// Without a tolerance typed: 10 % of the wall at 80 %.
double DefaultSd(double wall) { return DepthSd(0.1 * wall, 80); }

TEST(PlanPartA, EachDefectAtItsOwnDepthSd) {
  const Job job = JobOf({{100, 3, 100, 3}, {300, 3, 200, 3, 7}});
  PartASettings settings;
  settings.safety_class = SafetyClass::kLow;
  settings.sizing = DepthSizing::kAbsolute;
  const JobPlan plan = Plan(job, settings);
  ASSERT_EQ(plan.part_a.defects.size(), 2u);
  // Slots are one-based while `part_a.defects` is zero-based, hence `slot - 1`. The second defect
  // has a 7 mm wall and so its own sd.
  for (int slot = 1; slot <= 2; ++slot) {
    SCOPED_TRACE(slot);
    const MethodInput input =
        MethodInputFor(job, job.Defects[slot], std::nullopt);
    const PartAResult expected =
        AssessPartA(input, DefaultSd(job.Defects[slot].Wall), settings);
    const PartAResult& got = plan.part_a.defects[slot - 1];
    EXPECT_EQ(got.result.safe_pressure, expected.result.safe_pressure);
    EXPECT_EQ(got.result.allowable_depth, expected.result.allowable_depth);
    ASSERT_TRUE(got.terms);
    // With class low and absolute sizing, γm is expected to be 0.94.
    EXPECT_EQ(got.terms->gamma_m, 0.94);
  }
}

TEST(PlanPartA, AClusterIsTheLowestRunWithTheDeepestMembersSd) {
  // 0..50 mm deep 2 (wall 8), 170..200 mm deep 3 (wall 7.5): the deepest
  // member's sd is 10 % of 7.5 mm at 80 %.
  const Job job = JobOf({{100.000, 3, 50, 2, 8}, {100.170, 3, 30, 3, 7.5}});
  const JobPlan plan = Plan(job);
  ASSERT_EQ(plan.clusters.size(), 1u);
  ASSERT_EQ(plan.part_a.clusters.size(), 1u);
  const ClusterPartA& got = plan.part_a.clusters[0];
  const double sd = DefaultSd(7.5);
  EXPECT_EQ(got.sd_mm, sd);
  const double span = plan.clusters[0].shape.length_mm;
  struct Run {
    double span;
    double depth;
  };
  // Each member alone, then the whole span at the area-averaged depth. If the span is 200 mm, that
  // depth is (100 + 90) / 200 = 0.95 mm.
  const Run runs[] = {{50, 2}, {30, 3}, {span, (50 * 2 + 30 * 3) / span}};
  double lowest = std::numeric_limits<double>::infinity();
  for (const Run& run : runs) {
    // Every run uses the deepest member's 7.5 mm wall and the cluster's sd.
    MethodInput input{508, 7.5, run.depth, run.span, 360, 460, 7};
    const auto terms = ComputePartATerms(input, sd, PartASettings{});
    ASSERT_TRUE(terms && terms->capacity);
    lowest = std::min(lowest, *terms->capacity);
  }
  ASSERT_TRUE(got.part_a.terms && got.part_a.terms->capacity);
  // The capacity must match the lowest of the three runs to a relative 1e-12.
  EXPECT_NEAR(*got.part_a.terms->capacity, lowest, 1e-12 * lowest);
}

// Part A's factors are of another kind than the three methods' 0.72: under
// "lowest" it changes nothing of the plan, whatever its settings.
TEST(PlanPartA, TakesNoPartInThePlanUnderLowest) {
  // The last two findings lie 100 mm apart at the same clock position. Clusters are therefore
  // compared here as well as single defects.
  const Job job = JobOf({{100, 3, 200, 3}, {300, 3, 100, 4}, {500, 6, 80, 5},
                         {500.1, 6, 60, 4}});
  PartASettings strict;
  strict.safety_class = SafetyClass::kVeryHigh;
  strict.sizing = DepthSizing::kAbsolute;
  const JobPlan plain = Plan(job);
  // A very high class with absolute sizing is the strictest Part A set up here; it must still
  // leave the order, the governing method and the lives unchanged.
  const JobPlan with_strict = Plan(job, strict);
  ASSERT_EQ(plain.repair_order.size(), with_strict.repair_order.size());
  for (std::size_t k = 0; k < plain.repair_order.size(); ++k) {
    EXPECT_EQ(plain.repair_order[k].is_cluster,
              with_strict.repair_order[k].is_cluster);
    EXPECT_EQ(plain.repair_order[k].index, with_strict.repair_order[k].index);
  }
  // `sets` and `defects` share positions, one per defect slot in order.
  for (std::size_t i = 0; i < plain.sets.size(); ++i) {
    EXPECT_EQ(plain.sets[i].governing, with_strict.sets[i].governing);
    EXPECT_EQ(plain.defects[i].life.life.years,
              with_strict.defects[i].life.life.years);
  }
}

TEST(PlanPartA, FlagsWhatThePlanPassesAndPartADoesNot) {
  // d 3 mm: at L 200 the governing ERF is 0.955 and Part A's 1.174 (class
  // high, relative sizing, StD 0.078); at L 100 0.888 and 0.923.
  const Job job = JobOf({{100, 3, 200, 3}, {300, 3, 100, 3}});
  const JobPlan plan = Plan(job);
  ASSERT_TRUE(plan.sets[0].governing);
  // The plan passes the defect (governing ERF below 1) while Part A does not (ERF at least 1),
  // which is the case that gets flagged.
  EXPECT_LT(*plan.sets[0][*plan.sets[0].governing].erf, 1.0);
  EXPECT_GE(*plan.part_a.defects[0].result.erf, 1.0);
  EXPECT_TRUE(PartAFlagged(plan.sets[0], plan.part_a.defects[0]));
  EXPECT_FALSE(PartAFlagged(plan.sets[1], plan.part_a.defects[1]));
  // `RepairItem{false, 1}` is a single defect, not a cluster, in slot 1.
  EXPECT_TRUE(PartAFlaggedItem(plan, plan.part_a, RepairItem{false, 1}));
  EXPECT_FALSE(PartAFlaggedItem(plan, plan.part_a, RepairItem{false, 2}));

  // Takes slot 1 with a decimal comma. The flag note appears only for the flagged defect.
  const std::string trail = ExplainPartA(job, plan, plan.part_a, 1, ',');
  EXPECT_NE(trail.find("DNV-RP-F101 cz. A: ERF ≥ 1"), std::string::npos)
      << trail;
  EXPECT_EQ(ExplainPartA(job, plan, plan.part_a, 2, ',')
                .find("DNV-RP-F101 cz. A: ERF ≥ 1"),
            std::string::npos);
}

TEST(PlanPartA, TrailPrintsEveryFactor) {
  const Job job = JobOf({{100, 3, 200, 3}});
  const JobPlan plan = Plan(job);
  const std::string trail = ExplainPartA(job, plan, plan.part_a, 1, ',');
  // Default settings, so the trail shows class high and relative sizing.
  for (const char* text :
       {"DNV-RP-F101 cz. A", "klasa bezpieczeństwa: wysoka",
        "pomiar głębokości: względny", "α_U = 0,96", "γinc = 1,10",
        "StD[d/t] = sd / t", "γm = 0,80", "γd = ", "εd = ", "(d/t)* = ",
        "Q = ", "f_u = ", "p_corr = ", "Ps = p_corr / γinc", "ERF = ",
        "dopuszczalna długość przy MAOP", "dopuszczalna głębokość przy MAOP"}) {
    EXPECT_NE(trail.find(text), std::string::npos) << text << "\n" << trail;
  }
  // The decimal comma throughout.
  EXPECT_FALSE(std::regex_search(trail, std::regex("[0-9][.][0-9]"))) << trail;
  // There is no slot 2 in this job, so the trail is empty.
  EXPECT_EQ(ExplainPartA(job, plan, plan.part_a, 2, ','), "");
}

TEST(PartAJsonAdditions, AddTheMethodAndItsSettings) {
  // The first two findings, 170 mm apart, form one cluster, and the third stands alone;
  // `defects[2]` below is that third one.
  const Job job = JobOf({{100.000, 3, 50, 2}, {100.170, 3, 50, 2},
                         {200, 3, 50, 2}});
  const std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
  PartASettings settings;
  settings.temperature_c = 75;
  PlanSettings plan_settings;
  plan_settings.part_a = settings;
  const JobPlan plan = PlanJob(job, sets, plan_settings);
  const nlohmann::ordered_json doc = JobResultJson(
      job, sets, std::nullopt,
      ChainJsonAdditions(PlanJsonAdditions(job, plan),
                         PartAJsonAdditions(plan)));
  EXPECT_EQ(doc["safety_class"], "high");
  EXPECT_EQ(doc["sizing"], "relative");
  EXPECT_EQ(doc["alpha_u"], 0.96);
  EXPECT_EQ(doc["temperature_c"], 75.0);
  EXPECT_EQ(doc["incidental_ratio"], 1.10);

  const nlohmann::ordered_json& methods = doc["defects"][2]["methods"];
  std::vector<std::string> keys;
  for (const auto& [key, value] : methods.items()) keys.push_back(key);
  // `ordered_json` keeps insertion order, so this checks both which keys are present and their
  // order.
  EXPECT_EQ(keys, (std::vector<std::string>{"b31g", "modified_b31g",
                                            "dnv_rp_f101", "dnv_rp_f101_a"}));
  const nlohmann::ordered_json& a = methods["dnv_rp_f101_a"];
  std::vector<std::string> a_keys;
  for (const auto& [key, value] : a.items()) a_keys.push_back(key);
  EXPECT_EQ(a_keys,
            (std::vector<std::string>{
                "failure_pressure_mpa", "safe_pressure_mpa", "erf",
                "applicable", "note", "allowable_length_mm",
                "allowable_length_unlimited", "allowable_depth_mm",
                "capacity_mpa", "std_dt", "gamma_m", "gamma_d", "epsilon_d",
                "depth_ratio_star", "at_tolerance", "poe", "tolerance_note"}));
  const PartAResult& expected = plan.part_a.defects[2];
  // Failure pressure, the at-tolerance result and PoE stay null for Part A in this setup.
  EXPECT_TRUE(a["failure_pressure_mpa"].is_null());
  EXPECT_EQ(a["safe_pressure_mpa"], *expected.result.safe_pressure);
  EXPECT_EQ(a["capacity_mpa"], *expected.terms->capacity);
  EXPECT_EQ(a["gamma_m"], 0.80);
  EXPECT_TRUE(a["at_tolerance"].is_null());
  EXPECT_TRUE(a["poe"].is_null());
  ASSERT_EQ(doc["clusters"].size(), 1u);
  EXPECT_EQ(doc["clusters"][0]["methods"]["dnv_rp_f101_a"]["safe_pressure_mpa"],
            *plan.part_a.clusters[0].part_a.result.safe_pressure);

  // Without a temperature: null.
  const JobPlan cool = PlanJob(job, sets, PlanSettings{});
  const nlohmann::ordered_json cool_doc = JobResultJson(
      job, sets, std::nullopt, PartAJsonAdditions(cool));
  EXPECT_TRUE(cool_doc["temperature_c"].is_null());
}

}  // namespace
}  // namespace tubalis

namespace tubalis {
namespace {

// Plans with Part A as the assessment basis. The order defaults to by life.
JobPlan PlanUnderPartA(const Job& job, PlanOrder order = PlanOrder::kLife) {
  PlanSettings settings;
  settings.basis = AssessmentBasis::kDnvRpF101A;
  settings.order = order;
  return PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
}

// Under its own basis Part A governs where it applies: the life is the
// years until Part A's Ps at the grown depth falls to MAOP, to the last
// double.
TEST(PartABasis, GovernsTheLifeWhereItApplies) {
  // Slot 1: shallow and short, a life of some years; slot 2: d/t 0.9,
  // beyond Part A (and every method).
  const Job job = JobOf({{100, 3, 100, 1.5}, {300, 3, 40, 7.2}});
  const JobPlan plan = PlanUnderPartA(job);
  const DefectPlan& d = plan.defects[0];
  EXPECT_TRUE(d.part_a_governs);
  EXPECT_TRUE(d.basis_applied);
  ASSERT_TRUE(d.life.life.years);
  const double years = *d.life.life.years;
  EXPECT_GT(years, 0.0);
  const MethodInput input = MethodInputFor(job, job.Defects[1], std::nullopt);
  // Rebuilds Part A's Ps as a function of depth, using the sd the plan chose for slot 1.
  const PartASafePressureByDepth ps(input, plan.part_a.defect_sd_mm[0],
                                    PartASettings{});
  const double rate = d.life.rate_mm_per_year;
  // At the found years Ps is at or below MAOP, yet one double earlier it is still above. The life
  // is therefore the first year at which Ps reaches MAOP.
  EXPECT_LE(ps(input.depth + rate * years), input.maop);
  EXPECT_GT(ps(input.depth + rate * std::nextafter(years, 0.0)), input.maop);

  // At d/t 0.9 Part A does not apply, so it neither governs nor is the basis applied.
  EXPECT_FALSE(plan.defects[1].part_a_governs);
  EXPECT_FALSE(plan.defects[1].basis_applied);
  // No PoE where Part A governs.
  EXPECT_FALSE(plan.defect_tolerance[0].years_to_target_poe);
}

TEST(PartABasis, OrdersByPartAsErfAndNamesItInTheJson) {
  const Job job = JobOf({{100, 3, 100, 1.5}, {300, 3, 200, 3}});
  const std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
  PlanSettings settings;
  settings.basis = AssessmentBasis::kDnvRpF101A;
  const JobPlan plan = PlanJob(job, sets, settings);
  // Slot 2's Part A ERF is above 1 (life 0): it heads the plan.
  ASSERT_EQ(plan.repair_order.size(), 2u);
  // `index` is the defect slot, so slot 2 leads the plan.
  EXPECT_EQ(plan.repair_order[0].index, 2);
  const PlanEntry entry = EntryOf(job, plan, plan.repair_order[0]);
  EXPECT_TRUE(entry.part_a_governs);
  EXPECT_EQ(EntryErf(entry), plan.part_a.defects[1].result.erf);
  EXPECT_EQ(EntryGoverningTitle(entry), "DNV-RP-F101 cz. A");

  const nlohmann::ordered_json doc = JobResultJson(
      job, sets, std::nullopt,
      ChainJsonAdditions(
          ChainJsonAdditions(PlanJsonAdditions(job, plan),
                             ToleranceJsonAdditions(plan)),
          PartAJsonAdditions(plan)));
  EXPECT_EQ(doc["basis"], "dnv_rp_f101_a");
  // Both the plan entry and the defect name Part A as the governing method.
  EXPECT_EQ(doc["plan"][0]["governing"], "dnv_rp_f101_a");
  EXPECT_EQ(doc["plan"][0]["erf"], *plan.part_a.defects[1].result.erf);
  EXPECT_TRUE(doc["plan"][0]["years_to_target_poe"].is_null());
  const auto& defect = doc["defects"][1];
  EXPECT_EQ(defect["governing"], "dnv_rp_f101_a");
  EXPECT_EQ(defect["governing_at_tolerance"], "dnv_rp_f101_a");
  EXPECT_TRUE(defect["years_to_target_poe"].is_null());
  // A null PoE comes with a non-empty note explaining it.
  EXPECT_NE(defect["years_to_target_poe_note"], "");
  EXPECT_EQ(defect["basis_applied"], true);
}

TEST(PartABasis, RefusesThePlanOrderByPoe) {
  const Job job = JobOf({{100, 3, 100, 1.5}});
  // Ordering the plan by PoE is refused when Part A is the basis.
  EXPECT_THROW(PlanUnderPartA(job, PlanOrder::kPoe), InputError);
}

}  // namespace
}  // namespace tubalis
