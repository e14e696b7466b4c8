// The crews' measurements in the window: "Wczytaj pomiary" on "plan
// napraw" reads the field file off the interface thread, the page
// "weryfikacja" shows the verification and the measured anomalies, the
// pages "metody" and "plan napraw" assess a measured anomaly at its
// measured depth; a file that cannot be read is reported and the last
// good result stays; the measurement sheet goes out with the excavation
// sheets.
//
// The tally: six metal losses 100 mm long and 50 mm wide (general
// corrosion: W and L at least 3A, A = 10 mm) in 8 mm walls, 6 m apart,
// at 20, 30, 40, 50, 25 and 70 % of the wall; no tolerance column, so the
// tool's tolerance is 10 % of the wall, 0.8 mm, at 80 %. The crew
// measured defect 2 (ILI 2.4 mm) at 3.6 mm, defect 4 (ILI 4.0 mm) at
// 4.3 mm and found no metal loss at defect 5 (ILI 2.0 mm), each with the
// field's default tolerance 0.5 mm. Worked by hand:
//   combined tolerance sqrt(0.8^2 + 0.5^2) = sqrt(0.89) = 0.9434 -> "0,94"
//   errors 2.4 - 3.6 = -1.2 (outside), 4.0 - 4.3 = -0.3 (within),
//          2.0 - 0 = 2.0 (outside): n 3, within 1, 33.3 %
//   Agresti-Coull at 95 % (z 1.959964): n~ 6.841459, p~ 0.426870,
//   half-width 0.370737 -> [5.6 %, 79.8 %], below the certainty 80 %:
//   "narzędzie nie spełnia deklarowanej dokładności"
//   bias 0.5 / 3 = 0.17 mm, s_e sqrt(5.446667 / 2) = 1.65 mm
#include <QAbstractButton>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <memory>
#include <string>

#include "ui/form1.h"
#include "ui/methods_page.h"
#include "ui/work_pool.h"
#include "ui/plan_page.h"
#include "ui/result_table.h"
#include "ui/verification_page.h"
#include "ui_test_support.h"
#include "zip_parts.h"

using tubalis::PlanPage;
using tubalis::TForm1;
using tubalis::TResultTable;
using tubalis::VerificationPage;
using namespace tubalis::testing;

namespace {

// The tally with defect 2 at `depth2` per cent of the wall.
std::string Tally(const char* depth2 = "30") {
  return std::string(
             "Joint Number,Log Dist. [m],Event Description,WT [mm],"
             "Depth [%],Length [mm],Width [mm],O'clock [hh:mm],ID/OD,"
             "Pipe Diameter (O.D.) [mm],SMYS [MPa],MAOP [bar],Comments\r\n"
             "10,0.000,Girth Weld,8.0,,,,,,508,360,70,\r\n"          // row 2
             ",3.000,Metal Loss,,20,100,50,3:00,External,,,,\r\n"   // 3: nr 1
             ",9.000,Metal Loss,,") +
         depth2 +
         ",100,50,6:00,External,,,,\r\n"                            // 4: nr 2
         "20,12.000,Girth Weld,8.0,,,,,,,,,\r\n"
         ",15.000,Metal Loss,,40,100,50,9:00,External,,,,\r\n"      // 6: nr 3
         ",21.000,Metal Loss,,50,100,50,12:00,External,,,,\r\n"     // 7: nr 4
         "30,24.000,Girth Weld,8.0,,,,,,,,,\r\n"
         ",27.000,Metal Loss,,25,100,50,3:00,External,,,,\r\n"      // 9: nr 5
         ",33.000,Metal Loss,,70,100,50,6:00,External,,,,\r\n"      // 10: nr 6
         "40,36.000,Girth Weld,8.0,,,,,,,,,\r\n";
}

// Defects 2, 4 and 5 measured (5 with nothing found); a row naming the
// tally's row 99, which holds no anomaly, is left out with a warning.
const char kFieldFile[] =
    "Wykop,Nr wady,Wiersz raportu,Data pomiaru,Zmierzona głębokość [mm]\r\n"
    "1,2,4,2023-05-10,3.6\r\n"
    "2,4,7,2023-05-11,4.3\r\n"
    "3,5,9,2023-05-11,0\r\n"
    "4,8,99,2023-05-12,1.0\r\n";

// The row of `table` whose column "Nr" ("nr" on "metody") reads `nr`; -1
// if none.
int RowOfNr(const QAbstractItemView& table, int nr) {
  int column = ColumnTitled(table, QStringLiteral("Nr"));
  if (column < 0) column = ColumnTitled(table, QStringLiteral("nr"));
  for (int row = 0; row < RowCount(table); ++row) {
    if (CellText(table, row, column) == QString::number(nr)) return row;
  }
  return -1;
}

QString Cell(const QAbstractItemView& table, int nr, const char* title) {
  return CellText(table, RowOfNr(table, nr),
                  ColumnTitled(table, QString::fromUtf8(title)));
}

}  // namespace

class FieldVerificationTest : public QObject {
  Q_OBJECT

 private:
  // A window with `tally` opened and computed, on "plan napraw".
  std::unique_ptr<TForm1> Computed(FakeDialogs& dialogs, const QString& name,
                                   const std::string& tally) {
    auto form = std::make_unique<TForm1>(&dialogs);
    form->show();
    dialogs.answers.push_back(WriteFile(dir_.filePath(name), tally));
    ClickOpen(*form);
    ClickCompute(*form);
    WaitForMethods(*form);
    form->PageControl1->setCurrentWidget(form->RepairPlan);
    // The page shown makes its plan on a worker: read once it is shown.
    WaitForPlan(*form);
    return form;
  }

  // Presses "Wczytaj pomiary" with `path` chosen and waits until the page
  // "weryfikacja" shows the outcome; false when it never does.
  static bool LoadField(TForm1& form, FakeDialogs& dialogs,
                        const QString& path) {
    QSignalSpy shown(form.FieldVerification, &VerificationPage::Shown);
    dialogs.field_files.push_back(path);
    form.RepairPlan->findChild<QPushButton*>(QStringLiteral("PlanLoadField"))
        ->click();
    return shown.wait(60000);
  }

  // Presses "Wczytaj pomiary" with `path` chosen and waits until the
  // reading ends, read or refused.
  static bool LoadRefused(TForm1& form, FakeDialogs& dialogs,
                          const QString& path) {
    QSignalSpy ended(form.RepairPlan, &PlanPage::FieldLoadEnded);
    dialogs.field_files.push_back(path);
    form.RepairPlan->findChild<QPushButton*>(QStringLiteral("PlanLoadField"))
        ->click();
    return ended.wait(60000);
  }

  // The plan's table once the plan asked for is shown.
  static const TResultTable& PlanTable(TForm1& form) {
    WaitForPlan(form);
    return *form.RepairPlan->findChild<TResultTable*>(
        QStringLiteral("PlanTable"));
  }

  QString FieldPath() {
    return WriteFile(dir_.filePath(QStringLiteral("pomiary.csv")), kFieldFile);
  }

  QTemporaryDir dir_;

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void WithoutMeasurementsThePageSaysSo() {
    FakeDialogs dialogs;
    auto form = Computed(dialogs, QStringLiteral("bez.csv"), Tally());
    QCOMPARE(form->PageControl1->tabText(
                 form->PageControl1->indexOf(form->FieldVerification)),
             QStringLiteral("weryfikacja"));
    QCOMPARE(form->FieldVerification->Summary->text(),
             QString::fromUtf8("Nie wczytano pomiarów z wykopów."));
    QCOMPARE(RowCount(*form->FieldVerification->Table), 0);
    QVERIFY(!form->RepairPlan
                 ->findChild<QPushButton*>(QStringLiteral("PlanDropField"))
                 ->isEnabled());
  }

  void TheVerificationPageShowsTheMeasuredAnomalies() {
    FakeDialogs dialogs;
    auto form = Computed(dialogs, QStringLiteral("rura.csv"), Tally());
    const QString field = FieldPath();
    QVERIFY(LoadField(*form, dialogs, field));
    // The row naming no anomaly is said in the box "ostrzeżenie".
    QCOMPARE(dialogs.boxes.size(), std::size_t{1});
    QCOMPARE(dialogs.boxes[0].caption, QStringLiteral("ostrzeżenie"));
    QVERIFY2(dialogs.boxes[0].text.contains(QStringLiteral("99")),
             qPrintable(dialogs.boxes[0].text));

    const QString summary = form->FieldVerification->Summary->text();
    for (const char* part :
         {"Zmierzonych anomalii: 3, w tolerancji łącznej: 1 (33,3 %)",
          "przy ufności 95 %: 5,6 % – 79,8 %; deklarowana pewność 80 %",
          "Wynik: narzędzie nie spełnia deklarowanej dokładności.",
          "Błąd średni (ILI − teren) 0,17 mm, odchylenie standardowe błędu "
          "s_e 1,65 mm"}) {
      QVERIFY2(summary.contains(QString::fromUtf8(part)),
               qPrintable(QString::fromUtf8(part) + QStringLiteral(" in:\n") +
                          summary));
    }
    QVERIFY(summary.contains(field));

    const TResultTable& table = *form->FieldVerification->Table;
    QCOMPARE(RowCount(table), 3);
    struct Expected {
      int nr;
      const char* tally_row;
      const char* position;
      const char* date;
      const char* ili;
      const char* measured;
      const char* error;
      const char* within;
    };
    const Expected rows[] = {
        {2, "4", "9,00", "2023-05-10", "2,40", "3,60", "-1,20", "nie"},
        {4, "7", "21,00", "2023-05-11", "4,00", "4,30", "-0,30", "tak"},
        {5, "9", "27,00", "2023-05-11", "2,00", "0,00", "2,00", "nie"}};
    for (const Expected& e : rows) {
      const QString nr = QString::number(e.nr);
      QVERIFY2(RowOfNr(table, e.nr) >= 0, qPrintable(nr));
      QCOMPARE(Cell(table, e.nr, "Wiersz raportu"),
               QString::fromUtf8(e.tally_row));
      QCOMPARE(Cell(table, e.nr, "Odległość [m]"),
               QString::fromUtf8(e.position));
      QCOMPARE(Cell(table, e.nr, "Klasa"), QString::fromUtf8("ogólna"));
      QCOMPARE(Cell(table, e.nr, "Data pomiaru"), QString::fromUtf8(e.date));
      QCOMPARE(Cell(table, e.nr, "Głęb. ILI [mm]"), QString::fromUtf8(e.ili));
      QCOMPARE(Cell(table, e.nr, "Zmierzona [mm]"),
               QString::fromUtf8(e.measured));
      // Without an earlier run no rate is measured: nothing taken back.
      QCOMPARE(Cell(table, e.nr, "Porównana [mm]"),
               QString::fromUtf8(e.measured));
      QCOMPARE(Cell(table, e.nr, "Tol. łączna [mm]"), QStringLiteral("0,94"));
      QCOMPARE(Cell(table, e.nr, "Błąd [mm]"), QString::fromUtf8(e.error));
      QCOMPARE(Cell(table, e.nr, "W tolerancji"), QString::fromUtf8(e.within));
      const bool outside = QString::fromUtf8(e.within) == QStringLiteral("nie");
      const int row = RowOfNr(table, e.nr);
      for (int column = 0; column < ColumnCount(table); ++column) {
        QCOMPARE(CellBackground(table, row, column).style() != Qt::NoBrush,
                 outside);
      }
    }
    // Sorted by the error, by its value: -1,20 before -0,30 before 2,00.
    const_cast<TResultTable&>(table).SortBy(
        ColumnTitled(table, QStringLiteral("Błąd [mm]")), Qt::AscendingOrder);
    QCOMPARE(CellText(table, 0, 0), QStringLiteral("2"));
    QCOMPARE(CellText(table, 1, 0), QStringLiteral("4"));
    QCOMPARE(CellText(table, 2, 0), QStringLiteral("5"));
    QCOMPARE(CellWithPointNumber(table), QString());

    // The unity chart is drawn on the page: more than the white ground.
    form->PageControl1->setCurrentWidget(form->FieldVerification);
    QCoreApplication::processEvents();
    const QImage& chart = form->FieldVerification->Chart->Picture();
    QVERIFY(chart.width() > 100 && chart.height() > 100);
    int inked = 0;
    for (int y = 0; y < chart.height(); ++y) {
      for (int x = 0; x < chart.width(); ++x) {
        if (chart.pixel(x, y) != qRgb(255, 255, 255)) ++inked;
      }
    }
    QVERIFY(inked > 100);

    // The workbook written from "plan napraw" holds the sheet
    // "weryfikacja".
    form->PageControl1->setCurrentWidget(form->RepairPlan);
    const QString workbook = dir_.filePath(QStringLiteral("rura-wyniki.xlsx"));
    dialogs.workbook_files.push_back(workbook);
    QVERIFY(form->RepairPlan->WriteWorkbookFile());
    const std::string sheets = tubalis::test_support::ReadZipPart(
        QFile::encodeName(workbook).toStdString(), "xl/workbook.xml");
    QVERIFY2(sheets.find("name=\"weryfikacja\"") != std::string::npos,
             sheets.c_str());
  }

  void AMeasuredAnomalyIsAssessedAtItsMeasuredDepth() {
    // The same line with defect 2 at 45 % of the wall: 3.6 mm, as measured.
    FakeDialogs reference_dialogs;
    auto reference =
        Computed(reference_dialogs, QStringLiteral("zmierzona.csv"), Tally("45"));
    const QString measured_erf = Cell(*reference->MethodsPage->MethodsTable, 2,
                                      "ERF");
    const QString measured_plan_erf = Cell(PlanTable(*reference), 2, "ERF");
    QVERIFY(HasDigit(measured_erf));

    RecordingTextDialogs dialogs;
    auto form = Computed(dialogs, QStringLiteral("ocena.csv"), Tally());
    const QString inspection_erf =
        Cell(*form->MethodsPage->MethodsTable, 2, "ERF");
    QVERIFY(inspection_erf != measured_erf);
    QVERIFY(LoadField(*form, dialogs, FieldPath()));
    QVERIFY(WaitForMethods(*form));
    QCOMPARE(Cell(*form->MethodsPage->MethodsTable, 2, "ERF"), measured_erf);
    QCOMPARE(Cell(PlanTable(*form), 2, "ERF"), measured_plan_erf);
    QCOMPARE(Cell(PlanTable(*form), 2, "Głębokość [mm]"),
             QStringLiteral("3,60"));
    // An anomaly not measured keeps its ERF.
    QCOMPARE(Cell(*form->MethodsPage->MethodsTable, 1, "ERF"),
             Cell(*reference->MethodsPage->MethodsTable, 1, "ERF"));
    // Its trail says what was measured, under the trail's first line.
    form->MethodsPage->ShowTrailOfSlot(2);
    QCOMPARE(dialogs.texts.size(), 1);
    const QStringList trail = dialogs.texts[0].split(QLatin1Char('\n'));
    QVERIFY(trail.size() > 2);
    QVERIFY2(trail[1].startsWith(QString::fromUtf8("Pomiar w wykopie")),
             qPrintable(dialogs.texts[0]));
    QVERIFY2(dialogs.texts[0].contains(QString::fromUtf8(
                 "głębokość zmierzona w wykopie 3,6 mm (z inspekcji 2,4 mm)")),
             qPrintable(dialogs.texts[0]));

    // Dropped, the plan and the methods are the inspection's again.
    QSignalSpy shown(form->FieldVerification, &VerificationPage::Shown);
    form->RepairPlan->findChild<QPushButton*>(QStringLiteral("PlanDropField"))
        ->click();
    QVERIFY(shown.count() > 0 || shown.wait(60000));
    QVERIFY(WaitForMethods(*form));
    QCOMPARE(form->FieldVerification->Summary->text(),
             QString::fromUtf8("Nie wczytano pomiarów z wykopów."));
    QCOMPARE(Cell(*form->MethodsPage->MethodsTable, 2, "ERF"), inspection_erf);
    QVERIFY(form->RepairPlan->plan().has_value());
    QCOMPARE(Cell(PlanTable(*form), 2, "Głębokość [mm]"),
             QStringLiteral("2,40"));
  }

  void AFileThatCannotBeReadKeepsTheLastGoodResult() {
    FakeDialogs dialogs;
    auto form = Computed(dialogs, QStringLiteral("zly.csv"), Tally());
    QVERIFY(LoadField(*form, dialogs, FieldPath()));
    QVERIFY(WaitForMethods(*form));
    const QString summary = form->FieldVerification->Summary->text();
    const QString erf = Cell(*form->MethodsPage->MethodsTable, 2, "ERF");
    dialogs.boxes.clear();

    const QString without_depth =
        WriteFile(dir_.filePath(QStringLiteral("bez_glebokosci.csv")),
                  "Nr wady,Uwagi\r\n2,brak\r\n");
    const QString missing = dir_.filePath(QStringLiteral("nie_ma.csv"));
    for (const QString& bad : {without_depth, missing}) {
      dialogs.boxes.clear();
      QVERIFY(LoadRefused(*form, dialogs, bad));
      QCOMPARE(dialogs.boxes.size(), std::size_t{1});
      QVERIFY(dialogs.boxes[0].error_icon);
      QCOMPARE(dialogs.boxes[0].caption, QStringLiteral("TUBALIS"));
      QVERIFY2(dialogs.boxes[0].text.contains(bad),
               qPrintable(dialogs.boxes[0].text));
      QCoreApplication::processEvents();
      QVERIFY(WaitForMethods(*form));
      QCOMPARE(form->FieldVerification->Summary->text(), summary);
      QCOMPARE(Cell(*form->MethodsPage->MethodsTable, 2, "ERF"), erf);
      QVERIFY(form->RepairPlan->field() != nullptr);
      QCOMPARE(Cell(PlanTable(*form), 2, "Głębokość [mm]"),
               QStringLiteral("3,60"));
    }
  }

  void ClosingWhileTheFileIsReadEndsCleanly() {
    FakeDialogs dialogs;
    auto form = Computed(dialogs, QStringLiteral("zamkniecie.csv"), Tally());
    dialogs.field_files.push_back(FieldPath());
    form->RepairPlan->findChild<QPushButton*>(QStringLiteral("PlanLoadField"))
        ->click();
    QVERIFY(form->RepairPlan->IsLoadingField());
    form->close();
    form.reset();
    tubalis::WindowWorkPool()->waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(dialogs.boxes.size(), std::size_t{0});
  }

  void TheMeasurementSheetGoesOutWithTheExcavationSheets() {
    FakeDialogs dialogs;
    auto form = Computed(dialogs, QStringLiteral("arkusz.csv"), Tally());
    auto* sheets = form->RepairPlan->findChild<QPushButton*>(
        QStringLiteral("PlanWriteDigSheets"));
    auto* message =
        form->RepairPlan->findChild<QLabel*>(QStringLiteral("PlanMessage"));
    const QString sheet = dir_.filePath(QStringLiteral("arkusz-pomiary.xlsx"));
    QFile::remove(sheet);
    sheets->click();
    QVERIFY2(QFileInfo::exists(sheet), qPrintable(message->text()));
    QVERIFY(dialogs.replace_asked.isEmpty());
    QVERIFY(message->text().contains(sheet));

    // Written again: the user is asked first, and "Nie" keeps the sheet.
    QFile written(sheet);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    written.close();
    QVERIFY(QFile::remove(sheet));
    QVERIFY(WriteFile(sheet, "wypełniony przez brygadę") == sheet);
    dialogs.replace_answers.push_back(false);
    sheets->click();
    QCOMPARE(dialogs.replace_asked, QStringList{sheet});
    QFile kept(sheet);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("wypełniony przez brygadę"));
    kept.close();
    QVERIFY(message->text().contains(QString::fromUtf8("nie zastąpiono")));

    // The sheet loaded back as the field file (nothing measured yet) is
    // never written over, and nobody is asked.
    QVERIFY(QFile::remove(sheet));
    QVERIFY(WriteFile(sheet, bytes.toStdString()) == sheet);
    QVERIFY(LoadField(*form, dialogs, sheet));
    dialogs.replace_asked.clear();
    sheets->click();
    QVERIFY(dialogs.replace_asked.isEmpty());
    QVERIFY2(message->text().contains(
                 QString::fromUtf8("to plik wczytanych pomiarów")),
             qPrintable(message->text()));
    QFile same(sheet);
    QVERIFY(same.open(QIODevice::ReadOnly));
    QCOMPARE(same.readAll(), bytes);
  }
};

QTEST_MAIN(FieldVerificationTest)
#include "field_verification_test.moc"
