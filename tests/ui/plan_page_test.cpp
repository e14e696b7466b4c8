// The page "plan napraw": its fields recompute the plan at once, bad values
// are refused with a message, and the button writes the workbook.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "job/data_file.h"
#include "methods/methods.h"
#include "planning/dig_sheets.h"
#include "planning/job_workbook.h"
#include "ui/plan_page.h"
#include "ui_test_support.h"

using tubalis::Job;
using tubalis::PlanPage;
using tubalis::testing::CellBackground;
using tubalis::testing::CellText;
using tubalis::testing::ColumnTitled;

class PlanPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    const QString data = tubalis::testing::CopyExample(dir_);
    QVERIFY(!data.isEmpty());
    job_ = std::make_unique<Job>();
    tubalis::test_support::ComputeExample(*job_, data.toStdString());
  }

  void ShowsTheRepairPlanWhenShown() {
    PlanPage page(*job_);
    page.show();
    QVERIFY(page.plan().has_value());
    auto* table = page.findChild<tubalis::TResultTable*>(QStringLiteral("PlanTable"));
    QCOMPARE(static_cast<std::size_t>(table->rowCount()),
             page.plan()->repair_order.size());
    QCOMPARE(page.plan()->settings.growth_mm_per_year, 0.4);
  }

  void DefectsBeyondEveryLimitHeadThePlanInRed() {
    PlanPage page(*job_);
    page.show();
    page.WaitForPlan();
    auto* table = page.findChild<tubalis::TResultTable*>(QStringLiteral("PlanTable"));
    const char* numbers[] = {"9", "35", "42"};
    const int life = ColumnTitled(*table, QString::fromUtf8("Trwałość [lata]"));
    const int governing =
        ColumnTitled(*table, QString::fromUtf8("Metoda rozstrzygająca"));
    for (int row = 0; row < 3; ++row) {
      QCOMPARE(CellText(*table, row, 0), QString::fromLatin1(numbers[row]));
      QCOMPARE(CellText(*table, row, life), QString::fromUtf8("0 (natychmiast)"));
      QCOMPARE(CellText(*table, row, governing), QString::fromUtf8("żadna"));
      // No ERF is defined, and the cell says so rather than stand empty.
      QCOMPARE(CellText(*table, row, ColumnTitled(*table, QStringLiteral("ERF"))),
               QStringLiteral("-"));
      for (int column = 0; column < table->columnCount(); ++column) {
        QVERIFY(CellBackground(*table, row, column).style() != Qt::NoBrush);
      }
    }
    // A line with a life left is not marked.
    const int last = table->rowCount() - 1;
    QVERIFY(CellText(*table, last, life) != QString::fromUtf8("0 (natychmiast)"));
    QCOMPARE(CellBackground(*table, last, 0).style(), Qt::NoBrush);
  }

  void AChangeRecomputesAtOnce() {
    PlanPage page(*job_);
    page.show();
    page.findChild<QLineEdit*>(QStringLiteral("PlanGrowth"))
        ->setText(QStringLiteral("0.25"));
    QCOMPARE(page.plan()->settings.growth_mm_per_year, 0.25);
    page.findChild<QComboBox*>(QStringLiteral("PlanRule"))->setCurrentIndex(1);
    QCOMPARE(page.plan()->settings.rule, tubalis::InteractionRule::kSixT);
    page.findChild<QLineEdit*>(QStringLiteral("PlanDate"))
        ->setText(QStringLiteral("2024-05-01"));
    QVERIFY(page.plan()->settings.date.has_value());
    auto* table = page.findChild<tubalis::TResultTable*>(QStringLiteral("PlanTable"));
    QVERIFY(!CellText(*table, 0, ColumnTitled(*table, QStringLiteral("Data naprawy")))
                 .isEmpty());
  }

  void BadValuesAreRefusedWithAMessage() {
    PlanPage page(*job_);
    page.show();
    auto* message = page.findChild<QLabel*>(QStringLiteral("PlanMessage"));
    auto* growth = page.findChild<QLineEdit*>(QStringLiteral("PlanGrowth"));
    growth->setText(QStringLiteral("-0.1"));
    QVERIFY(message->text().contains(QString::fromUtf8("ujemne")));
    QCOMPARE(page.plan()->settings.growth_mm_per_year, 0.4);  // the last good
    growth->setText(QStringLiteral("0.4"));
    page.findChild<QLineEdit*>(QStringLiteral("PlanDate"))
        ->setText(QStringLiteral("2023-02-29"));
    // The form is right; the day does not exist, and the message says so.
    QVERIFY(message->text().contains(QString::fromUtf8("nie ma w kalendarzu")));
    QVERIFY(!page.plan()->settings.date.has_value());
  }

  // Shown again, or Enter pressed on the same value: the plan stands (a
  // plan of 21 000 defects takes 0.3 s). A new value makes it again.
  void APlanIsMadeAgainOnlyWhenItsInputsChange() {
    PlanPage page(*job_);
    page.show();
    const tubalis::MethodSet* before = page.plan()->sets.data();
    page.hide();
    page.show();
    auto* growth = page.findChild<QLineEdit*>(QStringLiteral("PlanGrowth"));
    QTest::keyClick(growth, Qt::Key_Return);
    QCOMPARE(page.plan()->sets.data(), before);
    growth->setText(QStringLiteral("0.3"));
    QVERIFY(page.plan()->sets.data() != before);
    QCOMPARE(page.plan()->settings.growth_mm_per_year, 0.3);
  }

  // The excavation sheets are drawn off the window's thread: the window
  // goes on handling its events meanwhile, and a plan made again in the
  // meantime does not reach the file.
  void TheExcavationSheetsAreWrittenWhileTheWindowGoesOn() {
    PlanPage page(*job_);
    page.show();
    const std::size_t dug =
        tubalis::DigSheetEntries(*page.plan(), tubalis::DigSheetOptions{}).size();
    QVERIFY(dug >= 3);  // defects 9, 35 and 42 at least
    const QString sheets = dir_.filePath(QStringLiteral("rura-wykopy.pdf"));
    QFile::remove(sheets);
    auto* growth = page.findChild<QLineEdit*>(QStringLiteral("PlanGrowth"));
    bool handled = false;
    QTimer::singleShot(0, &page, [&] {
      handled = true;
      growth->setText(QStringLiteral("5"));  // far more excavations
    });
    QVERIFY(page.WriteDigSheetsFile());
    QVERIFY(handled);
    QVERIFY(QFile::exists(sheets));
    auto* message = page.findChild<QLabel*>(QStringLiteral("PlanMessage"));
    QVERIFY2(message->text().endsWith(
                 QString::fromUtf8("(wykopów: %1)").arg(dug)),
             qPrintable(message->text()));
    QCOMPARE(page.plan()->settings.growth_mm_per_year, 5.0);
    QVERIFY(page.findChild<QPushButton*>(QStringLiteral("PlanWriteDigSheets"))
                ->isEnabled());
  }

  // A file name is the user's text, never markup: "<b>x</b>" is shown with
  // its brackets in the message of a workbook not written.
  void AFileNameIsShownAsPlainText() {
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("<b>x<")));
    const QString data = dir_.filePath(QStringLiteral("<b>x</b>.txt"));
    QFile::remove(data);
    QVERIFY(QFile::copy(QStringLiteral(TUBALIS_EXAMPLES "/rura.txt"), data));
    Job job;
    tubalis::test_support::ComputeExample(job,
                                          QFile::encodeName(data).toStdString());
    PlanPage page(job);
    page.show();
    // A folder where the workbook would go: refused with its name.
    const QString workbook = dir_.filePath(QStringLiteral("<b>x</b>-wyniki.xlsx"));
    QVERIFY(QDir().mkpath(workbook));
    QVERIFY(!page.WriteWorkbookFile());
    auto* message = page.findChild<QLabel*>(QStringLiteral("PlanMessage"));
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QVERIFY2(message->text().contains(QStringLiteral("<b>x</b>-wyniki.xlsx")),
             qPrintable(message->text()));
  }

  void TheButtonWritesTheWorkbook() {
    PlanPage page(*job_);
    page.show();
    const QString workbook = dir_.filePath(QStringLiteral("rura-wyniki.xlsx"));
    QFile::remove(workbook);
    page.findChild<QPushButton*>(QStringLiteral("PlanWriteWorkbook"))->click();
    QVERIFY(QFile::exists(workbook));
    // A directory at the name: a clear message, no crash.
    QFile::remove(workbook);
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("rura-wyniki.xlsx")));
    QVERIFY(!page.WriteWorkbookFile());
    auto* message = page.findChild<QLabel*>(QStringLiteral("PlanMessage"));
    QVERIFY(message->text().contains(QStringLiteral("rura-wyniki.xlsx")));
    QDir(dir_.path()).rmdir(QStringLiteral("rura-wyniki.xlsx"));
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<Job> job_;
};

QTEST_MAIN(PlanPageTest)
#include "plan_page_test.moc"
