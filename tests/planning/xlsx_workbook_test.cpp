/*
 * Checks the XLSX writer from both ends. Sample sheets are written with WriteWorkbook, then read
 * back either as raw parts of the zip package or through LibreOffice, converted to CSV or to flat
 * OpenDocument. The CSV round trip pins the stored values, the .fods output pins what each
 * column's format shows and the filter ranges, and the raw XML pins frozen panes, widths, decimal
 * points, autofilters and print setup. ScratchFolder gives each test a fresh temporary directory,
 * so a test can also check that a failed or repeated write leaves exactly the expected files. The
 * failure tests expect IoError or ArithmeticError with messages in Polish.
 */
#include "planning/xlsx_workbook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <string_view>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "common/error.h"
#include "libreoffice_csv.h"
#include "zip_parts.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;
using Format = SheetColumn::Format;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using libreoffice_csv::ConvertWithLibreOffice;
using libreoffice_csv::kEverySheetAsCsv;
using libreoffice_csv::Number;
using libreoffice_csv::ReadCsv;

// A folder of its own for each test, removed with everything in it.
class ScratchFolder {
 public:
  // mkdtemp fills in the XXXXXX in place and creates a folder with a unique name. Without a folder
  // no test can run, hence the abort.
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "tubalis-xlsx-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  // Write permission is given back first, because one test makes the folder read-only and
  // remove_all could not delete inside it otherwise.
  ~ScratchFolder() {
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(path_);
  }
  const fs::path& path() const { return path_; }
  // Lists only the folder's top level, sorted so comparisons do not depend on directory order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

// One part of the XLSX package ("xl/worksheets/sheet1.xml").
std::string ReadPart(const fs::path& workbook, const char* part) {
  return test_support::ReadZipPart(workbook.string(), part);
}

// Two sheets covering what the writer must carry: integers, fixed decimals of 3 and 2 places,
// dates given as text, Polish letters with a comma and quotes, an empty cell, a large and a tiny
// number, 7/3 with no exact decimal form, and a sheet name with a space. Row 2 puts the text bez
// terminu in the date column; row 3 puts a number in the text column.
std::vector<Sheet> SampleSheets() {
  Sheet results;
  results.name = "wyniki";
  results.columns = {{"Nr", Format::kInteger},
                     {"Położenie [m]", Format::kFixed, 3},
                     {"Głębokość [mm]", Format::kFixed, 2},
                     {"ERF [-]", Format::kFixed, 3},
                     {"Data naprawy", Format::kDate},
                     {"Uwagi", Format::kText}};
  results.rows = {
      {std::int64_t{1}, 306.83, 2.8125, 1.39, std::string("2031-07-09"),
       std::string("zażółć gęślą jaźń, \"cytat\"")},
      {std::int64_t{12}, 98765.432, 0.1, 0.998, std::string("bez terminu"),
       Cell{}},
      {std::int64_t{1000}, 0.0, 7.0 / 3.0, 12.5, Cell{}, 2.5e-7},
  };
  Sheet plan;
  plan.name = "plan napraw";
  plan.columns = {{"Pozostały czas [lata]", Format::kFixed, 1},
                  {"Wady", Format::kText}};
  plan.rows = {{4.25, std::string("3, 4")}, {1e6, std::string("7")}};
  return {results, plan};
}

TEST(WriteWorkbook, LibreOfficeReadsBackTheSameNumbersAndTexts) {
  ScratchFolder folder;
  const fs::path workbook = folder.path() / "rura-wyniki.xlsx";
  const std::vector<Sheet> sheets = SampleSheets();
  WriteWorkbook(workbook.string(), sheets);
  ASSERT_TRUE(ConvertWithLibreOffice(workbook, kEverySheetAsCsv, folder.path()))
      << "soffice failed or is missing (tools/install-deps.sh installs "
         "libreoffice-calc-nogui); see "
      << (folder.path() / "soffice.log");

  const auto results = ReadCsv(folder.path() / "out/rura-wyniki-wyniki.csv");
  // A title row plus three data rows.
  ASSERT_EQ(results.size(), 4u);
  EXPECT_THAT(results[0], ElementsAre("Nr", "Położenie [m]", "Głębokość [mm]",
                                      "ERF [-]", "Data naprawy", "Uwagi"));
  // The CSV gives stored values rather than formatted ones, so 306.83 carries no third decimal.
  // The text keeps its comma and quotes.
  EXPECT_THAT(results[1],
              ElementsAre("1", "306.83", "2.8125", "1.39", "2031-07-09",
                          "zażółć gęślą jaźń, \"cytat\""));
  EXPECT_EQ(Number(results[2][1]), 98765.432);
  EXPECT_EQ(Number(results[2][2]), 0.1);
  EXPECT_EQ(Number(results[2][3]), 0.998);
  EXPECT_EQ(results[2][4], "bez terminu");
  // The empty Cell comes back as an empty field.
  EXPECT_EQ(results[2][5], "");
  EXPECT_EQ(Number(results[3][0]), 1000);
  EXPECT_EQ(Number(results[3][1]), 0.0);
  // LibreOffice gives 15 significant digits back.
  EXPECT_NEAR(Number(results[3][2]), 7.0 / 3.0, 1e-14);
  EXPECT_EQ(Number(results[3][3]), 12.5);
  EXPECT_EQ(results[3][4], "");
  // A number in a text column still comes back as that number.
  EXPECT_EQ(Number(results[3][5]), 2.5e-7);

  // The space in the sheet name carries into the CSV file name.
  const auto plan = ReadCsv(folder.path() / "out/rura-wyniki-plan napraw.csv");
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_THAT(plan[0], ElementsAre("Pozostały czas [lata]", "Wady"));
  EXPECT_EQ(Number(plan[1][0]), 4.25);
  EXPECT_EQ(plan[1][1], "3, 4");
  EXPECT_EQ(Number(plan[2][0]), 1e6);
}

// The rows of one sheet in order. A title row repeated on every printed page
// stands inside <table:table-header-rows>, ahead of the others.
std::vector<pugi::xml_node> SheetRows(const pugi::xml_node& table) {
  // Without the header-rows branch, the repeated title row would be missed and every row number
  // below would shift by one.
  std::vector<pugi::xml_node> rows;
  for (pugi::xml_node child : table.children()) {
    const std::string_view name = child.name();
    if (name == "table:table-header-rows") {
      for (pugi::xml_node r : child.children("table:table-row")) {
        rows.push_back(r);
      }
    } else if (name == "table:table-row") {
      rows.push_back(child);
    }
  }
  return rows;
}

// The cells of one sheet of a flat OpenDocument file as LibreOffice shows
// them, by "B2"-style reference.
std::map<std::string, std::string> ShownCells(const pugi::xml_node& table) {
  std::map<std::string, std::string> shown;
  // Rows and columns are counted as they come, so the references match the sheet as laid out.
  int row = 0;
  for (pugi::xml_node r : SheetRows(table)) {
    ++row;
    int column = 0;
    for (pugi::xml_node c : r.children("table:table-cell")) {
      // A run of equal cells is a single element with a repeat count. A missing count reads as 0,
      // and max turns that into one cell. For example, blanks at B with a repeat of 3 move the
      // column on to E.
      const int repeated =
          std::max(1, c.attribute("table:number-columns-repeated").as_int());
      const std::string text = c.child("text:p").text().get();
      // Only A to Z are named. Empty cells are left out of the map, so at() fails for them.
      for (int k = 0; k < repeated && column < 26; ++k, ++column) {
        if (!text.empty()) {
          shown[std::string(1, static_cast<char>('A' + column)) +
                std::to_string(row)] = text;
        }
      }
    }
  }
  return shown;
}

TEST(WriteWorkbook, LibreOfficeShowsTheFormatsAndTheFilters) {
  ScratchFolder folder;
  const fs::path workbook = folder.path() / "rura-wyniki.xlsx";
  WriteWorkbook(workbook.string(), SampleSheets());
  // fods is LibreOffice's single-XML OpenDocument spreadsheet, written to out/.
  ASSERT_TRUE(ConvertWithLibreOffice(workbook, "fods", folder.path()))
      << "soffice failed or is missing; see "
      << (folder.path() / "soffice.log");
  pugi::xml_document document;
  ASSERT_TRUE(
      document.load_file((folder.path() / "out/rura-wyniki.fods").c_str()));
  const pugi::xml_node spreadsheet = document.child("office:document")
                                         .child("office:body")
                                         .child("office:spreadsheet");

  const pugi::xml_node results = spreadsheet.find_child_by_attribute(
      "table:table", "table:name", "wyniki");
  const std::map<std::string, std::string> shown = ShownCells(results);
  EXPECT_EQ(shown.at("A2"), "1");
  // The stored 306.83 is shown with the column's 3 decimals; 2.8125 rounds to 2.81 and 7/3 to 2.33
  // under 2 decimals.
  EXPECT_EQ(shown.at("B2"), "306.830");
  EXPECT_EQ(shown.at("C2"), "2.81");
  EXPECT_EQ(shown.at("D2"), "1.390");
  EXPECT_EQ(shown.at("E2"), "2031-07-09");
  EXPECT_EQ(shown.at("B3"), "98765.432");
  EXPECT_EQ(shown.at("C4"), "2.33");
  EXPECT_EQ(shown.at("D4"), "12.500");

  // An autofilter over the titles and every row of each sheet.
  std::vector<std::string> filtered;
  // Filtered ranges are database ranges with filter buttons. wyniki spans A1:F4, six columns by a
  // title row and three rows; the plan sheet's name is quoted for its space.
  for (pugi::xml_node range : spreadsheet.child("table:database-ranges")
                                  .children("table:database-range")) {
    if (range.attribute("table:display-filter-buttons").as_bool()) {
      filtered.push_back(range.attribute("table:target-range-address").value());
    }
  }
  EXPECT_THAT(filtered, ElementsAre("wyniki.A1:wyniki.F4",
                                    "'plan napraw'.A1:'plan napraw'.B3"));
}

TEST(WriteWorkbook, FreezesTheTitleRowAndWidensColumnsToTheirTitles) {
  ScratchFolder folder;
  const fs::path workbook = folder.path() / "rura-wyniki.xlsx";
  WriteWorkbook(workbook.string(), SampleSheets());
  pugi::xml_document sheet;
  ASSERT_TRUE(sheet.load_string(
      ReadPart(workbook, "xl/worksheets/sheet1.xml").c_str()));
  const pugi::xml_node worksheet = sheet.child("worksheet");
  const pugi::xml_node pane =
      worksheet.child("sheetViews").child("sheetView").child("pane");
  // One row is frozen (ySplit 1) and no columns, since xSplit is absent.
  EXPECT_STREQ(pane.attribute("state").value(), "frozen");
  EXPECT_EQ(pane.attribute("ySplit").as_int(), 1);
  EXPECT_TRUE(pane.attribute("xSplit").empty());
  // "Głębokość [mm]" is 14 characters, its filter button needs a few more;
  // "Uwagi" is narrower than its longest text (27 characters).
  std::vector<double> widths;
  for (pugi::xml_node col : worksheet.child("cols").children("col")) {
    widths.push_back(col.attribute("width").as_double());
  }
  // There is one col entry for each column of wyniki.
  ASSERT_EQ(widths.size(), 6u);
  EXPECT_GE(widths[2], 17);
  EXPECT_GE(widths[5], 27);
  // No column grows past 61, whatever its text.
  for (double width : widths) EXPECT_LE(width, 61);
}

TEST(WriteWorkbook, WritesPointDecimalsUnderAPolishLocale) {
  // Under this locale printf writes decimal commas, which the writer must keep out of the XML.
  ASSERT_NE(std::setlocale(LC_ALL, "pl_PL.UTF-8"), nullptr)
      << "the pl_PL.UTF-8 locale is missing (tools/install-deps.sh)";
  char shown[16];
  // Printing before and after the write shows that the locale was in force and is still set
  // afterwards.
  std::snprintf(shown, sizeof shown, "%.1f", 2.5);
  const std::string polish = shown;
  ScratchFolder folder;
  const fs::path workbook = folder.path() / "rura-wyniki.xlsx";
  WriteWorkbook(workbook.string(), SampleSheets());
  std::snprintf(shown, sizeof shown, "%.1f", 2.5);
  const std::string after = shown;
  // The C locale comes back before any assertion, so a failed one does not leave later tests under
  // pl_PL.
  std::setlocale(LC_ALL, "C");
  ASSERT_EQ(polish, "2,5") << "the test needs a decimal comma to mean much";
  EXPECT_EQ(after, "2,5") << "the caller's locale must come back";
  const std::string cells = ReadPart(workbook, "xl/worksheets/sheet1.xml");
  EXPECT_THAT(cells, HasSubstr("<v>2.8125</v>"));
  EXPECT_THAT(cells, HasSubstr("<v>306.83</v>"));
  EXPECT_THAT(cells, Not(HasSubstr(",8125")));
}

TEST(WriteWorkbook, ReplacesAnEarlierWorkbookAndLeavesNoTemporaryFile) {
  ScratchFolder folder;
  const fs::path workbook = folder.path() / "rura-wyniki.xlsx";
  WriteWorkbook(workbook.string(), SampleSheets());
  std::vector<Sheet> second = SampleSheets();
  // Only the third cell of the first row changes, to 4.5, so finding it proves the second write
  // replaced the first.
  std::get<double>(second[0].rows[0][2]) = 4.5;
  WriteWorkbook(workbook.string(), second);
  EXPECT_THAT(ReadPart(workbook, "xl/worksheets/sheet1.xml"),
              HasSubstr("<v>4.5</v>"));
  // A single entry shows that no temporary file is left beside the workbook.
  EXPECT_THAT(folder.Names(), ElementsAre("rura-wyniki.xlsx"));
}

TEST(WriteWorkbook, DirectoryStandingAtTheNameIsAClearError) {
  ScratchFolder folder;
  const fs::path workbook = folder.path() / "rura-wyniki.xlsx";
  // A directory holds the workbook's name, so the write must fail.
  fs::create_directory(workbook);
  try {
    WriteWorkbook(workbook.string(), SampleSheets());
    FAIL() << "written over a directory";
  } catch (const IoError& e) {
    // The message names the path and ends with the system's error text.
    EXPECT_EQ(std::string(e.what()), "Nie można zapisać skoroszytu „" +
                                         workbook.string() +
                                         "”: Is a directory.");
  }
  // The directory stays, and nothing else appears.
  EXPECT_TRUE(fs::is_directory(workbook));
  EXPECT_THAT(folder.Names(), ElementsAre("rura-wyniki.xlsx"));
}

TEST(WriteWorkbook, MissingOrReadOnlyFolderIsAClearError) {
  ScratchFolder folder;
  const fs::path missing = folder.path() / "brak" / "rura-wyniki.xlsx";
  try {
    WriteWorkbook(missing.string(), SampleSheets());
    FAIL() << "written into a missing folder";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "Nie można zapisać skoroszytu „" +
                                         missing.string() +
                                         "”: No such file or directory.");
  }
  // Root ignores permission bits, so the read-only case would not fail for it.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root writes into read-only folders";
  }
  // The owner may list and enter the folder but not write to it.
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(WriteWorkbook((folder.path() / "rura-wyniki.xlsx").string(),
                             SampleSheets()),
               IoError);
}

TEST(WriteWorkbook, NumberThatIsNotFiniteKeepsTheEarlierWorkbook) {
  ScratchFolder folder;
  const fs::path workbook = folder.path() / "rura-wyniki.xlsx";
  WriteWorkbook(workbook.string(), SampleSheets());
  std::vector<Sheet> broken = SampleSheets();
  // rows[1] is the second data row, so the message names row 3, counting the title row; column 3
  // is ERF [-].
  broken[0].rows[1][3] = NAN;
  try {
    WriteWorkbook(workbook.string(), broken);
    FAIL() << "NaN written";
  } catch (const ArithmeticError& e) {
    EXPECT_STREQ(e.what(),
                 "Arkusz „wyniki”, wiersz 3, kolumna „ERF [-]”: wartość NAN "
                 "nie jest liczbą skończoną.");
  }
  // The workbook still holds the first write, and no partial file remains.
  EXPECT_THAT(ReadPart(workbook, "xl/worksheets/sheet1.xml"),
              HasSubstr("<v>2.8125</v>"));
  EXPECT_THAT(folder.Names(), ElementsAre("rura-wyniki.xlsx"));
}

// Rows made as they are written come first, the held rows after them, in
// the file and in the whole sheet alike; the filter covers both, and the
// sheets made one at a time keep their order. A streamed row that is not
// finite fails with its row as a held one does, and leaves no workbook.
TEST(WriteWorkbook, StreamedRowsPrecedeTheHeldRows) {
  Sheet sheet;
  sheet.name = "plan napraw";
  sheet.columns = {{"Lp.", Format::kInteger}, {"ERF", Format::kFixed, 3}};
  // Three rows come from the callback: r = 0, 1, 2 gives {r + 1, 0.5 r}. The held rows are an
  // empty one and a labelled one.
  sheet.streamed_rows = 3;
  sheet.streamed_row = [](std::size_t r) {
    return std::vector<Cell>{static_cast<std::int64_t>(r + 1), 0.5 * r};
  };
  sheet.rows = {{}, {std::string("pod naprawą"), 7.25}};
  // WholeSheet puts the streamed rows first and clears the count: 3 + 2 = 5 rows, with rows[2]
  // from r = 2, that is {3, 1.0}.
  const Sheet whole = WholeSheet(sheet);
  EXPECT_EQ(whole.streamed_rows, 0u);
  ASSERT_EQ(whole.rows.size(), 5u);
  EXPECT_EQ(whole.rows[2], (std::vector<Cell>{std::int64_t{3}, 1.0}));
  EXPECT_EQ(whole.rows[4], sheet.rows[1]);

  ScratchFolder folder;
  const fs::path workbook = folder.path() / "plan.xlsx";
  const std::vector<Sheet> sheets = SampleSheets();
  // This overload takes a sheet count and a function called by index. Index 0 returns the streamed
  // sheet, so it becomes sheet1.
  WriteWorkbook(workbook.string(), 2,
                [&](std::size_t k) { return k == 0 ? sheet : sheets[0]; });
  const std::string cells = ReadPart(workbook, "xl/worksheets/sheet1.xml");
  // r = 0 gives A2 = 1, r = 1 gives B3 = 0.5 and r = 2 gives A4 = 3; the empty held row is row 5
  // and the labelled one row 6.
  const std::vector<std::string> in_order = {
      "<c r=\"A2\"", "<v>1</v>",   "<c r=\"B3\"", "<v>0.5</v>",
      "<c r=\"A4\"", "<v>3</v>",   "<c r=\"A6\"", "pod naprawą",
      "<c r=\"B6\"", "<v>7.25</v>"};
  std::size_t at = 0;
  // Each piece is searched for from where the last one was found, so a piece out of order fails.
  for (const std::string& piece : in_order) {
    SCOPED_TRACE(piece);
    const std::size_t found = cells.find(piece, at);
    ASSERT_NE(found, std::string::npos) << cells;
    at = found;
  }
  // A title row plus five rows gives A1:B6.
  EXPECT_THAT(cells, HasSubstr("<autoFilter ref=\"A1:B6\"/>"));
  EXPECT_THAT(ReadPart(workbook, "xl/workbook.xml"),
              HasSubstr("<sheet name=\"plan napraw\" sheetId=\"1\""));

  Sheet broken = sheet;
  // r = 1 is the second streamed row, sheet row 3, which the message must name.
  broken.streamed_row = [](std::size_t r) {
    return std::vector<Cell>{static_cast<std::int64_t>(r + 1),
                             r == 1 ? NAN : 0.0};
  };
  const fs::path other = folder.path() / "zepsuty.xlsx";
  try {
    WriteWorkbook(other.string(), std::vector<Sheet>{broken});
    FAIL() << "NaN written";
  } catch (const ArithmeticError& e) {
    EXPECT_THAT(e.what(), HasSubstr("wiersz 3, kolumna „ERF”"));
  }
  // No file is left at the path.
  EXPECT_FALSE(fs::exists(other));
}

TEST(WriteWorkbook, RefusesSheetsTheFormatCannotHold) {
  ScratchFolder folder;
  const std::string path = (folder.path() / "rura-wyniki.xlsx").string();
  // Each refusal must be an IoError whose message contains the reason.
  auto refused = [&](std::vector<Sheet> sheets, const char* reason) {
    SCOPED_TRACE(reason);
    try {
      WriteWorkbook(path, sheets);
      ADD_FAILURE() << "written";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr(reason));
    }
  };
  refused({}, "skoroszyt nie ma arkuszy");
  std::vector<Sheet> sheets = SampleSheets();
  sheets[1].name = "plan[1]";
  refused(sheets, "niedozwolona nazwa arkusza „plan[1]”");
  // 32 characters, one more than Excel allows in a sheet name.
  sheets[1].name = std::string(32, 'a');
  refused(sheets, "niedozwolona nazwa arkusza");
  // A second sheet with an existing name is refused.
  sheets[1].name = "wyniki";
  refused(sheets, "niedozwolona nazwa arkusza „wyniki”");
  sheets = SampleSheets();
  // A third cell in a two-column sheet, on the first data row, which is row 2.
  sheets[1].rows[0].push_back(1.0);
  refused(sheets,
          "arkusz „plan napraw”, wiersz 2 ma więcej komórek niż kolumn");
  // None of the refused writes left a file.
  EXPECT_TRUE(folder.Names().empty());
}

// A remaining life of 0 reads "0 (natychmiast)" and is still the number 0.
TEST(WriteWorkbook, LifeOfZeroReadsInWordsAndStaysTheNumber) {
  ScratchFolder folder;
  const fs::path workbook = folder.path() / "zero.xlsx";
  Sheet sheet;
  sheet.name = "plan napraw";
  // kLife with 2 decimals yields a three-part format whose zero part is the words, while the cell
  // keeps the number.
  sheet.columns = {{"Pozostała trwałość [lata]", Format::kLife, 2}};
  sheet.rows = {{0.0}, {4.25}};
  WriteWorkbook(workbook.string(), std::vector<Sheet>{sheet});
  EXPECT_NE(ReadPart(workbook, "xl/styles.xml")
                .find("formatCode=\"0.00;-0.00;&quot;0 (natychmiast)&quot;\""),
            std::string::npos);
  // As shown (the ninth option) and as stored.
  const char kAsShown[] =
      "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,"
      "false,-1";
  // The workbook is converted once with the as-shown option and once with kEverySheetAsCsv. out/
  // is emptied in between so the second read cannot pick up the first conversion's file.
  ASSERT_TRUE(ConvertWithLibreOffice(workbook, kAsShown, folder.path()));
  const auto shown = ReadCsv(folder.path() / "out/zero-plan napraw.csv");
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1][0], "0 (natychmiast)");
  EXPECT_EQ(shown[2][0], "4.25");
  fs::remove_all(folder.path() / "out");
  ASSERT_TRUE(ConvertWithLibreOffice(workbook, kEverySheetAsCsv, folder.path()));
  const auto stored = ReadCsv(folder.path() / "out/zero-plan napraw.csv");
  ASSERT_EQ(stored.size(), 3u);
  // Stored, the cell is still 0.
  EXPECT_EQ(Number(stored[1][0]), 0.0);
}

// Printed, a sheet of many columns fits one page's width in landscape,
// and every page repeats the titles.
TEST(WriteWorkbook, SheetsPrintLandscapeOnePageWideWithTitlesRepeated) {
  ScratchFolder folder;
  const fs::path workbook = folder.path() / "druk.xlsx";
  WriteWorkbook(workbook.string(), SampleSheets());
  for (const char* part :
       {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
    SCOPED_TRACE(part);
    const std::string sheet = ReadPart(workbook, part);
    // fitToPage with fitToHeight 0 fits the width to the page and leaves the page count down the
    // sheet free; the last check rules out a fitToWidth starting with 2.
    EXPECT_NE(sheet.find("<pageSetUpPr fitToPage=\"1\"/>"), std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find("orientation=\"landscape\""), std::string::npos);
    EXPECT_NE(sheet.find("fitToHeight=\"0\""), std::string::npos);
    EXPECT_EQ(sheet.find("fitToWidth=\"2"), std::string::npos);
  }
  const std::string book = ReadPart(workbook, "xl/workbook.xml");
  // Print titles are defined names local to each sheet, with localSheetId counting from 0, and
  // they repeat row 1; the plan sheet's name is quoted for its space.
  EXPECT_NE(book.find("_xlnm.Print_Titles\" localSheetId=\"0\">wyniki!$1:$1"),
            std::string::npos)
      << book;
  EXPECT_NE(book.find("localSheetId=\"1\">'plan napraw'!$1:$1"),
            std::string::npos)
      << book;
}

}  // namespace
}  // namespace tubalis
