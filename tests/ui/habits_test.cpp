// An engineer's habits on the new pages: the workbook saved where he
// chooses (its usual name offered, never over the data file), the file
// dialogs opening in the last folder with the previous run's reports
// first, and the window's trail of a defect in a cluster showing the
// cluster as the batch command's --explain does.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "methods/tolerance_trail.h"
#include "methods/trail.h"
#include "planning/job_plan.h"
#include "ui/dialogs.h"
#include "ui/form1.h"
#include "ui/methods_page.h"
#include "ui/plan_page.h"
#include "ui_test_support.h"

using tubalis::TForm1;
using namespace tubalis::testing;

namespace {


}  // namespace

class HabitsTest : public QObject {
  Q_OBJECT

 private:
  QString OpenExampleAndCompute(TForm1& form) {
    return tubalis::testing::OpenExampleAndCompute(form, dialogs_, dir_);
  }
  static QString Message(TForm1& form) {
    return form.RepairPlan->findChild<QLabel*>(QStringLiteral("PlanMessage"))
        ->text();
  }

  QTemporaryDir dir_;
  RecordingTextDialogs dialogs_;

 private slots:
  void init() { dialogs_ = RecordingTextDialogs(); }

  void TheWorkbookIsSavedWhereTheUserChooses() {
    TForm1 form(&dialogs_);
    const QString data = OpenExampleAndCompute(form);
    form.PageControl1->setCurrentWidget(form.RepairPlan);
    auto* write = form.RepairPlan->findChild<QPushButton*>(
        QStringLiteral("PlanWriteWorkbook"));
    // Cancelled: nothing written, and the line says so.
    dialogs_.workbook_files.push_back(QString());
    const QString usual = dir_.filePath(QStringLiteral("rura-wyniki.xlsx"));
    QFile::remove(usual);
    write->click();
    QCOMPARE(dialogs_.workbook_suggested, QStringList{usual});
    QVERIFY(!QFile::exists(usual));
    QCOMPARE(Message(form), QString::fromUtf8("Skoroszytu nie zapisano."));
    // Another name: written there.
    const QString other = dir_.filePath(QStringLiteral("inny.xlsx"));
    dialogs_.workbook_files.push_back(other);
    write->click();
    QVERIFY(QFile::exists(other));
    QVERIFY2(Message(form).startsWith(QStringLiteral("Zapisano ")),
             qPrintable(Message(form)));
    // Never over the data file.
    const QByteArray before = [&data] {
      QFile file(data);
      file.open(QIODevice::ReadOnly);
      return file.readAll();
    }();
    dialogs_.workbook_files.push_back(data);
    QVERIFY(!form.RepairPlan->WriteWorkbookFile());
    QFile file(data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(Message(form).contains(QString::fromUtf8("pliku danych")));
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void TheWindowsTrailShowsTheCluster() {
    TForm1 form(&dialogs_);
    // D 508, t 8: 100 mm apart on one clock, closer than 2 sqrt(D t).
    const QString path = WriteFile(
        dir_.filePath(QStringLiteral("blisko.txt")),
        DataFileBytes("508", {{1, "100.000", "3.0", "50.0", "20.0", "2.0", "8.0"},
                              {2, "100.150", "3.0", "50.0", "20.0", "3.0", "8.0"},
                              {3, "900.000", "3.0", "50.0", "20.0", "2.0", "8.0"}}));
    dialogs_.answers.push_back(path);
    form.show();
    ClickOpen(form);
    ClickCompute(form);
    WaitForMethods(form);
    QVERIFY(dialogs_.boxes.empty());
    const auto& plan = form.RepairPlan->plan();
    QVERIFY(!plan.has_value());  // not made until needed
    form.MethodsPage->ShowTrail(0);
    QVERIFY(plan.has_value());
    QVERIFY2(!plan->clusters.empty(), "two defects close together");
    const int slot = plan->clusters.front().member_slots.front();
    QCOMPARE(slot, 1);
    QCOMPARE(dialogs_.texts.size(), 1);
    const std::optional<tubalis::TrailCluster> cluster =
        tubalis::TrailClusterOf(form.job(), *plan, slot);
    // The defect, its cluster, then the sizing tolerance and DNV-RP-F101
    // Part A, as --explain.
    std::string expected = tubalis::ExplainDefect(
        form.job(), slot, form.LocaleSeparator(), std::nullopt, cluster);
    if (const auto tolerance = tubalis::TrailToleranceOf(form.job(), *plan, slot)) {
      expected += tubalis::ExplainTolerance(*tolerance, form.LocaleSeparator());
    }
    expected += tubalis::ExplainPartA(form.job(), *plan, plan->part_a, slot,
                                      form.LocaleSeparator());
    QCOMPARE(dialogs_.texts[0], QString::fromStdString(expected));
    QVERIFY(dialogs_.texts[0].contains(QString::fromUtf8("Klaster wad nr")));
  }

  // The real dialogs: the previous run's opens where the data file was
  // chosen, with the reports' filter first.
  void FileDialogsRememberTheFolderAndOfferReportsFirst() {
    QTemporaryDir other;
    const QString data = other.filePath(QStringLiteral("rura.txt"));
    QVERIFY(QFile::copy(QStringLiteral(TUBALIS_EXAMPLES "/rura.txt"), data));
    tubalis::TDialogs dialogs;
    QWidget parent;
    QTimer::singleShot(0, [&data] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      QCOMPARE(dialog->nameFilters().first(), QStringLiteral("txt (*.txt)"));
      dialog->selectFile(data);
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    QCOMPARE(dialogs.ChooseDataFile(&parent), std::optional<QString>(data));
    QString seen_folder;
    QString first_filter;
    QTimer::singleShot(0, [&seen_folder, &first_filter] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      seen_folder = dialog->directory().absolutePath();
      first_filter = dialog->nameFilters().first();
      dialog->reject();
    });
    QVERIFY(!dialogs.ChoosePreviousRun(&parent).has_value());
    QCOMPARE(seen_folder, QDir(other.path()).absolutePath());
    QCOMPARE(first_filter, QStringLiteral("Raporty inspekcji (*.csv *.xlsx)"));
  }
};

QTEST_MAIN(HabitsTest)
#include "habits_test.moc"
