// The sizing tolerance in the window: its fields at the top of "plan
// napraw" (comma or point, bad values refused, the last good plan kept),
// the order "kolejność", and the ERF at tolerance and PoE on "metody" with
// the tolerance's part of the trail.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <vector>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "job/data_file.h"
#include "methods/defect_input.h"
#include "methods/exceedance.h"
#include "ui/form1.h"
#include "ui/methods_page.h"
#include "ui/plan_page.h"
#include "ui_test_support.h"

using tubalis::Job;
using tubalis::PlanPage;
using tubalis::TForm1;
using namespace tubalis::testing;

namespace {


}  // namespace

// Tests the repair plan's tolerance fields, its order by years to the target PoE, and the
// tolerance's columns and trail on "metody". Before each test, init copies the bundled example
// into the shared temporary folder and computes a fresh Job. Two tests build a PlanPage on that
// Job and read its plan back after each field or combo change. The third drives the whole window
// through RecordingTextDialogs to open and compute that same copy. It then checks each row against
// values recomputed with the assessment functions.
class TolerancePageTest : public QObject {
  Q_OBJECT

 private slots:
  // The ERF at tolerance: the governing method at depth + 10 % of the wall.
  static void MethodInputCheck(const Job& job, int row, tubalis::TResultTable* table,
                               int column) {
    // Table row r is taken to show Defects[r + 1].
    const tubalis::TDefect& d = job.Defects[row + 1];
    tubalis::MethodInput input =
        tubalis::MethodInputFor(job, d, std::nullopt);
    // The method inputs are reassessed with the depth raised by a tenth of the wall: a defect 2.1
    // mm deep in an 8.1 mm wall is assessed at 2.91 mm.
    input.depth = d.Depth + 0.1 * d.Wall;
    const tubalis::MethodSet at = tubalis::AssessAllMethods(input);
    // Without a governing method there is no ERF to compare, so the row passes unchecked.
    if (!at.governing) return;
    const double erf = *at[*at.governing].erf;
    // A comma in the cell is turned into a point so the text matches QString::number at three
    // decimals whatever the window's decimal mark.
    QCOMPARE(CellText(*table, row, column).replace(QLatin1Char(','),
                                                 QLatin1Char('.')),
             QString::number(erf, 'f', 3));
  }

  // Runs before each test, so edits made by one test never reach the next; CopyExample writes over
  // the earlier copy.
  void init() {
    QVERIFY(dir_.isValid());
    const QString data = CopyExample(dir_);
    QVERIFY(!data.isEmpty());
    job_ = std::make_unique<Job>();
    tubalis::test_support::ComputeExample(*job_, data.toStdString());
  }

  // The defaults are no tolerance percent, certainty 80 and target PoE 1e-3.
  void FieldsTakeCommaOrPointAndRefuseBadValues() {
    PlanPage page(*job_);
    page.show();
    QVERIFY(page.plan().has_value());
    // The plan is read anew on each call, since every accepted edit gives the page a new plan.
    const auto& t = [&page] { return page.plan()->settings.tolerance; };
    QVERIFY(!t().percent.has_value());
    QCOMPARE(t().certainty, 80.0);
    QCOMPARE(t().target_poe, 1e-3);
    auto* tolerance = page.findChild<QLineEdit*>(QStringLiteral("PlanTolerance"));
    auto* certainty = page.findChild<QLineEdit*>(QStringLiteral("PlanCertainty"));
    auto* target = page.findChild<QLineEdit*>(QStringLiteral("PlanTargetPoe"));
    auto* spread = page.findChild<QLineEdit*>(QStringLiteral("PlanGrowthSd"));
    auto* message = page.findChild<QLabel*>(QStringLiteral("PlanMessage"));
    tolerance->setText(QStringLiteral("12,5"));
    QCOMPARE(*t().percent, 12.5);
    certainty->setText(QStringLiteral("90.0"));
    QCOMPARE(t().certainty, 90.0);
    target->setText(QStringLiteral("0,0001"));
    QCOMPARE(t().target_poe, 1e-4);
    spread->setText(QStringLiteral("0,05"));
    QCOMPARE(*t().growth_sd, 0.05);
    // Refused: the message says why, the plan shown is the last good one.
    for (const auto& [field, text] :
         std::vector<std::pair<QLineEdit*, QString>>{
             {tolerance, QStringLiteral("100")},
             {tolerance, QStringLiteral("abc")},
             {certainty, QStringLiteral("0")},
             {target, QStringLiteral("1")},
             {spread, QStringLiteral("-0,1")}}) {
      // Each bad value is tried alone from a good state, and restoring it clears the refusal
      // before the next one.
      const QString before = field->text();
      field->setText(text);
      QVERIFY2(message->text().contains(QString::fromUtf8("Nie przyjęto")),
               qPrintable(message->text()));
      // Both checks run after every refusal, including those of other fields, so a refused value
      // leaves the whole plan at its last good state.
      QCOMPARE(*t().percent, 12.5);
      QCOMPARE(t().target_poe, 1e-4);
      field->setText(before);
    }
    QVERIFY(!message->text().contains(QString::fromUtf8("Nie przyjęto")));
    // "tolerancja 12" matches whether the message writes 12,5 or 12.5.
    QVERIFY(message->text().contains(QString::fromUtf8("tolerancja 12")));
  }

  void TheOrderComboOrdersByTheYearsToTheTargetPoe() {
    PlanPage page(*job_);
    page.show();
    auto* order = page.findChild<QComboBox*>(QStringLiteral("PlanOrder"));
    QCOMPARE(order->count(), 2);
    // The second entry of the combo is the PoE order.
    order->setCurrentIndex(1);
    QCOMPARE(page.plan()->settings.order, tubalis::PlanOrder::kPoe);
    auto* table = page.findChild<tubalis::TResultTable*>(QStringLiteral("PlanTable"));
    const int years =
        ColumnTitled(*table, QString::fromUtf8("Lata do docelowego PoE"));
    QVERIFY(years >= 0);
    // 0 first, then finite ones rising, "ponad 100" last.
    int kind = 0;
    double last = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
      const QString text = CellText(*table, row, years).replace(
          QLatin1Char(','), QLatin1Char('.'));
      // Each cell is ranked 0 for "0", 1 for a finite count and 2 for "ponad 100". "0", "3.2",
      // "7", "ponad 100" passes; "7" before "3.2" fails the check on finite counts.
      const int k = text == QStringLiteral("0") ? 0
                    : text == QString::fromUtf8("ponad 100") ? 2
                                                            : 1;
      QVERIFY(k >= kind);
      if (k == 1 && kind == 1) QVERIFY(text.toDouble() >= last);
      if (k == 1) last = text.toDouble();
      kind = k;
    }
  }

  void MethodsPageShowsErfAtToleranceAndPoeOfTheGoverningMethod() {
    TForm1 form(&dialogs_);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QString path = dir_.filePath(QStringLiteral("rura.txt"));
    // The dialog is answered with the copy that init made in dir_.
    dialogs_.answers.push_back(path);
    ClickOpen(form);
    ClickCompute(form);
    WaitForMethods(form);
    // The tolerance's columns stand in the methods' table itself.
    tubalis::TResultTable* table = form.MethodsPage->MethodsTable;
    const int nr = ColumnTitled(*table, QStringLiteral("nr"));
    const int at_tolerance =
        ColumnTitled(*table, QString::fromUtf8("ERF przy tolerancji"));
    const int poe_column = ColumnTitled(*table, QStringLiteral("PoE"));
    QVERIFY(nr >= 0);
    QCOMPARE(HeaderText(*table, at_tolerance).replace(
                 QLatin1Char('\n'), QLatin1Char(' ')),
             QString::fromUtf8("ERF przy tolerancji"));
    QCOMPARE(HeaderText(*table, poe_column),
             QStringLiteral("PoE"));
    QCOMPARE(table->rowCount(), form.MethodsPage->MethodsTable->rowCount());
    const auto& sets = form.MethodsPage->Sets();
    const Job& job = form.job();
    // The expected PoE text uses the window's own decimal mark.
    const char mark = form.LocaleSeparator();
    for (int row = 0; row < static_cast<int>(sets.size()); ++row) {
      const tubalis::TDefect& d = job.Defects[row + 1];
      const auto& set = sets[static_cast<std::size_t>(row)];
      if (!set.governing) continue;
      // The sd is derived from a tolerance of 10 % of the wall at certainty 80. The PoE is that of
      // the governing method's allowable depth.
      const double sd = tubalis::DepthSd(0.1 * d.Wall, 80);
      const double poe = tubalis::ProbabilityOfExceedance(
          d.Depth, sd, *set[*set.governing].allowable_depth);
      QCOMPARE(CellText(*table, row, nr), QString::number(d.Nr));
      MethodInputCheck(job, row, table, at_tolerance);
      QCOMPARE(CellText(*table, row, poe_column),
               QString::fromStdString(tubalis::PoeText(poe, mark)));
    }
    // The trail ends with the tolerance's part.
    form.MethodsPage->ShowTrail(0);
    QVERIFY(!dialogs_.texts.empty());
    QVERIFY(dialogs_.texts.back().contains(
        QString::fromUtf8("PoE = 1 − Φ((d_dop − d) / sd)")));
    QVERIFY(dialogs_.texts.back().contains(QStringLiteral("sd = ")));
  }

 private:
  // A single folder serves every test; each init copies the example into it again.
  QTemporaryDir dir_;
  std::unique_ptr<Job> job_;
  // Its queues and recorded texts persist from one test to the next.
  RecordingTextDialogs dialogs_;
};

QTEST_MAIN(TolerancePageTest)
#include "tolerance_page_test.moc"
