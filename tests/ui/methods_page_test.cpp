// The result page "metody": the three methods beside B31G for every defect,
// the SMTS field and its refilling, the ERF mark and the calculation trail.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <cmath>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/number_forms.h"
#include "methods/defect_input.h"
#include "methods/dnv_part_a.h"
#include "methods/exceedance.h"
#include "methods/methods.h"
#include "ui/dialogs.h"
#include "ui/work_pool.h"
#include "ui/form1.h"
#include "ui/mask_edit.h"
#include "ui/methods_page.h"
#include "ui/plan_page.h"
#include "ui_test_support.h"

using tubalis::FormatFixed;
using tubalis::Method;
using tubalis::TForm1;
using namespace tubalis::testing;

namespace {

struct ShownText {
  QString caption;
  QString text;
};

// FakeDialogs that also records the text dialogs.
class TextDialogs : public FakeDialogs {
 public:
  void ShowText(QWidget*, const QString& caption,
                const QString& text) override {
    texts.push_back({caption, text});
  }
  std::vector<ShownText> texts;
};

}  // namespace

class MethodsPageTest : public QObject {
  Q_OBJECT

 private:
  void Show(TForm1& form) { QVERIFY(ShowActive(form)); }
  void OpenExample(TForm1& form, QTemporaryDir& dir) {
    OpenThroughButton(form, dialogs_, CopyExample(dir));
  }
  // A number as the window writes it.
  QString Fixed(const TForm1& form, double x, int digits) {
    return QString::fromStdString(tubalis::Cp1250ToUtf8(FormatFixed(
        x, {.precision = 15, .digits = digits,
            .decimal = form.LocaleSeparator()})));
  }
  QString Sep(const TForm1& form) {
    return QString(QLatin1Char(form.LocaleSeparator()));
  }
  QString Cell(const TForm1& form, int row, int column) {
    return CellText(*form.MethodsPage->MethodsTable, row, column);
  }
  // The column of the page's table titled `title` (two lines read as one).
  static int Column(const TForm1& form, const QString& title) {
    const int column = ColumnTitled(*form.MethodsPage->MethodsTable, title);
    if (column < 0) qWarning("no column %s", qPrintable(title));
    return column;
  }
  static QString PsTitle(int method) {
    const char* names[] = {"B31G", "zmodyfikowana B31G", "DNV-RP-F101"};
    return QStringLiteral("Ps %1 [MPa]").arg(QString::fromUtf8(names[method]));
  }
  static QString ErfTitle(int method) {
    const char* names[] = {"B31G", "zmodyfikowana B31G", "DNV-RP-F101"};
    return QStringLiteral("ERF %1").arg(QString::fromUtf8(names[method]));
  }
  static QString GoverningTitle() {
    return QString::fromUtf8("Metoda rozstrzygająca");
  }

  TextDialogs dialogs_;

 private slots:
  void init() { dialogs_ = TextDialogs(); }

  void IsTheFifthPageAndLeavesTheWindowSizes() {
    TForm1 form(&dialogs_);
    Show(form);
    QCOMPARE(form.size(), QSize(form.Scaled(945), form.Scaled(81)));
    QTemporaryDir dir;
    OpenExample(form, dir);
    // The fifth page stands after the four from the start (the plan, the
    // comparison and the verification after it), hidden with them until
    // the first computation.
    QCOMPARE(form.PageControl1->count(), 8);
    ClickCompute(form);
    WaitForMethods(form);
    QVERIFY(dialogs_.boxes.empty());
    QCOMPARE(form.size(), QSize(form.Scaled(945), form.Scaled(633)));
    QCOMPARE(form.PageControl1->count(), 8);
    QCOMPARE(form.PageControl1->tabText(4), QStringLiteral("metody"));
    QCOMPARE(form.PageControl1->widget(4),
             static_cast<QWidget*>(form.MethodsPage));
    form.PageControl1->setCurrentIndex(4);
    QCoreApplication::processEvents();
    QCOMPARE(form.size(), QSize(form.Scaled(945), form.Scaled(633)));
    // Computing again adds no page.
    ClickCompute(form);
    WaitForMethods(form);
    QCOMPARE(form.PageControl1->count(), 8);
  }

  void RowsHoldTheMethodsOfTheExample() {
    TForm1 form(&dialogs_);
    Show(form);
    QTemporaryDir dir;
    OpenExample(form, dir);
    ClickCompute(form);
    WaitForMethods(form);
    QVERIFY(dialogs_.boxes.empty());
    const tubalis::Job& job = form.job();
    QCOMPARE(form.MethodsPage->MethodsTable->rowCount(), job.DefectCount);
    // Defect 1 of the example: D 508, t 8.7, d 1.3, L 1264, SMYS 360 (SMTS
    // 460 from the grade table), MAOP the design pressure.
    QCOMPARE(Cell(form, 0, Column(form, QStringLiteral("nr"))),
             QStringLiteral("1"));
    QCOMPARE(Cell(form, 0, Column(form, QStringLiteral("d/t"))),
             QStringLiteral("0") + Sep(form) +
                 QStringLiteral("149"));  // 1.3 / 8.7
    QCOMPARE(Cell(form, 0, Column(form, QStringLiteral("L [mm]"))),
             QStringLiteral("1264") + Sep(form) + QStringLiteral("0"));
    const double D = 508, t = 8.7, d = 1.3, L = 1264, maop = job.Maop;
    // B31G-1991: A = 0.893 L / sqrt(D t) = 16.98 > 4, the long form.
    const double b31g = 0.72 * 2 * 1.1 * 360 * t / D * (1 - d / t);
    // Modified B31G: z = L^2 / (D t) = 361.5 > 50, M = 0.032 z + 3.3.
    const double z = L * L / (D * t);
    const double m = 0.032 * z + 3.3;
    const double modified = 0.72 * 2 * (360 + 69) * t / D *
                            (1 - 0.85 * d / t) / (1 - 0.85 * (d / t) / m);
    // DNV-RP-F101: Q = sqrt(1 + 0.31 (L / sqrt(D t))^2).
    const double q = std::sqrt(1 + 0.31 * L * L / (D * t));
    const double dnv = 0.9 * 0.72 * 2 * t * 460 / (D - t) * (1 - d / t) /
                       (1 - (d / t) / q);
    const double ps[] = {b31g, modified, dnv};
    for (int m_index = 0; m_index < 3; ++m_index) {
      QCOMPARE(Cell(form, 0, Column(form, PsTitle(m_index))),
               Fixed(form, ps[m_index], 3));
      QCOMPARE(Cell(form, 0, Column(form, ErfTitle(m_index))),
               Fixed(form, maop / ps[m_index], 3));
    }
    // Governing: the lowest Ps of the three.
    const int lowest = static_cast<int>(std::min_element(ps, ps + 3) - ps);
    const char* names[] = {"B31G", "zmodyfikowana B31G", "DNV-RP-F101"};
    QCOMPARE(Cell(form, 0, Column(form, GoverningTitle())),
             QString::fromLatin1(names[lowest]));
    // The job's own results are untouched by the page.
    QCOMPARE(form.PageControl1->count(), 8);
  }

  void MarksRowsWhoseGoverningErfReachesOne() {
    TForm1 form(&dialogs_);
    Show(form);
    QTemporaryDir dir;
    OpenExample(form, dir);
    ClickCompute(form);
    WaitForMethods(form);
    const auto& sets = form.MethodsPage->Sets();
    QCOMPARE(static_cast<int>(sets.size()), form.job().DefectCount);
    int marked = 0;
    for (int row = 0; row < static_cast<int>(sets.size()); ++row) {
      const QBrush brush =
          CellBackground(*form.MethodsPage->MethodsTable, row, 0);
      // A defect to be repaired at once is marked too (defects 9, 35, 42
      // of the example: no method applies, no ERF).
      const tubalis::MethodInput in = tubalis::MethodInputFor(
          form.job(), form.job().Defects[row + 1], std::nullopt);
      const bool reaches =
          tubalis::GoverningErfReachesOne(sets[row]) ||
          tubalis::RepairAtOnceOf(sets[row], in.depth, in.wall, in.maop) !=
              tubalis::RepairAtOnce::kNone;
      QCOMPARE(brush.style() != Qt::NoBrush, reaches);
      marked += reaches;
    }
    // The example has defects on both sides of the mark.
    QVERIFY(marked > 0);
    QVERIFY(marked < form.job().DefectCount);
  }

  void DefectsBeyondEveryLimitAreMarkedForRepairAtOnce() {
    TForm1 form(&dialogs_);
    Show(form);
    QTemporaryDir dir;
    OpenExample(form, dir);
    ClickCompute(form);
    WaitForMethods(form);
    for (const int nr : {9, 35, 42}) {
      const int row = nr - 1;  // the example's defects are numbered 1, 2, ...
      QCOMPARE(Cell(form, row, Column(form, QStringLiteral("nr"))),
               QString::number(nr));
      QCOMPARE(Cell(form, row, Column(form, GoverningTitle())),
               QString::fromUtf8("żadna"));
      QVERIFY(CellBackground(*form.MethodsPage->MethodsTable, row, 0).style() !=
              Qt::NoBrush);
    }
  }

  void SmtsFieldFollowsSmysUntilTheUserTypes() {
    TForm1 form(&dialogs_);
    Show(form);
    tubalis::TMaskEdit* smts = form.MethodsPage->MaskEditSmts;
    // SMYS 360 is grade L360: SMTS 460.
    QCOMPARE(smts->Text(), QStringLiteral("460") + Sep(form) +
                               QStringLiteral("0"));
    form.MaskEdit2->SetText(QStringLiteral("415") + Sep(form) +
                            QStringLiteral("0"));
    QCOMPARE(smts->Text(), QStringLiteral("520") + Sep(form) +
                               QStringLiteral("0"));
    // An SMYS the grade table does not know leaves the field empty.
    form.MaskEdit2->SetText(QStringLiteral("300") + Sep(form) +
                            QStringLiteral("0"));
    QVERIFY(!smts->Text().contains(QRegularExpression(QStringLiteral("\\d"))));
    // The user's own value stays when SMYS changes again.
    form.MaskEdit2->SetText(QStringLiteral("360") + Sep(form) +
                            QStringLiteral("0"));
    smts->setFocus();
    QTest::keyClick(smts, Qt::Key_Home);
    QTest::keyClicks(smts, QStringLiteral("5"));
    QTest::keyClick(smts, Qt::Key_Return);  // applied at Enter
    WaitForMethods(form);
    QCOMPARE(smts->Text(), QStringLiteral("560") + Sep(form) +
                               QStringLiteral("0"));
    QCOMPARE(form.MethodsPage->UserSmts(), std::optional<double>(560.0));
    form.MaskEdit2->SetText(QStringLiteral("415") + Sep(form) +
                            QStringLiteral("0"));
    QCOMPARE(smts->Text(), QStringLiteral("560") + Sep(form) +
                               QStringLiteral("0"));
  }

  void SmtsChangeRecomputesThePageAtOnce() {
    TForm1 form(&dialogs_);
    Show(form);
    QTemporaryDir dir;
    OpenExample(form, dir);
    ClickCompute(form);
    WaitForMethods(form);
    const double reduction = form.job().Defects[1].Reduction;
    const auto dnv_ps = [&form] {
      return form.MethodsPage->Sets()[0][Method::kDnvRpF101]
          .safe_pressure.value();
    };
    const double ps_460 = dnv_ps();
    QCOMPARE(Cell(form, 0, Column(form, PsTitle(2))), Fixed(form, ps_460, 3));
    tubalis::TMaskEdit* smts = form.MethodsPage->MaskEditSmts;
    smts->setFocus();
    QTest::keyClick(smts, Qt::Key_Home);
    QTest::keyClicks(smts, QStringLiteral("5"));  // 560
    QTest::keyClick(smts, Qt::Key_Return);  // applied at Enter
    WaitForMethods(form);
    // DNV's Pf is proportional to SMTS; the row shows the new value.
    const double ps_560 = dnv_ps();
    QVERIFY(std::abs(ps_560 / ps_460 - 560.0 / 460.0) < 1e-12);
    QCOMPARE(Cell(form, 0, Column(form, PsTitle(2))), Fixed(form, ps_560, 3));
    QCOMPARE(form.job().Defects[1].Reduction, reduction);
  }

  // Rows are made on a worker: the SMTS typed while the rows of the
  // computation are still being made wins, the rows made for the values
  // before it are dropped, and the status line is gone once they show.
  void RowsOfValuesChangedMeanwhileAreDropped() {
    TForm1 form(&dialogs_);
    Show(form);
    QTemporaryDir dir;
    OpenExample(form, dir);
    QSignalSpy shown(form.MethodsPage, &tubalis::TMethodsPage::RowsShown);
    ClickCompute(form);
    QVERIFY(form.MethodsPage->IsComputing());
    QVERIFY(!form.MethodsPage->MethodsStatus->text().isEmpty());
    tubalis::TMaskEdit* smts = form.MethodsPage->MaskEditSmts;
    smts->setFocus();
    QTest::keyClick(smts, Qt::Key_Home);
    QTest::keyClicks(smts, QStringLiteral("5"));  // 560
    QTest::keyClick(smts, Qt::Key_Return);
    QVERIFY(WaitForMethods(form));
    QCOMPARE(shown.count(), 1);
    QVERIFY(form.MethodsPage->MethodsStatus->text().isEmpty());
    tubalis::MethodInput input = tubalis::MethodInputFor(
        form.job(), form.job().Defects[1], 560.0);
    QCOMPARE(form.MethodsPage->Sets()[0][Method::kDnvRpF101].safe_pressure,
             tubalis::AssessAllMethods(input)[Method::kDnvRpF101]
                 .safe_pressure);
    QVERIFY(dialogs_.boxes.empty());
  }

  // The window closed while its rows are being made: no crash, nothing
  // shown afterwards.
  void ClosingWhileRowsAreMadeEndsCleanly() {
    {
      TForm1 form(&dialogs_);
      Show(form);
      QTemporaryDir dir;
      OpenExample(form, dir);
      ClickCompute(form);
      QVERIFY(form.MethodsPage->IsComputing());
    }
    tubalis::WindowWorkPool()->waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(dialogs_.boxes.empty());
  }

  void EnterAndDoubleClickShowTheTrailOfTheRow() {
    TForm1 form(&dialogs_);
    Show(form);
    QTemporaryDir dir;
    OpenExample(form, dir);
    ClickCompute(form);
    WaitForMethods(form);
    form.PageControl1->setCurrentIndex(4);
    tubalis::TResultTable* table = form.MethodsPage->MethodsTable;
    table->setFocus();
    table->setCurrentCell(2, 0);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(static_cast<int>(dialogs_.texts.size()), 1);
    const ShownText& shown = dialogs_.texts[0];
    const int nr = form.job().Defects[3].Nr;
    QVERIFY2(shown.text.startsWith(QStringLiteral("Wada nr %1 (3. wada").arg(nr)),
             qPrintable(shown.text.left(80)));
    QVERIFY(shown.text.contains(QStringLiteral("B31G (ASME B31G-1991)")));
    const auto& set = form.MethodsPage->Sets()[2];
    QVERIFY(shown.text.contains(
        Fixed(form, set[Method::kB31g].safe_pressure.value(), 3)));
    table->setCurrentCell(0, 0);
    QTest::keyClick(table, Qt::Key_Enter);
    QCOMPARE(static_cast<int>(dialogs_.texts.size()), 2);
    QVERIFY(dialogs_.texts[1].text.startsWith(QStringLiteral("Wada nr 1 ")));
    emit table->cellDoubleClicked(1, 3);
    QCOMPARE(static_cast<int>(dialogs_.texts.size()), 3);
    QVERIFY(dialogs_.texts[2].text.contains(QStringLiteral("(2. wada")));
  }

  // DNV-RP-F101 Part A: its ERF and Ps beside the others, at each defect's
  // sd from the tolerance, with the class and sizing of the two combo
  // boxes, which drive the plan too; under its basis the plan's order is
  // the life alone.
  void PartAColumnsFollowTheClassAndSizing() {
    TForm1 form(&dialogs_);
    Show(form);
    QTemporaryDir dir;
    OpenExample(form, dir);
    ClickCompute(form);
    QVERIFY(dialogs_.boxes.empty());
    QVERIFY(WaitForMethods(form));
    tubalis::TMethodsPage* page = form.MethodsPage;
    QCOMPARE(page->ComboSafetyClass->count(), 4);
    QCOMPARE(page->ComboSafetyClass->currentText(), QStringLiteral("wysoka"));
    QCOMPARE(page->ComboSizing->count(), 2);
    QCOMPARE(page->ComboSizing->currentText(), QString::fromUtf8("względny"));
    const int erf = Column(form, QStringLiteral("ERF DNV-RP-F101 cz. A"));
    const int ps = Column(form, QStringLiteral("Ps DNV-RP-F101 cz. A [MPa]"));
    QVERIFY(erf >= 0 && ps >= 0);
    QVERIFY(HeaderToolTip(*page->MethodsTable, erf)
                .contains(QString::fromUtf8("α_U = 0,96")));
    const tubalis::Job& job = form.job();
    const auto expected = [&](const tubalis::PartASettings& settings) {
      const tubalis::TDefect& d = job.Defects[1];
      const tubalis::PartAResult a = tubalis::AssessPartA(
          tubalis::MethodInputFor(job, d, std::nullopt),
          tubalis::DepthSd(0.1 * d.Wall, 80), settings, false);
      return Fixed(form, *a.result.erf, 3);
    };
    QCOMPARE(Cell(form, 0, erf), expected(tubalis::PartASettings{}));
    page->ComboSafetyClass->setCurrentIndex(3);
    page->ComboSizing->setCurrentIndex(1);
    QVERIFY(WaitForMethods(form));
    tubalis::PartASettings strict;
    strict.safety_class = tubalis::SafetyClass::kVeryHigh;
    strict.sizing = tubalis::DepthSizing::kAbsolute;
    QCOMPARE(Cell(form, 0, erf), expected(strict));
    form.PageControl1->setCurrentWidget(form.RepairPlan);
    QCoreApplication::processEvents();
    form.RepairPlan->Recompute();
    form.RepairPlan->WaitForPlan();
    QVERIFY(form.RepairPlan->plan());
    QVERIFY(form.RepairPlan->plan()->settings.part_a.safety_class ==
            tubalis::SafetyClass::kVeryHigh);
    auto* order =
        form.RepairPlan->findChild<QComboBox*>(QStringLiteral("PlanOrder"));
    QVERIFY(order);
    QCOMPARE(order->count(), 2);
    page->SetBasis(tubalis::AssessmentBasis::kDnvRpF101A);
    QCOMPARE(order->count(), 1);
    QCOMPARE(order->currentData().toString(), QStringLiteral("life"));
    page->SetBasis(tubalis::AssessmentBasis::kLowest);
    QCOMPARE(order->count(), 2);
  }
};

QTEST_MAIN(MethodsPageTest)
#include "methods_page_test.moc"
