// The page "porównanie" in the window: the previous run chosen with the
// button, the pairs and their growth in the table, the repair plan planned
// with the measured rates and its workbook with the sheet "porównanie",
// comparisons refused with their reason, and a comparison dropped when
// another job is opened.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <string>

#include "compare/depth_chart.h"
#include "compare/history.h"
#include "planning/calendar_date.h"
#include "planning/job_workbook.h"
#include "ui/comparison_page.h"
#include "ui/form1.h"
#include "ui/image_view.h"
#include "ui/locale_separators.h"
#include "ui/plan_page.h"
#include "ui/qt_canvas.h"
#include "ui/string_grid.h"
#include "ui_test_support.h"
#include "zip_parts.h"

using tubalis::TForm1;
using namespace tubalis::testing;

namespace {

constexpr char kHeader[] =
    "Joint Number,Log Dist. [m],Event Description,WT [mm],Depth [mm],"
    "Length [mm],Width [mm],O'clock [hh:mm],ID/OD,"
    "Pipe Diameter (O.D.) [mm],Comments\r\n";

// Eleven welds of joints 10.4 to 13.5 m long. The previous run's anomalies
// (record numbers, the header being 1):
//   row 4  A at 15.2 m, 2.0 mm deep, 40 mm long
//   row 7  B at 40.5 m, 3.0 mm, 60 mm
//   row 10 C at 65.0 m, 1.5 mm            (gone from the current run)
//   row 14 E at 100.0 m, 1.5 mm, 30 mm
constexpr char kPrevious[] =
    "10,0.000,Girth Weld,8.7,,,,,,508,\r\n"
    "20,11.300,Girth Weld,8.7,,,,,,508,\r\n"
    "20,15.200,Metal Loss,,2.0,40,20,03:00,External,,A\r\n"
    "30,23.900,Girth Weld,8.7,,,,,,508,\r\n"
    "40,35.100,Girth Weld,8.7,,,,,,508,\r\n"
    "40,40.500,Metal Loss,,3.0,60,30,06:00,External,,B\r\n"
    "50,48.600,Girth Weld,8.7,,,,,,508,\r\n"
    "60,59.000,Girth Weld,8.7,,,,,,508,\r\n"
    "60,65.000,Metal Loss,,1.5,30,20,09:00,External,,C\r\n"
    "70,71.800,Girth Weld,8.7,,,,,,508,\r\n"
    "80,83.200,Girth Weld,8.7,,,,,,508,\r\n"
    "90,96.500,Girth Weld,8.7,,,,,,508,\r\n"
    "90,100.000,Metal Loss,,1.5,30,20,12:00,External,,E\r\n"
    "100,108.000,Girth Weld,8.7,,,,,,508,\r\n"
    "110,120.400,Girth Weld,8.7,,,,,,508,\r\n";

// The same line 0.2 m further on the odometer; over 2 years
//   A (Nr 1, row 4):  2.0 -> 2.5 mm, 40 -> 46 mm: 0.25 and 3 mm/year
//   B (Nr 2, row 7):  3.0 -> 3.125 mm:            0.0625 mm/year
//   D (Nr 3, row 12): new
//   E (Nr 4, row 14): 1.5 -> 2.25 mm:             0.375 mm/year
constexpr char kCurrent[] =
    "10,0.200,Girth Weld,8.7,,,,,,508,\r\n"
    "20,11.500,Girth Weld,8.7,,,,,,508,\r\n"
    "20,15.400,Metal Loss,,2.5,46,20,03:00,External,,A\r\n"
    "30,24.100,Girth Weld,8.7,,,,,,508,\r\n"
    "40,35.300,Girth Weld,8.7,,,,,,508,\r\n"
    "40,40.700,Metal Loss,,3.125,60,30,06:00,External,,B\r\n"
    "50,48.800,Girth Weld,8.7,,,,,,508,\r\n"
    "60,59.200,Girth Weld,8.7,,,,,,508,\r\n"
    "70,72.000,Girth Weld,8.7,,,,,,508,\r\n"
    "80,83.400,Girth Weld,8.7,,,,,,508,\r\n"
    "80,90.000,Metal Loss,,2.2,50,25,01:30,External,,D\r\n"
    "90,96.700,Girth Weld,8.7,,,,,,508,\r\n"
    "90,100.200,Metal Loss,,2.25,30,20,12:00,External,,E\r\n"
    "100,108.200,Girth Weld,8.7,,,,,,508,\r\n"
    "110,120.600,Girth Weld,8.7,,,,,,508,\r\n";

// The line four years before the previous run, 0.1 m shorter on the
// odometer: A 1.5 mm, B 2.9 mm, C 1.0 mm, E 1.0 mm.
constexpr char kOldest[] =
    "10,0.000,Girth Weld,8.7,,,,,,508,\r\n"
    "20,11.200,Girth Weld,8.7,,,,,,508,\r\n"
    "20,15.100,Metal Loss,,1.5,40,20,03:00,External,,A\r\n"
    "30,23.800,Girth Weld,8.7,,,,,,508,\r\n"
    "40,35.000,Girth Weld,8.7,,,,,,508,\r\n"
    "40,40.400,Metal Loss,,2.9,60,30,06:00,External,,B\r\n"
    "50,48.500,Girth Weld,8.7,,,,,,508,\r\n"
    "60,58.900,Girth Weld,8.7,,,,,,508,\r\n"
    "60,64.900,Metal Loss,,1.0,30,20,09:00,External,,C\r\n"
    "70,71.700,Girth Weld,8.7,,,,,,508,\r\n"
    "80,83.100,Girth Weld,8.7,,,,,,508,\r\n"
    "90,96.400,Girth Weld,8.7,,,,,,508,\r\n"
    "90,99.900,Metal Loss,,1.0,30,20,12:00,External,,E\r\n"
    "100,107.900,Girth Weld,8.7,,,,,,508,\r\n"
    "110,120.300,Girth Weld,8.7,,,,,,508,\r\n";

// Another line: joints of 6 and 18 m in turn, nothing like the above.
constexpr char kOtherLine[] =
    "10,0.000,Girth Weld,8.7,,,,,,508,\r\n"
    "20,6.000,Girth Weld,8.7,,,,,,508,\r\n"
    "20,10.000,Metal Loss,,2.0,40,20,03:00,External,,\r\n"
    "30,24.000,Girth Weld,8.7,,,,,,508,\r\n"
    "40,30.000,Girth Weld,8.7,,,,,,508,\r\n"
    "50,48.000,Girth Weld,8.7,,,,,,508,\r\n"
    "60,54.000,Girth Weld,8.7,,,,,,508,\r\n"
    "60,60.000,Metal Loss,,3.0,60,30,06:00,External,,\r\n"
    "70,72.000,Girth Weld,8.7,,,,,,508,\r\n"
    "80,78.000,Girth Weld,8.7,,,,,,508,\r\n"
    "90,96.000,Girth Weld,8.7,,,,,,508,\r\n";

// The XML of one part of an XLSX package; empty when it is not there.
std::string PartOf(const QString& package, const char* part) {
  return tubalis::test_support::ReadZipPart(
      QFile::encodeName(package).toStdString(), part);
}

}  // namespace

class ComparisonPageTest : public QObject {
  Q_OBJECT

 private:
  QString Fixture(const char* name, const std::string& rows) {
    return WriteFile(dir_.filePath(QString::fromLatin1(name)), rows);
  }
  // The current run opened and computed in a shown window.
  void OpenAndCompute(TForm1& form, const QString& path) {
    form.show();
    dialogs_.answers.push_back(path);
    ClickOpen(form);
    ClickCompute(form);
    QVERIFY(dialogs_.boxes.empty());
    QVERIFY(form.job().DataLoaded);
  }
  void Compare(TForm1& form, const QString& previous, const QString& years) {
    Field(form, "ComparisonYears")->setText(years);
    dialogs_.previous_runs.push_back(previous);
    form.RunsComparison->findChild<QPushButton*>(
                            QStringLiteral("ComparisonChoose"))
        ->click();
    WaitForComparison(form);
    WaitForPlan(form);
  }
  static QLineEdit* Field(TForm1& form, const char* name) {
    return form.findChild<QLineEdit*>(QString::fromLatin1(name));
  }
  static tubalis::GrowthChartView* Chart(TForm1& form) {
    return form.findChild<tubalis::GrowthChartView*>(
        QStringLiteral("ComparisonChart"));
  }
  static QString Message(TForm1& form) {
    return form.findChild<QLabel*>(QStringLiteral("ComparisonMessage"))->text();
  }
  static tubalis::TResultTable* Table(TForm1& form, const char* name) {
    return form.findChild<tubalis::TResultTable*>(QString::fromLatin1(name));
  }
  static QTableView* EarlierRuns(TForm1& form) {
    return form.findChild<QTableView*>(
        QStringLiteral("ComparisonEarlierRuns"));
  }
  // The columns of the comparison table by their titles, in this order.
  static QStringList Titles() {
    return {QStringLiteral("Nr"),
            QStringLiteral("Wiersz"),
            QStringLiteral("Wiersz poprzedni"),
            QString::fromUtf8("Pewność"),
            QString::fromUtf8("Głębokość poprzednia [mm]"),
            QString::fromUtf8("Głębokość obecna [mm]"),
            QString::fromUtf8("Wzrost głęb. [mm/rok]"),
            QString::fromUtf8("Wzrost dług. [mm/rok]"),
            QString::fromUtf8("Tempo użyte [mm/rok]"),
            QString::fromUtf8("Źródło tempa")};
  }
  static int Column(tubalis::TResultTable* table, const char* title) {
    const int column = ColumnTitled(*table, QString::fromUtf8(title));
    [&] { QVERIFY2(column >= 0, title); }();
    return column;
  }
  static QStringList Row(tubalis::TResultTable* table, int row) {
    QStringList cells;
    for (const QString& title : Titles()) {
      const int column = ColumnTitled(*table, title);
      cells << (column >= 0 && HasCell(*table, row, column)
                    ? CellText(*table, row, column)
                    : QStringLiteral("<brak kolumny>"));
    }
    return cells;
  }
  // A number as the window writes it: "0.250" with its decimal mark.
  static QString Shown(const QString& number) {
    return QString(number).replace(
        QLatin1Char('.'),
        QLatin1Char(tubalis::LocaleSeparatorOf(QLocale::system())));
  }
  // The rate each defect's remaining life used, by slot, in the plan as
  // the page shows it when opened.
  static QList<double> PlanRates(TForm1& form) {
    form.RepairPlan->Recompute();
    QList<double> rates;
    if (!form.RepairPlan->plan()) return rates;
    for (const auto& defect : form.RepairPlan->plan()->defects) {
      rates << defect.life.rate_mm_per_year;
    }
    return rates;
  }

  QTemporaryDir dir_;
  FakeDialogs dialogs_;
  QString current_;
  QString previous_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    current_ = Fixture("biezacy.csv", kHeader + std::string(kCurrent));
    previous_ = Fixture("poprzedni.csv", kHeader + std::string(kPrevious));
    Fixture("inna_linia.csv", kHeader + std::string(kOtherLine));
    Fixture("zepsuty.csv", "Joint Number,Comments\r\n\"niedomknięty,\r\n");
  }
  void init() { dialogs_ = FakeDialogs(); }

  void ShowsThePairsTheirGrowthAndTheChart() {
    TForm1 form(&dialogs_);
    OpenAndCompute(form, current_);
    Compare(form, previous_, QStringLiteral("2,0"));  // a comma is taken
    QVERIFY2(Message(form).contains(QString::fromUtf8(
                 "wad sparowanych 3, nowych 1, nieodnalezionych 1")),
             qPrintable(Message(form)));
    QVERIFY(Message(form).contains(QStringLiteral("poprzedni.csv")));
    tubalis::TResultTable* table = Table(form, "ComparisonTable");
    // Nr, row, previous row, confidence (not checked), previous and
    // current depth, depth and length growth, rate used and its source.
    const QStringList expected[] = {
        {"1", "4", "4", "", "2.00", "2.50", "0.250", "3.000", "0.250",
         "zmierzone"},
        {"2", "7", "7", "", "3.00", "3.13", "0.063", "0.000", "0.100",
         "minimalne"},
        {"3", "12", "", "", "", "2.20", "", "", "",
         QString::fromUtf8("nowa: domyślne")},
        {"4", "14", "14", "", "1.50", "2.25", "0.375", "0.000", "0.375",
         "zmierzone"},
        {"", "", "10", "", "", "", "", "", "", "nieodnaleziona"}};
    QCOMPARE(table->rowCount(), static_cast<int>(std::size(expected)));
    for (int row = 0; row < table->rowCount(); ++row) {
      QStringList cells = Row(table, row);
      if (row != 2 && row != 4) {
        const double confidence =
            QString(cells[3]).replace(QLatin1Char(','), QLatin1Char('.'))
                .toDouble();
        QVERIFY(confidence > 0.5);
        QVERIFY(confidence <= 1.0);
      }
      cells[3].clear();
      QStringList wanted = expected[row];
      for (QString& cell : wanted) cell = Shown(cell);
      QCOMPARE(cells, wanted);
    }
    // More years between the runs: the same pairs grow at half the rate.
    Field(form, "ComparisonYears")->setText(QStringLiteral("4"));
    Settle(form);
    QCOMPARE(CellText(*table, 0, Column(table, "Wzrost głęb. [mm/rok]")),
             Shown(QStringLiteral("0.125")));

    // The chart: A's point (0.125 mm/year) green, E's (0.1875) blue.
    form.PageControl1->setCurrentWidget(form.RunsComparison);
    const QImage& chart =
        form.findChild<tubalis::GrowthChartView*>(
                QStringLiteral("ComparisonChart"))
            ->Picture();
    QVERIFY(chart.width() >= 320);
    bool blue = false;
    for (int y = 0; y < chart.height() && !blue; ++y) {
      for (int x = 0; x < chart.width() && !blue; ++x) {
        blue = chart.pixelColor(x, y) == QColor(0, 0, 255);
      }
    }
    QVERIFY(blue);
    // The page as the user sees it, kept beside the other pages' pictures.
    QDir().mkpath(QStringLiteral(TUBALIS_ARTIFACTS));
    QVERIFY(form.grab().toImage().save(
        QStringLiteral(TUBALIS_ARTIFACTS "/okno_porownanie.png")));
  }

  // A matched defect at max(measured, least rate), the others at the plan
  // page's growth field; each line names its source; the workbook written
  // from the plan page gets the sheet "porównanie".
  void ThePlanUsesTheMeasuredRates() {
    TForm1 form(&dialogs_);
    OpenAndCompute(form, current_);
    QCOMPARE(PlanRates(form), (QList<double>{0.4, 0.4, 0.4, 0.4}));
    Compare(form, previous_, QStringLiteral("2"));
    QCOMPARE(PlanRates(form), (QList<double>{0.25, 0.1, 0.4, 0.375}));
    Field(form, "PlanGrowth")->setText(QStringLiteral("0.5"));
    Settle(form);
    QCOMPARE(PlanRates(form), (QList<double>{0.25, 0.1, 0.5, 0.375}));
    Field(form, "ComparisonMinGrowth")->setText(QStringLiteral("0,3"));
    Settle(form);
    QCOMPARE(PlanRates(form), (QList<double>{0.3, 0.3, 0.5, 0.375}));
    // A refused least rate leaves the rates of the last good one.
    Field(form, "ComparisonMinGrowth")->setText(QStringLiteral("-1"));
    Settle(form);
    QVERIFY(Message(form).contains(QStringLiteral("ujemne")));
    QCOMPARE(PlanRates(form), (QList<double>{0.3, 0.3, 0.5, 0.375}));

    tubalis::TResultTable* plan = Table(form, "PlanTable");
    QStringList sources;
    const int source = ColumnTitled(*plan, QString::fromUtf8("Źródło tempa"));
    for (int row = 0; row < plan->rowCount(); ++row) {
      sources << CellText(*plan, row, 0) + QLatin1Char(' ') +
                     CellText(*plan, row, source);
    }
    sources.sort();
    QCOMPARE(sources, (QStringList{"1 minimalne", "2 minimalne",
                                   QString::fromUtf8("3 domyślne"),
                                   "4 zmierzone"}));

    const QString workbook = dir_.filePath(QStringLiteral("biezacy-wyniki.xlsx"));
    QFile::remove(workbook);
    QVERIFY(form.RepairPlan->WriteWorkbookFile());
    QVERIFY(PartOf(workbook, "xl/workbook.xml")
                .find("name=\"porównanie\"") != std::string::npos);
  }

  // An older run with its date: each defect found in three runs grows at
  // the least-squares slope, the plan uses it, the chart draws the depths
  // over time; a run without a date or with a bad one says so.
  void OlderRunsGiveTheDepthsOverTime() {
    const QString oldest =
        Fixture("najstarszy.csv", kHeader + std::string(kOldest));
    TForm1 form(&dialogs_);
    OpenAndCompute(form, current_);
    Compare(form, previous_, QStringLiteral("2"));
    Field(form, "ComparisonDate")->setText(QStringLiteral("2024-06-01"));
    Settle(form);
    dialogs_.previous_runs.push_back(oldest);
    form.RunsComparison
        ->findChild<QPushButton*>(QStringLiteral("ComparisonAddEarlier"))
        ->click();
    QVERIFY2(Message(form).contains(QString::fromUtf8("Podaj datę przebiegu")),
             qPrintable(Message(form)));
    QVERIFY(!form.RunsComparison->comparison());
    QTableView* runs = EarlierRuns(form);
    QCOMPARE(RowCount(*runs), 1);
    QCOMPARE(CellText(*runs, 0, 0), oldest);
    QVERIFY(TypeInCell(*runs, 0, 1, QStringLiteral("2018-06-01")));
    Settle(form);
    const auto comparison = form.RunsComparison->comparison();
    QVERIFY(comparison);
    QVERIFY2(!comparison->error, comparison->error->c_str());
    QCOMPARE(comparison->history.size(), std::size_t{2});
    QCOMPARE(comparison->history[0].file, std::string("najstarszy.csv"));
    QVERIFY(Message(form).contains(QString::fromUtf8(
        "porównanie najstarszy.csv z poprzedni.csv: spoin sparowanych 11")));
    QVERIFY(Message(form).contains(QString::fromUtf8(
        "wad znalezionych w co najmniej trzech przebiegach 3")));
    // A (Nr 1): 1.5, 2.0 and 2.5 mm, 6.0 (2018-06-01 to 2024-06-01), 2 and
    // 0 years before.
    const double six = tubalis::YearsBetween(
        tubalis::CalendarDate::Parse("2018-06-01"),
        tubalis::CalendarDate::Parse("2024-06-01"));
    const tubalis::DepthFit a =
        tubalis::FitDepthOverTime({{-six, 1.5}, {-2, 2.0}, {0, 2.5}});
    const tubalis::DefectGrowth& first = comparison->growth_of_slot[0];
    QCOMPARE(first.fit, tubalis::GrowthFit::kLeastSquares);
    QCOMPARE(first.rate_mm_per_year, a.slope_mm_per_year);
    QCOMPARE(PlanRates(form)[0], a.slope_mm_per_year);
    // The chart is that of the depths over time.
    QImage expected(Chart(form)->Picture().size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
      tubalis::TQtCanvas canvas(&expected);
      tubalis::DrawDepthHistoryChart(canvas, *comparison, expected.width(),
                                     expected.height(),
                                     tubalis::LocaleSeparatorOf(QLocale::system()));
    }
    QCOMPARE(Chart(form)->Picture(), expected);
    form.PageControl1->setCurrentWidget(form.RunsComparison);
    QDir().mkpath(QStringLiteral(TUBALIS_ARTIFACTS));
    QVERIFY(form.grab().toImage().save(
        QStringLiteral(TUBALIS_ARTIFACTS "/okno_porownanie_historia.png")));

    QVERIFY(TypeInCell(*runs, 0, 1, QStringLiteral("2018-13-01")));
Settle(form);
    QVERIFY2(Message(form).contains(QString::fromUtf8(
                 "miesiąca 13 nie ma w kalendarzu")),
             qPrintable(Message(form)));
    QVERIFY(!form.RunsComparison->comparison());
    QVERIFY(TypeInCell(*runs, 0, 1, QStringLiteral("2023-06-01")));
    Settle(form);
    QVERIFY(Message(form).contains(
        QString::fromUtf8("nie jest wcześniejszy niż poprzedni")));
    // Removed, the comparison is that of two runs again.
    runs->setCurrentIndex(CellIndex(*runs, 0, 0));
    form.RunsComparison
        ->findChild<QPushButton*>(QStringLiteral("ComparisonRemoveEarlier"))
        ->click();
    Settle(form);
    QVERIFY(form.RunsComparison->comparison());
    QVERIFY(form.RunsComparison->comparison()->history.empty());
    QCOMPARE(PlanRates(form), (QList<double>{0.25, 0.1, 0.4, 0.375}));
  }

  // The list of older runs as the user works it: the file shown as chosen
  // and never edited, a date typed into its cell through the list's editor
  // and kept as typed, and "Usuń zaznaczony przebieg" taking out only the
  // run of the current row (none without one).
  void EarlierRunsTypedAndRemovedInTheList() {
    const QString oldest =
        Fixture("najstarszy.csv", kHeader + std::string(kOldest));
    const QString older = Fixture("starszy.csv", kHeader + std::string(kOldest));
    TForm1 form(&dialogs_);
    OpenAndCompute(form, current_);
    Compare(form, previous_, QStringLiteral("2"));
    Field(form, "ComparisonDate")->setText(QStringLiteral("2024-06-01"));
    Settle(form);
    form.RunsComparison->AddEarlierRun(oldest, QStringLiteral("2016-06-01"));
    form.RunsComparison->AddEarlierRun(older);
    Settle(form);
    QTableView* runs = EarlierRuns(form);
    QCOMPARE(HeaderText(*runs, 0), QString::fromUtf8("Wcześniejszy przebieg"));
    QCOMPARE(HeaderText(*runs, 1),
             QString::fromUtf8("Data (RRRR-MM-DD lub DD.MM.RRRR)"));
    QCOMPARE(RowCount(*runs), 2);
    QCOMPARE(CellText(*runs, 1, 0), older);
    QCOMPARE(CellText(*runs, 1, 1), QString());
    QVERIFY2(Message(form).contains(
                 QString::fromUtf8("Podaj datę przebiegu „starszy.csv”")),
             qPrintable(Message(form)));
    QVERIFY(!form.RunsComparison->comparison());

    QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
    QVERIFY(!TypeInCell(*runs, 1, 0, QStringLiteral("inny.csv")));
    QCOMPARE(CellText(*runs, 1, 0), older);
    QVERIFY(TypeInCell(*runs, 1, 1, QStringLiteral("1.6.2018")));
    Settle(form);
    QCOMPARE(CellText(*runs, 1, 1), QStringLiteral("1.6.2018"));
    auto comparison = form.RunsComparison->comparison();
    QVERIFY2(comparison && !comparison->error, qPrintable(Message(form)));
    QCOMPARE(comparison->history.size(), std::size_t{3});
    QCOMPARE(comparison->history[0].file, std::string("najstarszy.csv"));
    QCOMPARE(comparison->history[1].file, std::string("starszy.csv"));

    auto* remove = form.RunsComparison->findChild<QPushButton*>(
        QStringLiteral("ComparisonRemoveEarlier"));
    runs->setCurrentIndex(QModelIndex());
    remove->click();
    Settle(form);
    QCOMPARE(RowCount(*runs), 2);
    runs->setCurrentIndex(CellIndex(*runs, 0, 1));
    remove->click();
    Settle(form);
    QCOMPARE(RowCount(*runs), 1);
    QCOMPARE(CellText(*runs, 0, 0), older);
    QCOMPARE(CellText(*runs, 0, 1), QStringLiteral("1.6.2018"));
    comparison = form.RunsComparison->comparison();
    QVERIFY2(comparison && !comparison->error, qPrintable(Message(form)));
    QCOMPARE(comparison->history.size(), std::size_t{2});
    QCOMPARE(comparison->history[0].file, std::string("starszy.csv"));
  }

  // The window closed while a date is being typed into the list of older
  // runs ends cleanly: the editor's text is not compared with a job gone.
  void WindowClosedWhileADateIsTyped() {
    const QString oldest =
        Fixture("najstarszy.csv", kHeader + std::string(kOldest));
    auto* form = new TForm1(&dialogs_);
    OpenAndCompute(*form, current_);
    Compare(*form, previous_, QStringLiteral("2"));
    Field(*form, "ComparisonDate")->setText(QStringLiteral("2024-06-01"));
    Settle(*form);
    form->PageControl1->setCurrentWidget(form->RunsComparison);
    form->RunsComparison->AddEarlierRun(oldest);
    Settle(*form);
    QTableView* runs = EarlierRuns(*form);
    const QModelIndex index = CellIndex(*runs, 0, 1);
    runs->setCurrentIndex(index);
    runs->setFocus();
    runs->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(runs->indexWidget(index));
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("2018-06-01"));
    delete form;
  }

  void RefusedComparisons_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("years");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("attempted");  // a comparison with its error
    QTest::newRow("nonexistent run")
        << "brak.csv" << "2" << QString::fromUtf8("Nie można otworzyć")
        << true;
    QTest::newRow("malformed run")
        << "zepsuty.csv" << "2" << "zepsuty.csv, wiersz 2" << true;
    QTest::newRow("another line")
        << "inna_linia.csv" << "2"
        << QString::fromUtf8("nie mają wspólnego układu spoin") << true;
    QTest::newRow("years zero") << "poprzedni.csv" << "0" << "dodatnia"
                                << false;
    QTest::newRow("years negative") << "poprzedni.csv" << "-1,5" << "dodatnia"
                                    << false;
    QTest::newRow("years not a number") << "poprzedni.csv" << "dwa"
                                        << QString::fromUtf8("nie jest liczbą")
                                        << false;
    QTest::newRow("years empty") << "poprzedni.csv" << "" << "Podaj" << false;
  }

  // The reason in the message line, no pair shown, the plan at the default
  // rate, the job and its results as they were.
  void RefusedComparisons() {
    QFETCH(QString, file);
    QFETCH(QString, years);
    QFETCH(QString, reason);
    QFETCH(bool, attempted);
    TForm1 form(&dialogs_);
    OpenAndCompute(form, current_);
    const int grid_rows = form.StringGrid1->rowCount();
    Compare(form, dir_.filePath(file), years);
    QVERIFY2(Message(form).contains(reason), qPrintable(Message(form)));
    QCOMPARE(Table(form, "ComparisonTable")->rowCount(), 0);
    const auto& comparison = form.RunsComparison->comparison();
    QCOMPARE(comparison != nullptr, attempted);
    if (comparison) {
      QVERIFY(comparison->error.has_value());
      QVERIFY(comparison->matches.empty());
    }
    QVERIFY(form.job().DataLoaded);
    QCOMPARE(form.job().DefectCount, 4);
    QCOMPARE(form.StringGrid1->rowCount(), grid_rows);
    QCOMPARE(PlanRates(form), (QList<double>{0.4, 0.4, 0.4, 0.4}));
    QVERIFY(dialogs_.boxes.empty());
  }

  // The previous run is read when first compared and kept while the years
  // are typed: a key does not read the file again. One that could not be
  // read is tried again at the next key, so that a mended file is taken.
  void TheRunIsReadOnceForAllYears() {
    TForm1 form(&dialogs_);
    OpenAndCompute(form, current_);
    const QString kept = dir_.filePath(QStringLiteral("zachowany.csv"));
    QVERIFY(QFile::copy(previous_, kept));
    Compare(form, kept, QStringLiteral("2"));
    QVERIFY(QFile::remove(kept));
    Field(form, "ComparisonYears")->setText(QStringLiteral("4"));
    Settle(form);
    QVERIFY2(Message(form).contains(QString::fromUtf8(
                 "wad sparowanych 3, nowych 1, nieodnalezionych 1")),
             qPrintable(Message(form)));
    tubalis::TResultTable* table = Table(form, "ComparisonTable");
    QCOMPARE(CellText(*table, 0, Column(table, "Wzrost głęb. [mm/rok]")),
             Shown(QStringLiteral("0.125")));
    // Chosen again, the run is read again: now it is gone.
    Compare(form, kept, QStringLiteral("4"));
    QVERIFY(form.RunsComparison->comparison()->error.has_value());
    QCOMPARE(Table(form, "ComparisonTable")->rowCount(), 0);
    // Put back, it is taken at the next key.
    QVERIFY(QFile::copy(previous_, kept));
    Field(form, "ComparisonYears")->setText(QStringLiteral("2"));
    Settle(form);
    QVERIFY(!form.RunsComparison->comparison()->error.has_value());
    QCOMPARE(CellText(*table, 0, Column(table, "Wzrost głęb. [mm/rok]")),
             Shown(QStringLiteral("0.250")));
    QVERIFY(QFile::remove(kept));
  }

  // The rows of another job do not match the comparison: it goes, and the
  // plan of the new job is made at the default rate.
  void AnotherJobDropsTheComparison() {
    TForm1 form(&dialogs_);
    OpenAndCompute(form, current_);
    Compare(form, previous_, QStringLiteral("2"));
    QVERIFY(form.RepairPlan->plan_comparison() != nullptr);
    OpenAndCompute(form, previous_);
    Settle(form);
    QVERIFY(form.RunsComparison->comparison() == nullptr);
    QVERIFY(form.RepairPlan->plan_comparison() == nullptr);
    QCOMPARE(Table(form, "ComparisonTable")->rowCount(), 0);
    QVERIFY(Message(form).contains(QStringLiteral("Wybierz")));
    form.RepairPlan->Recompute();
    QCOMPARE(PlanRates(form), (QList<double>{0.4, 0.4, 0.4, 0.4}));
    // Typing years again makes no comparison of the new job by itself.
    Field(form, "ComparisonYears")->setText(QStringLiteral("3"));
    Settle(form);
    QVERIFY(form.RunsComparison->comparison() == nullptr);
  }
};

QTEST_MAIN(ComparisonPageTest)
#include "comparison_page_test.moc"
