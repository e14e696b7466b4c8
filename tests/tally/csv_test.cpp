// Reading a tally from CSV: separators, quoting, line ends, code pages,
// decimal marks, units, carried values, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "row_name.h"
#include "tally/csv_tally.h"
#include "tally_testing.h"

namespace tubalis {
namespace {

using testing::CsvError;
using testing::LoadCsv;

// Header, a girth weld giving wall and diameter, a blank line, a defect.
std::string SmallTally(char separator, const std::string& line_end) {
  const std::vector<std::vector<std::string>> rows = {
      {"log dist. [m]", "event", "WT [mm]", "depth [%]", "length [mm]",
       "OD [mm]"},
      {"0", "Girth Weld", "8.7", "", "", "508"},
      {},
      {"12.25", "Metal Loss", "", "20", "45", ""},
  };
  // Fields are joined by the separator, and each row, the empty one too, ends with line_end, so
  // the forms differ only in those two characters.
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i)
      text += (i ? std::string(1, separator) : "") + row[i];
    text += line_end;
  }
  return text;
}

void ExpectSmallTally(const Job& job) {
  ASSERT_TRUE(job.DataLoaded);
  ASSERT_EQ(job.DefectCount, 1);
  // Defects are indexed from 1; with DefectCount 1 the only defect is Defects[1].
  const TDefect& d = job.Defects[1];
  EXPECT_EQ(d.SourceRow, 4);
  EXPECT_EQ(d.Position, 12.25);
  EXPECT_EQ(d.Wall, 8.7);
  EXPECT_EQ(d.Depth, 1.74);  // 20 % of 8.7
  EXPECT_EQ(d.Length, 45);
  // 508 comes from the weld row's OD column, since the form tests load without a caller's
  // diameter.
  EXPECT_EQ(job.Diameter, 508);
}

struct FormCase {
  const char* name;
  char separator;
  const char* line_end;
};

class CsvForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(CsvForms, GiveTheSameDefectAndRow) {
  ExpectSmallTally(
      *LoadCsv(SmallTally(GetParam().separator, GetParam().line_end)));
}

// Each form must yield the identical defect: comma with LF, CR LF or a lone CR, semicolon, and
// tab.
INSTANTIATE_TEST_SUITE_P(
    Tally, CsvForms,
    ::testing::Values(FormCase{"CommaLf", ',', "\n"},
                      FormCase{"CommaCrLf", ',', "\r\n"},
                      FormCase{"CommaCr", ',', "\r"},
                      FormCase{"SemicolonCrLf", ';', "\r\n"},
                      FormCase{"TabLf", '\t', "\n"}),
    test_support::RowName<FormCase>);

const std::string kHeader =
    "log dist. [m],event,WT [mm],depth [%],length [mm],Joint Number\n";
// Giving 508 mm as the caller's diameter lets tallies without an OD column load.
const TallyOptions kDiameter{508.0};

// Record 2 holds a doubled quote; record 3 holds a CR LF inside a quoted event and a comma plus LF
// inside a quoted joint. SourceRow counts records, not physical lines, so the next record is still
// 4. That record's empty joint takes record 3's.
TEST(CsvTally, QuotedFieldsKeepLineBreaksSeparatorsAndDoubledQuotes) {
  const auto job = LoadCsv(kHeader +
                               "0,Girth Weld,8.7,,,\"J\"\"1\"\n"
                               "1,\"Metal\r\nLoss\",,20,45,\"A,\nB\"\n"
                               "2,Metal Loss,,20,45,\n",
                           kDiameter);
  ASSERT_EQ(job->DefectCount, 2);
  EXPECT_EQ(job->Welds[0].Joint, "J\"1");
  EXPECT_EQ(job->Defects[1].Joint, "A,\nB");
  EXPECT_EQ(job->Defects[1].SourceRow,
            3);  // the quoted line breaks are inside record 3
  EXPECT_EQ(job->Defects[2].SourceRow, 4);
  EXPECT_EQ(job->Defects[2].Joint, "A,\nB");  // carried forward
}

TEST(CsvTally, AWeldKeepsItsRecordAndTheWallOfItsOwnRow) {
  // The wall in inches converts; a weld row without a wall has none of
  // its own, though the carried one is 0.5 in.
  const auto job = LoadCsv(
      "log dist. [m],event,WT [in],depth [%],length [mm],Joint Number\n"
      "0,Girth Weld,0.344,,,10\n"
      "5,Metal Loss,,20,45,\n"
      "11.5,Girth Weld,0.5,,,20\n"
      "23,Girth Weld,,,,30\n",
      kDiameter);
  // Only the three girth weld rows make welds; their SourceRow is the file row, the header being
  // row 1.
  ASSERT_EQ(job->Welds.size(), 3u);
  EXPECT_EQ(job->Welds[0].SourceRow, 2);
  EXPECT_EQ(job->Welds[1].SourceRow, 4);
  EXPECT_EQ(job->Welds[2].SourceRow, 5);
  // 0.344 in × 25.4 = 8.7376 mm and 0.5 in × 25.4 = 12.7 mm; the tolerance absorbs the rounding of
  // the multiplication.
  EXPECT_NEAR(job->Welds[0].Wall, 8.7376, 1e-12);
  EXPECT_NEAR(job->Welds[1].Wall, 12.7, 1e-12);
  EXPECT_EQ(job->Welds[2].Wall, 0);
}

TEST(CsvTally, ReadsWindows1250AndUtf8Alike) {
  // "Głębokość [mm]", "Nr odcinka", joint "Ł-10": in UTF-8 with a byte order
  // mark, and in Windows-1250.
  const std::string utf8 =
      "\xEF\xBB\xBFOdległość [m];Zdarzenie;Grubość ścianki [mm];Głębokość "
      "[mm];Długość "
      "[mm];Nr odcinka\r\n2;Ubytek metalu;8,7;1,2;30;Ł-10\r\n";
  // The same header and data row in single-byte Windows-1250, without a byte order mark.
  const std::string cp1250 =
      "Odleg\xB3o\x9C\xE6 [m];Zdarzenie;Grubo\x9C\xE6 \x9C"
      "cianki [mm];G\xB3\xEA"
      "boko\x9C\xE6"
      " [mm];D\xB3ugo\x9C\xE6 [mm];Nr odcinka\r\n2;Ubytek "
      "metalu;8,7;1,2;30;\xA3-10\r\n";
  // Both encodings must give the same job: its text stays in Windows-1250, as the joint check
  // shows, and its decimal commas read as numbers.
  for (const std::string& text : {utf8, cp1250}) {
    const auto job = LoadCsv(text, kDiameter);
    ASSERT_EQ(job->DefectCount, 1);
    EXPECT_EQ(job->Defects[1].Joint, "\xA3-10");  // Windows-1250 in the job
    EXPECT_EQ(job->Defects[1].Depth, 1.2);
    EXPECT_EQ(job->Defects[1].Wall, 8.7);
  }
}

// In a semicolon file the comma in "1,5" fixes the decimal mark; that row's "8,7" agrees, and the
// next row's "8.7" is refused at its own row and column.
TEST(CsvTally, TheFirstDecimalMarkDecidesInAFileNotSeparatedByCommas) {
  const std::string header =
      "log dist. [m];event;WT [mm];depth [%];length [mm]\n";
  const auto job = LoadCsv(header + "1,5;Metal Loss;8,7;20;45\n", kDiameter);
  EXPECT_EQ(job->Defects[1].Position, 1.5);
  const TallyError e = CsvError(
      header + "1,5;Metal Loss;8,7;20;45\n2;Metal Loss;8.7;20;45\n", kDiameter);
  EXPECT_STREQ(e.what(),
               "Plik raport.csv, wiersz 3, kolumna 3 („WT [mm]”): wartość "
               "„8.7” ma kropkę "
               "dziesiętną, a liczby w tym pliku zapisano z przecinkiem.");
}

// In a comma-separated file a quoted "12,5" is still refused, since the message reports the file's
// numbers as written with a point.
TEST(CsvTally, RefusesACommaWhereTheFileUsesPoints) {
  const TallyError e =
      CsvError(kHeader + "0,Metal Loss,8.7,\"12,5\",45,\n", kDiameter);
  EXPECT_STREQ(e.what(),
               "Plik raport.csv, wiersz 2, kolumna 4 („depth [%]”): wartość "
               "„12,5” ma przecinek "
               "dziesiętny, a liczby w tym pliku zapisano z kropką.");
  // Rows and columns count from 1, the header line being row 1.
  EXPECT_EQ(e.row(), 2);
  EXPECT_EQ(e.column(), 4);
}

TEST(CsvTally, FindsTheHeaderBelowTitleLinesAndTakesUnitsFromTheRowBelowIt) {
  const auto job = LoadCsv(
      "Raport inspekcji MFL\n"
      "\n"
      "Log Distance;Event;WT;Depth;Length;OD\n"
      "[ft];-;[in];[%];[in];[in]\n"
      "0;Girth Weld;0.344;;;20\n"
      "12.5;Metal Loss;;25;1.5;\n");
  ASSERT_EQ(job->DefectCount, 1);
  EXPECT_EQ(job->Defects[1].SourceRow, 6);
  // 12.5 ft × 0.3048 = 3.81 m; depth 25 % of 0.344 in (8.7376 mm) = 2.1844 mm; length 1.5 in =
  // 38.1 mm; OD 20 in = 508 mm.
  EXPECT_EQ(job->Defects[1].Position, 3.81);
  EXPECT_EQ(job->Defects[1].Depth, 2.1844);
  EXPECT_EQ(job->Defects[1].Length, 38.1);
  EXPECT_EQ(job->Diameter, 508);
}

// Values carry from any earlier row, a valve row's wall included, and a row's own value overrides
// the carried one. A girth weld without a joint number leaves the defects after it with none,
// while the SMYS from that weld row still carries.
TEST(CsvTally, CarriesValuesForwardFromAnyRowAndAWeldStartsAJoint) {
  const auto job = LoadCsv(
      "log dist. [m],event,WT [mm],depth [mm],length [mm],Joint Number,SMYS "
      "[MPa],MOP [bar]\n"
      "0,Girth Weld,8.7,,,10,360,63\n"
      "1,Valve,9.5,,,,,\n"  // the wall changes on a valve row
      "2,Metal Loss,,1,20,,,\n"
      "3,Girth Weld,,,,,290,\n"        // a weld without a joint number
      "4,Metal Loss,7.9,1,20,,,50\n",  // a defect's own wall and pressure
      kDiameter);
  ASSERT_EQ(job->DefectCount, 2);
  const TDefect& first = job->Defects[1];
  EXPECT_EQ(first.Wall, 9.5);
  EXPECT_EQ(first.Joint, "10");
  EXPECT_EQ(first.JointSmys, 360);
  // MOP is read in bar and stored in MPa: 63 bar = 6.3 and 50 bar = 5.0.
  EXPECT_EQ(first.JointMaop, 6.3);
  const TDefect& second = job->Defects[2];
  EXPECT_EQ(second.Wall, 7.9);
  EXPECT_EQ(second.Joint, "");
  EXPECT_EQ(second.JointSmys, 290);
  EXPECT_EQ(second.JointMaop, 5.0);
  ASSERT_EQ(job->Welds.size(), 2u);
  EXPECT_EQ(job->Welds[1].Position, 3);
  EXPECT_EQ(job->Welds[1].Joint, "");
}

TEST(CsvTally, EmptyCellsAndPlaceholdersAreNoValue) {
  const auto job = LoadCsv(
      "log dist. [m],event,WT [mm],depth [%],length [mm],width "
      "[mm],clock,ID/OD,ERF,Psafe [MPa]\n"
      "0,Metal Loss,8.7,20,45,n/a,-,,0.93,7.25\n",
      kDiameter);
  // "n/a" and "-" count as empty: width and clock become 0, and an empty ID/OD leaves Side as two
  // blanks.
  const TDefect& d = job->Defects[1];
  EXPECT_EQ(d.Width, 0);
  EXPECT_EQ(d.Clock, 0);
  EXPECT_EQ(d.Side, "  ");
  EXPECT_EQ(d.VendorErf, 0.93);
  EXPECT_EQ(d.VendorSafePressure, 7.25);
  // With no SMYS or MOP column, the job does not use per-joint values.
  EXPECT_FALSE(job->UseJointSmys);
  EXPECT_FALSE(job->UseJointMaop);
}

struct CellCase {
  const char* name;
  const char* header;
  const char* cell;
  double expected;  // clock in hours; < 0: refused
  // Empty means the case checks Clock; otherwise this is the Side code the cell must give.
  const char* side = "";
};

// Hours run from 0 to below 24, and minutes need two digits below 60. "06:15:30" is 6 h + 15 min +
// 30 s = 22530 s, and / 3600 = 6.2583 h. External and OD give " z"; Int and YES give " w".
const CellCase kCellCases[] = {
    {"ClockHoursMinutes", "clock", "3:30", 3.5},
    {"ClockWithSeconds", "clock", "06:15:30", 22530.0 / 3600.0},
    {"ClockHoursAsNumber", "clock", "11.25", 11.25},
    {"ClockMidnight", "clock", "0:00", 0},
    {"ClockHour24Refused", "clock", "24:00", -1},
    {"ClockOneDigitMinutesRefused", "clock", "3:5", -1},
    {"ClockMinutes60Refused", "clock", "3:60", -1},
    {"ClockNumber24Refused", "clock", "24", -1},
    {"ClockTextRefused", "clock", "top", -1},
    {"SurfaceExternal", "ID/OD", "External", 0, " z"},
    {"SurfaceInt", "surface location", "Int", 0, " w"},
    {"SurfaceOd", "ID/OD", "OD", 0, " z"},
    {"SurfaceUnknownRefused", "ID/OD", "Mid-wall", -1},
    {"InternalYes", "internal", "YES", 0, " w"},
    {"InternalNo", "internal", "no", 0, " z"},
    {"InternalMaybeRefused", "internal", "maybe", -1},
};

class CsvCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(CsvCells, ReadClockAndSurface) {
  const CellCase& c = GetParam();
  const std::string text =
      "log dist. [m],event,WT [mm],depth [%],length [mm]," +
      std::string(c.header) + "\n0,Metal Loss,8.7,20,45," + c.cell + "\n";
  // A refused cell is always the sixth column of data row 2, where the text puts it.
  if (c.expected < 0) {
    const TallyError e = CsvError(text, kDiameter);
    EXPECT_EQ(e.row(), 2);
    EXPECT_EQ(e.column(), 6);
    return;
  }
  const auto job = LoadCsv(text, kDiameter);
  if (std::string(c.side).empty()) {
    EXPECT_EQ(job->Defects[1].Clock, c.expected);
  } else {
    EXPECT_EQ(job->Defects[1].Side, c.side);
  }
}

INSTANTIATE_TEST_SUITE_P(Tally, CsvCells, ::testing::ValuesIn(kCellCases),
                         test_support::RowName<CellCase>);

struct RefusalCase {
  const char* name;
  // A std::string, so cases can concatenate kDefectHeader and hold a zero byte.
  std::string text;
  const char* message;
};

const std::string kDefectHeader =
    "log dist. [m],event,WT [mm],depth [%],length [mm],OD [mm]\n";

// Each message, in Polish, names the file, row and column, counting from 1. The MissingColumns
// header splits "Length [mm]" over a quoted CR LF, and the message lists it rejoined on one line.
// ByteZero gives 21 as the length so the zero byte after the newline is kept rather than ending
// the literal.
const RefusalCase kRefusals[] = {
    {"UnterminatedQuote",
     kDefectHeader + "0,Girth Weld,8.7,,,508\n1.5,\"Metal Loss,20,45,\n",
     "Plik raport.csv, wiersz 3, kolumna 2: cudzysłów otwarty w tym polu nie "
     "jest zamknięty do "
     "końca pliku."},
    {"QuoteInsideUnquotedField",
     kDefectHeader + "0,Metal \"Loss\",8.7,20,45,508\n",
     "Plik raport.csv, wiersz 2, kolumna 2: niepoprawny cudzysłów: w polu bez "
     "cudzysłowu nie "
     "może stać znak \", a za zamykającym cudzysłowem musi stać separator lub "
     "koniec wiersza "
     "(cudzysłów wewnątrz pola zapisuje się podwójnie: \"\")."},
    {"MissingColumns",
     "Pos [m],Type,WT [mm],\"Length\r\n [mm]\"\n0,Metal Loss,8.7,45\n",
     "Plik raport.csv nie ma kolumn potrzebnych do oceny. Brakuje: odległość "
     "(np. „log dist.”, "
     "„log distance”, „ILI wheel count”, „abs. distance”); rodzaj zdarzenia "
     "(np. „event”, "
     "„event description”, „feature type”, „feature identification”); "
     "głębokość (np. „depth”, "
     "„metal loss depth”, „max depth”). Odczytane nagłówki (wiersz 1): „Pos "
     "[m]”, „Type”, "
     "„WT [mm]”, „Length [mm]”."},
    {"UnreadableNumber", kDefectHeader + "0,Metal Loss,8.7,20,abc,508\n",
     "Plik raport.csv, wiersz 2, kolumna 5 („length [mm]”): wartość „abc” nie "
     "jest liczbą."},
    {"NoWallYet", kDefectHeader + "0,Metal Loss,,20,45,508\n",
     "Plik raport.csv, wiersz 2, kolumna 3 („WT [mm]”): brak grubości ścianki: "
     "nie podaje jej "
     "ani ten wiersz, ani żaden wcześniejszy."},
    {"NoDepth", kDefectHeader + "0,Metal Loss,8.7,,45,508\n",
     "Plik raport.csv, wiersz 2, kolumna 4 („depth [%]”): brak głębokości w "
     "wierszu wady."},
    {"DepthAbove100Percent", kDefectHeader + "0,Metal Loss,8.7,120,45,508\n",
     "Plik raport.csv, wiersz 2, kolumna 4 („depth [%]”): głębokość „120” % "
     "leży poza zakresem "
     "0–100 %."},
    {"NegativeLength", kDefectHeader + "0,Metal Loss,8.7,20,-45,508\n",
     "Plik raport.csv, wiersz 2, kolumna 5 („length [mm]”): wartość „-45” nie "
     "może być ujemna."},
    {"ZeroWall", kDefectHeader + "0,Metal Loss,0,20,45,508\n",
     "Plik raport.csv, wiersz 2, kolumna 3 („WT [mm]”): grubość ścianki musi "
     "być dodatnia, a "
     "jest „0”."},
    {"NumberBeyondDoubles", kDefectHeader + "1e400,Metal Loss,8.7,20,45,508\n",
     "Plik raport.csv, wiersz 2, kolumna 1 („log dist. [m]”): wartość „1e400” "
     "przekracza zakres "
     "liczb rzeczywistych."},
    {"ColumnWithoutUnit", "log dist. [m],event,WT,depth [%],length [mm]\n",
     "Plik raport.csv, wiersz 1, kolumna 3 („WT”): brak jednostki; dopisz ją w "
     "nagłówku w "
     "nawiasach kwadratowych: [mm] lub [in]."},
    {"UnknownUnit", "log dist. [furlong],event,WT [mm],depth [%],length [mm]\n",
     "Plik raport.csv, wiersz 1, kolumna 1 („log dist. [furlong]”): jednostka "
     "„furlong” nie "
     "jest znana; kolumna odległość przyjmuje [m], [km] lub [ft]."},
    {"UnitOfAnotherField", "log dist. [m],event,WT [mm],depth [%],length [%]\n",
     "Plik raport.csv, wiersz 1, kolumna 5 („length [%]”): jednostka „%” nie "
     "pasuje do kolumny "
     "długość, która przyjmuje [mm] lub [in]."},
    {"DiametersDiffer",
     kDefectHeader + "0,Girth Weld,8.7,,,508\n9,Girth Weld,8.7,,,610\n",
     "Plik raport.csv, wiersz 3, kolumna 6 („OD [mm]”): średnica 610 mm różni "
     "się od średnicy "
     "508 mm z wiersza 2; zadanie ma jedną średnicę rury, podaj ją przy "
     "otwieraniu raportu."},
    {"NoDiameter",
     "log dist. [m],event,WT [mm],depth [%],length [mm]\n0,Metal "
     "Loss,8.7,20,45\n",
     "Raport raport.csv nie podaje średnicy rury (brak kolumny „OD” lub jej "
     "wartości): podaj "
     "średnicę zewnętrzną w mm."},
    {"Empty", "",
     "Plik raport.csv nie zawiera żadnych danych: brak nagłówka raportu "
     "inspekcji."},
    {"ByteZero", std::string("log dist. [m],event\n\0", 21),
     "Plik raport.csv nie jest plikiem tekstowym CSV: zawiera bajt o kodzie "
     "0."},
};

class CsvRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CsvRefusals, NameTheFileRowAndColumn) {
  // Without options the diameter must come from the OD column, which NoDiameter and
  // DiametersDiffer exercise.
  EXPECT_STREQ(CsvError(GetParam().text).what(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Tally, CsvRefusals, ::testing::ValuesIn(kRefusals),
                         test_support::RowName<RefusalCase>);

// A caller's 711 mm replaces both disagreeing OD values, which alone would be refused as
// DiametersDiffer; a caller's 0 is refused as not positive.
TEST(CsvTally, TheCallersDiameterAppliesWhateverTheReportSays) {
  const std::string text =
      kDefectHeader + "0,Girth Weld,8.7,,,508\n9,Girth Weld,8.7,,,610\n";
  EXPECT_EQ(LoadCsv(text, TallyOptions{711.0})->Diameter, 711);
  EXPECT_STREQ(CsvError(text, TallyOptions{0.0}).what(),
               "Średnica rury podana dla raportu raport.csv musi być liczbą "
               "dodatnią (w mm).");
}

}  // namespace
}  // namespace tubalis
