// The sizing tolerance's columns in the workbook: "wyniki", "klastry" and
// "plan napraw".
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "assessment/pressure.h"
#include "fixture_jobs.h"
#include "methods/defect_input.h"
#include "planning/job_plan.h"
#include "planning/job_workbook.h"
#include "tally/tally.h"

namespace tubalis {
namespace {

// Finds a column by its title; when the title is missing, the failure names the title and the
// index returned is the column count.
std::size_t ColumnOf(const Sheet& sheet, const std::string& title) {
  const auto at = std::find_if(
      sheet.columns.begin(), sheet.columns.end(),
      [&title](const SheetColumn& column) { return column.title == title; });
  EXPECT_NE(at, sheet.columns.end()) << title;
  return static_cast<std::size_t>(at - sheet.columns.begin());
}

// An absent value is expected as an empty cell, not as zero.
Cell NumberOrEmpty(const std::optional<double>& value) {
  return value ? Cell(*value) : Cell();
}

TEST(ToleranceWorkbook, ResultsAndPlanCarryTheToleranceColumns) {
  Job job;
  test_support::LoadTallyAtSmys360(
      job, std::string(TUBALIS_TEST_DATA) + "/tally/tolerancja.csv");
  PlanSettings settings;
  settings.order = PlanOrder::kPoe;
  // The PoE order makes the repair sheet follow the years to the target PoE.
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
  const std::vector<Sheet> sheets = PlanWorkbookSheets(job, plan);
  // The workbook gives wyniki as the first sheet and plan napraw as the third.
  const Sheet& results = sheets[0];
  ASSERT_EQ(results.name, "wyniki");
  const std::size_t tolerance = ColumnOf(results, "Tolerancja głębokości [mm]");
  const std::size_t with = ColumnOf(results, "Głębokość z tolerancją [mm]");
  const std::size_t erf =
      ColumnOf(results, "ERF zmodyfikowana B31G przy tolerancji");
  const std::size_t poe = ColumnOf(results, "PoE zmodyfikowana B31G");
  const std::size_t governing =
      ColumnOf(results, "Metoda rozstrzygająca przy tolerancji");
  const std::size_t years = ColumnOf(results, "Lata do docelowego PoE");
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    const ToleranceResult& r = plan.defect_tolerance[slot - 1];
    const std::vector<Cell>& row = results.rows[slot - 1];
    EXPECT_EQ(row[tolerance], Cell(r.tolerance_mm));
    EXPECT_EQ(row[with], Cell(r.depth_with_tolerance_mm));
    EXPECT_EQ(row[erf], NumberOrEmpty(r.at_tolerance[Method::kModifiedB31g].erf));
    // poe[1] is the modified B31G entry.
    EXPECT_EQ(row[poe], NumberOrEmpty(r.poe[1]));
    EXPECT_EQ(row[years], NumberOrEmpty(r.years_to_target_poe));
    EXPECT_NE(row[governing], Cell(std::string("modified_b31g")));
  }
  // The first defect takes its tolerance from the tally, which the sheet labels raport.
  EXPECT_EQ(results.rows[0][ColumnOf(results, "Źródło tolerancji")],
            Cell(std::string("raport")));

  const Sheet& repairs = sheets[2];
  ASSERT_EQ(repairs.name, "plan napraw");
  const std::size_t plan_years = ColumnOf(repairs, "Lata do docelowego PoE");
  // There is one repair row per repair item, in the plan's order, each holding that item's years
  // to the target.
  ASSERT_EQ(repairs.rows.size(), plan.repair_order.size());
  for (std::size_t k = 0; k < repairs.rows.size(); ++k) {
    EXPECT_EQ(repairs.rows[k][plan_years],
              NumberOrEmpty(YearsToTargetPoe(plan, plan.repair_order[k])));
  }
}

}  // namespace
}  // namespace tubalis
