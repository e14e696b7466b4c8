// The workbook of a planned job read back through LibreOffice: the numbers
// of the plan come back as numbers.
#include "planning/job_workbook.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "job/data_file.h"
#include "libreoffice_csv.h"
#include "methods/defect_input.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;
using libreoffice_csv::ConvertWithLibreOffice;
using libreoffice_csv::kEverySheetAsCsv;
using libreoffice_csv::Number;
using libreoffice_csv::ReadCsv;

TEST(WorkbookPath, TakesTheStemAndNeverTheDataFilesName) {
  EXPECT_EQ(WorkbookPath("/d/rura.txt"), "/d/rura-wyniki.xlsx");
  EXPECT_EQ(WorkbookPath("raport.xlsx"), "raport-wyniki.xlsx");
  EXPECT_EQ(WorkbookPath("/d.x/plik"), "/d.x/plik-wyniki.xlsx");
  EXPECT_EQ(WorkbookPath("/d/.ukryty"), "/d/.ukryty-wyniki.xlsx");
}

// A workbook of examples/rura.txt planned at 0.4 mm/year from 2024-05-01.
TEST(PlanWorkbook, LibreOfficeGivesBackThePlansNumbers) {
  const fs::path folder = fs::temp_directory_path() /
                          ("tubalis-plan-xlsx-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path data = folder / "rura.txt";
  fs::copy_file(fs::path(TUBALIS_EXAMPLES) / "rura.txt", data);

  Job job;
  LoadDataFile(job, data.string());
  job.Smys = 360;
  ComputeDesignPressure(job);
  job.Maop = job.DesignPressure;
  AssessDefects(job);
  PlanSettings settings;
  settings.rule = InteractionRule::kSixT;
  settings.date = CalendarDate::Parse("2024-05-01");
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
  WritePlanWorkbook(job, plan);
  ASSERT_TRUE(fs::exists(folder / "rura-wyniki.xlsx"));
  ASSERT_TRUE(ConvertWithLibreOffice(folder / "rura-wyniki.xlsx",
                                     kEverySheetAsCsv, folder))
      << "soffice failed or is missing (tools/install-deps.sh installs "
         "libreoffice-calc-nogui); see "
      << (folder / "soffice.log");

  // LibreOffice gives 15 significant digits back.
  const auto near = [](double got, double want) {
    EXPECT_NEAR(got, want, 1e-14 * std::max(1.0, std::abs(want)));
  };
  const auto results = ReadCsv(folder / "out/rura-wyniki-wyniki.csv");
  ASSERT_EQ(results.size(), static_cast<std::size_t>(job.DefectCount) + 1);
  EXPECT_EQ(results[0][0], "Nr");
  EXPECT_EQ(results[0][13], "Pf b31g [MPa]");
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const auto& row = results[static_cast<std::size_t>(slot)];
    const TDefect& d = job.Defects[slot];
    EXPECT_EQ(Number(row[0]), d.Nr);
    near(Number(row[1]), d.Position);
    near(Number(row[6]), d.Depth);
    near(Number(row[9]), d.Reduction);
    const MethodSet& set = plan.sets[static_cast<std::size_t>(slot - 1)];
    for (const Method method : kMethods) {
      const std::size_t at = 13 + 5 * static_cast<std::size_t>(MethodIndex(method));
      const MethodResult& r = set[method];
      if (r.failure_pressure) {
        near(Number(row[at]), *r.failure_pressure);
      }
      if (r.safe_pressure) {
        near(Number(row[at + 1]), *r.safe_pressure);
      }
      if (r.erf) {
        near(Number(row[at + 2]), *r.erf);
      }
    }
    const PlanLife& life = plan.defects[static_cast<std::size_t>(slot - 1)].life;
    near(Number(row[30]), life.rate_mm_per_year);
    if (life.life.years) {
      near(Number(row[31]), *life.life.years);
    }
    if (life.repair_date) {
      EXPECT_EQ(row[33], life.repair_date->ToString());
    }
  }

  const auto repairs = ReadCsv(folder / "out/rura-wyniki-plan napraw.csv");
  ASSERT_EQ(repairs.size(), plan.repair_order.size() + 1);
  const auto clusters = ReadCsv(folder / "out/rura-wyniki-klastry.csv");
  ASSERT_EQ(clusters.size(), plan.clusters.size() + 1);
  const auto dane = ReadCsv(folder / "out/rura-wyniki-dane.csv");
  ASSERT_EQ(dane.size(), 10u);
  near(Number(dane[2][1]), job.Diameter);
  near(Number(dane[5][1]), job.Maop);
  EXPECT_EQ(dane[7][1], "6t");
  EXPECT_EQ(dane[9][1], "2024-05-01");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tubalis
