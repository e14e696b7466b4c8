// The window's parts of the plan for the field: the basis chosen on the
// page "metody" plans the repairs too, and the page "plan napraw" lists the
// defects under a repair apart, under "pod naprawą", with every line
// located for the crew.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "assessment/pressure.h"
#include "tally/tally.h"
#include "ui/form1.h"
#include "ui/mask_edit.h"
#include "ui/methods_page.h"
#include "ui/plan_page.h"
#include "ui_test_support.h"

using tubalis::AssessmentBasis;
using tubalis::Job;
using tubalis::PlanPage;
using tubalis::TForm1;
using namespace tubalis::testing;

class FieldPlanTest : public QObject {
  Q_OBJECT

 private:
  static QString Text(const QTableView* table, int row, int column) {
    return CellText(*table, row, column);
  }

  FakeDialogs dialogs_;

 private slots:
  void PlanPageListsTheRepairedApart() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pole.csv"));
    QVERIFY(QFile::copy(QStringLiteral(TUBALIS_TEST_DATA "/tally/field_plan.csv"),
                        path));
    Job job;
    tubalis::test_support::LoadTallyAtSmys360(job, path.toStdString());
    PlanPage page(job);
    page.show();
    QVERIFY(page.plan().has_value());
    auto* table = page.findChild<tubalis::TResultTable*>(QStringLiteral("PlanTable"));
    // The cluster (4, 5) and defects 2, 3, 7; a title row; defects 1 and 6.
    QCOMPARE(table->rowCount(), 4 + 1 + 2);
    QCOMPARE(Text(table, 4, 0), QString::fromUtf8("pod naprawą"));
    QCOMPARE(table->columnSpan(4, 0), table->columnCount());
    QCOMPARE(Text(table, 5, 0), QStringLiteral("1"));
    QCOMPARE(Text(table, 6, 0), QStringLiteral("6"));
    const int to_weld =
        ColumnTitled(*table, QString::fromUtf8("Od spoiny w górę [m]"));
    QVERIFY(to_weld >= 0);
    const int marker = ColumnTitled(*table, QString::fromUtf8("Znacznik w górę"));
    const int from_marker =
        ColumnTitled(*table, QString::fromUtf8("Od znacznika [m]"));
    const int regions = ColumnTitled(*table, QStringLiteral("Obszary"));
    // Defect 1: 1.25 m from its weld, AGM 1 8.25 m upstream, under the wrap.
    QCOMPARE(Text(table, 5, to_weld), QStringLiteral("1.250"));
    QCOMPARE(Text(table, 5, marker),
             QStringLiteral("AGM: AGM 1 - AT ROAD CROSSING"));
    QCOMPARE(Text(table, 5, from_marker), QStringLiteral("8.250"));
    QCOMPARE(Text(table, 5, regions), QString::fromUtf8("opaska kompozytowa"));
    // The internal defect 2 under the same wrap stays in the plan, marked.
    bool marked = false;
    for (int row = 0; row < 4; ++row) {
      if (Text(table, row, 0) == QStringLiteral("2")) {
        marked = Text(table, row, regions) ==
                 QString::fromUtf8("opaska kompozytowa");
      }
    }
    QVERIFY(marked);
    // The button writes the sheets of the plan shown: the cluster (4, 5)
    // and defect 3 reach ERF 1.
    auto* sheets = page.findChild<QPushButton*>(QStringLiteral("PlanWriteDigSheets"));
    QVERIFY(sheets != nullptr);
    QCOMPARE(sheets->text(), QString::fromUtf8("Karty wykopów (PDF)"));
    sheets->click();
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("pole-wykopy.pdf"))));
    auto* message = page.findChild<QLabel*>(QStringLiteral("PlanMessage"));
    QVERIFY2(message->text().endsWith(QString::fromUtf8("(wykopów: 2)")),
             qPrintable(message->text()));
  }

  void TheBasisOfTheMethodsPageDrivesThePlan() {
    TForm1 form(&dialogs_);
    QVERIFY(ShowActive(form));
    QTemporaryDir dir;
    OpenExampleAndCompute(form, dialogs_, dir);
    QVERIFY(dialogs_.boxes.empty());
    auto* basis = form.MethodsPage->findChild<QComboBox*>(
        QStringLiteral("MethodsBasis"));
    QVERIFY(basis != nullptr);
    // lowest, the three methods and DNV-RP-F101 Part A.
    QCOMPARE(basis->count(), 5);
    QCOMPARE(basis->itemText(2), QString::fromUtf8("zmodyfikowana B31G"));
    QCOMPARE(basis->itemText(4), QString::fromUtf8("DNV-RP-F101 cz. A"));
    basis->setCurrentIndex(2);
    QVERIFY(WaitForMethods(form));
    form.RepairPlan->Recompute();
    QVERIFY(form.RepairPlan->plan().has_value());
    QCOMPARE(form.RepairPlan->plan()->settings.basis,
             AssessmentBasis::kModifiedB31g);
    const int last = ColumnTitled(*form.MethodsPage->MethodsTable,
                                  QString::fromUtf8("Metoda rozstrzygająca"));
    QVERIFY(last >= 0);
    for (int row = 0; row < form.MethodsPage->MethodsTable->rowCount(); ++row) {
      const QString governing =
          CellText(*form.MethodsPage->MethodsTable, row, last);
      QVERIFY2(governing == QString::fromUtf8("zmodyfikowana B31G") ||
                   governing.contains(QString::fromUtf8("nie ma zastosowania")),
               qPrintable(governing));
    }
    for (const auto& plan = *form.RepairPlan->plan();
         const tubalis::MethodSet& set : plan.sets) {
      if (set[tubalis::Method::kModifiedB31g].applicable) {
        QCOMPARE(set.governing, tubalis::Method::kModifiedB31g);
      }
    }
  }
  // examples/raport.csv gives neither SMYS nor an operating pressure: both
  // fields are marked until the user types his own.
  void AssumedValuesAreMarkedBesideTheirFields() {
    TForm1 form(&dialogs_);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raport.csv"));
    QVERIFY(QFile::copy(QStringLiteral(TUBALIS_EXAMPLES "/raport.csv"), path));
    dialogs_.answers.push_back(path);
    ClickOpen(form);
    QVERIFY(dialogs_.boxes.empty());
    QCOMPARE(form.Label8->text(), QStringLiteral("[MPa]*"));
    QVERIFY(form.Label8->toolTip().contains(QString::fromUtf8("nie podaje SMYS")));
    QCOMPARE(form.Label6->text(), QStringLiteral("[MPa]*"));
    form.MaskEdit2->SetText(QStringLiteral("415,0"));
    QCOMPARE(form.Label8->text(), QStringLiteral("[MPa]"));
    QCOMPARE(form.Label6->text(), QStringLiteral("[MPa]*"));
    form.MaskEdit1->SetText(QStringLiteral(" 5,0"));
    QCOMPARE(form.Label6->text(), QStringLiteral("[MPa]"));
    // A text file's values are the user's by its design: no mark.
    const QString text = dir.filePath(QStringLiteral("rura.txt"));
    QVERIFY(QFile::copy(QStringLiteral(TUBALIS_EXAMPLES "/rura.txt"), text));
    dialogs_.answers.push_back(text);
    ClickOpen(form);
    QCOMPARE(form.Label8->text(), QStringLiteral("[MPa]"));
    QCOMPARE(form.Label6->text(), QStringLiteral("[MPa]"));
  }
};

QTEST_MAIN(FieldPlanTest)
#include "field_plan_test.moc"
