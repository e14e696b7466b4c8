// The workbook's account of a field verification: the sheet "weryfikacja"
// as built and as LibreOffice reads it back, the rows of "dane", the
// columns of "wyniki", and a workbook without a verification that has
// none of them.
#include "planning/verification_workbook.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assessment/shape_class.h"
#include "field_output_fixture.h"
#include "fixture_jobs.h"
#include "libreoffice_csv.h"
#include "methods/defect_input.h"
#include "planning/job_workbook.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;
using field_output::MakeReassessment;
using field_output::Measured;
using Format = SheetColumn::Format;

// Collects the column titles in sheet order, so a whole header can be compared at once or searched
// by title.
std::vector<std::string> Titles(const Sheet& sheet) {
  std::vector<std::string> titles;
  for (const SheetColumn& column : sheet.columns) titles.push_back(column.title);
  return titles;
}

// Gives the index of the column with the given title. When no column has it, it records a nonfatal
// failure and returns the number of columns.
std::size_t ColumnOf(const Sheet& sheet, const std::string& title) {
  const std::vector<std::string> titles = Titles(sheet);
  const auto it = std::find(titles.begin(), titles.end(), title);
  EXPECT_NE(it, titles.end()) << "no column " << title;
  return static_cast<std::size_t>(it - titles.begin());
}

// Returns a copy of the first row whose first cell equals title. It works both for Cell rows of a
// Sheet and for string rows read from CSV: Row{title}[0] turns the title into that row type's
// element, so one comparison serves both. A missing title records a failure and yields an empty
// row.
template <typename Row>
Row RowTitled(const std::vector<Row>& rows, const std::string& title) {
  for (const Row& row : rows) {
    if (!row.empty() && row[0] == Row{title}[0]) return row;
  }
  ADD_FAILURE() << "no row titled " << title;
  return Row{};
}

// Asks the same question as RowTitled but records no failure, so a test can assert that a row is
// absent.
bool HasRowTitled(const std::vector<std::vector<Cell>>& rows,
                  const std::string& title) {
  return std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
    return !row.empty() && row[0] == Cell(title);
  });
}

// Finds a sheet by name. On a miss it records a failure and returns the first sheet so the caller
// can carry on.
const Sheet& SheetNamed(const std::vector<Sheet>& sheets,
                        const std::string& name) {
  const auto it = std::find_if(sheets.begin(), sheets.end(),
                               [&](const Sheet& s) { return s.name == name; });
  if (it == sheets.end()) {
    ADD_FAILURE() << "no sheet " << name;
    return sheets.front();
  }
  return *it;
}

// Three anomalies of the example measured: slot 2 within, slot 5 the tool
// 1.5 mm shallow (outside), slot 7 taken back from 3.4 to 3.0 mm, within;
// the outcome "fails" with the tool's sd and a depth shift, and figures for
// pitting alone.
FieldReassessment Verified(const Job& job) {
  // Records keep the order of the measurement list, so records[0], [1] and [2] are slots 2, 5 and
  // 7; the sheet rows below follow the same order.
  FieldReassessment f = MakeReassessment(
      {Measured(2, 2.0, 2.5, 1.0), Measured(5, 3.0, 1.5, 1.0),
       Measured(7, 3.4, 3.3, 0.8, 3.0)},
      job.DefectCount, &job);
  // These fields are set only on the slot 7 record, and its sheet row shows them back as date,
  // tolerances, length, width and class.
  FieldRecord& deep = f.records[2];
  deep.date = CalendarDate::Parse("2024-06-12");
  deep.tolerance_mm = 0.5;
  deep.ili_tolerance_mm = 0.6245;
  deep.length_mm = 40.0;
  deep.width_mm = 20.0;
  deep.shape = ShapeClass::kPitting;
  // Marks the slot 5 record, whose row then reads "tak" under Naprawa natychmiast.
  f.records[1].through_wall = true;
  // The figures are set by hand, not computed, so the summary can be checked value by value: 2 of
  // 3 within gives 2/3.
  f.figures.all.fraction = 2.0 / 3.0;
  f.figures.all.bias_mm = -0.2;
  f.figures.all.sd_mm = 0.7;
  f.figures.interval = ProportionInterval{0.2077, 0.9385};
  f.figures.outcome = VerificationOutcome::kFails;
  f.figures.by_class.push_back(
      {ShapeClass::kPitting, ErrorFigures{3, 2, 2.0 / 3.0, -0.2, 0.7}});
  // The depth shift and the tool sd concern the defects that were not measured; widened and
  // not_taken_back are counts the summary reports as they stand.
  f.depth_shift_mm = 0.25;
  f.tool_sd_mm = 0.5;
  f.widened = 12;
  f.not_taken_back = 2;
  return f;
}

TEST(VerificationSheet, OneRowPerMeasuredAnomalyWithItsFigures) {
  const Job job = test_support::ExampleJob();
  const FieldReassessment f = Verified(job);
  const Sheet sheet = VerificationSheet(job, f);
  EXPECT_EQ(sheet.name, "weryfikacja");
  const std::vector<std::string> expected_titles = {
      "Nr wady", "Wiersz pliku pomiarów", "Klasa kształtu", "W tolerancji",
      "Naprawa natychmiast", "Data pomiaru", "Cofnięta do daty inspekcji",
      "Odległość [m]", "Głębokość ILI [mm]", "Tolerancja ILI [mm]",
      "Zmierzona głębokość [mm]", "Głębokość porównana [mm]",
      "Tolerancja pomiaru [mm]", "Tolerancja łączna [mm]",
      "Błąd e = ILI − pomiar [mm]", "Zmierzona długość [mm]",
      "Zmierzona szerokość [mm]", "Zmierzona ścianka [mm]"};
  EXPECT_EQ(Titles(sheet), expected_titles);
  // Column 5 is the measurement date and column 13 the combined tolerance, shown to three
  // decimals.
  EXPECT_EQ(sheet.columns[5].format, Format::kDate);
  EXPECT_EQ(sheet.columns[13].format, Format::kFixed);
  EXPECT_EQ(sheet.columns[13].decimals, 3);

  // The three anomaly rows come first, in measurement order, so rows[2] is slot 7.
  ASSERT_GE(sheet.rows.size(), 3u);
  const std::vector<Cell>& deep = sheet.rows[2];
  // Slot 7 traced: the ILI depth is 3.3 and the measured 3.4 was taken back to 3.0 (hence "tak" in
  // column 6). So e = 3.3 − 3.0 = 0.3, inside the combined 0.8, which gives "tak" in column 3. The
  // wall cell stays empty because Verified sets no wall.
  const std::vector<Cell> expected = {
      Cell(std::int64_t{job.Defects[7].Nr}),
      Cell(std::int64_t{8}),
      Cell(std::string("wżerowa")),
      Cell(std::string("tak")),
      Cell(std::string("")),
      Cell(std::string("2024-06-12")),
      Cell(std::string("tak")),
      Cell(job.Defects[7].Position),
      Cell(3.3),
      Cell(0.6245),
      Cell(3.4),
      Cell(3.0),
      Cell(0.5),
      Cell(0.8),
      Cell(3.3 - 3.0),
      Cell(40.0),
      Cell(20.0),
      Cell()};
  EXPECT_EQ(deep, expected);
  // The anomaly the tool sized 1.5 mm shallow, measured through the wall.
  EXPECT_EQ(sheet.rows[1][3], Cell(std::string("nie")));
  EXPECT_EQ(sheet.rows[1][4], Cell(std::string("tak")));
  EXPECT_EQ(sheet.rows[1][5], Cell());  // no date given
  // e = 1.5 − 3.0 = −1.5 for slot 5, so the shallow sizing shows as a negative error.
  EXPECT_EQ(sheet.rows[1][14], Cell(-1.5));
}

TEST(VerificationSheet, SummaryGivesTheOutcomeInWordsAndEveryFigure) {
  const Job job = test_support::ExampleJob();
  const Sheet sheet = VerificationSheet(job, Verified(job));
  const auto& rows = sheet.rows;
  EXPECT_TRUE(rows[3].empty());  // the summary stands apart
  // Summary rows are found by their first cell, so their order within the summary is not pinned;
  // the value sits in column 1.
  EXPECT_EQ(RowTitled(rows, "Plik pomiarów")[1], Cell(std::string("pomiary.csv")));
  EXPECT_EQ(RowTitled(rows, "Zmierzonych anomalii (n)")[1], Cell(std::int64_t{3}));
  EXPECT_EQ(RowTitled(rows, "W tolerancji łącznej (k)")[1], Cell(std::int64_t{2}));
  // k/n = 2/3, the fraction Verified put in figures.all.
  EXPECT_EQ(RowTitled(rows, "Odsetek w tolerancji (k/n)")[1], Cell(2.0 / 3.0));
  const auto interval =
      RowTitled(rows, "Przedział odsetka (Agresti–Coull): dolna, górna");
  // The interval row holds its title and both bounds, three cells in all.
  ASSERT_EQ(interval.size(), 3u);
  EXPECT_EQ(interval[1], Cell(0.2077));
  EXPECT_EQ(interval[2], Cell(0.9385));
  // Verified sets neither percentage; these are the values the sheet shows for the example job.
  EXPECT_EQ(RowTitled(rows, "Ufność weryfikacji [%]")[1], Cell(95.0));
  EXPECT_EQ(RowTitled(rows, "Pewność deklarowana [%]")[1], Cell(80.0));
  // kFails comes out as this sentence: the outcome is given in words, not as the enum.
  EXPECT_EQ(RowTitled(rows, "Wynik weryfikacji")[1],
            Cell(std::string("narzędzie nie spełnia deklarowanej dokładności")));
  EXPECT_EQ(RowTitled(rows, "Średni błąd (bias) [mm]")[1], Cell(-0.2));
  EXPECT_EQ(RowTitled(rows, "Odchylenie standardowe błędu s_e [mm]")[1],
            Cell(0.7));
  EXPECT_EQ(RowTitled(rows, "Odchylenie standardowe narzędzia [mm]")[1],
            Cell(0.5));
  EXPECT_EQ(
      RowTitled(rows, "Przesunięcie głębokości wad niezmierzonych [mm]")[1],
      Cell(0.25));
  // Counts are written as integer cells, not doubles.
  EXPECT_EQ(RowTitled(rows, "Poszerzonych tolerancji wad niezmierzonych")[1],
            Cell(std::int64_t{12}));
  EXPECT_EQ(RowTitled(rows, "Pomiarów niecofniętych do daty inspekcji")[1],
            Cell(std::int64_t{2}));
  // The per-class row holds the class name, n, k, k/n, bias and sd, straight from the by_class
  // entry Verified added.
  const std::vector<Cell> pitting = RowTitled(rows, "wżerowa");
  const std::vector<Cell> expected_pitting = {
      Cell(std::string("wżerowa")), Cell(std::int64_t{3}),
      Cell(std::int64_t{2}),        Cell(2.0 / 3.0),
      Cell(-0.2),                   Cell(0.7)};
  EXPECT_EQ(pitting, expected_pitting);
  // The summary's figures fall in columns shown in Excel's General form.
  for (std::size_t c = 1; c <= 5; ++c) {
    SCOPED_TRACE(sheet.columns[c].title);
    EXPECT_TRUE(sheet.columns[c].format == Format::kText ||
                sheet.columns[c].format == Format::kDate);
  }
}

TEST(VerificationSheet, NothingMeasuredLeavesTheOutcomeEmptyAndGivesTheNote) {
  const Job job = test_support::ExampleJob();
  // An empty measurement list gives a reassessment with nothing measured. The note is set by hand,
  // as the sheet is expected to show it.
  FieldReassessment f = MakeReassessment({}, job.DefectCount, &job);
  f.figures.note =
      "Nie zmierzono w terenie żadnej anomalii: weryfikacji narzędzia nie "
      "przeprowadzono.";
  const Sheet sheet = VerificationSheet(job, f);
  // With no anomaly rows, the sheet opens with the blank row that separates the summary.
  EXPECT_TRUE(sheet.rows.front().empty());
  EXPECT_EQ(RowTitled(sheet.rows, "Wynik weryfikacji")[1], Cell(std::string("")));
  // The outcome above is an empty text, but k/n is an empty cell: with n = 0 there is no fraction
  // to show.
  EXPECT_EQ(RowTitled(sheet.rows, "Odsetek w tolerancji (k/n)")[1], Cell());
  EXPECT_EQ(RowTitled(sheet.rows, "Uwagi")[1], Cell(f.figures.note));
  // With no per-class figures, the class section is left out.
  EXPECT_FALSE(HasRowTitled(sheet.rows, "Klasa kształtu (informacyjnie)"));
}

TEST(VerificationSheet, ATallysAnomalyGivesItsReportRow) {
  Job job = test_support::ExampleJob();
  // A csv source adds a report-row column at index 1, holding the defect's SourceRow (41 here).
  // This pushes the measurement-file row to index 2, which is 3 for slot 2.
  job.SourceFormat = "csv";
  job.Defects[2].SourceRow = 41;
  const Sheet sheet =
      VerificationSheet(job, MakeReassessment({Measured(2, 2.0, 2.5, 1.0)},
                                              job.DefectCount, &job));
  EXPECT_EQ(sheet.columns[1].title, "Wiersz raportu");
  EXPECT_EQ(sheet.rows[0][1], Cell(std::int64_t{41}));
  EXPECT_EQ(sheet.rows[0][2], Cell(std::int64_t{3}));
}

TEST(AssessedDepthSource, NamesTheMeasurementOrTheShiftOrTheInspection) {
  const Job job = test_support::ExampleJob();
  FieldReassessment f =
      MakeReassessment({Measured(2, 2.0, 2.5, 1.0)}, job.DefectCount, &job);
  // A measured slot names the excavation measurement whatever the shift. An unmeasured slot names
  // the inspection, and once depth_shift_mm is nonzero it also says the field verification shifted
  // it.
  EXPECT_EQ(AssessedDepthSource(f, 2), "pomiar w wykopie");
  EXPECT_EQ(AssessedDepthSource(f, 3), "inspekcja");
  f.depth_shift_mm = 0.3;
  EXPECT_EQ(AssessedDepthSource(f, 2), "pomiar w wykopie");
  EXPECT_EQ(AssessedDepthSource(f, 3), "inspekcja, po weryfikacji w terenie");
}

// Plans the job at a fixed date so the sheets do not depend on today's date.
JobPlan PlanOf(const Job& job) {
  PlanSettings settings;
  settings.date = CalendarDate::Parse("2024-05-01");
  return PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
}

// A plan workbook with no reassessment has no weryfikacja sheet, no depth-source column in the
// results and no measurement-file row in dane.
TEST(PlanWorkbook, WithoutAVerificationHasNoneOfItsSheetRowsOrColumns) {
  const Job job = test_support::ExampleJob();
  const JobPlan plan = PlanOf(job);
  const std::vector<Sheet> sheets = PlanWorkbookSheets(job, plan);
  for (const Sheet& sheet : sheets) EXPECT_NE(sheet.name, "weryfikacja");
  const std::vector<std::string> titles = Titles(sheets[0]);
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "Źródło głębokości"),
            titles.end());
  EXPECT_FALSE(HasRowTitled(SheetNamed(sheets, "dane").rows, "Plik pomiarów"));
}

// The shape class of each defect from its reported sizes; the vendor's
// beside it only where the two disagree.
TEST(PlanWorkbook, ResultsGiveTheShapeClassAndTheVendorsWhereItDiffers) {
  Job job = test_support::ExampleJob();
  // Slot 1 reported as the class computed, slot 2 as another one.
  const auto computed = [&job](int slot) {
    // The class comes from the defect's reported length, width and wall. It may be empty, which
    // the loop below expects as an empty cell.
    const TDefect& d = job.Defects[slot];
    return ClassifyShape(d.Length, d.Width, d.Wall);
  };
  // Both slots must classify, so that slot 2's vendor class can be made to differ.
  ASSERT_TRUE(computed(1) && computed(2));
  job.Defects[1].ShapeClassVendor = computed(1);
  // Picks kPinhole when the computed class is kGeneral and kGeneral otherwise, so the two never
  // agree.
  job.Defects[2].ShapeClassVendor = *computed(2) == ShapeClass::kGeneral
                                        ? ShapeClass::kPinhole
                                        : ShapeClass::kGeneral;
  const std::vector<Sheet> sheets = PlanWorkbookSheets(job, PlanOf(job));
  const Sheet& results = sheets[0];
  const std::size_t mine = ColumnOf(results, "Klasa kształtu");
  const std::size_t theirs =
      ColumnOf(results, "Klasa kształtu wg raportu, gdy inna");
  // Before the field's columns, which close the sheet.
  EXPECT_EQ(theirs, mine + 1);
  // The column after the vendor's is Nr rury.
  EXPECT_EQ(results.columns[theirs + 1].title, "Nr rury");
  // Slots run from 1, while results rows start at 0 and hold one defect each in slot order. Only
  // slot 2 shows a vendor class, since slot 1's agrees with the computed one.
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const std::vector<Cell>& row = results.rows[static_cast<std::size_t>(slot - 1)];
    const std::optional<ShapeClass> shape = computed(slot);
    EXPECT_EQ(row[mine],
              Cell(shape ? std::string(ShapeClassName(*shape)) : std::string()));
    const std::optional<ShapeClass>& vendor = job.Defects[slot].ShapeClassVendor;
    EXPECT_EQ(row[theirs],
              Cell(slot == 2 ? std::string(ShapeClassName(*vendor))
                             : std::string()));
  }
}

// The whole workbook with a verification, read back through LibreOffice.
TEST(PlanWorkbook, VerificationSheetAndRowsComeBackThroughLibreOffice) {
  // The folder is named by process id so parallel runs do not share it. remove_all clears anything
  // an earlier run left. A failed ASSERT returns before the cleanup at the end, so the folder,
  // soffice.log included, stays for inspection.
  const fs::path folder =
      fs::temp_directory_path() /
      ("tubalis-verification-xlsx-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The data file is copied in as rura.txt, and the workbook is then looked for beside it as
  // rura-wyniki.xlsx.
  const fs::path data = folder / "rura.txt";
  fs::copy_file(test_support::ExampleDataFile(), data);
  Job job;
  test_support::ComputeExample(job, data.string());
  const FieldReassessment f = Verified(job);
  // The plan is made from the reassessed job, and the reassessment goes in the options so the
  // workbook gains its sheet, rows and column.
  const JobPlan plan = PlanOf(*f.assessed);
  WritePlanWorkbook(*f.assessed, plan, {nullptr, kDefaultMinGrowth, &f});
  // Each sheet is converted to its own CSV under out/, named after the workbook and the sheet.
  ASSERT_TRUE(libreoffice_csv::ConvertWithLibreOffice(
      folder / "rura-wyniki.xlsx", libreoffice_csv::kEverySheetAsCsv, folder))
      << "soffice failed or is missing; see " << (folder / "soffice.log");
  using libreoffice_csv::Number;
  using libreoffice_csv::ReadCsv;

  // CSV row 0 holds the titles, so sheet[3] is anomaly row 2 (slot 7) and sheet[2] is slot 5.
  const auto sheet = ReadCsv(folder / "out/rura-wyniki-weryfikacja.csv");
  ASSERT_GE(sheet.size(), 4u);
  EXPECT_EQ(sheet[0][0], "Nr wady");
  EXPECT_EQ(sheet[0][14], "Błąd e = ILI − pomiar [mm]");
  EXPECT_EQ(Number(sheet[3][0]), job.Defects[7].Nr);
  EXPECT_EQ(sheet[3][2], "wżerowa");
  EXPECT_EQ(sheet[3][5], "2024-06-12");
  EXPECT_EQ(Number(sheet[3][10]), 3.4);
  EXPECT_EQ(Number(sheet[3][11]), 3.0);
  EXPECT_EQ(Number(sheet[2][14]), -1.5);
  EXPECT_EQ(RowTitled(sheet, "Wynik weryfikacji")[1],
            "narzędzie nie spełnia deklarowanej dokładności");
  EXPECT_EQ(Number(RowTitled(sheet, "Zmierzonych anomalii (n)")[1]), 3);

  const auto dane = ReadCsv(folder / "out/rura-wyniki-dane.csv");
  // The dane sheet repeats the field settings and the outcome, under its own wording of the
  // titles.
  EXPECT_EQ(RowTitled(dane, "Plik pomiarów")[1], "pomiary.csv");
  EXPECT_EQ(Number(RowTitled(dane, "Tolerancja pomiaru w terenie [mm]")[1]),
            0.5);
  EXPECT_EQ(Number(RowTitled(dane, "Ufność weryfikacji [%]")[1]), 95);
  EXPECT_EQ(RowTitled(dane, "Wynik weryfikacji")[1],
            "narzędzie nie spełnia deklarowanej dokładności");
  EXPECT_EQ(Number(RowTitled(
                dane, "Przesunięcie głębokości po weryfikacji w terenie [mm]")[1]),
            0.25);
  // The widened row holds the tool sd in column 1 and, in column 3, a text carrying the count from
  // f.widened.
  const auto widened = RowTitled(
      dane, "Poszerzona tolerancja po weryfikacji w terenie (s narzędzia) [mm]");
  EXPECT_EQ(Number(widened.at(1)), 0.5);
  EXPECT_EQ(widened.at(3), "wad z poszerzoną tolerancją: 12");

  const auto results = ReadCsv(folder / "out/rura-wyniki-wyniki.csv");
  // A title row plus one row per defect.
  ASSERT_EQ(results.size(), static_cast<std::size_t>(job.DefectCount) + 1);
  const std::size_t source = static_cast<std::size_t>(
      std::find(results[0].begin(), results[0].end(), "Źródło głębokości") -
      results[0].begin());
  ASSERT_LT(source, results[0].size());
  EXPECT_EQ(results[0][source + 1], "Nr rury");
  // results[2] is slot 2, which was measured; results[1] is slot 1, unmeasured and shifted by 0.25
  // mm.
  EXPECT_EQ(results[2][source], "pomiar w wykopie");
  EXPECT_EQ(results[1][source], "inspekcja, po weryfikacji w terenie");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tubalis
