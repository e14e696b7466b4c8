// The run verified against the crew's measurements and planned again with
// them: the three outcomes, the measured anomaly at its measured size, the
// bias's shift and the widened spread of the others, the depth taken back
// to the inspection date, and a depth measured through the wall.
//
// Expected figures are worked in python3 from the rules (statistics.NormalDist
// for z, statistics.mean and stdev for the bias and s_e), not taken from the
// program.
#include "planning/field_reassessment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../tally/tally_testing.h"
#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "methods/defect_input.h"
#include "methods/json_result.h"
#include "methods/trail.h"
#include "planning/job_plan.h"

namespace tubalis {
namespace {

constexpr double kWallMm = 8.0;
constexpr double kZ80 = 1.2815515655446008;

// A tally of `count` metal losses 10 m apart on an 8 mm wall, all `depth`
// deep, 40 mm long and 30 mm wide: SMYS 360 MPa, MAOP at the design
// pressure, assessed. With no tolerance column each takes the default 10 %
// of the wall, 0.8 mm at 80 %.
std::unique_ptr<Job> TallyJob(int count, const std::string& depth = "3.00") {
  std::string csv =
      "Log Dist. [m],Event,WT [mm],Depth [mm],Length [mm],Width [mm]\n";
  for (int k = 1; k <= count; ++k) {
    csv += std::to_string(10 * k) + ",Metal Loss,8," + depth + ",40,30\n";
  }
  std::unique_ptr<Job> job = testing::LoadCsv(csv, TallyOptions{508.0});
  job->Smys = 360;
  ComputeJointDesignPressures(*job);
  job->Maop = job->DesignPressure;
  AssessDefects(*job);
  return job;
}

FieldMeasurement Measured(int slot, double depth_mm) {
  FieldMeasurement m;
  m.slot = slot;
  m.row = slot + 1;
  m.depth_mm = depth_mm;
  return m;
}

// Field depths for slots 1, 2, ... in order.
FieldFile FieldOf(const std::vector<double>& depths) {
  FieldFile file;
  file.file = "/d/pomiary.csv";
  for (std::size_t i = 0; i < depths.size(); ++i) {
    file.measurements.push_back(Measured(static_cast<int>(i) + 1, depths[i]));
  }
  return file;
}

std::vector<double> Repeated(std::initializer_list<std::pair<int, double>> runs) {
  std::vector<double> out;
  for (const auto& [count, value] : runs) out.insert(out.end(), count, value);
  return out;
}

FieldSettings Settings() {
  FieldSettings settings;
  settings.file = "/d/pomiary.csv";
  return settings;
}

FieldReassessment Reassess(const Job& job, const FieldFile& field,
                           const ToleranceSettings& tolerance = {},
                           const std::optional<CalendarDate>& date = {},
                           const std::function<std::optional<double>(int)>&
                               rate_of = {}) {
  return ReassessFromField(job, field, Settings(), tolerance, date, rate_of);
}

JobPlan PlanOf(const Job& job, PlanSettings settings = {}) {
  return PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
}

// The three outcomes of the verification at 95 % against 80 %: the tool's
// 3 mm against the crew's 3 mm (within the combined tolerance
// sqrt(0.8^2 + 0.5^2) = 0.943 mm) or 4.5 mm (1.5 mm out).
struct OutcomeCase {
  const char* name;
  int n;
  int within;
  double lower;
  double upper;
  VerificationOutcome outcome;
};

TEST(FieldVerificationOfARun, GivesTheThreeOutcomes) {
  const OutcomeCase cases[] = {
      {"consistent", 25, 21, 0.6473056076995558, 0.9421236616618913,
       VerificationOutcome::kConsistent},
      {"fails", 25, 14, 0.37052074188138096, 0.7334961880059332,
       VerificationOutcome::kFails},
      {"exceeds", 50, 46, 0.8064694389051394, 0.9735985778228393,
       VerificationOutcome::kExceeds},
  };
  const auto job = TallyJob(60);
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FieldReassessment r = Reassess(
        *job, FieldOf(Repeated({{c.within, 3.0}, {c.n - c.within, 4.5}})));
    EXPECT_EQ(r.figures.all.n, c.n);
    EXPECT_EQ(r.figures.all.within, c.within);
    ASSERT_TRUE(r.figures.interval.has_value());
    EXPECT_NEAR(r.figures.interval->lower, c.lower, 1e-12);
    EXPECT_NEAR(r.figures.interval->upper, c.upper, 1e-12);
    EXPECT_EQ(r.figures.outcome, c.outcome);
    EXPECT_EQ(r.certainty, 80.0);
    EXPECT_EQ(r.records.size(), static_cast<std::size_t>(c.n));
    EXPECT_NEAR(r.records.front().combined_tolerance_mm, std::sqrt(0.89),
                1e-15);
  }
}

TEST(FieldVerificationOfARun, WithNothingMeasuredHasNoOutcomeAndChangesNothing) {
  const auto job = TallyJob(5);
  const FieldReassessment r = Reassess(*job, FieldOf({}));
  EXPECT_EQ(r.figures.all.n, 0);
  EXPECT_FALSE(r.figures.outcome.has_value());
  EXPECT_FALSE(r.figures.interval.has_value());
  EXPECT_EQ(r.figures.note,
            "Nie zmierzono w terenie żadnej anomalii: weryfikacji narzędzia "
            "nie przeprowadzono.");
  EXPECT_EQ(r.depth_shift_mm, 0.0);
  EXPECT_FALSE(r.tool_sd_mm.has_value());
  for (int slot = 1; slot <= 5; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(r.AssessedDepth(slot), 3.0);
    EXPECT_EQ(r.SourceOf(slot), DepthSource::kInspection);
    EXPECT_FALSE(r.tolerance_of_slot[static_cast<std::size_t>(slot - 1)]);
  }
}

TEST(FieldVerificationOfARun, RefusesAConfidenceOutsideZeroToHundred) {
  const auto job = TallyJob(2);
  for (const double confidence : {0.0, 100.0, -5.0}) {
    SCOPED_TRACE(confidence);
    FieldSettings settings = Settings();
    settings.confidence = confidence;
    EXPECT_THROW(
        ReassessFromField(*job, FieldOf({3.0}), settings, {}, {}, {}),
        InputError);
  }
}

// Slot 3 measured at 5.1 mm, 60 mm long, 35 mm wide, to 0.4 mm: the plan of
// the assessed job holds for it what the plan of a job whose slot 3 was
// read at those sizes holds, at the field's tolerance whatever was typed.
TEST(FieldReassessment, AssessesAMeasuredAnomalyAsIfReadAtItsMeasuredSize) {
  const auto job = TallyJob(6);
  FieldFile field = FieldOf({});
  FieldMeasurement m = Measured(3, 5.1);
  m.length_mm = 60;
  m.width_mm = 35;
  m.tolerance_mm = 0.4;
  m.tolerance_given = true;
  field.measurements.push_back(m);
  ToleranceSettings typed;
  typed.percent = 5;  // 0.4 mm of the 8 mm wall: the tool's, not the crew's
  const FieldReassessment r = Reassess(*job, field, typed);

  auto reference = std::make_unique<Job>(*job);
  reference->Defects[3].Depth = 5.1;
  reference->Defects[3].Length = 60;
  reference->Defects[3].Width = 35;
  AssessDefects(*reference);

  EXPECT_EQ(r.SourceOf(3), DepthSource::kField);
  EXPECT_EQ(r.AssessedDepth(3), 5.1);
  EXPECT_EQ(r.assessed->Defects[3].Length, 60.0);
  EXPECT_EQ(r.assessed->Defects[3].Width, 35.0);
  EXPECT_EQ(r.assessed->Defects[3].SafePressure,
            reference->Defects[3].SafePressure);
  const FieldRecord& record = *r.RecordOf(3);
  EXPECT_EQ(record.ili_depth_mm, 3.0);
  EXPECT_NEAR(record.ili_tolerance_mm, 0.4, 1e-15);
  EXPECT_NEAR(record.error_mm, -2.1, 1e-15);
  EXPECT_FALSE(record.within);

  PlanSettings settings;
  settings.tolerance = typed;
  ApplyFieldToPlan(r, settings);
  const JobPlan assessed = PlanOf(*r.assessed, settings);
  const JobPlan expected = PlanOf(*reference);
  for (const Method method : kMethods) {
    SCOPED_TRACE(std::string(MethodKey(method)));
    EXPECT_EQ(assessed.sets[2][method].failure_pressure,
              expected.sets[2][method].failure_pressure);
    EXPECT_EQ(assessed.sets[2][method].erf, expected.sets[2][method].erf);
    EXPECT_EQ(assessed.sets[2][method].allowable_depth,
              expected.sets[2][method].allowable_depth);
  }
  EXPECT_EQ(assessed.defects[2].life.life.years,
            expected.defects[2].life.life.years);
  const ToleranceResult& t = assessed.defect_tolerance[2];
  EXPECT_EQ(t.source, ToleranceSource::kField);
  EXPECT_EQ(ToleranceSourceKey(t.source), "field");
  EXPECT_EQ(t.tolerance_mm, 0.4);
  EXPECT_NEAR(t.depth_with_tolerance_mm, 5.5, 1e-15);
  EXPECT_NEAR(t.sd_mm, 0.4 / kZ80, 1e-15);
  EXPECT_NEAR(assessed.part_a.defect_sd_mm[2], 0.4 / kZ80, 1e-15);
  // The others keep the typed tolerance.
  EXPECT_EQ(assessed.defect_tolerance[0].source, ToleranceSource::kOption);

  // Part A: both at sd 0.4 / z, the measured one sized absolutely (in mm),
  // the other as the tool's setting says (relatively).
  const double sd = 0.4 / CertaintyZ(80.0);
  PartASettings absolute;
  absolute.sizing = DepthSizing::kAbsolute;
  const PartAResult measured_part_a = AssessPartA(
      MethodInputFor(*reference, reference->Defects[3], std::nullopt), sd,
      absolute);
  EXPECT_EQ(assessed.part_a.defects[2].result.safe_pressure,
            measured_part_a.result.safe_pressure);
  EXPECT_EQ(assessed.part_a.defects[2].terms->std_dt,
            measured_part_a.terms->std_dt);
  const PartAResult other_part_a = AssessPartA(
      MethodInputFor(*job, job->Defects[1], std::nullopt), 0.05 * kWallMm /
      CertaintyZ(80.0), PartASettings{});
  EXPECT_EQ(assessed.part_a.defects[0].result.safe_pressure,
            other_part_a.result.safe_pressure);
  EXPECT_NE(ExplainPartA(*r.assessed, assessed, assessed.part_a, 3, ',')
                .find("pomiar głębokości: bezwzględny"),
            std::string::npos);
  EXPECT_NE(ExplainPartA(*r.assessed, assessed, assessed.part_a, 1, ',')
                .find("pomiar głębokości: względny"),
            std::string::npos);
}

// 13 anomalies found 0.5 mm deeper than read, 12 found 0.1 mm deeper: bias
// -0.308 mm, s_e 0.20396 mm, upper bound of the bias -0.228 mm: the tool
// reads shallow, although every error lies within tolerance ("exceeds").
TEST(FieldReassessment, ShiftsTheUnmeasuredDepthsByTheBias) {
  auto job = TallyJob(30);
  job->Defects[28].TallyTolerance = 0.9;  // the report's own
  job->Defects[28].TallyDepthWithTolerance = 3.9;
  const FieldReassessment r =
      Reassess(*job, FieldOf(Repeated({{13, 3.5}, {12, 3.1}})));
  ASSERT_TRUE(r.figures.all.bias_mm.has_value());
  EXPECT_NEAR(*r.figures.all.bias_mm, -0.308, 1e-12);
  EXPECT_NEAR(*r.figures.all.sd_mm, 0.2039607805437114, 1e-12);
  EXPECT_EQ(r.figures.outcome, VerificationOutcome::kExceeds);
  EXPECT_NEAR(r.depth_shift_mm, 0.308, 1e-12);
  EXPECT_FALSE(r.tool_sd_mm.has_value());
  for (int slot = 26; slot <= 30; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_NEAR(r.AssessedDepth(slot), 3.308, 1e-12);
    EXPECT_EQ(r.SourceOf(slot), DepthSource::kInspection);
  }
  EXPECT_NEAR(*r.assessed->Defects[28].TallyDepthWithTolerance, 4.208, 1e-12);
  // The measured ones stay at what was measured.
  EXPECT_EQ(r.AssessedDepth(1), 3.5);
  EXPECT_EQ(r.AssessedDepth(25), 3.1);
  // The listings' job is untouched.
  EXPECT_EQ(job->Defects[26].Depth, 3.0);

  const JobPlan plan = PlanOf(*r.assessed);
  EXPECT_NEAR(plan.defect_tolerance[26].depth_with_tolerance_mm, 4.108, 1e-12);
  EXPECT_NEAR(plan.defect_tolerance[27].depth_with_tolerance_mm, 4.208, 1e-12);
  EXPECT_EQ(plan.defect_tolerance[27].source, ToleranceSource::kTally);

  const std::string trail = ExplainField(r, *job, 26, ',');
  EXPECT_NE(trail.find("Wada niezmierzona, po weryfikacji w terenie\n"),
            std::string::npos);
  EXPECT_NE(trail.find("3 + 0,308 = 3,308 mm"), std::string::npos) << trail;
}

// 14 within (error 0), 6 read 1.5 mm too deep, 5 read 1.5 mm too shallow:
// "fails", bias 0.06 mm (no shift), s_e 1.01366 mm, the tool's own sd
// sqrt(s_e^2 - (0.5 / z80)^2) = 0.93556 mm above the stated 0.8 / z80 =
// 0.62424 mm: each unmeasured tolerance becomes z80 * 0.93556 = 1.19897 mm.
// Slot 31's report states 1.5 mm (sd 1.17045 mm, above the tool's): its
// tolerance stays, but not the report's depth with it.
TEST(FieldReassessment, WidensTheSpreadWhereTheToolFails) {
  auto job = TallyJob(31);
  job->Defects[29].TallyTolerance = 0.6;
  job->Defects[29].TallyDepthWithTolerance = 3.6;  // not used once widened
  job->Defects[31].TallyTolerance = 1.5;
  job->Defects[31].TallyDepthWithTolerance = 4.6;
  const FieldReassessment r = Reassess(
      *job, FieldOf(Repeated({{14, 3.0}, {6, 1.5}, {5, 4.5}})));
  EXPECT_EQ(r.figures.outcome, VerificationOutcome::kFails);
  EXPECT_NEAR(*r.figures.all.bias_mm, 0.06, 1e-12);
  EXPECT_EQ(r.depth_shift_mm, 0.0);
  ASSERT_TRUE(r.tool_sd_mm.has_value());
  EXPECT_NEAR(*r.tool_sd_mm, 0.9355647278011096, 1e-12);
  EXPECT_EQ(r.widened, 5);
  EXPECT_EQ(r.widened_slots, (std::vector<int>{26, 27, 28, 29, 30}));
  const std::optional<DefectTolerance>& kept = r.tolerance_of_slot[30];
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->source, ToleranceSource::kFieldVerification);
  EXPECT_EQ(kept->tolerance_mm, 1.5);
  EXPECT_EQ(kept->depth_with_tolerance_mm, 4.5);
  EXPECT_NE(ExplainField(r, *job, 31, ',').find("nie jest większy"),
            std::string::npos);
  EXPECT_NE(ExplainField(r, *job, 30, ',').find(
                "jest większy niż deklarowany: tolerancja 1,199 mm, d + "
                "tolerancja = 4,199 mm"),
            std::string::npos)
      << ExplainField(r, *job, 30, ',');
  for (int slot = 26; slot <= 30; ++slot) {
    SCOPED_TRACE(slot);
    const std::optional<DefectTolerance>& t =
        r.tolerance_of_slot[static_cast<std::size_t>(slot - 1)];
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->source, ToleranceSource::kFieldVerification);
    EXPECT_NEAR(t->tolerance_mm, 1.1989744415818202, 1e-12);
    EXPECT_NEAR(t->depth_with_tolerance_mm, 4.1989744415818202, 1e-12);
    EXPECT_EQ(r.AssessedDepth(slot), 3.0);
  }
  PlanSettings settings;
  ApplyFieldToPlan(r, settings);
  const JobPlan plan = PlanOf(*r.assessed, settings);
  const ToleranceResult& widened = plan.defect_tolerance[29];
  EXPECT_EQ(ToleranceSourceKey(widened.source), "field_verification");
  EXPECT_NEAR(widened.sd_mm, 0.9355647278011096, 1e-12);
  EXPECT_NEAR(widened.depth_with_tolerance_mm, 4.1989744415818202, 1e-12);
  // A measured anomaly keeps the field's tolerance.
  EXPECT_EQ(plan.defect_tolerance[0].source, ToleranceSource::kField);
  EXPECT_EQ(plan.defect_tolerance[0].tolerance_mm, kDefaultFieldToleranceMm);
}

// Inspected 2024-01-01, measured 2026-01-01 (731 days, 2.0014100 years):
// at 0.2 mm/year the crew's 3.0 mm was 2.5997180 mm at the inspection; 0.3
// mm would be below no loss, so 0; the defect growing at the assumed rate
// only is compared as measured; the row without a date was measured at the
// inspection.
TEST(FieldReassessment, TakesAFieldDepthBackAtTheMeasuredRate) {
  const auto job = TallyJob(5);
  const CalendarDate inspected = CalendarDate::Parse("2024-01-01");
  const CalendarDate measured = CalendarDate::Parse("2026-01-01");
  FieldFile field = FieldOf({3.0, 0.3, 3.0, 3.0});
  for (int k = 0; k < 3; ++k) field.measurements[k].date = measured;
  field.without_date = 1;
  const FieldReassessment r = Reassess(
      *job, field, {}, inspected, [](int slot) -> std::optional<double> {
        if (slot <= 2) return 0.2;
        return std::nullopt;
      });
  EXPECT_TRUE(r.RecordOf(1)->taken_back);
  EXPECT_NEAR(r.RecordOf(1)->compared_depth_mm, 2.5997179955782803, 1e-12);
  EXPECT_NEAR(r.RecordOf(1)->error_mm, 3.0 - 2.5997179955782803, 1e-12);
  EXPECT_EQ(r.RecordOf(2)->compared_depth_mm, 0.0);
  EXPECT_FALSE(r.RecordOf(3)->taken_back);
  EXPECT_EQ(r.RecordOf(3)->compared_depth_mm, 3.0);
  EXPECT_FALSE(r.RecordOf(4)->taken_back);
  EXPECT_EQ(r.not_taken_back, 1);
  EXPECT_NE(r.figures.note.find("u 1 anomalii"), std::string::npos)
      << r.figures.note;
  // The assessment is at the depth measured, its life from the day it was.
  EXPECT_EQ(r.AssessedDepth(1), 3.0);
  PlanSettings settings;
  settings.date = inspected;
  ApplyFieldToPlan(r, settings);
  const JobPlan plan = PlanOf(*r.assessed, settings);
  ASSERT_TRUE(plan.defects[0].life.life.years.has_value());
  EXPECT_EQ(plan.defects[0].life.repair_date,
            DateAfterYears(measured, *plan.defects[0].life.life.years));
  EXPECT_EQ(plan.defects[3].life.repair_date,
            DateAfterYears(inspected, *plan.defects[3].life.life.years));
  EXPECT_EQ(plan.defects[4].life.repair_date,
            DateAfterYears(inspected, *plan.defects[4].life.life.years));
}

// Slot 2 measured at 8.2 mm in its 8 mm wall: kept, repaired at once, and
// no figure of the plan, its JSON or its trail is infinite or not a number.
TEST(FieldReassessment, KeepsADepthMeasuredThroughTheWallForRepairAtOnce) {
  const auto job = TallyJob(4);
  const FieldReassessment r = Reassess(*job, FieldOf({3.0, 8.2}));
  EXPECT_TRUE(r.RecordOf(2)->through_wall);
  EXPECT_FALSE(r.RecordOf(1)->through_wall);
  EXPECT_EQ(r.at_wall_slots, std::vector<int>{2});
  EXPECT_EQ(r.AssessedDepth(2), 8.2);
  ASSERT_FALSE(r.warnings.empty());
  EXPECT_NE(r.warnings.back().find("wada nr 2"), std::string::npos);
  EXPECT_NE(r.warnings.back().find("do naprawy natychmiast"),
            std::string::npos);

  PlanSettings settings;
  ApplyFieldToPlan(r, settings);
  const JobPlan plan = PlanOf(*r.assessed, settings);
  ASSERT_TRUE(plan.defects[1].life.life.years.has_value());
  EXPECT_EQ(*plan.defects[1].life.life.years, 0.0);
  EXPECT_EQ(plan.defect_tolerance[1].years_to_target_poe, 0.0);
  for (const std::optional<double>& poe : plan.defect_tolerance[1].poe) {
    if (poe) {
      EXPECT_TRUE(std::isfinite(*poe));
    }
  }
  // First in the plan: nothing has less life.
  EXPECT_EQ(plan.repair_order.front().index, 2);
  for (const MethodSet* set :
       {&plan.sets[1], &plan.defect_tolerance[1].at_tolerance}) {
    for (const Method method : kMethods) {
      SCOPED_TRACE(std::string(MethodKey(method)));
      const MethodResult& m = (*set)[method];
      for (const std::optional<double>& value :
           {m.failure_pressure, m.safe_pressure, m.erf, m.allowable_depth}) {
        if (value) {
          EXPECT_TRUE(std::isfinite(*value));
        }
      }
    }
  }
  // The JSON writer would write a value that is not finite as null.
  const nlohmann::json doc = nlohmann::json::parse(JobResultText(
      *job, plan.sets, std::nullopt,
      ChainJsonAdditions(ChainJsonAdditions(PlanJsonAdditions(*r.assessed, plan),
                                            ToleranceJsonAdditions(plan)),
                         FieldJsonAdditions(&r))));
  EXPECT_EQ(doc["defects"][1]["remaining_life_years"], 0.0);
  EXPECT_EQ(doc["defects"][1]["assessed_depth_mm"], 8.2);
  const std::string trail =
      ExplainDefect(*r.assessed, 2, ',', std::nullopt) +
      ExplainTolerance(*TrailToleranceOf(*r.assessed, plan, 2), ',') +
      ExplainPartA(*r.assessed, plan, plan.part_a, 2, ',') +
      ExplainField(r, *job, 2, ',');
  EXPECT_NE(trail.find("do naprawy natychmiast"), std::string::npos);
  EXPECT_EQ(trail.find("nan"), std::string::npos);
  EXPECT_EQ(trail.find("inf"), std::string::npos);
  EXPECT_NE(trail.find("Pomiar w wykopie (wiersz 3 pliku /d/pomiary.csv, "
                       "bez daty: przyjęto dzień inspekcji)\n"
                       "  głębokość zmierzona w wykopie 8,2 mm (z inspekcji "
                       "3 mm)\n"),
            std::string::npos)
      << trail;
}

// Every one of 25 anomalies found 0.6 mm deeper than read (s_e 0): the
// unmeasured 7.5 mm of slot 26 becomes 8.1 mm in its 8 mm wall.
TEST(FieldReassessment, RepairsAtOnceAnUnmeasuredDepthTheShiftTakesToTheWall) {
  auto job = TallyJob(27);
  job->Defects[26].Depth = 7.5;
  AssessDefects(*job);
  const FieldReassessment r = Reassess(*job, FieldOf(Repeated({{25, 3.6}})));
  EXPECT_NEAR(r.depth_shift_mm, 0.6, 1e-12);
  EXPECT_NEAR(r.AssessedDepth(26), 8.1, 1e-12);
  EXPECT_EQ(r.at_wall_slots, std::vector<int>{26});
  ASSERT_FALSE(r.warnings.empty());
  EXPECT_EQ(r.warnings.back(),
            "Plik /d/pomiary.csv: wada nr 26: głębokość po weryfikacji w "
            "terenie 8,1 mm sięga ścianki (8 mm); wada do naprawy "
            "natychmiast.");
  PlanSettings settings;
  ApplyFieldToPlan(r, settings);
  const JobPlan plan = PlanOf(*r.assessed, settings);
  EXPECT_EQ(plan.defects[25].life.life.years, 0.0);
  EXPECT_NE(ExplainField(r, *job, 26, ',').find(
                "głębokość sięga ścianki: wada do naprawy natychmiast"),
            std::string::npos);
}

TEST(FieldReassessment, WritesTheVerificationIntoTheJson) {
  const auto job = TallyJob(30);
  const FieldReassessment r =
      Reassess(*job, FieldOf(Repeated({{13, 3.5}, {12, 3.1}})));
  const nlohmann::json doc = nlohmann::json::parse(JobResultText(
      *job, AssessJobMethods(*r.assessed, std::nullopt), std::nullopt,
      FieldJsonAdditions(&r)));
  const nlohmann::json& v = doc["verification"];
  EXPECT_EQ(v["file"], "pomiary.csv");
  EXPECT_EQ(v["n"], 25);
  EXPECT_EQ(v["within"], 25);
  EXPECT_EQ(v["fraction"], 1.0);
  EXPECT_EQ(v["confidence"], 95.0);
  EXPECT_EQ(v["certainty"], 80.0);
  EXPECT_EQ(v["outcome"], "exceeds");
  EXPECT_EQ(v["interval"].size(), 2u);
  EXPECT_TRUE(v["tool_sd_mm"].is_null());
  EXPECT_NEAR(v["depth_shift_mm"].get<double>(), 0.308, 1e-12);
  EXPECT_EQ(v["by_class"]["general"]["n"], 25);
  const nlohmann::json& measured = doc["defects"][0];
  EXPECT_EQ(measured["depth_mm"], 3.0);
  EXPECT_EQ(measured["assessed_depth_mm"], 3.5);
  EXPECT_EQ(measured["depth_source"], "field");
  EXPECT_EQ(measured["field"]["depth_mm"], 3.5);
  EXPECT_TRUE(measured["field"]["date"].is_null());
  EXPECT_TRUE(measured["field"]["length_mm"].is_null());
  EXPECT_EQ(measured["field"]["within"], true);
  const nlohmann::json& shifted = doc["defects"][27];
  EXPECT_EQ(shifted["depth_mm"], 3.0);
  EXPECT_NEAR(shifted["assessed_depth_mm"].get<double>(), 3.308, 1e-12);
  EXPECT_EQ(shifted["depth_source"], "inspection");
  EXPECT_TRUE(shifted["field"].is_null());

  const nlohmann::json without = nlohmann::json::parse(JobResultText(
      *job, AssessJobMethods(*job, std::nullopt), std::nullopt,
      FieldJsonAdditions(nullptr)));
  EXPECT_TRUE(without.contains("verification"));
  EXPECT_TRUE(without["verification"].is_null());
  EXPECT_FALSE(without["defects"][0].contains("assessed_depth_mm"));
}

}  // namespace
}  // namespace tubalis
