// The page "plan napraw" on the fixed window with a job of 20 000 defects:
// the columns an engineer decides by (number, cluster, ERF, metoda
// rozstrzygająca, life, repair date) in view without scrolling, numbers up
// to 1 000 000 whole, titles whole, rows at the result grid's height; the
// habits of its table (sorting by value with every line still its
// defect's, Ctrl+C with titles) and the locale's comma in every cell.
#include <QApplication>
#include <QCursor>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <limits>
#include <string>
#include <vector>

#include "planning/job_plan.h"
#include "ui/form1.h"
#include "ui/plan_page.h"
#include "ui/result_table.h"
#include "ui/string_grid.h"
#include "ui_test_support.h"

using tubalis::PlanPage;
using tubalis::TForm1;
using tubalis::TResultTable;
using namespace tubalis::testing;

namespace {

constexpr int kDefects = 20000;

// A vendor's tally of 20 000 metal losses (a text data file holds at most
// 1000), numbered 1 to 20 000 in their order: a weld every 12 m, defects
// 5 m apart in 8 mm walls; every 50th lies 5 cm past the one before (a
// cluster under DNV-RP-F101), every 97th is 90 % deep (beyond every
// method's limit: a repair due now).
std::string LargeTally() {
  std::string csv =
      "Joint Number,Log Dist. [m],Event Description,WT [mm],Depth [%],"
      "Length [mm],Width [mm],O'clock [hh:mm],ID/OD,"
      "Pipe Diameter (O.D.) [mm],SMYS [MPa],MAOP [bar],Comments\r\n"
      "10,0.000,Girth Weld,8.0,,,,,,508,360,70,\r\n";
  double position = 2;
  double weld = 12;
  int joint = 20;
  for (int i = 1; i <= kDefects; ++i) {
    position += i % 50 == 0 ? 0.3 : 5.0;
    while (weld < position) {
      csv += std::to_string(joint) + "," +
             QString::number(weld, 'f', 3).toStdString() +
             ",Girth Weld,8.0,,,,,,,,,\r\n";
      joint += 10;
      weld += 12;
    }
    const int depth = i % 97 == 0 ? 90 : 5 + i * 37 % 45;
    csv += "," + QString::number(position, 'f', 3).toStdString() +
           ",Metal Loss,," + std::to_string(depth) + "," +
           std::to_string(40 + i * 13 % 300) + ",30," +
           std::to_string(1 + i % 11) + ":00,External,,,,\r\n";
  }
  return csv;
}

// A number written with a point as its decimal mark: "4376.459".

// A cell's number read back: "1 234,5" -> 1234.5.
double Value(const QString& text) {
  QString plain = text;
  plain.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
  return plain.toDouble();
}

}  // namespace

class PlanPageLayoutTest : public QObject {
  Q_OBJECT

 private:
  TResultTable* Table() {
    return form_->RepairPlan->findChild<TResultTable*>(QStringLiteral("PlanTable"));
  }
  int Column(const char* title) {
    const int column = ColumnTitled(*Table(), QString::fromUtf8(title));
    if (column < 0) qWarning("no column %s", title);
    return column;
  }
  // The row holding defect number `nr` in column "Nr".
  int RowOfNumber(int nr) {
    TResultTable* table = Table();
    for (int row = 0; row < table->rowCount(); ++row) {
      if (HasCell(*table, row, Column("Nr")) &&
          CellText(*table, row, Column("Nr")) == QString::number(nr)) {
        return row;
      }
    }
    return -1;
  }

  QTemporaryDir dir_;
  FakeDialogs dialogs_;
  std::unique_ptr<TForm1> form_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    const QString path = WriteFile(dir_.filePath(QStringLiteral("duzy.csv")),
                                   LargeTally());
    QVERIFY(!path.isEmpty());
    form_ = std::make_unique<TForm1>(&dialogs_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    dialogs_.answers.push_back(path);
    ClickOpen(*form_);
    ClickCompute(*form_);
    QVERIFY2(dialogs_.boxes.empty(),
             qPrintable(dialogs_.boxes.empty() ? QString()
                                               : dialogs_.boxes[0].caption +
                                                     QLatin1Char(' ') +
                                                     dialogs_.boxes[0].text));
    QCOMPARE(form_->job().DefectCount, kDefects);
    form_->PageControl1->setCurrentWidget(form_->RepairPlan);
    // A date, that the repair dates are filled.
    auto* date = form_->RepairPlan->findChild<QLineEdit*>(QStringLiteral("PlanDate"));
    date->setText(QStringLiteral("2022-06-01"));
    QTest::keyClick(date, Qt::Key_Return);
    QVERIFY(form_->RepairPlan->plan().has_value());
    QVERIFY(form_->RepairPlan->plan()->settings.date.has_value());
    QVERIFY(!form_->RepairPlan->plan()->clusters.empty());
    QVERIFY(Table()->rowCount() > kDefects / 2);
  }

  void TheWindowKeepsItsFixedSize() {
    QCOMPARE(form_->size(), QSize(756, 506));
  }

  void TheEssentialColumnsAreInViewWithoutScrolling() {
    TResultTable* table = Table();
    QCOMPARE(table->horizontalScrollBar()->value(), 0);
    const QRect view = table->viewport()->rect();
    for (const char* title : {"Nr", "Klaster", "ERF", "Metoda rozstrzygająca",
                              "Trwałość [lata]", "Data naprawy"}) {
      const int column = Column(title);
      QVERIFY2(column >= 0, title);
      const QRect cell = table->visualRect(table->model()->index(0, column));
      QVERIFY2(view.contains(cell),
               qPrintable(QStringLiteral("%1: (%2..%3) outside 0..%4")
                              .arg(QString::fromUtf8(title))
                              .arg(cell.left())
                              .arg(cell.right())
                              .arg(view.right())));
    }
  }

  void DefectNumbersUpToAMillionAreWhole() {
    TResultTable* table = Table();
    const int margin =
        2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                                         table) +
             1);
    const QFontMetrics metrics = table->fontMetrics();
    const int row = RowOfNumber(12345);
    QVERIFY(row >= 0);
    // A tally's defects are numbered in their order: a number of seven
    // digits is measured against the column as it would stand.
    for (const QString& text :
         {CellText(*table, row, Column("Nr")), QStringLiteral("1000000")}) {
      QVERIFY2(table->columnWidth(Column("Nr")) >=
                   metrics.horizontalAdvance(text) + margin,
               qPrintable(text));
    }
  }

  void EveryTitleIsWholeAndRowsAreAtTheGridsHeight() {
    TResultTable* table = Table();
    const QFontMetrics metrics = table->horizontalHeader()->fontMetrics();
    const int margin =
        2 * table->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table);
    for (int column = 0; column < table->columnCount(); ++column) {
      const QString title = HeaderText(*table, column);
      const QStringList lines = title.split(QLatin1Char('\n'));
      QVERIFY(lines.size() <= 2);
      for (const QString& line : lines) {
        QVERIFY2(table->columnWidth(column) >=
                     metrics.horizontalAdvance(line) + margin,
                 qPrintable(line));
      }
      QVERIFY2(table->horizontalHeader()->height() >=
                   metrics.lineSpacing() * static_cast<int>(lines.size()),
               qPrintable(title));
    }
    QCOMPARE(table->rowHeight(0), form_->StringGrid1->rowHeight(0));
    QCOMPARE(table->rowHeight(table->rowCount() - 1),
             form_->StringGrid1->rowHeight(0));
  }

  // A cluster is shown by its number in the workbook's sheet "klastry"
  // (its place in the plan's clusters, from 1), its members in the tooltip.
  void AClusterIsShownByItsNumberWithItsMembersInTheTooltip() {
    TResultTable* table = Table();
    const tubalis::JobPlan& plan = *form_->RepairPlan->plan();
    const tubalis::Job& job = form_->job();
    int clusters = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
      const int cluster = Column("Klaster");
      if (!HasCell(*table, row, cluster) ||
          CellText(*table, row, cluster).isEmpty()) {
        continue;
      }
      const int number = CellText(*table, row, cluster).toInt();
      QVERIFY(number >= 1 &&
              number <= static_cast<int>(plan.clusters.size()));
      const auto& members =
          plan.clusters[static_cast<std::size_t>(number - 1)].member_slots;
      QCOMPARE(table->RowKey(row), members.front());
      QStringList numbers;
      for (const int slot : members) {
        numbers << QString::number(job.Defects[slot].Nr);
      }
      const QString tip = QString::fromUtf8("Klaster %1: wady %2")
                              .arg(number)
                              .arg(numbers.join(QStringLiteral(", ")));
      QCOMPARE(CellToolTip(*table, row, cluster), tip);
      QCOMPARE(CellToolTip(*table, row, Column("Nr")), tip);
      QCOMPARE(CellText(*table, row, Column("Nr")),
               QString::number(job.Defects[members.front()].Nr));
      ++clusters;
    }
    QCOMPARE(clusters, static_cast<int>(plan.clusters.size()));
  }

  void NoCellHoldsAPointAsDecimalMark() {
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
    const QString pointed = CellWithPointNumber(*Table(), true);
    QVERIFY2(pointed.isEmpty(), qPrintable(pointed));
  }

  // Sorted by ERF, by value, highest first on a second click; every line
  // still names its defect, its ERF and its life the plan's.
  void ClickingATitleSortsByValueAndEveryRowKeepsItsDefect() {
    TResultTable* table = Table();
    const tubalis::JobPlan& plan = *form_->RepairPlan->plan();
    const tubalis::Job& job = form_->job();
    const int erf = Column("ERF");
    QHeaderView* titles = table->horizontalHeader();
    const QPoint at(titles->sectionViewportPosition(erf) + 4, 4);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(table->SortColumn(), erf);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(table->SortOrder(), Qt::DescendingOrder);
    double last = std::numeric_limits<double>::infinity();
    bool value_seen = false;
    for (int row = 0; row < table->rowCount(); ++row) {
      const QString text = CellText(*table, row, erf);
      QVERIFY(!text.isEmpty());
      if (text == QStringLiteral("-")) {
        // No method applies: worse than any ERF, so before every value.
        QVERIFY2(!value_seen, qPrintable(CellText(*table, row, 0)));
        continue;
      }
      value_seen = true;
      QVERIFY2(Value(text) <= last, qPrintable(text));
      last = Value(text);
      // The line's defect by its key: its number and its ERF.
      const int slot = table->RowKey(row);
      QVERIFY(slot >= 1 && slot <= job.DefectCount);
      QCOMPARE(CellText(*table, row, Column("Nr")),
               QString::number(job.Defects[slot].Nr));
      const tubalis::DefectPlan& defect =
          plan.defects[static_cast<std::size_t>(slot - 1)];
      const tubalis::MethodSet& set =
          defect.cluster >= 0
              ? plan.clusters[static_cast<std::size_t>(defect.cluster)].methods
              : plan.sets[static_cast<std::size_t>(slot - 1)];
      QCOMPARE(text, QString::number(*tubalis::GoverningErf(set), 'f', 3)
                         .replace(QLatin1Char('.'), QLatin1Char(',')));
    }
    // The trail's cluster of a sorted cluster's line is that cluster.
    int clustered = 0;
    while (CellText(*table, clustered, Column("Klaster")).isEmpty()) {
      ++clustered;
    }
    const auto cluster =
        form_->RepairPlan->ClusterOfDefect(table->RowKey(clustered));
    QVERIFY(cluster.has_value());
    QStringList members;
    for (const int nr : cluster->members) members << QString::number(nr);
    QVERIFY2(CellToolTip(*table, clustered, Column("Klaster"))
                 .endsWith(QStringLiteral("wady ") +
                           members.join(QStringLiteral(", "))),
             qPrintable(members.join(QStringLiteral(", "))));
    // A plan made again keeps the order chosen.
    auto* growth =
        form_->RepairPlan->findChild<QLineEdit*>(QStringLiteral("PlanGrowth"));
    growth->setText(QStringLiteral("0,3"));
    QCOMPARE(form_->RepairPlan->plan()->settings.growth_mm_per_year, 0.3);
    QCOMPARE(table->SortColumn(), erf);
    QCOMPARE(table->SortOrder(), Qt::DescendingOrder);
    last = std::numeric_limits<double>::infinity();
    for (int row = 0; row < table->rowCount(); ++row) {
      const QString text = CellText(*table, row, erf);
      if (text == QStringLiteral("-")) continue;
      QVERIFY2(Value(text) <= last, qPrintable(text));
      last = Value(text);
    }
    growth->setText(QStringLiteral("0,4"));
    QCOMPARE(form_->RepairPlan->plan()->settings.growth_mm_per_year, 0.4);
    // By number for the cases that follow.
    table->SortBy(Column("Nr"), Qt::AscendingOrder);
  }

  void CtrlCCopiesTheSelectedRowsWithTheirTitles() {
    TResultTable* table = Table();
    table->clearSelection();
    SelectCells(*table, 0, 0, 2, table->columnCount() - 1);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines =
        QApplication::clipboard()->text().split(QLatin1Char('\n'),
                                                Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[0].startsWith(QString::fromUtf8(
                 "Nr\tKlaster\tERF\tMetoda rozstrzygająca\tTrwałość [lata]\t")),
             qPrintable(lines[0]));
    for (int row = 0; row < 3; ++row) {
      const QStringList cells = lines[row + 1].split(QLatin1Char('\t'));
      QCOMPARE(cells.size(), table->columnCount());
      QCOMPARE(cells[0], CellText(*table, row, 0));
      QCOMPARE(cells[Column("ERF")], CellText(*table, row, Column("ERF")));
    }
  }

  // The plan of a large job is made off the window's thread: the table
  // keeps the last plan meanwhile and the line says so, under a busy
  // cursor; a plan asked for values changed meanwhile is dropped, and one
  // awaited is of the values on the page.
  void ALargePlanIsMadeOffTheWindowsThread() {
    PlanPage* page = form_->RepairPlan;
    TResultTable* table = Table();
    auto* growth = page->findChild<QLineEdit*>(QStringLiteral("PlanGrowth"));
    auto* message = page->findChild<QLabel*>(QStringLiteral("PlanMessage"));
    const double before = page->plan()->settings.growth_mm_per_year;
    QVERIFY(before != 5.0);
    QVERIFY(!page->IsPlanning());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    const int life = Column("Trwałość [lata]");
    QStringList lives;
    for (int row = 0; row < 200; ++row) lives << CellText(*table, row, life);

    growth->setText(QStringLiteral("5"));
    QVERIFY(page->IsPlanning());
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QVERIFY2(message->text().startsWith(QString::fromUtf8("Obliczanie planu…")),
             qPrintable(message->text()));
    QVERIFY2(message->text().contains(QString::fromUtf8("Pokazany jest nadal plan dla tempa 0,4 mm/rok")),
             qPrintable(message->text()));
    for (int row = 0; row < 200; ++row) {
      QCOMPARE(CellText(*table, row, life), lives[row]);
    }
    // Changed before the plan for 5 mm/rok is shown: that one is dropped.
    growth->setText(QStringLiteral("0,3"));
    QVERIFY(page->IsPlanning());
    page->WaitForPlan();
    QVERIFY(!page->IsPlanning());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(page->plan()->settings.growth_mm_per_year, 0.3);
    QVERIFY2(message->text().startsWith(QString::fromUtf8("Plan dla tempa 0,3 mm/rok")),
             qPrintable(message->text()));
    // The dropped plan's end changes nothing when it comes.
    QTest::qWait(50);
    QCOMPARE(page->plan()->settings.growth_mm_per_year, 0.3);
    // Back to the values shown before the request: nothing is made.
    growth->setText(QStringLiteral("5"));
    QVERIFY(page->IsPlanning());
    growth->setText(QStringLiteral("0,3"));
    QVERIFY(!page->IsPlanning());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The plan read by the window (trail, workbook) is awaited.
    growth->setText(QStringLiteral("0,4"));
    QVERIFY(page->IsPlanning());
    QCOMPARE(page->plan()->settings.growth_mm_per_year, 0.4);
    QCOMPARE(CellText(*table, 0, life), lives[0]);
  }

  void cleanupTestCase() { form_.reset(); }
};

QTEST_MAIN(PlanPageLayoutTest)
#include "plan_page_layout_test.moc"
