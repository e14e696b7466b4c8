// The page "metody" in the fixed window (756 × 506 at 96 dpi) with a tally
// of 20,000 defects: the essential columns in view without scrolling
// sideways, defect numbers whole, rows at the result grid's height, titles
// readable in full; sorting by value with the trail still finding its
// defect; Ctrl+C giving a spreadsheet its cells; the locale's comma.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ui/form1.h"
#include "ui/methods_page.h"
#include "ui/plan_page.h"
#include "ui/string_grid.h"
#include "ui_test_support.h"

using tubalis::TForm1;
using tubalis::TResultTable;
using namespace tubalis::testing;

namespace {

constexpr int kDefects = 20000;

// A vendor's tally of `count` metal losses on D 508 mm, wall 8.7 mm, SMYS
// 448, MAOP 70.7 bar, a girth weld every 12 m. Every 97th finding is
// deeper than 0.85 t (to be repaired at once); the others run through
// depths and lengths that bring ERF on both sides of 1. Half a metre
// apart, no two interact.
std::string LargeTally(int count) {
  std::string text =
      "log dist. [m];event;J. no.;WT [mm];depth [%];depth [mm];length [mm];"
      "width [mm];O'clock;internal;MAOP [bar];SMYS [MPa];OD [mm];comment\r\n";
  char line[256];
  double weld = 0;
  int joint = 10;
  for (int i = 1; i <= count; ++i) {
    const double at = 1.0 + (i - 1) * 0.5;
    if (at >= weld) {
      std::snprintf(line, sizeof line,
                    "%.3f;Girth Weld;%d;8,7;;;;;;;70,7;448;508;\r\n", weld,
                    joint);
      text += line;
      weld += 12.0;
      joint += 10;
    }
    const double depth =
        i % 97 == 0 ? 7.8 : 0.4 + static_cast<double>(i % 31) * 0.2;
    const double length = 15.0 + static_cast<double>(i % 41) * 7.0;
    std::snprintf(line, sizeof line,
                  "%.3f;Metal Loss;%d;;;%.2f;%.1f;25;%d:30;NO;;;;\r\n", at,
                  joint - 10, depth, length, 1 + i % 11);
    std::string row = line;
    // The tally writes the decimal comma.
    for (char& c : row) {
      if (c == '.') c = ',';
    }
    text += row;
  }
  return text;
}

// FakeDialogs that also records the text dialogs.
class TextDialogs : public FakeDialogs {
 public:
  void ShowText(QWidget*, const QString& caption, const QString& text) override {
    texts.push_back(caption + QLatin1Char('\n') + text);
  }
  QStringList texts;
};

// A number written with a point as its decimal mark: "4376.459".

// The text margins of a cell: the focus frame's and a pixel, either side.
int CellMargins(const QWidget& table) {
  return 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                                         &table) +
              1);
}

// A cell's number for sorting checks: "1,234" -> 1.234.
double Value(const QTableView& table, int row, int column) {
  return CellText(table, row, column)
      .replace(QLatin1Char(','), QLatin1Char('.'))
      .toDouble();
}

}  // namespace

class MethodsLayoutTest : public QObject {
  Q_OBJECT

 private:
  // The window with the large tally loaded and computed, "metody" shown:
  // made once, the cases that only read it share it.
  TForm1* LargeJobWindow() {
    if (!large_form_) {
      large_form_ = std::make_unique<TForm1>(&large_dialogs_);
      large_form_->show();
      if (!QTest::qWaitForWindowExposed(large_form_.get())) return nullptr;
      large_dialogs_.answers.push_back(large_);
      ClickOpen(*large_form_);
      ClickCompute(*large_form_);
      WaitForMethods(*large_form_);
      if (!large_dialogs_.boxes.empty()) {
        qWarning("%s", qPrintable(large_dialogs_.boxes[0].text));
        return nullptr;
      }
    }
    large_form_->PageControl1->setCurrentWidget(large_form_->MethodsPage);
    QCoreApplication::processEvents();
    return large_form_.get();
  }
  std::unique_ptr<TForm1> ExampleWindow() {
    auto form = std::make_unique<TForm1>(&dialogs_);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
    dialogs_.answers.push_back(example_);
    ClickOpen(*form);
    ClickCompute(*form);
    WaitForMethods(*form);
    form->PageControl1->setCurrentWidget(form->MethodsPage);
    QCoreApplication::processEvents();
    return form;
  }
  static int Column(const QTableView& table, const char* title) {
    return ColumnTitled(table, QString::fromUtf8(title));
  }

  QTemporaryDir dir_;
  TextDialogs large_dialogs_;
  std::unique_ptr<TForm1> large_form_;
  QString large_;
  QString example_;
  TextDialogs dialogs_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    large_ = WriteFile(dir_.filePath(QStringLiteral("duzy.csv")),
                       LargeTally(kDefects));
    QVERIFY(!large_.isEmpty());
    example_ = dir_.filePath(QStringLiteral("rura.txt"));
    QVERIFY(QFile::copy(QStringLiteral(TUBALIS_EXAMPLES "/rura.txt"), example_));
  }
  void init() { dialogs_ = TextDialogs(); }
  void cleanupTestCase() { large_form_.reset(); }

  void EssentialColumnsStandInTheFixedWindow() {
    TForm1* const form = LargeJobWindow();
    QVERIFY(form);
    QCOMPARE(form->size(), QSize(756, 506));
    TResultTable* table = form->MethodsPage->MethodsTable;
    QVERIFY(table->isVisible());
    table->scrollToTop();
    QCOMPARE(table->rowCount(), kDefects);
    QCOMPARE(table->horizontalScrollBar()->value(), 0);
    const QRect view = table->viewport()->rect();
    for (const char* title : {"nr", "Klaster", "Metoda rozstrzygająca", "ERF"}) {
      const int column = Column(*table, title);
      QVERIFY2(column >= 0, title);
      const QRect cell = table->visualRect(table->model()->index(0, column));
      QVERIFY2(view.contains(cell), title);
    }
    // The row height of the result grid.
    QCOMPARE(table->rowHeight(0), form->StringGrid1->rowHeight(0));
    QCOMPARE(table->rowHeight(kDefects - 1), form->StringGrid1->rowHeight(0));
  }

  void DefectNumbersAreWhole() {
    TForm1* const form = LargeJobWindow();
    QVERIFY(form);
    TResultTable* table = form->MethodsPage->MethodsTable;
    const int nr = Column(*table, "nr");
    const int last = table->RowOfKey(kDefects);
    QVERIFY(last >= 0);
    QCOMPARE(CellText(*table, last, nr), QStringLiteral("20000"));
    table->scrollTo(CellIndex(*table, last, nr));
    QCoreApplication::processEvents();
    const QFontMetrics metrics = table->fontMetrics();
    const int room = table->visualRect(table->model()->index(last, nr)).width() -
                     CellMargins(*table);
    for (const QString& number :
         {QStringLiteral("20000"), QStringLiteral("1000000")}) {
      QVERIFY2(metrics.horizontalAdvance(number) <= room, qPrintable(number));
      QCOMPARE(metrics.elidedText(number, Qt::ElideRight, room), number);
    }
  }

  void NoTitleIsCut() {
    TForm1* const form = LargeJobWindow();
    QVERIFY(form);
    TResultTable* table = form->MethodsPage->MethodsTable;
    const QHeaderView* header = table->horizontalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    const int margin =
        header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int lines = 1;
    for (int column = 0; column < table->columnCount(); ++column) {
      const QStringList title =
          HeaderText(*table, column).split(QLatin1Char('\n'));
      lines = std::max(lines, static_cast<int>(title.size()));
      for (const QString& line : title) {
        QVERIFY2(header->sectionSize(column) >=
                     metrics.horizontalAdvance(line) + 2 * margin,
                 qPrintable(line));
      }
    }
    // Titles on two lines get both.
    QCOMPARE(lines, 2);
    QVERIFY(header->height() >= lines * metrics.lineSpacing());
    // Sorted by it, a title keeps room for the sort mark beside it.
    for (int column = 0; column < table->columnCount(); ++column) {
      table->SortBy(column, Qt::AscendingOrder);
      QVERIFY(header->isSortIndicatorShown());
      QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
               qPrintable(HeaderText(*table, column)));
    }
    table->SortBy(0, Qt::AscendingOrder);
  }

  void NoPointAsDecimalMarkUnderPolishLocale() {
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
    TForm1* const form = LargeJobWindow();
    QVERIFY(form);
    QCOMPARE(form->LocaleSeparator(), ',');
    const TResultTable* table = form->MethodsPage->MethodsTable;
    const QString pointed = CellWithPointNumber(*table, true);
    QVERIFY2(pointed.isEmpty(), qPrintable(pointed));
    int marked = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
      marked += CellBackground(*table, row, 0).style() != Qt::NoBrush;
    }
    // The deep findings are marked, the shallow ones not.
    QVERIFY(marked >= kDefects / 97);
    QVERIFY(marked < kDefects);
  }

  void ClickedTitleSortsByValueAndTheTrailFollows() {
    const auto form = ExampleWindow();
    QVERIFY(form);
    TResultTable* table = form->MethodsPage->MethodsTable;
    const int nr = Column(*table, "nr");
    const int erf = Column(*table, "ERF");
    const int length = Column(*table, "L [mm]");
    QVERIFY(nr >= 0 && erf >= 0 && length >= 0);
    // A click on the title of L: shortest first, by value ("95,0" before
    // "1264,0"), a second click longest first.
    QHeaderView* header = table->horizontalHeader();
    table->scrollTo(CellIndex(*table, 0, length));
    const auto click = [header](int column) {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(column) +
                                   header->sectionSize(column) / 2,
                               header->height() / 2));
    };
    click(length);
    QCOMPARE(table->SortColumn(), length);
    for (int row = 1; row < table->rowCount(); ++row) {
      QVERIFY(Value(*table, row - 1, length) <=
              Value(*table, row, length));
    }
    click(length);
    QCOMPARE(table->SortOrder(), Qt::DescendingOrder);
    for (int row = 1; row < table->rowCount(); ++row) {
      QVERIFY(Value(*table, row - 1, length) >=
              Value(*table, row, length));
    }
    // By ERF, highest first: the defects beyond every method's limit (no
    // ERF: "-", governing "żadna", defects 9, 35 and 42 of the example)
    // head the list as the worst, then the ERF falling.
    table->SortBy(erf, Qt::DescendingOrder);
    const int governing = Column(*table, "Metoda rozstrzygająca");
    QStringList worst;
    for (int row = 0; row < 3; ++row) {
      QCOMPARE(CellText(*table, row, erf), QStringLiteral("-"));
      QCOMPARE(CellText(*table, row, governing), QString::fromUtf8("żadna"));
      worst << CellText(*table, row, nr);
    }
    worst.sort();
    QCOMPARE(worst, QStringList({QStringLiteral("35"), QStringLiteral("42"),
                                 QStringLiteral("9")}));
    for (int row = 4; row < table->rowCount(); ++row) {
      QVERIFY(Value(*table, row - 1, erf) >= Value(*table, row, erf));
    }
    // Lowest first, they come last.
    table->SortBy(erf, Qt::AscendingOrder);
    QCOMPARE(CellText(*table, table->rowCount() - 1, governing),
             QString::fromUtf8("żadna"));
    QVERIFY(Value(*table, 0, erf) <= Value(*table, 1, erf));
    table->SortBy(erf, Qt::DescendingOrder);
    // Every row's trail is its own defect's, by Enter and by double click.
    table->setFocus();
    for (const int row : {0, 5, table->rowCount() - 1}) {
      const QString number = CellText(*table, row, nr);
      table->setCurrentCell(row, erf);
      QTest::keyClick(table, Qt::Key_Return);
      QVERIFY2(dialogs_.texts.back().contains(
                   QStringLiteral("\nWada nr %1 ").arg(number)),
               qPrintable(dialogs_.texts.back().left(120)));
      emit table->cellDoubleClicked(row, nr);
      QVERIFY(dialogs_.texts.back().contains(
          QStringLiteral("\nWada nr %1 ").arg(number)));
    }
    // Rows filled again (new tolerance settings) keep the order chosen.
    form->MethodsPage->SetTolerance(form->RepairPlan->tolerance());
    WaitForMethods(*form);
    QCOMPARE(table->SortColumn(), erf);
    QVERIFY(Value(*table, 0, erf) >= Value(*table, 1, erf));
  }

  // Defects 1, 2 and 4, 5, 6 lie 30-50 mm apart at one clock position
  // (DNV-RP-F101 limit 2 sqrt(508 · 8.7) = 133 mm), 3 and 7 alone: the
  // plan's clusters 1 and 2, numbered as the workbook's sheet "klastry".
  void ClusterColumnNumbersThePlansClusters() {
    const QString path = WriteFile(
        dir_.filePath(QStringLiteral("klastry.txt")),
        DataFileBytes("508.0",
                      {{1, "100.000", "3.0", "50.0", "20.0", "2.0", "8.7"},
                       {2, "100.100", "3.0", "40.0", "20.0", "3.0", "8.7"},
                       {3, "200.000", "3.0", "50.0", "20.0", "2.0", "8.7"},
                       {4, "300.000", "6.0", "50.0", "20.0", "1.0", "8.7"},
                       {5, "300.080", "6.0", "50.0", "20.0", "4.0", "8.7"},
                       {6, "300.160", "6.0", "50.0", "20.0", "2.5", "8.7"},
                       {7, "400.000", "6.0", "50.0", "20.0", "2.0", "8.7"}}));
    TForm1 form(&dialogs_);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    dialogs_.answers.push_back(path);
    ClickOpen(form);
    ClickCompute(form);
    WaitForMethods(form);
    QVERIFY(dialogs_.boxes.empty());
    form.PageControl1->setCurrentWidget(form.MethodsPage);
    QCoreApplication::processEvents();
    // Visiting the page starts the plan its clusters come from.
    WaitForPlan(form);
    TResultTable* table = form.MethodsPage->MethodsTable;
    const int cluster = Column(*table, "Klaster");
    QVERIFY(cluster >= 0);
    const auto cell = [table, cluster](int slot) {
      return CellIndex(*table, table->RowOfKey(slot), cluster);
    };
    const char* expected[] = {"1", "1", "", "2", "2", "2", ""};
    for (int slot = 1; slot <= 7; ++slot) {
      QCOMPARE(cell(slot).data(Qt::DisplayRole).toString(), QString::fromLatin1(expected[slot - 1]));
    }
    QCOMPARE(cell(1).data(Qt::ToolTipRole).toString(), QStringLiteral("klaster nr 1: wady nr 1, 2"));
    QCOMPARE(cell(5).data(Qt::ToolTipRole).toString(),
             QStringLiteral("klaster nr 2: wady nr 4, 5, 6"));
    QVERIFY(cell(3).data(Qt::ToolTipRole).toString().isEmpty());
    // The plan the workbook is written from holds the same clusters.
    QVERIFY(form.RepairPlan->plan().has_value());
    QCOMPARE(form.RepairPlan->plan()->clusters.size(), std::size_t{2});
    // Sorted by cluster, the highest number first, the lone defects last.
    table->SortBy(cluster, Qt::DescendingOrder);
    QCOMPARE(CellText(*table, 0, cluster), QStringLiteral("2"));
    QVERIFY(CellText(*table, table->rowCount() - 1, cluster).isEmpty());
    // Rows filled again keep their clusters.
    form.MethodsPage->SetTolerance(form.RepairPlan->tolerance());
    WaitForMethods(form);
    QCOMPARE(cell(2).data(Qt::DisplayRole).toString(), QStringLiteral("1"));
    // The rule "brak" on the plan page: no cluster when the page is seen
    // again.
    form.PageControl1->setCurrentWidget(form.RepairPlan);
    auto* rule = form.RepairPlan->findChild<QComboBox*>(QStringLiteral("PlanRule"));
    QVERIFY(rule != nullptr);
    rule->setCurrentIndex(2);
    QCOMPARE(rule->currentText(), QStringLiteral("brak"));
    form.PageControl1->setCurrentWidget(form.MethodsPage);
    QCoreApplication::processEvents();
    WaitForPlan(form);
    for (int slot = 1; slot <= 7; ++slot) {
      QVERIFY(cell(slot).data(Qt::DisplayRole).toString().isEmpty());
      QVERIFY(cell(slot).data(Qt::ToolTipRole).toString().isEmpty());
    }
    // Back to DNV-RP-F101, then computed again with the page in view: the
    // clusters of the new computation's plan.
    form.PageControl1->setCurrentWidget(form.RepairPlan);
    rule->setCurrentIndex(0);
    form.PageControl1->setCurrentWidget(form.MethodsPage);
    ClickCompute(form);
    WaitForMethods(form);
    QVERIFY(dialogs_.boxes.empty());
    QCoreApplication::processEvents();
    WaitForPlan(form);
    QCOMPARE(cell(2).data(Qt::DisplayRole).toString(), QStringLiteral("1"));
    QCOMPARE(cell(6).data(Qt::DisplayRole).toString(), QStringLiteral("2"));
  }

  // The columns at tolerance name the settings they use, which stand on
  // the plan page.
  void ToleranceColumnsNameTheirSettings() {
    const auto form = ExampleWindow();
    QVERIFY(form);
    TResultTable* table = form->MethodsPage->MethodsTable;
    const int at_tolerance = Column(*table, "ERF przy tolerancji");
    const int poe = Column(*table, "PoE");
    const auto tip = [table](int column) {
      return HeaderToolTip(*table, column);
    };
    QCOMPARE(tip(at_tolerance),
             QString::fromUtf8("tolerancja z raportu lub 10 % ścianki przy "
                               "pewności 80 % (pola strony „plan napraw”)"));
    QCOMPARE(tip(poe), tip(at_tolerance));
    const int slot_1 = table->RowOfKey(1);
    const QString before = CellText(*table, slot_1, at_tolerance);
    form->PageControl1->setCurrentWidget(form->RepairPlan);
    form->RepairPlan->findChild<QLineEdit*>(QStringLiteral("PlanTolerance"))
        ->setText(QStringLiteral("12,5"));
    form->RepairPlan->findChild<QLineEdit*>(QStringLiteral("PlanCertainty"))
        ->setText(QStringLiteral("90"));
    WaitForPlan(*form);
    form->PageControl1->setCurrentWidget(form->MethodsPage);
    QVERIFY(WaitForMethods(*form));
    QCOMPARE(tip(at_tolerance),
             QString::fromUtf8("tolerancja 12,5 % ścianki przy pewności 90 % "
                               "(pola strony „plan napraw”)"));
    QVERIFY(CellText(*table, slot_1, at_tolerance) != before);
  }

  void CtrlCCopiesTheSelectedRowsWithTheirTitles() {
    const auto form = ExampleWindow();
    QVERIFY(form);
    TResultTable* table = form->MethodsPage->MethodsTable;
    table->setFocus();
    table->clearSelection();
    SelectCells(*table, 1, 0, 3, table->columnCount() - 1);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines =
        QApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 5);  // titles, three rows, the last line's end
    QVERIFY(lines[4].isEmpty());
    const QStringList titles = lines[0].split(QLatin1Char('\t'));
    QCOMPARE(titles.size(), table->columnCount());
    QCOMPARE(titles[0], QStringLiteral("nr"));
    QVERIFY(titles.contains(QString::fromUtf8("Metoda rozstrzygająca")));
    QVERIFY(titles.contains(QStringLiteral("Ps B31G [MPa]")));
    for (int row = 1; row <= 3; ++row) {
      const QStringList cells = lines[row].split(QLatin1Char('\t'));
      QCOMPARE(cells.size(), table->columnCount());
      for (int column = 0; column < table->columnCount(); ++column) {
        QCOMPARE(cells[column], CellText(*table, row, column));
      }
    }
  }
};

QTEST_MAIN(MethodsLayoutTest)
#include "methods_layout_test.moc"
