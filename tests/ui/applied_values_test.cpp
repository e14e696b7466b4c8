// Values shown are the values applied: the SMTS field of a tally whose
// joints are of different grades, the SMTS typed for one file not carried
// into the next, an SMTS below SMYS refused, the plan's fields applied at a
// pause or Enter and never a part of a value, a refused file or a cancelled
// diameter leaving the current job's fields, pages and comparison alone,
// the diameter dialog starting empty, and file names in message boxes shown
// as written.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "ui/comparison_page.h"
#include "ui/dialogs.h"
#include "ui/form1.h"
#include "ui/mask_edit.h"
#include "ui/methods_page.h"
#include "ui/plan_page.h"
#include "ui_test_support.h"

using tubalis::PlanPage;
using tubalis::TForm1;
using namespace tubalis::testing;

class AppliedValuesTest : public QObject {
  Q_OBJECT

 private:
  QString Copy(const char* name) {
    const QString target = dir_.filePath(QString::fromLatin1(name));
    QFile::remove(target);
    QFile::copy(QStringLiteral(TUBALIS_TEST_DATA "/tally/") +
                    QString::fromLatin1(name),
                target);
    return target;
  }
  void Open(TForm1& form, const QString& path) {
    OpenThroughButton(form, dialogs_, path);
  }
  void Show(TForm1& form) { QVERIFY(ShowActive(form)); }
  static QString Sep(const TForm1& form) {
    return QString(QLatin1Char(form.LocaleSeparator()));
  }
  // Types `keys` over the start of the SMTS field, then presses Enter.
  static void TypeSmts(TForm1& form, const QString& keys) {
    tubalis::TMaskEdit* smts = form.MethodsPage->MaskEditSmts;
    smts->setFocus();
    QTest::keyClick(smts, Qt::Key_Home);
    QTest::keyClicks(smts, keys);
    QTest::keyClick(smts, Qt::Key_Return);
    WaitForMethods(form);
  }

  QTemporaryDir dir_;
  FakeDialogs dialogs_;

 private slots:
  void init() { dialogs_ = FakeDialogs(); }

  // two_grades.csv: joint 110 of SMYS 448 MPa (grade L450: SMTS 535),
  // joint 120 of SMYS 414 MPa (L415: SMTS 520), MAOP 70.7 bar on both.
  void SmtsFieldOfDifferentGradesStandsEmptyBesideItsNote() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, Copy("two_grades.csv"));
    QVERIFY(dialogs_.boxes.empty());
    QVERIFY(!form.SmysNote->isHidden());
    QVERIFY(!HasDigit(form.MethodsPage->MaskEditSmts->Text()));
    QVERIFY(!form.MethodsPage->SmtsNote->isHidden());
    QCOMPARE(form.MethodsPage->SmtsNote->text(), QString::fromUtf8("wg odcinków"));
    QVERIFY(!form.MethodsPage->UserSmts().has_value());
    ClickCompute(form);
    WaitForMethods(form);
    QVERIFY(dialogs_.boxes.empty());
    // DNV applies each joint's grade.
    QCOMPARE(form.MethodsPage->Sets().size(), std::size_t{3});
  }

  void SmtsTypedForOneFileIsNotCarriedIntoTheNext() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, Copy("two_grades.csv"));
    TypeSmts(form, QStringLiteral("600"));
    QCOMPARE(form.MethodsPage->UserSmts(), std::optional<double>(600.0));
    QVERIFY(form.MethodsPage->SmtsNote->isHidden());
    // pof_metric.csv: one SMYS, 360 MPa: the grade's 460.
    Open(form, Copy("pof_metric.csv"));
    QVERIFY(dialogs_.boxes.empty());
    QVERIFY(!form.MethodsPage->UserSmts().has_value());
    QCOMPARE(form.MethodsPage->MaskEditSmts->Text(),
             QStringLiteral("460") + Sep(form) + QStringLiteral("0"));
    QVERIFY(form.MethodsPage->SmtsNote->isHidden());
  }

  void SmtsBelowAnyDefectsSmysIsRefused() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, Copy("two_grades.csv"));
    ClickCompute(form);
    WaitForMethods(form);
    const auto before = form.MethodsPage->Sets()[0][tubalis::Method::kDnvRpF101]
                            .safe_pressure;
    TypeSmts(form, QStringLiteral("440"));
    QVERIFY(!form.MethodsPage->UserSmts().has_value());
    const QString message = form.MethodsPage->SmtsMessage->text();
    QVERIFY2(message.contains(QString::fromUtf8("SMTS (440") + Sep(form) +
                              QString::fromUtf8("0 MPa) mniejsze niż SMYS wady 1 (448") +
                              Sep(form) + QStringLiteral("0 MPa)")),
             qPrintable(message));
    QVERIFY(message.contains(QString::fromUtf8("nie przyjęto")));
    QCOMPARE(form.MethodsPage->Sets()[0][tubalis::Method::kDnvRpF101].safe_pressure,
             before);
    // 450 is above both joints' SMYS.
    TypeSmts(form, QStringLiteral("450"));
    QCOMPARE(form.MethodsPage->UserSmts(), std::optional<double>(450.0));
    QVERIFY(form.MethodsPage->SmtsMessage->text().isEmpty());
  }

  // Typing "0,2" into the rate field: neither "0" nor "0," is ever
  // planned; the pause applies the whole value, with the comma.
  void GrowthIsAppliedAtThePauseWithTheLocalesMark() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, Copy("pof_metric.csv"));
    ClickCompute(form);
    WaitForMethods(form);
    PlanPage* page = form.RepairPlan;
    form.PageControl1->setCurrentWidget(page);
    QVERIFY(page->plan().has_value());
    QCOMPARE(page->plan()->settings.growth_mm_per_year, 0.4);
    auto* growth = page->findChild<QLineEdit*>(QStringLiteral("PlanGrowth"));
    growth->setFocus();
    growth->selectAll();
    QTest::keyClicks(growth, QStringLiteral("0"));
    QCOMPARE(page->plan()->settings.growth_mm_per_year, 0.4);
    QTest::keyClicks(growth, QStringLiteral(",2"));
    QCOMPARE(page->plan()->settings.growth_mm_per_year, 0.4);
    QTRY_COMPARE_WITH_TIMEOUT(page->plan()->settings.growth_mm_per_year, 0.2,
                              5 * PlanPage::kTypingPause);
    auto* message = page->findChild<QLabel*>(QStringLiteral("PlanMessage"));
    QVERIFY2(message->text().startsWith(
                 QString::fromUtf8("Plan dla tempa 0") + Sep(form) +
                 QString::fromUtf8("2 mm/rok, reguła DNV-RP-F101, data nie podana")),
             qPrintable(message->text()));
    // Enter applies at once; the point is taken too.
    growth->selectAll();
    QTest::keyClicks(growth, QStringLiteral("0.3"));
    QTest::keyClick(growth, Qt::Key_Return);
    QCOMPARE(page->plan()->settings.growth_mm_per_year, 0.3);
    // A value refused keeps the plan and says which values it holds.
    growth->selectAll();
    QTest::keyClicks(growth, QStringLiteral("0,3x"));
    QTest::keyClick(growth, Qt::Key_Return);
    QCOMPARE(page->plan()->settings.growth_mm_per_year, 0.3);
    QVERIFY2(message->text().contains(QString::fromUtf8(
                 "Nie przyjęto: pokazany jest nadal plan dla tempa 0") +
                 Sep(form) + QStringLiteral("3 mm/rok")),
             qPrintable(message->text()));
  }

  // The SMTS applied on "metody" is the plan's and the workbook's.
  void ThePlanTakesTheSmtsApplied() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, Copy("two_grades.csv"));
    ClickCompute(form);
    WaitForMethods(form);
    form.PageControl1->setCurrentWidget(form.RepairPlan);
    QVERIFY(!form.RepairPlan->plan()->settings.user_smts.has_value());
    TypeSmts(form, QStringLiteral("600"));
    QCOMPARE(form.RepairPlan->plan()->settings.user_smts,
             std::optional<double>(600.0));
  }

  // A refused file, or a report whose diameter is not given, leaves the
  // fields, the notes, the pages and the comparison as they were.
  void ARefusedFileLeavesTheCurrentJobsViewAlone() {
    TForm1 form(&dialogs_);
    Show(form);
    const QString good = Copy("two_grades.csv");
    Open(form, good);
    ClickCompute(form);
    WaitForMethods(form);
    form.PageControl1->setCurrentWidget(form.RunsComparison);
    form.findChild<QLineEdit*>(QStringLiteral("ComparisonYears"))
        ->setText(QStringLiteral("4"));
    form.RunsComparison->CompareWith(good);
    Settle(form);
    const auto comparison = form.RunsComparison->comparison();
    QVERIFY(comparison != nullptr);
    form.PageControl1->setCurrentWidget(form.RepairPlan);
    const auto plan = form.RepairPlan->plan();
    QVERIFY(plan.has_value());
    auto* table = form.RepairPlan->findChild<tubalis::TResultTable*>(QStringLiteral("PlanTable"));
    const int rows = table->rowCount();
    const QString maop = form.MaskEdit1->Text();
    const bool maop_note_hidden = form.MaopNote->isHidden();

    const QString bad = WriteFile(
        dir_.filePath(QStringLiteral("zly.csv")),
        "log dist. [m],event,WT [mm],depth [%],length [mm],width [mm],OD [mm]\r\n"
        "0.0,Girth Weld,8.0,,,,508\r\n"
        "10.0,Metal Loss,,2x,100,50,\r\n");
    const QString no_diameter = WriteFile(
        dir_.filePath(QStringLiteral("bez.csv")),
        "log dist. [m],event,WT [mm],depth [%],length [mm],width [mm]\r\n"
        "0.0,Girth Weld,8.0,,,\r\n"
        "10.0,Metal Loss,,20,100,50\r\n");
    dialogs_.diameters.push_back(std::nullopt);
    for (const QString& path : {bad, no_diameter}) {
      Open(form, path);
      QVERIFY(!form.SmysNote->isHidden());
      QCOMPARE(form.MaskEdit1->Text(), maop);
      QCOMPARE(form.MaopNote->isHidden(), maop_note_hidden);
      QVERIFY(!HasDigit(form.MaskEdit2->Text()));
      QVERIFY(!form.MethodsPage->SmtsNote->isHidden());
      QCOMPARE(form.RunsComparison->comparison(), comparison);
      QCOMPARE(table->rowCount(), rows);
      QCOMPARE(form.RepairPlan->plan()->repair_order.size(),
               plan->repair_order.size());
    }
    QCOMPARE(dialogs_.diameter_asked_for, QStringList{QStringLiteral("bez.csv")});
  }

  void DiameterDialogStartsEmptyAndTakesTheComma() {
    QWidget parent;
    tubalis::TDialogs dialogs;
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("DiameterField"));
      QVERIFY(field != nullptr);
      QVERIFY(field->text().isEmpty());
      QPushButton* ok = nullptr;
      for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("OK")) ok = button;
        QVERIFY(button->text() != QStringLiteral("Cancel"));
      }
      QVERIFY(ok != nullptr);
      QVERIFY(!ok->isEnabled());
      field->setText(QStringLiteral("406,4"));
      QVERIFY(ok->isEnabled());
      seen = true;
      ok->click();
    });
    QCOMPARE(dialogs.AskDiameter(&parent, QStringLiteral("bez.csv")),
             std::optional<double>(406.4));
    QVERIFY(seen);
  }

  // Vendor text in a message box is plain: a file name holding markup
  // shows its brackets in a refusal.
  void MessageBoxesShowFileNamesAsWritten() {
    QWidget parent;
    tubalis::TDialogs dialogs;
    const QString text =
        QString::fromUtf8("Plik /d/<b>x</b>.csv, wiersz 3: wartość „<i>2x</i>”.");
    for (const bool error : {false, true}) {
      bool seen = false;
      QTimer::singleShot(0, [&seen, &text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), text);
        seen = true;
        box->accept();
      });
      if (error) {
        dialogs.ShowError(&parent, QStringLiteral("TUBALIS"), text);
      } else {
        dialogs.ShowMessage(&parent, QString::fromUtf8("błąd pliku danych"), text);
      }
      QVERIFY(seen);
    }
  }

  void DiameterTextIsReadWithEitherMark() {
    QCOMPARE(tubalis::ReadDiameter(QStringLiteral("406,4")), std::optional<double>(406.4));
    QCOMPARE(tubalis::ReadDiameter(QStringLiteral(" 508.0 ")), std::optional<double>(508.0));
    for (const char* bad : {"", "0", "0,5", "10001", "4o6", "1,2,3", "-508"}) {
      QVERIFY2(!tubalis::ReadDiameter(QString::fromLatin1(bad)).has_value(), bad);
    }
  }
};

QTEST_MAIN(AppliedValuesTest)
#include "applied_values_test.moc"
