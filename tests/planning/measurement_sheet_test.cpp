// The measurement sheet that goes out with the excavation sheets: its rows
// in the sheets' order, and the package read back: numbers as numbers, the
// sheet protected but for the crew's columns, the titles on every page.
#include "planning/measurement_sheet.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <numeric>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "fixture_jobs.h"
#include "methods/defect_input.h"
#include "planning/job_plan.h"
#include "zip_parts.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;

// Expected column titles, left to right. The third, "Wiersz raportu", is dropped when the data
// file is text, as the test below checks.
const std::vector<std::string> kTitles = {"Wykop",
                                          "Nr wady",
                                          "Wiersz raportu",
                                          "Odległość [m]",
                                          "Od spoiny w górę [m]",
                                          "Godz.",
                                          "Głębokość ILI [mm]",
                                          "Długość ILI [mm]",
                                          "Szerokość ILI [mm]",
                                          "Ścianka ILI [mm]",
                                          "Data pomiaru",
                                          "Zmierzona głębokość [mm]",
                                          "Zmierzona długość [mm]",
                                          "Zmierzona szerokość [mm]",
                                          "Zmierzona ścianka [mm]",
                                          "Tolerancja pomiaru [mm]",
                                          "Metoda pomiaru",
                                          "Uwagi"};
// Zero-based index of the first column the crew fills in. Columns 0..9 come from the program and
// 10..17 are left to the crew. In the workbook these are K..R, numbered 11..18, and the first of
// them is the measurement date.
constexpr std::size_t kFirstCrewColumn = 10;

// The plan is computed from `job`, and `entries` indexes `plan.repair_order`. The sheet functions
// take all three together.
struct Planned {
  std::unique_ptr<Job> job;
  JobPlan plan;
  std::vector<std::size_t> entries;  // every plan entry, in plan order
};

// tests/data/tally/field_plan.csv: a cluster of two (4 and 5) and the
// defects 2, 3 and 7 in the plan; 1 and 6 under wraps.
Planned FieldPlan() {
  Planned p;
  p.job = std::make_unique<Job>();
  test_support::LoadTallyAtSmys360(
      *p.job, std::string(TUBALIS_TEST_DATA) + "/tally/field_plan.csv");
  // Assesses every defect by the three methods, then plans with default plan settings.
  p.plan = PlanJob(*p.job, AssessJobMethods(*p.job, std::nullopt), {});
  // Lists every repair-order position 0..n-1, so each planned item reaches the sheet in plan
  // order. The defects 2, 3 and 7 and the cluster of 4 and 5 should give four entries here.
  p.entries.resize(p.plan.repair_order.size());
  std::iota(p.entries.begin(), p.entries.end(), std::size_t{0});
  return p;
}

TEST(MeasurementSheet, OneRowPerAnomalyOfEveryExcavationInTheSheetsOrder) {
  const Planned p = FieldPlan();
  // The sheet is built in memory only; nothing is written to disk in this test.
  const Sheet sheet = MeasurementSheet(*p.job, p.plan, p.entries);
  EXPECT_EQ(sheet.name, "pomiary");
  EXPECT_TRUE(sheet.protect);
  // Asserted rather than expected, so that indexing `columns[c]` below never runs past the end.
  ASSERT_EQ(sheet.columns.size(), kTitles.size());
  for (std::size_t c = 0; c < kTitles.size(); ++c) {
    SCOPED_TRACE(kTitles[c]);
    EXPECT_EQ(sheet.columns[c].title, kTitles[c]);
    // A column is editable exactly when it is one of the crew's, and no other column is.
    EXPECT_EQ(sheet.columns[c].editable, c >= kFirstCrewColumn);
  }
  EXPECT_EQ(sheet.columns[kFirstCrewColumn].format, SheetColumn::Format::kDate);
  // The plan's entries in order, a cluster's members each on a row under
  // one excavation number.
  std::vector<std::int64_t> excavations, numbers;
  // Builds the expected first two columns. `k + 1` is the one-based excavation number, repeated
  // for each member slot of the entry. For example, a cluster at k = 3 gives two rows, both in
  // excavation 4.
  for (std::size_t k = 0; k < p.entries.size(); ++k) {
    const PlanEntry entry =
        EntryOf(*p.job, p.plan, p.plan.repair_order[p.entries[k]]);
    for (const int slot : entry.defect_slots) {
      excavations.push_back(static_cast<std::int64_t>(k + 1));
      numbers.push_back(p.job->Defects[slot].Nr);
    }
  }
  ASSERT_EQ(sheet.rows.size(), 5u);  // 2, 3, 7 and the cluster's 4 and 5
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    SCOPED_TRACE(r);
    const std::vector<Cell>& row = sheet.rows[r];
    // The crew's cells are absent from the row rather than blank, so each row holds exactly the
    // ten program cells.
    ASSERT_EQ(row.size(), kFirstCrewColumn);  // the crew's columns empty
    EXPECT_EQ(std::get<std::int64_t>(row[0]), excavations[r]);
    EXPECT_EQ(std::get<std::int64_t>(row[1]), numbers[r]);
    const TDefect& d = p.job->Defects[static_cast<int>(numbers[r])];
    EXPECT_EQ(std::get<std::int64_t>(row[2]), d.SourceRow);
    // Compared with exact equality, so the sheet must carry the stored doubles unrounded. Columns
    // 4 and 5 are not checked here.
    EXPECT_EQ(std::get<double>(row[3]), d.Position);
    EXPECT_EQ(std::get<double>(row[6]), d.Depth);
    EXPECT_EQ(std::get<double>(row[7]), d.Length);
    EXPECT_EQ(std::get<double>(row[8]), d.Width);
    EXPECT_EQ(std::get<double>(row[9]), d.Wall);
  }
}

TEST(MeasurementSheet, ATextFilesSheetHasNoReportRow) {
  Planned p = FieldPlan();
  // With a text source the report-row column disappears. Everything after it shifts one place
  // left, and the crew's columns start at index 9.
  p.job->SourceFormat = "txt";
  const Sheet sheet = MeasurementSheet(*p.job, p.plan, p.entries);
  ASSERT_EQ(sheet.columns.size(), kTitles.size() - 1);
  EXPECT_EQ(sheet.columns[2].title, "Odległość [m]");
  EXPECT_EQ(sheet.rows[0].size(), kFirstCrewColumn - 1);
}

TEST(MeasurementSheetPath, StandsBesideTheDataFile) {
  // The data file's extension is replaced by "-pomiary.xlsx" in the same directory. A dot in the
  // directory name is not taken for an extension, and a name without an extension just gets the
  // suffix.
  EXPECT_EQ(MeasurementSheetPath("/d/rura.txt"), "/d/rura-pomiary.xlsx");
  EXPECT_EQ(MeasurementSheetPath("raport.csv"), "raport-pomiary.xlsx");
  EXPECT_EQ(MeasurementSheetPath("/d.x/rura"), "/d.x/rura-pomiary.xlsx");
}

TEST(WriteMeasurementSheet, IsProtectedButForTheCrewsColumns) {
  // `mkdtemp` replaces the trailing XXXXXX in place. `data()` gives a writable buffer for it.
  std::string folder = (fs::temp_directory_path() / "tubalis-pomiary-XXXXXX");
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  Planned p = FieldPlan();
  // The workbook is written beside the data file, so pointing the data file into the temporary
  // folder keeps the output there.
  p.job->DataFileName = folder + "/trasa.csv";
  WriteMeasurementSheet(*p.job, p.plan, p.entries);
  const std::string path = folder + "/trasa-pomiary.xlsx";
  // All three parts are read before the folder is removed below.
  const std::string sheet_xml =
      test_support::ReadZipPart(path, "xl/worksheets/sheet1.xml");
  const std::string styles_xml =
      test_support::ReadZipPart(path, "xl/styles.xml");
  const std::string book_xml =
      test_support::ReadZipPart(path, "xl/workbook.xml");
  fs::remove_all(folder);

  pugi::xml_document sheet;
  ASSERT_TRUE(sheet.load_string(sheet_xml.c_str()));
  const pugi::xml_node worksheet = sheet.child("worksheet");
  EXPECT_TRUE(worksheet.child("sheetProtection"));
  // Numbers as numbers: the first excavation's number, a value cell.
  const pugi::xml_node a2 = worksheet.child("sheetData")
                                .find_child_by_attribute("row", "r", "2")
                                .find_child_by_attribute("c", "r", "A2");
  ASSERT_TRUE(a2);
  // A cell without a "t" attribute has the default numeric type, so the number is stored as a
  // value and not as a string.
  EXPECT_FALSE(a2.attribute("t"));
  EXPECT_STREQ(a2.child_value("v"), "1");

  // The crew's columns (K..R, 11..18) take an unlocked style, the date
  // column's shown as a date; the others none.
  pugi::xml_document styles;
  ASSERT_TRUE(styles.load_string(styles_xml.c_str()));
  // Column styles refer to `cellXfs` entries by position, so the entries are collected in document
  // order.
  std::vector<pugi::xml_node> xfs;
  for (pugi::xml_node xf :
       styles.child("styleSheet").child("cellXfs").children("xf")) {
    xfs.push_back(xf);
  }
  std::string date_format_id;
  for (pugi::xml_node f :
       styles.child("styleSheet").child("numFmts").children("numFmt")) {
    // Finds the id of the custom date format that the date column must use.
    if (std::string(f.attribute("formatCode").value()) == "yyyy-mm-dd")
      date_format_id = f.attribute("numFmtId").value();
  }
  ASSERT_FALSE(date_format_id.empty());
  std::vector<int> unlocked_columns;
  for (pugi::xml_node col : worksheet.child("cols").children("col")) {
    const pugi::xml_attribute style = col.attribute("style");
    // A column with no style, or one whose style's `locked` attribute is not "0", counts as
    // locked. That includes a style with no `locked` attribute at all.
    if (!style) continue;
    const pugi::xml_node xf = xfs.at(style.as_uint());
    if (std::string(xf.child("protection").attribute("locked").value()) != "0")
      continue;
    // `min` and `max` are a one-based, inclusive range of columns covered by one `col` element.
    for (int c = col.attribute("min").as_int();
         c <= col.attribute("max").as_int(); ++c) {
      unlocked_columns.push_back(c);
      // Column 11 (K) is `kFirstCrewColumn` + 1, the measurement date.
      if (c == 11) {
        EXPECT_EQ(std::string(xf.attribute("numFmtId").value()),
                  date_format_id);
      }
    }
  }
  // Exactly K..R, in order; an extra unlocked column or a duplicate range fails here.
  EXPECT_EQ(unlocked_columns,
            (std::vector<int>{11, 12, 13, 14, 15, 16, 17, 18}));
  // The title row on every printed page.
  EXPECT_NE(book_xml.find("_xlnm.Print_Titles"), std::string::npos);
  // The print-titles name must point at row 1 of the "pomiary" sheet.
  EXPECT_NE(book_xml.find("pomiary!$1:$1"), std::string::npos);
}

}  // namespace
}  // namespace tubalis
