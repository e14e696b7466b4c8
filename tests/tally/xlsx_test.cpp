// Reading a tally from an XLSX workbook: the parts a spreadsheet program
// writes, built here one by one, and the refusals of a damaged archive.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "row_name.h"
#include "tally/xlsx_tally.h"
#include "tally_testing.h"

namespace tubalis {
namespace {

using testing::LoadError;
using testing::LoadXlsx;
using testing::Number;
using testing::Row;
using testing::Text;
using testing::WorkbookParts;
using testing::ZipArchive;

// Row 1 holds the five columns a tally needs plus OD in F and clock in G; every workbook in this
// file starts from it unless a test replaces the sheet.
const std::string kHeaderRow =
    Row(1, Text("A1", "log dist. [m]") + Text("B1", "event") +
               Text("C1", "WT [mm]") + Text("D1", "depth [%]") +
               Text("E1", "length [mm]") + Text("F1", "OD [mm]") +
               Text("G1", "clock"));

// The rows follow the header in a single sheet named "Tally"; empty strings or styles leave those
// parts out.
std::string OneSheet(const std::string& rows, const std::string& strings = "",
                     const std::string& styles = "") {
  return ZipArchive(
      WorkbookParts({{"Tally", kHeaderRow + rows}}, strings, styles));
}

TEST(XlsxTally, PlacesCellsByReferenceAndTakesRowNumbersFromTheSheet) {
  // Row 5: cells out of order, a gap (no D); row 9 after missing rows.
  const auto job =
      LoadXlsx(OneSheet(Row(2, Number("A2", "0") + Text("B2", "Girth Weld") +
                                   Number("C2", "8.7") + Number("F2", "508")) +
                        Row(5, Number("E5", "45") + Text("B5", "Metal Loss") +
                                   Number("A5", "12.5") + Number("D5", "20")) +
                        Row(9, Number("A9", "13") + Text("B9", "Corrosion") +
                                   Number("D9", "10") + Number("E9", "30"))));
  // Rows 5 (Metal Loss) and 9 (Corrosion) are the defects; row 2 is a girth weld.
  ASSERT_EQ(job->DefectCount, 2);
  EXPECT_EQ(job->Defects[1].SourceRow, 5);
  EXPECT_EQ(job->Defects[1].Position, 12.5);
  EXPECT_EQ(job->Defects[1].Length, 45);
  // Row 5 has no WT cell, and 20 % of 8.7 mm is 1.74, so the wall came from row 2.
  EXPECT_EQ(job->Defects[1].Depth, 1.74);
  EXPECT_EQ(job->Defects[2].SourceRow, 9);
  // The diameter comes from F2, the OD cell of the weld row.
  EXPECT_EQ(job->Diameter, 508);
  EXPECT_EQ(job->SourceFormat, "xlsx");
}

TEST(XlsxTally, ReadsSharedStringsWithRunsAndCellsWithoutReferences) {
  // Shared string 1 is rich text in two runs with a phonetic run, which is
  // not part of the text; the cells of row 2 carry no reference.
  const std::string strings =
      "<si><t>Girth Weld</t></si>"
      "<si><r><t>Metal</t></r><r><t xml:space=\"preserve\"> Loss</t></r>"
      "<rPh sb=\"0\" eb=\"1\"><t>X</t></rPh></si>";
  // The cells of row 2 have no r, so they are placed by their order. The two empty <c/> stand for
  // D and E, so 508 lands in F under OD. Shared string 0 gives "Girth Weld" in B. In G3 the
  // formula's cached value "3:30" (t="str") is read as text and gives 3.5 hours.
  const auto job = LoadXlsx(OneSheet(
      "<row r=\"2\"><c><v>0</v></c><c "
      "t=\"s\"><v>0</v></c><c><v>8.7</v></c><c/><c/>"
      "<c><v>508</v></c></row>" +
          Row(3, Number("A3", "1.5") + "<c r=\"B3\" t=\"s\"><v>1</v></c>" +
                     Number("D3", "20") + Number("E3", "45") +
                     "<c r=\"G3\" t=\"str\"><f>X</f><v>3:30</v></c>"),
      strings));
  ASSERT_EQ(job->DefectCount, 1);
  // One weld, from row 2; the only defect is row 3, whose event is shared string 1 joined from its
  // two runs without the phonetic run.
  EXPECT_EQ(job->Welds.size(), 1u);
  EXPECT_EQ(job->Defects[1].Clock, 3.5);
}

// A time of day is a fraction of a day; its cell format says so. 3:30 is
// 0.145833333333333 in the file, taken to the second: 12600 s.
TEST(XlsxTally, ReadsATimeFormattedClockAsAFractionOfADay) {
  // cellXfs index 0 has the general format 0. Index 1 has built-in format 20, which is h:mm in the
  // spreadsheet standard. Index 2 has the custom format 165, "[h]:mm", declared in numFmts. A
  // cell's s picks the cellXfs entry, not cellStyleXfs.
  const std::string styles =
      "<numFmts count=\"1\"><numFmt numFmtId=\"165\" "
      "formatCode=\"[h]:mm\"/></numFmts>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"20\"/></cellStyleXfs>"
      "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"20\"/><xf "
      "numFmtId=\"165\"/>"
      "</cellXfs>";
  // G2 (style 1): 0.145833333333333 × 86400 = 12600 s = 3.5 h. G3 (style 2): 0.260763888888889 ×
  // 86400, rounded to 22530 s. G4 (style 0): no time format, so 4.5 is taken as hours.
  const auto job = LoadXlsx(OneSheet(
      Row(2, Number("A2", "0") + Text("B2", "Metal Loss") +
                 Number("C2", "8.7") + Number("D2", "20") + Number("E2", "45") +
                 Number("F2", "508") + Number("G2", "0.145833333333333", "1")) +
          Row(3, Number("A3", "1") + Text("B3", "Metal Loss") +
                     Number("D3", "20") + Number("E3", "45") +
                     Number("G3", "0.260763888888889", "2")) +
          Row(4, Number("A4", "2") + Text("B4", "Metal Loss") +
                     Number("D4", "20") + Number("E4", "45") +
                     Number("G4", "4.5", "0")),
      "", styles));
  ASSERT_EQ(job->DefectCount, 3);
  EXPECT_EQ(job->Defects[1].Clock, 3.5);
  EXPECT_EQ(job->Defects[2].Clock, 22530.0 / 3600.0);  // 6:15:30
  EXPECT_EQ(job->Defects[3].Clock, 4.5);               // hours, no time format
}

// The cover sheet comes first but has no row with the needed headers, so the reader passes on to
// "Tally".
TEST(XlsxTally, ReadsTheFirstSheetThatHoldsAHeader) {
  const std::string cover =
      Row(1, Text("A1", "Raport inspekcji")) + Row(3, Text("A3", "DN500"));
  const std::string tally =
      kHeaderRow + Row(2, Number("A2", "0") + Text("B2", "Metal Loss") +
                              Number("C2", "8.7") + Number("D2", "20") +
                              Number("E2", "45") + Number("F2", "508"));
  const auto job = LoadXlsx(
      ZipArchive(WorkbookParts({{"Okładka", cover}, {"Tally", tally}})));
  EXPECT_EQ(job->DefectCount, 1);
  // A failure names the sheet that was read.
  const std::string bad =
      kHeaderRow + Row(2, Number("A2", "0") + Text("B2", "Metal Loss") +
                              Number("C2", "8.7") + Number("D2", "20") +
                              Text("E2", "long") + Number("F2", "508"));
  // The refusal names the sheet read, the source row, the column by letter with its header text,
  // and the value that failed.
  EXPECT_STREQ(
      LoadError(ZipArchive(WorkbookParts({{"Okładka", cover}, {"Tally", bad}})),
                TallyFormat::kXlsx)
          .what(),
      "Plik raport.xlsx, arkusz „Tally”, wiersz 2, kolumna E („length [mm]”): "
      "wartość "
      "„long” nie jest liczbą.");
}

// Every element here carries the prefix x bound to the main namespace, so the reader has to match
// on the namespace rather than on bare names. The sheet has no OD column, so the options supply
// 508.0.
TEST(XlsxTally, TakesElementsWhateverTheirNamespacePrefix) {
  auto parts = WorkbookParts({{"Tally", ""}});
  parts["xl/worksheets/sheet1.xml"] =
      "<x:worksheet xmlns:x=\"" + std::string(testing::kMainNs) +
      "\"><x:sheetData>" +
      "<x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>log dist. "
      "[m]</x:t></x:is></x:c>"
      "<x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>event</x:t></x:is></x:c>"
      "<x:c r=\"C1\" t=\"inlineStr\"><x:is><x:t>WT [mm]</x:t></x:is></x:c>"
      "<x:c r=\"D1\" t=\"inlineStr\"><x:is><x:t>depth [mm]</x:t></x:is></x:c>"
      "<x:c r=\"E1\" t=\"inlineStr\"><x:is><x:t>length "
      "[mm]</x:t></x:is></x:c></x:row>"
      "<x:row r=\"2\"><x:c r=\"A2\"><x:v>3</x:v></x:c>"
      "<x:c r=\"B2\" t=\"inlineStr\"><x:is><x:t>Metal Loss</x:t></x:is></x:c>"
      "<x:c r=\"C2\"><x:v>8.7</x:v></x:c><x:c r=\"D2\"><x:v>1.2</x:v></x:c>"
      "<x:c r=\"E2\"><x:v>30</x:v></x:c></x:row></x:sheetData></x:worksheet>";
  const auto job = LoadXlsx(ZipArchive(parts), TallyOptions{508.0});
  ASSERT_EQ(job->DefectCount, 1);
  // The depth column is in mm, so 1.2 is taken as it stands, with no wall percentage applied.
  EXPECT_EQ(job->Defects[1].Depth, 1.2);
}

// Reads the whole binary fixture; only its first 3000 bytes are used, to give an archive cut
// short.
std::string FixtureBytes() {
  std::ifstream file(testing::TallyData("us_units.xlsx"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The name becomes the test name through RowName; the message is compared character by character
// with EXPECT_STREQ.
struct XlsxRefusal {
  const char* name;
  std::string bytes;
  const char* message;
};

// Replaces only sheet1's XML; the workbook, relationships and other parts stay valid, so the
// refusal comes from the sheet.
std::string WithSheet(const std::string& xml) {
  auto parts = WorkbookParts({{"Tally", ""}});
  parts["xl/worksheets/sheet1.xml"] = xml;
  return ZipArchive(parts);
}

// Removes one part from an otherwise readable workbook; map::erase by key does nothing when the
// key is absent.
std::string WithoutPart(const std::string& name) {
  auto parts = WorkbookParts({{"Tally", kHeaderRow}});
  parts.erase(name);
  return ZipArchive(parts);
}

// The table is built at static initialization, so the fixture file is read when the test binary
// starts. In SharedStringMissing the workbook has no shared strings part at all, so index 7 points
// at nothing. BadReference puts the row before the column letter. RowsOutOfOrder gives row 3
// before row 2, and the error names the later row.
const XlsxRefusal kXlsxRefusals[] = {
    {"TruncatedZip", FixtureBytes().substr(0, 3000),
     "Plik raport.xlsx nie jest poprawnym plikiem XLSX: archiwum ZIP jest "
     "uszkodzone lub "
     "niekompletne."},
    {"NotAZip", "log dist. [m],event\n",
     "Plik raport.xlsx nie jest poprawnym plikiem XLSX: to nie jest archiwum "
     "ZIP, a skoroszyt "
     "XLSX nim jest (skoroszyt chroniony hasłem lub w starym formacie XLS "
     "trzeba zapisać "
     "ponownie jako XLSX)."},
    // The 46th character is the name of the end tag that closes no <c>.
    {"MalformedXml",
     WithSheet("<worksheet><sheetData><row r=\"1\"><c "
               "r=\"A1\"></row></sheetData></worksheet>"),
     "Plik raport.xlsx nie jest poprawnym plikiem XLSX: część "
     "xl/worksheets/sheet1.xml ma "
     "uszkodzony XML (wiersz 1, znak 46: mismatched tag)."},
    {"Doctype",
     WithSheet("<!DOCTYPE worksheet [<!ENTITY a \"b\">]><worksheet/>"),
     "Plik raport.xlsx nie jest poprawnym plikiem XLSX: część "
     "xl/worksheets/sheet1.xml ma "
     "deklarację DOCTYPE, której skoroszyt nie zawiera."},
    {"NoWorkbook", WithoutPart("xl/workbook.xml"),
     "Plik raport.xlsx nie jest poprawnym plikiem XLSX: w archiwum brak "
     "skoroszytu (części "
     "xl/workbook.xml)."},
    {"NoSheetPart", WithoutPart("xl/worksheets/sheet1.xml"),
     "Plik raport.xlsx nie jest poprawnym plikiem XLSX: w archiwum brak części "
     "xl/worksheets/sheet1.xml."},
    {"SharedStringMissing",
     WithSheet("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" "
               "t=\"s\"><v>7</v></c></row>"
               "</sheetData></worksheet>"),
     "Plik raport.xlsx, arkusz „Tally”, wiersz 1: komórka „A1” wskazuje tekst "
     "nr „7”, którego "
     "skoroszyt nie ma."},
    {"CellTwice",
     WithSheet("<worksheet><sheetData>" +
               Row(1, Number("B1", "1") + Number("B1", "2")) +
               "</sheetData></worksheet>"),
     "Plik raport.xlsx, arkusz „Tally”, wiersz 1: komórka „B1” występuje w "
     "wierszu dwa razy."},
    {"BadReference",
     WithSheet("<worksheet><sheetData>" + Row(1, Number("1B", "1")) +
               "</sheetData></worksheet>"),
     "Plik raport.xlsx, arkusz „Tally”, wiersz 1: adres komórki „1B” jest "
     "niepoprawny."},
    {"RowsOutOfOrder",
     WithSheet("<worksheet><sheetData>" + Row(3, "") + Row(2, "") +
               "</sheetData></worksheet>"),
     "Plik raport.xlsx, arkusz „Tally”, wiersz 2: wiersze arkusza nie idą po "
     "kolei (wiersz 2 "
     "po wierszu 3)."},
    {"NoHeader",
     WithSheet("<worksheet><sheetData>" + Row(1, Text("A1", "Raport")) +
               "</sheetData></worksheet>"),
     "Plik raport.xlsx nie ma kolumn potrzebnych do oceny. Brakuje: odległość "
     "(np. „log dist.”, "
     "„log distance”, „ILI wheel count”, „abs. distance”); rodzaj zdarzenia "
     "(np. „event”, "
     "„event description”, „feature type”, „feature identification”); "
     "głębokość (np. „depth”, "
     "„metal loss depth”, „max depth”); długość (np. „length”); grubość "
     "ścianki (np. „WT”, "
     "„t”, „wt nom”, „nominal thickness”, „wall thickness”). Odczytane "
     "nagłówki arkusza "
     "„Tally” (wiersz 1): „Raport”."},
};

class XlsxRefusals : public ::testing::TestWithParam<XlsxRefusal> {};

// Each refusal must match its message exactly, file name and Polish wording included.
TEST_P(XlsxRefusals, NameTheFileAndWhatIsWrong) {
  EXPECT_STREQ(LoadError(GetParam().bytes, TallyFormat::kXlsx).what(),
               GetParam().message);
}

// ValuesIn walks the array, and RowName turns each entry's name into its test's name.
INSTANTIATE_TEST_SUITE_P(Tally, XlsxRefusals,
                         ::testing::ValuesIn(kXlsxRefusals),
                         test_support::RowName<XlsxRefusal>);

}  // namespace
}  // namespace tubalis
