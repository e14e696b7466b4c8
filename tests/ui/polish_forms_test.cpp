// Polish names and number forms on the new pages under pl_PL.UTF-8: the
// locale's comma in every cell of "metody" and "plan napraw" and in every
// line of the trail, numbers right-aligned, the methods and the rule named
// as an engineer names them, and Qt's own buttons in Polish.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "ui/dialogs.h"
#include "ui/form1.h"
#include "ui/methods_page.h"
#include "ui/plan_page.h"
#include "ui/translations.h"
#include "ui_test_support.h"

using tubalis::TForm1;
using namespace tubalis::testing;

namespace {

// A number written with a point as its decimal mark: "4376.459".

}  // namespace

// Runs under pl_PL.UTF-8 and checks the comma, alignment and Polish names on the methods and plan
// pages, and in the trail dialog.
class PolishFormsTest : public QObject {
  Q_OBJECT

 private:
  void OpenExampleAndCompute(TForm1& form) {
    tubalis::testing::OpenExampleAndCompute(form, dialogs_, dir_);
    QVERIFY(dialogs_.boxes.empty());
  }
  // Requiring at least one row keeps an empty table from passing without any cell being checked.
  static void NoPointInCells(QTableView* table) {
    QVERIFY(RowCount(*table) > 0);
    const QString pointed = CellWithPointNumber(*table);
    QVERIFY2(pointed.isEmpty(), qPrintable(pointed));
  }

  QTemporaryDir dir_;
  RecordingTextDialogs dialogs_;

 private slots:
  // Resets before each test, so dialogs_.texts holds only what the current test showed.
  void init() { dialogs_ = RecordingTextDialogs(); }

  void TheLocalesCommaOnEveryNewPageAndInTheTrail() {
    // A precondition: the run must use a locale whose decimal mark is a comma.
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
    TForm1 form(&dialogs_);
    OpenExampleAndCompute(form);
    QCOMPARE(form.LocaleSeparator(), ',');
    NoPointInCells(form.MethodsPage->MethodsTable);
    // Opening the plan page starts the plan, and WaitForPlan holds until the table is filled.
    form.PageControl1->setCurrentWidget(form.RepairPlan);
    WaitForPlan(form);
    QCOMPARE(form.RepairPlan->findChild<QLineEdit*>(QStringLiteral("PlanGrowth"))
                 ->text(),
             QStringLiteral("0,4"));
    auto* plan = form.RepairPlan->findChild<tubalis::TResultTable*>(QStringLiteral("PlanTable"));
    NoPointInCells(plan);
    // Numbers to the right, texts to the left.
    const int last = plan->rowCount() - 1;
    // Each numeric column must be found, and its cell in the last row must be right-aligned.
    for (const char* title :
         {"Położenie [m]", "Głębokość [mm]", "Długość [mm]", "ERF",
          "Tempo [mm/rok]", "Trwałość [lata]", "Inspekcja [lata]"}) {
      const int column = ColumnTitled(*plan, QString::fromUtf8(title));
      QVERIFY2(column >= 0, title);
      QVERIFY(CellAlignment(*plan, last, column) & Qt::AlignRight);
    }
    // The text column "Rura" is checked the other way: it must not be right-aligned.
    QVERIFY(!(CellAlignment(*plan, last,
                            ColumnTitled(*plan, QStringLiteral("Rura"))) &
              Qt::AlignRight));
    for (int row = 0; row < form.MethodsPage->MethodsTable->rowCount(); ++row) {
      form.MethodsPage->ShowTrail(row);
    }
    // Each ShowTrail call records one text, so one trail is expected per row of the methods table.
    QCOMPARE(dialogs_.texts.size(), form.MethodsPage->MethodsTable->rowCount());
    for (const QString& trail : dialogs_.texts) {
      for (const QString& line : trail.split(QLatin1Char('\n'))) {
        QVERIFY2(!line.contains(PointNumber()), qPrintable(line));
      }
    }
  }

  void MethodsAndRulesHaveTheirEngineersNames() {
    TForm1 form(&dialogs_);
    OpenExampleAndCompute(form);
    QStringList titles;
    tubalis::TResultTable* methods = form.MethodsPage->MethodsTable;
    for (int c = 0; c < methods->columnCount(); ++c) {
      // A title on two lines reads as one.
      titles << HeaderText(*methods, c).replace(
          QLatin1Char('\n'), QLatin1Char(' '));
    }
    QVERIFY(titles.contains(QStringLiteral("Ps B31G [MPa]")));
    QVERIFY(titles.contains(QStringLiteral("ERF zmodyfikowana B31G")));
    QVERIFY(titles.contains(QStringLiteral("Ps DNV-RP-F101 [MPa]")));
    const int governing =
        ColumnTitled(*methods, QString::fromUtf8("Metoda rozstrzygająca"));
    QVERIFY(governing >= 0);
    // "-" is allowed as well as the three method names and "żadna".
    const QStringList names = {QStringLiteral("B31G"),
                               QStringLiteral("zmodyfikowana B31G"),
                               QStringLiteral("DNV-RP-F101"),
                               QString::fromUtf8("żadna"), QStringLiteral("-")};
    for (int row = 0; row < methods->rowCount(); ++row) {
      QVERIFY2(names.contains(CellText(*methods, row, governing)),
               qPrintable(CellText(*methods, row, governing)));
    }
    auto* rule = form.RepairPlan->findChild<QComboBox*>(QStringLiteral("PlanRule"));
    // The combo's order matters: index 1 is the 6t rule, the index the plan page test selects.
    QCOMPARE(rule->itemText(0), QStringLiteral("DNV-RP-F101"));
    QCOMPARE(rule->itemText(1), QStringLiteral("6t"));
    QCOMPARE(rule->itemText(2), QStringLiteral("brak"));
    auto* plan = form.RepairPlan->findChild<tubalis::TResultTable*>(QStringLiteral("PlanTable"));
    QVERIFY(ColumnTitled(*plan, QString::fromUtf8("Metoda rozstrzygająca")) >= 0);
  }

  void QtsOwnButtonsArePolish() {
    QVERIFY(tubalis::InstallQtTranslations(*QCoreApplication::instance(),
                                           QLocale(QStringLiteral("pl_PL"))));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                         QDialogButtonBox::Close);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Anuluj"));
    QCOMPARE(box.button(QDialogButtonBox::Close)->text(), QStringLiteral("Zamknij"));
    // The trail's dialog names its button itself.
    tubalis::TDialogs dialogs;
    bool seen = false;
    // ShowText blocks in a modal loop, so this zero-delay timer fires inside that loop and
    // inspects the dialog there; reject then lets ShowText return.
    QTimer::singleShot(0, [&seen] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      const auto buttons = dialog->findChildren<QPushButton*>();
      QCOMPARE(buttons.size(), 1);
      QCOMPARE(buttons[0]->text(), QStringLiteral("Zamknij"));
      seen = true;
      dialog->reject();
    });
    QWidget parent;
    dialogs.ShowText(&parent, QStringLiteral("tok obliczeń"), QStringLiteral("x"));
    // seen confirms that the checks inside the timer actually ran.
    QVERIFY(seen);
  }
};

QTEST_MAIN(PolishFormsTest)
#include "polish_forms_test.moc"
