// The workbook of a planned job read back through LibreOffice: the numbers
// of the plan come back as numbers.
#include "planning/job_workbook.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "fixture_jobs.h"
#include "job/data_file.h"
#include "libreoffice_csv.h"
#include "methods/defect_input.h"
#include "tally/tally.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;
using libreoffice_csv::ConvertWithLibreOffice;
using libreoffice_csv::kEverySheetAsCsv;
using libreoffice_csv::Number;
using libreoffice_csv::ReadCsv;

// The row of "dane" titled `title` in its first cell, read back as CSV or
// as built; an empty row, and a failure, when there is none.
bool TitleIs(const std::vector<std::string>& row, const std::string& title) {
  // A row matches only when it has a first cell equal to the title, so an empty row (such as a
  // blank separator) never matches and is never indexed.
  return !row.empty() && row[0] == title;
}
// Built rows hold Cell variants, so the title is wrapped as a text Cell; a first cell holding a
// number never equals it, because variants with different active alternatives compare unequal.
bool TitleIs(const std::vector<Cell>& row, const std::string& title) {
  return !row.empty() && row[0] == Cell(title);
}
// The matching TitleIs overload is picked by the row type, so one search serves CSV text rows and
// built Cell rows alike; the first match is returned as a copy, so a duplicate title would hide
// later rows, which is why DataSheetRecordsEverySetting checks that titles are unique.
template <typename Row>
Row RowTitled(const std::vector<Row>& rows, const std::string& title) {
  for (const Row& row : rows) {
    if (TitleIs(row, title)) return row;
  }
  // A missing title records a non-fatal failure and yields an empty row; a caller's .at(1) on it
  // then throws std::out_of_range, which gtest reports as a further failure of the same test.
  ADD_FAILURE() << "no row titled " << title;
  return Row{};
}

// The workbook goes beside the input as stem plus "-wyniki.xlsx": "rura.txt" loses ".txt", and
// even "raport.xlsx" gets a new name so the input is never overwritten; the dot in "/d.x" is part
// of a folder, not an extension, and ".ukryty" is kept whole as its stem.
TEST(WorkbookPath, TakesTheStemAndNeverTheDataFilesName) {
  EXPECT_EQ(WorkbookPath("/d/rura.txt"), "/d/rura-wyniki.xlsx");
  EXPECT_EQ(WorkbookPath("raport.xlsx"), "raport-wyniki.xlsx");
  EXPECT_EQ(WorkbookPath("/d.x/plik"), "/d.x/plik-wyniki.xlsx");
  EXPECT_EQ(WorkbookPath("/d/.ukryty"), "/d/.ukryty-wyniki.xlsx");
}

// A workbook of examples/rura.txt planned at 0.4 mm/year from 2024-05-01.
TEST(PlanWorkbook, LibreOfficeGivesBackThePlansNumbers) {
  // The folder name carries the process id, so concurrent test processes do not share files;
  // remove_all first clears what an earlier failed run with the same id left behind.
  const fs::path folder = fs::temp_directory_path() /
                          ("tubalis-plan-xlsx-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path data = folder / "rura.txt";
  // The data is copied into the scratch folder because the workbook's path is derived from the
  // data file's name, as the existence check below relies on.
  fs::copy_file(fs::path(TUBALIS_EXAMPLES) / "rura.txt", data);

  Job job;
  test_support::ComputeExample(job, data.string());
  PlanSettings settings;
  // Both the 6t rule and the inspection date are chosen so the "dane" sheet can be checked for
  // them at the end.
  settings.rule = InteractionRule::kSixT;
  settings.date = CalendarDate::Parse("2024-05-01");
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
  WritePlanWorkbook(job, plan);
  ASSERT_TRUE(fs::exists(folder / "rura-wyniki.xlsx"));
  // Every sheet is exported as its own CSV under "out/", named after the workbook stem and the
  // sheet, which is where the reads below look.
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
  // One header row, then row k holds slot k.
  ASSERT_EQ(results.size(), static_cast<std::size_t>(job.DefectCount) + 1);
  EXPECT_EQ(results[0][0], "Nr");
  EXPECT_EQ(results[0][13], "Pf B31G [MPa]");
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
      // Each method takes a block of five columns starting at 13, in MethodIndex order: Pf, Ps and
      // ERF are its first three, so the method at index 2 starts at column 23.
      const std::size_t at = 13 + 5 * static_cast<std::size_t>(MethodIndex(method));
      const MethodResult& r = set[method];
      // Only values the plan computed are compared; the content of a cell for a missing value is
      // not pinned down here.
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
    // An unlimited life has no years, so its cell is not compared.
    if (life.life.years) {
      near(Number(row[31]), *life.life.years);
    }
    if (life.repair_date) {
      // The repair date comes back as text and is compared with the date's own string form.
      EXPECT_EQ(row[33], life.repair_date->ToString());
    }
  }

  const auto repairs = ReadCsv(folder / "out/rura-wyniki-plan napraw.csv");
  // Each of these sheets has one header row plus one row per repair item or cluster.
  ASSERT_EQ(repairs.size(), plan.repair_order.size() + 1);
  const auto clusters = ReadCsv(folder / "out/rura-wyniki-klastry.csv");
  ASSERT_EQ(clusters.size(), plan.clusters.size() + 1);
  const auto dane = ReadCsv(folder / "out/rura-wyniki-dane.csv");
  // "dane" holds a title in its first cell and the value in its second, so rows are found by title
  // rather than position.
  near(Number(RowTitled(dane, "Średnica [mm]").at(1)), job.Diameter);
  near(Number(RowTitled(dane, "MAOP [MPa]").at(1)), job.Maop);
  EXPECT_EQ(RowTitled(dane, "Reguła oddziaływania wad").at(1), "6t");
  EXPECT_EQ(RowTitled(dane, "Data inspekcji").at(1), "2024-05-01");
  // Reached only if every ASSERT passed; after a failure the folder stays for inspection.
  fs::remove_all(folder);
}

// two_grades.csv: the sheet "dane" records the SMYS, SMTS and MAOP the
// defects were assessed with, lowest and highest, "wg odcinków" where the
// joints differ.
TEST(PlanWorkbook, DataSheetRecordsTheAppliedRanges) {
  Job job;
  test_support::LoadTallyAtSmys360(job,
                                   TUBALIS_TEST_DATA "/tally/two_grades.csv");
  AssessDefects(job);
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), PlanSettings{});
  const std::vector<Sheet> sheets = PlanWorkbookSheets(job, plan);
  // "dane" is expected as the fourth sheet; the ASSERT stops the test if the order changes.
  const Sheet& dane = sheets[3];
  ASSERT_EQ(dane.name, "dane");
  // std::get throws if a first cell is not text; a missing title yields an empty row, and the size
  // ASSERT that follows stops the test.
  const auto row = [&dane](const std::string& name) {
    for (const auto& r : dane.rows) {
      if (std::get<std::string>(r[0]) == name) return r;
    }
    ADD_FAILURE() << name;
    return std::vector<Cell>{};
  };
  const auto smys = row("SMYS [MPa]");
  // Title, lowest, highest and a remark: the two joints differ, so the remark "wg odcinków" is
  // added.
  ASSERT_EQ(smys.size(), 4u);
  EXPECT_EQ(std::get<double>(smys[1]), 414.0);
  EXPECT_EQ(std::get<double>(smys[2]), 448.0);
  EXPECT_EQ(std::get<std::string>(smys[3]), "wg odcinków");
  const auto smts = row("SMTS [MPa]");
  ASSERT_EQ(smts.size(), 4u);
  EXPECT_EQ(std::get<double>(smts[1]), 520.0);
  EXPECT_EQ(std::get<double>(smts[2]), 535.0);
  const auto maop = row("MAOP [MPa]");
  // With a single MAOP there are three cells, the lowest equal to the highest, and no remark.
  ASSERT_EQ(maop.size(), 3u);  // one MAOP: no remark
  EXPECT_NEAR(std::get<double>(maop[1]), 7.07, 1e-12);
  EXPECT_EQ(std::get<double>(maop[2]), std::get<double>(maop[1]));
}

// Every setting that changed a number of the workbook is in "dane", each
// under its own title, with the value typed.
TEST(PlanWorkbook, DataSheetRecordsEverySetting) {
  Job job = test_support::ExampleJob();
  PlanSettings settings;
  settings.rule = InteractionRule::kSixT;
  settings.growth_mm_per_year = 0.3;
  settings.basis = AssessmentBasis::kModifiedB31g;
  settings.region_margin_m = 0.25;
  settings.tolerance.percent = 12.5;
  settings.tolerance.certainty = 90;
  settings.tolerance.target_poe = 1e-4;
  settings.tolerance.growth_sd = 0.05;
  settings.order = PlanOrder::kPoe;
  settings.dig_min_erf = 0.9;
  settings.dig_max_years = 3;
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
  const Sheet dane = PlanWorkbookSheets(job, plan)[3];
  const std::string kOwnRate =
      "tempa zmierzonego: jego własny; przyjętego: 0";
  // Numbers are given as doubles (90.0, 3.0) because a Cell holding an integer compares unequal to
  // the same number held as a double.
  const struct {
    const char* title;
    Cell value;
  } kRows[] = {
      {"Reguła oddziaływania wad", Cell(std::string("6t"))},
      {"Tempo wzrostu głębokości [mm/rok]", Cell(0.3)},
      {"Źródło tempa wzrostu", Cell(std::string("jedno dla wszystkich wad"))},
      {"Podstawa oceny", Cell(std::string("zmodyfikowana B31G"))},
      {"Margines obszaru naprawy [m]", Cell(0.25)},
      {"Tolerancja: opcja [% ścianki]", Cell(12.5)},
      {"Pewność [%]", Cell(90.0)},
      {"Docelowe PoE", Cell(1e-4)},
      {"Rozrzut tempa [mm/rok]", Cell(0.05)},
      {"Kolejność planu", Cell(std::string("PoE"))},
      {"Wykop: ERF co najmniej", Cell(0.9)},
      {"Wykop: trwałość najwyżej [lat]", Cell(3.0)},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(RowTitled(dane.rows, row.title).at(1), row.value);
  }
  // Typed, the tolerance is every defect's: no other source, no other unit.
  for (const char* title :
       {"Tolerancja: opcja [mm]", "Tolerancja: z raportu [mm]",
        "Tolerancja: domyślna 10 % ścianki", "Przyjęto SMYS", "Przyjęto MAOP"}) {
    // With the tolerance typed as a percentage, neither the mm nor the report nor the default rows
    // appear, and with nothing assumed neither "Przyjęto" row does.
    EXPECT_FALSE(std::any_of(dane.rows.begin(), dane.rows.end(),
                             [title](const auto& r) { return TitleIs(r, title); }))
        << title;
  }
  // No two rows share a title: a row is found by it.
  std::vector<Cell> titles;
  // After sorting, adjacent_find returns end only if no two neighbours are equal, that is, if
  // every title is unique.
  for (const auto& r : dane.rows) titles.push_back(r.at(0));
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(std::adjacent_find(titles.begin(), titles.end()), titles.end());

  // Not typed: the spread says where it comes from.
  settings.tolerance.growth_sd.reset();
  const JobPlan measured =
      PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
  EXPECT_EQ(RowTitled(PlanWorkbookSheets(job, measured)[3].rows,
                      "Rozrzut tempa [mm/rok]")
                .at(1),
            Cell(kOwnRate));
}

// The tolerance one row per source present: the report's smallest and
// largest in mm, how many defects took the default, the typed one in mm;
// the assumed values under their own titles.
TEST(PlanWorkbook, DataSheetNamesEachToleranceSourceAndWhatWasAssumed) {
  Job job = test_support::ExampleJob();
  ASSERT_GE(job.DefectCount, 4);
  // Defects are indexed by slot from 1, so these are the second and fourth; the report row then
  // gives 0.7 as smallest and 1.2 as largest, whatever order they were set in.
  job.Defects[2].TallyTolerance = 1.2;
  job.Defects[4].TallyTolerance = 0.7;
  PlanSettings settings;
  settings.assumed = {"smys_mpa", "maop_mpa"};
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
  const Sheet dane = PlanWorkbookSheets(job, plan)[3];
  const std::vector<Cell> tally =
      RowTitled(dane.rows, "Tolerancja: z raportu [mm]");
  // Four cells: the title, smallest, largest and one further cell not checked here.
  ASSERT_EQ(tally.size(), 4u);
  EXPECT_EQ(tally[1], Cell(0.7));
  EXPECT_EQ(tally[2], Cell(1.2));
  const std::vector<Cell> defaults =
      RowTitled(dane.rows, "Tolerancja: domyślna 10 % ścianki");
  ASSERT_GE(defaults.size(), 2u);
  // Every defect without a report tolerance takes the default: DefectCount minus the two set
  // above, stored as an integer Cell.
  EXPECT_EQ(defaults[1],
            Cell(static_cast<std::int64_t>(job.DefectCount - 2)));
  EXPECT_EQ(RowTitled(dane.rows, "Przyjęto SMYS").at(1), Cell(job.Smys));
  EXPECT_EQ(RowTitled(dane.rows, "Przyjęto MAOP").at(1),
            Cell(std::string("równe ciśnieniu projektowemu")));

  // A typed tolerance in mm is written under its own title and replaces the report's row.
  settings.tolerance.mm = 0.5;
  const JobPlan typed =
      PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
  const Sheet typed_dane = PlanWorkbookSheets(job, typed)[3];
  EXPECT_EQ(RowTitled(typed_dane.rows, "Tolerancja: opcja [mm]").at(1),
            Cell(0.5));
  EXPECT_FALSE(std::any_of(typed_dane.rows.begin(), typed_dane.rows.end(),
                           [](const auto& r) {
                             return TitleIs(r, "Tolerancja: z raportu [mm]");
                           }));
}

// The workbook names the methods, the rule and the governing method as the
// window does; the code forms stay in JSON.
TEST(PlanWorkbook, NamesAreTheEngineersOnes) {
  Job job = test_support::ExampleJob();
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), PlanSettings{});
  const std::vector<Sheet> sheets = PlanWorkbookSheets(job, plan);
  std::vector<std::string> titles;
  for (const SheetColumn& column : sheets[0].columns) titles.push_back(column.title);
  for (const char* title :
       {"Ps B31G [MPa]", "ERF zmodyfikowana B31G", "Pf DNV-RP-F101 [MPa]",
        "Metoda rozstrzygająca"}) {
    EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end())
        << title;
  }
  for (const Sheet& sheet : sheets) {
    for (const SheetColumn& column : sheet.columns) {
      // Titles are searched case-sensitively, so "B31G" in an engineer's title passes while a code
      // key would fail; "b31g" also catches "modified_b31g".
      for (const char* key : {"b31g", "dnv_rp_f101", "decydująca"}) {
        EXPECT_EQ(column.title.find(key), std::string::npos) << column.title;
      }
    }
    for (const auto& row : sheet.rows) {
      for (const Cell& cell : row) {
        // Only text cells are checked, and only for exact equality, so a display name such as
        // "DNV-RP-F101" is allowed.
        if (const auto* text = std::get_if<std::string>(&cell)) {
          EXPECT_NE(*text, "b31g");
          EXPECT_NE(*text, "modified_b31g");
          EXPECT_NE(*text, "dnv_rp_f101");
          EXPECT_NE(*text, "dnv");
        }
      }
    }
  }
  const Sheet& dane = sheets[3];
  bool rule_found = false;
  for (const auto& row : dane.rows) {
    // Every "dane" row is read as starting with a text title; std::get would throw otherwise.
    if (std::get<std::string>(row[0]) == "Reguła oddziaływania wad") {
      EXPECT_EQ(std::get<std::string>(row[1]), "DNV-RP-F101");
      rule_found = true;
    }
  }
  EXPECT_TRUE(rule_found);
}

// With a comparison the plan's rates come from it, and the workbook says
// for each defect what it was matched to and which rate it used.
TEST(PlanWorkbook, ComparisonSheetListsPartnersAndRates) {
  Job job = test_support::ExampleJob();
  ASSERT_GE(job.DefectCount, 3);

  JobComparison comparison;
  comparison.previous_file = "stary.txt";
  comparison.years = 4;
  comparison.welds_matched = 0;
  // match_of_slot is indexed by slot minus 1 and holds an index into matches, or -1 for a defect
  // with no match.
  comparison.match_of_slot.assign(static_cast<std::size_t>(job.DefectCount), -1);
  // A measured 0.05 mm/year is below the least rate of 0.1, so 0.1 is used; slot 2 has no match
  // and takes the default 0.4; slot 3 keeps its own 0.3.
  JobMatch slow;  // below the least rate: 0.1 is used
  slow.slot = 1;
  slow.previous_row = 7;
  slow.source_row = job.Defects[1].Nr;
  slow.confidence = 0.9;
  slow.previous_depth_mm = job.Defects[1].Depth - 0.2;
  slow.current_depth_mm = job.Defects[1].Depth;
  // The pair is the depth growth and the length growth, which the sheet writes in columns 8 and 9.
  slow.growth = {0.05, 1.0};
  JobMatch fast = slow;  // its own rate
  fast.slot = 3;
  fast.previous_row = 9;
  fast.source_row = job.Defects[3].Nr;
  fast.growth = {0.3, 2.0};
  comparison.matches = {slow, fast};
  comparison.match_of_slot[0] = 0;
  comparison.match_of_slot[2] = 1;
  // Row 12 of the previous run had no partner; it is listed after the defects with that row number
  // in column 3.
  comparison.not_found_again = {12};

  PlanSettings settings;
  settings.growth_mm_per_year = 0.4;
  settings.rate_of = GrowthRates(comparison, 0.1, 0.4);
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
  EXPECT_EQ(plan.defects[0].life.rate_mm_per_year, 0.1);
  EXPECT_EQ(plan.defects[1].life.rate_mm_per_year, 0.4);
  EXPECT_EQ(plan.defects[2].life.rate_mm_per_year, 0.3);

  const std::vector<Sheet> sheets =
      PlanWorkbookSheets(job, plan, {&comparison, 0.1});
  ASSERT_EQ(sheets.size(), 5u);
  EXPECT_EQ(sheets[3].name, "dane");
  const Sheet& dane = sheets[3];
  EXPECT_EQ(RowTitled(dane.rows, "Poprzedni przebieg").at(1),
            Cell(std::string("stary.txt")));
  EXPECT_EQ(RowTitled(dane.rows, "Lat między przebiegami").at(1), Cell(4.0));
  EXPECT_EQ(RowTitled(dane.rows, "Najmniejsze tempo wzrostu [mm/rok]").at(1),
            Cell(0.1));
  EXPECT_EQ(RowTitled(dane.rows, "Źródło tempa wzrostu").at(1),
            Cell(std::string("zmierzone względem poprzedniego przebiegu; wady "
                             "bez odpowiednika: tempo powyżej")));

  const Sheet& sheet = sheets[4];
  EXPECT_EQ(sheet.name, "porównanie");
  // The rows have no header: one per defect in slot order, plus one for the previous run's row
  // that was not found again.
  ASSERT_EQ(sheet.rows.size(), static_cast<std::size_t>(job.DefectCount) + 1);
  const auto text = [](const char* t) { return Cell(std::string(t)); };
  // State, Nr, row, previous row, confidence, position, previous depth,
  // depth, depth growth, length growth, rate used, its source.
  const std::vector<Cell>& first = sheet.rows[0];
  EXPECT_EQ(first[0], text("spasowana"));
  EXPECT_EQ(first[3], Cell(std::int64_t{7}));
  EXPECT_EQ(first[4], Cell(0.9));
  EXPECT_EQ(first[8], Cell(0.05));
  EXPECT_EQ(first[9], Cell(1.0));
  EXPECT_EQ(first[10], Cell(0.1));
  EXPECT_EQ(first[11], text("minimalne"));
  const std::vector<Cell>& second = sheet.rows[1];
  EXPECT_EQ(second[0], text("nowa"));
  // An unmatched defect has no previous row, so that cell is empty.
  EXPECT_EQ(second[3], Cell());
  EXPECT_EQ(second[10], Cell(0.4));
  EXPECT_EQ(second[11], text("domyślne"));
  EXPECT_EQ(sheet.rows[2][10], Cell(0.3));
  EXPECT_EQ(sheet.rows[2][11], text("zmierzone"));
  const std::vector<Cell>& last = sheet.rows.back();
  EXPECT_EQ(last[0], text("nieodnaleziona"));
  EXPECT_EQ(last[3], Cell(std::int64_t{12}));

  // Without a comparison the workbook is as before.
  EXPECT_EQ(PlanWorkbookSheets(job, plan).size(), 4u);
}

// Aligned on girth welds, the sheet "porównanie" ends with the numbers of
// welds paired, new and not found again, after a blank row.
TEST(PlanWorkbook, ComparisonSheetCountsTheWelds) {
  Job job = test_support::ExampleJob();
  JobComparison comparison;
  comparison.previous_file = "stary.csv";
  comparison.years = 7;
  // The weld basis adds the weld counts at the end; every slot is unmatched, so each defect takes
  // the default rate.
  comparison.basis = AlignmentBasis::kWelds;
  comparison.welds_matched = 1583;
  comparison.welds_new = 24;
  comparison.welds_gone = 12;
  comparison.match_of_slot.assign(static_cast<std::size_t>(job.DefectCount), -1);
  PlanSettings settings;
  settings.growth_mm_per_year = 0.4;
  settings.rate_of = GrowthRates(comparison, 0.1, 0.4);
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
  const std::vector<Sheet> sheets =
      PlanWorkbookSheets(job, plan, {&comparison, 0.1});
  const Sheet& sheet = sheets.back();
  ASSERT_EQ(sheet.name, "porównanie");
  ASSERT_GE(sheet.rows.size(), 4u);
  const std::size_t n = sheet.rows.size();
  // The blank row separates the per-defect rows from the three weld counts that follow it.
  EXPECT_TRUE(sheet.rows[n - 4].empty());
  EXPECT_EQ(sheet.rows[n - 3][0], Cell(std::string("spoiny sparowane")));
  EXPECT_EQ(sheet.rows[n - 3][1], Cell(std::int64_t{1583}));
  EXPECT_EQ(sheet.rows[n - 2][0], Cell(std::string("spoiny nowe")));
  EXPECT_EQ(sheet.rows[n - 2][1], Cell(std::int64_t{24}));
  EXPECT_EQ(sheet.rows[n - 1][0], Cell(std::string("spoiny nieodnalezione")));
  EXPECT_EQ(sheet.rows[n - 1][1], Cell(std::int64_t{12}));
}

}  // namespace
}  // namespace tubalis
