// Reading back the crew's measurements: a field file drawn from a tally's
// inspection depths with a known bias and spread, the rows a crew gets
// wrong, the units and dates it may write, and the files that cannot be
// read.
#include "planning/field_measurements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "../tally/tally_testing.h"
#include "planning/field_verification.h"
#include "tally/tally.h"

namespace tubalis {
namespace {

constexpr int kDefects = 50;
constexpr double kWallMm = 8.0;
// The tool reads 0.3 mm shallower than the crew finds, with a spread of
// 0.4 mm.
constexpr double kTrueBiasMm = -0.3;
constexpr double kTrueSpreadMm = 0.4;
constexpr int kDrawn = 40;

// Hundredths of a millimetre as a file writes them: "2,35" or "2.35".
std::string Hundredths(int64_t hundredths, char mark) {
  const char* sign = hundredths < 0 ? "-" : "";
  const int64_t magnitude = std::llabs(hundredths);
  std::string cents = std::to_string(magnitude % 100);
  if (cents.size() < 2) cents = "0" + cents;
  return sign + std::to_string(magnitude / 100) + mark + cents;
}

// A standard normal number from two of the generator's words (Box and
// Muller): mt19937's words are the same on every platform, unlike
// std::normal_distribution's use of them.
double StandardNormal(std::mt19937& random) {
  const double u1 = (random() + 1.0) / 4294967297.0;
  const double u2 = random() / 4294967296.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// The tally: kDefects metal losses on rows 2 .. kDefects + 1 of an 8 mm
// wall, depths in hundredths between 1 and 5 mm.
struct DrawnRun {
  std::unique_ptr<Job> job;
  std::vector<int64_t> ili_hundredths;    // by slot - 1
  std::vector<int64_t> field_hundredths;  // the first kDrawn anomalies
};

DrawnRun DrawRun() {
  std::mt19937 random(20241217);
  DrawnRun run;
  std::string tally =
      "Log Dist. [m],Event,WT [mm],Depth [mm],Length [mm],Width [mm]\n";
  for (int k = 1; k <= kDefects; ++k) {
    const int64_t depth = 100 + static_cast<int64_t>(random() % 401);
    run.ili_hundredths.push_back(depth);
    tally += std::to_string(10 * k) + ",Metal Loss,8," +
             Hundredths(depth, '.') + ",40,30\n";
  }
  run.job = testing::LoadCsv(tally, TallyOptions{508.0});
  for (int k = 1; k <= kDrawn; ++k) {
    const double error = kTrueBiasMm + kTrueSpreadMm * StandardNormal(random);
    const double field = run.ili_hundredths[k - 1] / 100.0 - error;
    run.field_hundredths.push_back(
        std::max<int64_t>(0, std::llround(field * 100)));
  }
  return run;
}

constexpr char kFieldHeader[] =
    "Wiersz raportu;Nr wady;Wykop;Głębokość ILI [mm];"
    "Zmierzona głębokość [mm];Data pomiaru\n";

// The crew's file, rows 2 .. 51: the drawn anomalies (no date on 3 and 4,
// anomaly 2's date written the other way), then the rows a crew gets wrong.
// The sheet's own ILI column holds nonsense: it must not be read.
std::string FieldText(const DrawnRun& run) {
  std::string text = kFieldHeader;
  for (int k = 1; k <= kDrawn; ++k) {
    const std::string date =
        k == 2 ? "6.05.2024" : (k == 3 || k == 4 ? "" : "2024-05-06");
    text += std::to_string(k + 1) + ";" + std::to_string(k) + ";" +
            std::to_string(k) + ";99,99;" +
            Hundredths(run.field_hundredths[k - 1], ',') + ";" + date + "\n";
  }
  text +=
      "42;41;41;3,00;0;2024-05-06\n"    // row 42: no metal loss
      ";999;42;3,00;2,50;2024-05-06\n"  // 43: no such anomaly
      "6;5;43;3,00;" +
      Hundredths(run.field_hundredths[4] + 50, ',') +
      ";2024-05-07\n"                     // 44: 5 again, deeper
      "43;42;44;3,00;8,40;2024-05-06\n"   // 45: through the wall
      "44;43;45;3,00;;\n"                 // 46: not measured
      "45;45;46;3,00;2,00;2024-05-06\n"   // 47: 44's row, nr 45
      "47;46;47;3,00;-0,2;2024-05-06\n"   // 48: negative
      "48;47;48;3,00;abc;2024-05-06\n"    // 49: no number
      "49;48;49;3,00;2,00;2024-02-30\n"   // 50: no such day
      "50;49;50;3,00;2,00;2024-01-15\n";  // 51: before the run
  return text;
}

FieldReadOptions Options() {
  FieldReadOptions options;
  options.inspection_date = CalendarDate::Parse("2024-03-01");
  return options;
}

TEST(ReadFieldFile, TakesEveryGoodRowAndWarnsOfEachBadOne) {
  const DrawnRun run = DrawRun();
  const FieldFile field = ReadFieldBytes(
      *run.job, FieldText(run), FieldFormat::kCsv, "pomiary.csv", Options());
  ASSERT_EQ(field.measurements.size(), static_cast<std::size_t>(kDrawn + 2));
  for (int k = 1; k <= kDrawn; ++k) {
    SCOPED_TRACE("anomaly " + std::to_string(k));
    const FieldMeasurement& m = field.measurements[k - 1];
    EXPECT_EQ(m.slot, k);
    const int64_t written = run.field_hundredths[k - 1] + (k == 5 ? 50 : 0);
    EXPECT_EQ(m.depth_mm, written / 100.0);
    EXPECT_EQ(m.row, k == 5 ? 44 : k + 1);
    EXPECT_EQ(m.tolerance_mm, kDefaultFieldToleranceMm);
    EXPECT_FALSE(m.tolerance_given);
    EXPECT_FALSE(m.length_mm || m.width_mm || m.wall_mm);
    const char* date = k == 5 ? "2024-05-07" : "2024-05-06";
    if (k == 3 || k == 4) {
      EXPECT_FALSE(m.date);
    } else {
      ASSERT_TRUE(m.date);
      EXPECT_EQ(m.date->ToString(), date);
    }
  }
  // No metal loss found counts; a depth through the wall is kept.
  EXPECT_EQ(field.measurements[kDrawn].slot, 41);
  EXPECT_EQ(field.measurements[kDrawn].depth_mm, 0.0);
  EXPECT_EQ(field.measurements[kDrawn + 1].slot, 42);
  EXPECT_EQ(field.measurements[kDrawn + 1].depth_mm, 8.4);
  EXPECT_EQ(field.without_date, 2);

  const std::string w = "Plik pomiary.csv, wiersz ";
  const std::vector<std::string> expected = {
      w + "43, kolumna 2 („Nr wady”): wady nr 999 nie ma w zadaniu; wiersz "
          "pominięto.",
      w + "47, kolumna 2 („Nr wady”): wada nr 45 nie jest wadą z wiersza 45 "
          "raportu (tam jest wada nr 44); wiersz pominięto.",
      w + "48, kolumna 5 („Zmierzona głębokość [mm]”): wartość „-0,2” nie "
          "może być ujemna; wiersz pominięto.",
      w + "49, kolumna 5 („Zmierzona głębokość [mm]”): wartość „abc” nie "
          "jest liczbą; wiersz pominięto.",
      w + "50, kolumna 6 („Data pomiaru”): Dnia 2024-02-30 nie ma w "
          "kalendarzu: luty 2024 ma 29 dni; wiersz pominięto.",
      w + "51, kolumna 6 („Data pomiaru”): data pomiaru 2024-01-15 jest "
          "wcześniejsza niż data inspekcji 2024-03-01; wiersz pominięto.",
      "Plik pomiary.csv, wiersze 6 i 44: wadę nr 5 zmierzono w obu tych "
      "wierszach; przyjęto głębszy pomiar, z wiersza 44.",
      "Plik pomiary.csv: liczba pomiarów bez daty pomiaru: 2; przyjęto, że "
      "zmierzono je w dniu inspekcji.",
  };
  EXPECT_EQ(field.warnings, expected);
}

// The drawn errors come back as drawn: the verification's bias and spread
// are those of the depths as written, near the drawn ones, and lead to the
// shift and the widened spread.
TEST(ReadFieldFile, DrawnErrorsGiveTheirBiasShiftAndWidenedSpread) {
  const DrawnRun run = DrawRun();
  const FieldFile field = ReadFieldBytes(
      *run.job, FieldText(run), FieldFormat::kCsv, "pomiary.csv", Options());
  // The 40 drawn anomalies alone (5 as first written), each against its
  // inspection depth with the tool's 10 % of the wall.
  std::vector<MeasuredDepth> measured;
  double sum = 0;
  for (int k = 1; k <= kDrawn; ++k) {
    const int64_t field_hundredths =
        run.field_hundredths[k - 1] + (k == 5 ? 50 : 0);
    ASSERT_EQ(field.measurements[k - 1].depth_mm, field_hundredths / 100.0);
    sum += (run.ili_hundredths[k - 1] - field_hundredths) / 100.0;
    measured.push_back(MeasuredDepth{
        run.job->Defects[k].Depth, 0.8, field.measurements[k - 1].depth_mm,
        field.measurements[k - 1].tolerance_mm, std::nullopt});
  }
  const double mean = sum / kDrawn;
  double squares = 0;
  for (int k = 1; k <= kDrawn; ++k) {
    const double e = (run.ili_hundredths[k - 1] - run.field_hundredths[k - 1] -
                      (k == 5 ? 50 : 0)) /
                         100.0 -
                     mean;
    squares += e * e;
  }
  const double sd = std::sqrt(squares / (kDrawn - 1));

  const ErrorFigures figures = FiguresOf(measured);
  ASSERT_TRUE(figures.bias_mm && figures.sd_mm);
  EXPECT_NEAR(*figures.bias_mm, mean, 1e-12);
  EXPECT_NEAR(*figures.sd_mm, sd, 1e-12);
  // Near what was drawn: within three standard errors.
  EXPECT_NEAR(mean, kTrueBiasMm, 3 * kTrueSpreadMm / std::sqrt(kDrawn));
  EXPECT_NEAR(sd, kTrueSpreadMm, 0.15);

  // Shallow beyond doubt: the unmeasured anomalies go deeper by |bias|.
  const double z95 = VerificationZ(95);
  ASSERT_LT(mean + z95 * sd / std::sqrt(kDrawn), 0);
  EXPECT_EQ(BiasShift(figures, z95), std::fabs(*figures.bias_mm));
  // The tool's own spread once the field's 0.5 mm is taken out, and an
  // anomaly's 0.8 mm tolerance widened by it where it is the larger.
  const double z80 = VerificationZ(80);
  const double field_sd = 0.5 / z80;
  const double tool_sd =
      std::sqrt(std::max(0.0, sd * sd - field_sd * field_sd));
  EXPECT_NEAR(ToolSd(*figures.sd_mm, 0.5, z80), tool_sd, 1e-12);
  const WidenedTolerance widened = WidenTolerance(3.0, 0.8, tool_sd, z80);
  EXPECT_EQ(widened.widened, tool_sd > 0.8 / z80);
  EXPECT_NEAR(widened.sd_mm, std::max(tool_sd, 0.8 / z80), 1e-15);
}

TEST(ReadFieldFile, UnitsOfTheWallAndInchesAndTheRowsOwnTolerance) {
  const DrawnRun run = DrawRun();
  const FieldFile field = ReadFieldBytes(
      *run.job,
      "Nr wady,Zmierzona głębokość [% ścianki],Zmierzona ścianka [in],"
      "Zmierzona długość [in],Zmierzona szerokość [mm],"
      "Tolerancja pomiaru [%]\n"
      "1,25,0.315,2,31.5,5\n"
      "2,25,,,,\n",
      FieldFormat::kCsv, "pomiary.csv");
  ASSERT_EQ(field.measurements.size(), 2u);
  const FieldMeasurement& measured_wall = field.measurements[0];
  // 0.315 in = 8.001 mm; 25 % of it and 5 % of it.
  EXPECT_EQ(measured_wall.wall_mm, 8.001);
  EXPECT_EQ(measured_wall.depth_mm, 2.00025);
  EXPECT_EQ(measured_wall.tolerance_mm, 0.40005);
  EXPECT_TRUE(measured_wall.tolerance_given);
  EXPECT_EQ(measured_wall.length_mm, 50.8);
  EXPECT_EQ(measured_wall.width_mm, 31.5);
  // No wall measured: the inspection's 8 mm.
  EXPECT_EQ(field.measurements[1].depth_mm, 2.0);
  EXPECT_EQ(field.measurements[1].tolerance_mm, kDefaultFieldToleranceMm);
  EXPECT_EQ(field.warnings.size(), 1u);  // neither row has a date
}

TEST(ReadFieldFile, ATextFilesJobIsIdentifiedByNumbersOnly) {
  Job job;
  job.DataFileName = "rura.txt";
  job.SourceFormat = "txt";
  job.DataLoaded = true;
  for (int nr : {3, 5, 7}) {
    TDefect& d = job.Defects[++job.DefectCount];
    d.Nr = nr;
    d.Wall = 8;
    d.Depth = 2;
  }
  // Another tool's names for the depth; a report row means nothing here.
  const FieldFile field = ReadFieldBytes(
      job, "Nr wady,Wiersz raportu,measured depth [mm]\n5,99,2.5\n7,,3\n",
      FieldFormat::kCsv, "pomiary.csv");
  ASSERT_EQ(field.measurements.size(), 2u);
  EXPECT_EQ(field.measurements[0].slot, 2);
  EXPECT_EQ(field.measurements[1].slot, 3);
  try {
    ReadFieldBytes(job, "Wiersz raportu,field depth [mm]\n2,2.5\n",
                   FieldFormat::kCsv, "pomiary.csv");
    FAIL();
  } catch (const FieldFileError& e) {
    EXPECT_STREQ(e.what(),
                 "Plik pomiary.csv nie ma kolumny wskazującej wadę („Nr "
                 "wady”). Odczytane nagłówki (wiersz 1): „Wiersz raportu”, "
                 "„field depth [mm]”.");
  }
}

struct BadFile {
  const char* why;
  const char* text;
  const char* message;
};

TEST(ReadFieldFile, RefusesAFileItCannotUseNamingIt) {
  const DrawnRun run = DrawRun();
  constexpr BadFile kFiles[] = {
      {"no depth", "Nr wady,Uwagi\n1,x\n",
       "Plik pomiary.csv nie ma kolumny zmierzonej głębokości („Zmierzona "
       "głębokość [mm]”, „field depth [mm]” lub „measured depth [mm]”). "
       "Odczytane nagłówki (wiersz 1): „Nr wady”, „Uwagi”."},
      {"no identifier", "Wykop,Zmierzona głębokość [mm]\n1,2\n",
       "Plik pomiary.csv nie ma kolumny wskazującej wadę („Wiersz raportu” "
       "lub „Nr wady”). Odczytane nagłówki (wiersz 1): „Wykop”, „Zmierzona "
       "głębokość [mm]”."},
      {"neither", "Wykop,Uwagi\n",
       "Plik pomiary.csv nie ma kolumny zmierzonej głębokości („Zmierzona "
       "głębokość [mm]”, „field depth [mm]” lub „measured depth [mm]”) ani "
       "kolumny wskazującej wadę („Wiersz raportu” lub „Nr wady”). "
       "Odczytane nagłówki (wiersz 1): „Wykop”, „Uwagi”."},
      {"no unit", "Nr wady,field depth\n1,2\n",
       "Plik pomiary.csv, wiersz 1, kolumna 2 („field depth”): brak "
       "jednostki; dopisz ją w nagłówku w nawiasach kwadratowych: [mm], [in] "
       "lub [%] (ścianki)."},
      {"length in per cent", "Nr wady,field depth [mm],Zmierzona długość [%]\n",
       "Plik pomiary.csv, wiersz 1, kolumna 3 („Zmierzona długość [%]”): "
       "jednostka „%” nie pasuje do tej kolumny, która przyjmuje [mm] lub "
       "[in]."},
      {"empty", "",
       "Plik pomiary.csv nie zawiera żadnych danych: brak "
       "nagłówka pomiarów."},
  };
  for (const BadFile& f : kFiles) {
    SCOPED_TRACE(f.why);
    try {
      ReadFieldBytes(*run.job, f.text, FieldFormat::kCsv, "pomiary.csv");
      ADD_FAILURE() << "read";
    } catch (const FieldFileError& e) {
      EXPECT_STREQ(e.what(), f.message);
    }
  }
  EXPECT_THROW(ReadFieldFile(*run.job, "/nonexistent/pomiary.csv"),
               FieldFileError);
  try {
    ReadFieldFile(*run.job, "pomiary.txt");
    ADD_FAILURE() << "read";
  } catch (const FieldFileError& e) {
    EXPECT_STREQ(e.what(),
                 "Plik pomiary.txt nie jest plikiem pomiarów: plik pomiarów "
                 "ma rozszerzenie .csv lub .xlsx.");
  }
}

// A sheet's dates: a number in a cell formatted as a date (a custom format
// and Excel's built-in 14) is Excel's day count; a bare number is no date.
TEST(ReadFieldFile, ExcelDayCountsInDateFormattedCells) {
  using testing::Number;
  using testing::Row;
  using testing::Text;
  const DrawnRun run = DrawRun();
  const std::string styles =
      "<numFmts count=\"1\"><numFmt numFmtId=\"164\" "
      "formatCode=\"yyyy\\-mm\\-dd\"/></numFmts>"
      "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/>"
      "<xf numFmtId=\"14\"/></cellXfs>";
  const std::string sheet =
      Row(1, Text("A1", "Nr wady") + Text("B1", "Zmierzona głębokość [mm]") +
                 Text("C1", "Data pomiaru")) +
      Row(2, Number("A2", "1") + Number("B2", "2.5") +
                 Number("C2", "45418", "1")) +
      Row(3, Number("A3", "2") + Number("B3", "1") +
                 Number("C3", "45418.6", "2")) +
      Row(4, Number("A4", "3") + Number("B4", "1") + Number("C4", "45418"));
  const std::string bytes = testing::ZipArchive(
      testing::WorkbookParts({{"Pomiary", sheet}}, "", styles));
  const FieldFile field = ReadFieldBytes(*run.job, bytes, FieldFormat::kXlsx,
                                         "pomiary.xlsx", Options());
  ASSERT_EQ(field.measurements.size(), 2u);
  EXPECT_EQ(field.measurements[0].date->ToString(), "2024-05-06");
  EXPECT_EQ(field.measurements[1].date->ToString(), "2024-05-06");
  ASSERT_EQ(field.warnings.size(), 1u);
  EXPECT_EQ(field.warnings[0],
            "Plik pomiary.xlsx, arkusz „Pomiary”, wiersz 4, kolumna C („Data "
            "pomiaru”): liczba „45418” nie jest datą (RRRR-MM-DD, DD.MM.RRRR "
            "lub komórka w formacie daty); wiersz pominięto.");
}

}  // namespace
}  // namespace tubalis
