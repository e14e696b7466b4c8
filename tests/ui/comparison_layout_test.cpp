// The page "porównanie" as an engineer reads it in the fixed window: a run
// of 20,000 defects compared with its previous run, the defect's number,
// growth, rate used and its source in view beside the chart, numbers whole
// and in the Polish form, rows at the result grid's height; sorting by a
// title, Ctrl+C into a spreadsheet; the chosen run named at once, a file
// name read as plain text, dates typed as the user writes them, typed
// values applied at a pause, never a fragment, and repairs due at once
// marked red.
#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "ui/comparison_page.h"
#include "ui/form1.h"
#include "ui/plan_page.h"
#include "ui/result_table.h"
#include "ui/string_grid.h"
#include "ui_test_support.h"

using tubalis::TForm1;
using tubalis::TResultTable;
using namespace tubalis::testing;

namespace {

constexpr int kDefects = 20000;
// A seven-digit number, as a long line's numbering reaches.
constexpr int kSevenDigits = 1000000;

constexpr char kHeader[] =
    "Joint Number,Log Dist. [m],Event Description,WT [mm],Depth [mm],"
    "Length [mm],Width [mm],O'clock [hh:mm],ID/OD,"
    "Pipe Diameter (O.D.) [mm],Comments\r\n";

// `value` with `decimals` decimals and a point, whatever the locale (the
// tests run under pl_PL, where printf writes a comma).
std::string Fixed(double value, int decimals) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value,
                                 std::chars_format::fixed, decimals);
  return std::string(text, end.ptr);
}

// A vendor's tally of `joints` joints 10.4 to 13.6 m long, two metal
// losses in each, numbered 1, 2, ... The previous run has the same joints
// `odometer` m further and its losses `shallower` mm shallower.
std::string Tally(int joints, double odometer, double shallower) {
  std::string bytes = kHeader;
  const auto weld_line = [](int joint, double at) {
    return std::to_string(joint) + "," + Fixed(at, 3) +
           ",Girth Weld,8.7,,,,,,508,\r\n";
  };
  double weld = 0;
  unsigned state = 12345;
  for (int joint = 1; joint <= joints; ++joint) {
    bytes += weld_line(joint * 10, weld + odometer);
    state = state * 1103515245u + 12345u;
    const double length = 10.4 + (state >> 16) % 321 / 100.0;
    for (const int k : {1, 2}) {
      const int n = 2 * joint + k;
      bytes += std::to_string(joint * 10) + "," +
               Fixed(weld + odometer + length * k / 3.0, 3) + ",Metal Loss,," +
               Fixed(1.0 + (n * 37 % 200) / 100.0 - shallower, 2) + "," +
               std::to_string(30 + n % 40) + ",20,0" + std::to_string(3 * k) +
               ":00,External,,\r\n";
    }
    weld += length;
  }
  return bytes + weld_line(joints * 10 + 10, weld + odometer);
}

QString Titled(const QTableView& table, int column) {
  return HeaderText(table, column).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

class ComparisonLayoutTest : public QObject {
  Q_OBJECT

 private:
  void OpenAndCompute(TForm1& form, const QString& path) {
    form.show();
    dialogs_.answers.push_back(path);
    ClickOpen(form);
    ClickCompute(form);
    QVERIFY2(dialogs_.boxes.empty(),
             qPrintable(dialogs_.boxes.empty() ? QString()
                                               : dialogs_.boxes.front().text));
    QVERIFY(form.job().DataLoaded);
  }
  void Choose(TForm1& form, const QString& previous) {
    dialogs_.previous_runs.push_back(previous);
    form.RunsComparison
        ->findChild<QPushButton*>(QStringLiteral("ComparisonChoose"))
        ->click();
    Settle(form);
  }
  static QLineEdit* Field(TForm1& form, const char* name) {
    return form.findChild<QLineEdit*>(QString::fromLatin1(name));
  }
  static QLabel* MessageLine(TForm1& form) {
    return form.findChild<QLabel*>(QStringLiteral("ComparisonMessage"));
  }
  static TResultTable* Table(TForm1& form) {
    return form.findChild<TResultTable*>(QStringLiteral("ComparisonTable"));
  }
  static int RowOfNr(const TResultTable& table, int nr) {
    const int column = ColumnTitled(table, QStringLiteral("Nr"));
    for (int row = 0; row < table.rowCount(); ++row) {
      if (CellText(table, row, column) == QString::number(nr)) return row;
    }
    return -1;
  }
  // Room a cell's text needs: its margins on both sides and the grid line.
  static int CellRoom(const QTableView& table, const QString& text) {
    const int margin =
        table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                                   &table) +
        1;
    return QFontMetrics(table.font()).horizontalAdvance(text) + 2 * margin +
           1;
  }

  QTemporaryDir dir_;
  FakeDialogs dialogs_;
  FakeDialogs long_dialogs_;
  std::unique_ptr<TForm1> long_form_;
  QString current_;
  QString previous_;
  QString oldest_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    const QString long_current = WriteFile(
        dir_.filePath(QStringLiteral("dluga.csv")), Tally(kDefects / 2, 0, 0));
    const QString long_previous =
        WriteFile(dir_.filePath(QStringLiteral("dluga_stara.csv")),
                  Tally(kDefects / 2, 0.2, 0.3));
    current_ = WriteFile(dir_.filePath(QStringLiteral("biezacy.csv")),
                         Tally(20, 0, 0));
    previous_ = WriteFile(dir_.filePath(QStringLiteral("poprzedni.csv")),
                          Tally(20, 0.2, 0.3));
    oldest_ = WriteFile(dir_.filePath(QStringLiteral("najstarszy.csv")),
                        Tally(20, -0.1, 0.7));
    QVERIFY(!long_current.isEmpty() && !long_previous.isEmpty());
    // One window for the checks of the long run: it is read, computed and
    // compared once.
    long_form_ = std::make_unique<TForm1>(&long_dialogs_);
    TForm1& form = *long_form_;
    form.show();
    long_dialogs_.answers.push_back(long_current);
    ClickOpen(form);
    ClickCompute(form);
    QVERIFY(long_dialogs_.boxes.empty());
    Field(form, "ComparisonYears")->setText(QStringLiteral("2"));
    long_dialogs_.previous_runs.push_back(long_previous);
    form.RunsComparison
        ->findChild<QPushButton*>(QStringLiteral("ComparisonChoose"))
        ->click();
    Settle(form);
    form.PageControl1->setCurrentWidget(form.RunsComparison);
    QApplication::processEvents();
    const auto& comparison = form.RunsComparison->comparison();
    QVERIFY(comparison);
    QVERIFY2(!comparison->error, comparison->error->c_str());
    QCOMPARE(Table(form)->rowCount(), kDefects);
  }
  void cleanupTestCase() { long_form_.reset(); }
  void init() { dialogs_ = FakeDialogs(); }

  // At 756 × 506 the defect's number, its growth, the rate used and its
  // source lie inside the table's view with no horizontal scrolling; the
  // chart keeps its least size beside them.
  void TheEssentialColumnsFitTheFixedWindow() {
    TForm1& form = *long_form_;
    QCOMPARE(form.size(), QSize(756, 506));
    TResultTable* table = Table(form);
    QCOMPARE(table->rowCount(), kDefects);
    QCOMPARE(table->horizontalScrollBar()->value(), 0);
    const QRect view = table->viewport()->rect();
    for (const char* title : {"Nr", "Wzrost głęb. [mm/rok]",
                              "Tempo użyte [mm/rok]", "Źródło tempa"}) {
      const int column = ColumnTitled(*table, QString::fromUtf8(title));
      QVERIFY2(column >= 0, title);
      for (const int row : {0, 5}) {
        const QRect cell =
            table->visualRect(table->model()->index(row, column));
        QVERIFY2(view.contains(cell), title);
      }
    }
    const QWidget* chart =
        form.findChild<QWidget*>(QStringLiteral("ComparisonChart"));
    QVERIFY(chart->isVisible());
    QVERIFY(chart->width() >= chart->minimumWidth());
    QVERIFY(chart->height() >= chart->minimumHeight());
    // The page as the user sees it, beside the other pages' pictures.
    QDir().mkpath(QStringLiteral(TUBALIS_ARTIFACTS));
    QVERIFY(form.grab().toImage().save(
        QStringLiteral(TUBALIS_ARTIFACTS "/okno_porownanie_20000.png")));
  }

  // A five-digit and a seven-digit number read whole; each title whole on
  // its lines; rows at the result grid's height.
  void NumbersAndTitlesAreWhole() {
    TForm1& form = *long_form_;
    TResultTable* table = Table(form);
    const int nr = ColumnTitled(*table, QStringLiteral("Nr"));
    const int row = RowOfNr(*table, 12345);
    QVERIFY(row >= 0);
    QVERIFY(table->columnWidth(nr) >=
            CellRoom(*table, CellText(*table, row, nr)));
    // A tally numbers its defects 1, 2, ...: the seven digits of a long
    // line's number are measured as the page would write them.
    QVERIFY(table->columnWidth(nr) >=
            CellRoom(*table, QString::number(kSevenDigits)));
    const QFontMetrics titles(table->horizontalHeader()->font());
    const int title_margin = 2 * table->style()->pixelMetric(
                                     QStyle::PM_HeaderMargin, nullptr, table);
    for (int column = 0; column < table->columnCount(); ++column) {
      const QString title = HeaderText(*table, column);
      for (const QString& line : title.split(QLatin1Char('\n'))) {
        QVERIFY2(table->columnWidth(column) >=
                     titles.horizontalAdvance(line) + title_margin,
                 qPrintable(line));
      }
      QVERIFY(table->horizontalHeader()->height() >=
              titles.lineSpacing() *
                  static_cast<int>(title.split(QLatin1Char('\n')).size()));
    }
    QCOMPARE(table->rowHeight(0), form.StringGrid1->rowHeight(0));
    QCOMPARE(table->rowHeight(kDefects - 1), form.StringGrid1->rowHeight(0));
  }

  // Numbers sort by value ("20000" before "9999" in reverse, as text would
  // not), again to reverse; each row's key is still its own defect.
  void TitlesSortByValueAndRowsKeepTheirDefect() {
    TForm1& form = *long_form_;
    TResultTable* table = Table(form);
    const int nr = ColumnTitled(*table, QStringLiteral("Nr"));
    const int depth =
        ColumnTitled(*table, QString::fromUtf8("Głębokość obecna [mm]"));
    emit table->horizontalHeader()->sectionClicked(nr);
    emit table->horizontalHeader()->sectionClicked(nr);
    QCOMPARE(CellText(*table, 0, nr), QString::number(kDefects));
    QCOMPARE(CellText(*table, 1, nr), QString::number(kDefects - 1));
    QCOMPARE(CellText(*table, kDefects - 1, nr), QStringLiteral("1"));
    emit table->horizontalHeader()->sectionClicked(depth);
    const auto value = [&](int row) {
      return CellText(*table, row, depth)
          .replace(QLatin1Char(','), QLatin1Char('.'))
          .toDouble();
    };
    for (int row = 1; row < table->rowCount(); ++row) {
      QVERIFY(value(row - 1) <= value(row));
    }
    for (const int row : {0, 1, 777, kDefects - 1}) {
      const int slot = table->RowKey(row);
      QVERIFY(slot >= 1 && slot <= form.job().DefectCount);
      QCOMPARE(CellText(*table, row, nr),
               QString::number(form.job().Defects[slot].Nr));
      QCOMPARE(table->RowOfKey(slot), row);
    }
  }

  // Three selected rows, Ctrl+C: the titles, then the rows, a tab between
  // cells, as a spreadsheet pastes them.
  void CtrlCCopiesTheRowsWithTheirTitles() {
    TForm1& form = *long_form_;
    TResultTable* table = Table(form);
    table->setFocus();
    table->clearSelection();
    for (const int row : {0, 1, 2}) {
      table->selectionModel()->select(
          table->model()->index(row, 0),
          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(
        QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QStringList titles;
    for (int column = 0; column < table->columnCount(); ++column) {
      titles << Titled(*table, column);
    }
    QCOMPARE(lines[0], titles.join(QLatin1Char('\t')));
    const int nr = ColumnTitled(*table, QStringLiteral("Nr"));
    for (int row = 0; row < 3; ++row) {
      const QStringList cells = lines[row + 1].split(QLatin1Char('\t'));
      QCOMPARE(cells.size(), table->columnCount());
      QCOMPARE(cells[nr], CellText(*table, row, nr));
    }
  }

  // Under pl_PL no cell and no message holds a number with a point; the
  // least rate's field shows its default with the comma.
  void NumbersTakeTheLocalesDecimalMark() {
    QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
    TForm1& form = *long_form_;
    TResultTable* table = Table(form);
    const QRegularExpression& point = PointNumber();
    int numbers = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
      for (int column = 0; column < table->columnCount(); ++column) {
        const QString text = CellText(*table, row, column);
        if (point.match(text).hasMatch()) {
          QFAIL(qPrintable(QStringLiteral("%1, %2: %3")
                               .arg(row)
                               .arg(column)
                               .arg(text)));
        }
        numbers += text.contains(QLatin1Char(','));
      }
    }
    QVERIFY(numbers > kDefects);
    QVERIFY(!point.match(MessageLine(form)->text()).hasMatch());
    QVERIFY2(MessageLine(form)->text().contains(QStringLiteral("lat 2,00")),
             qPrintable(MessageLine(form)->text()));
    QCOMPARE(Field(form, "ComparisonMinGrowth")->text(), QStringLiteral("0,1"));
    QVERIFY(MessageLine(form)->text().endsWith(
        QString::fromUtf8("; najmniejsze tempo 0,100 mm/rok")));
    // A refused least rate says which rate stays, in the same form.
    Field(form, "ComparisonMinGrowth")->setText(QStringLiteral("-1"));
    Settle(form);
    QVERIFY2(MessageLine(form)->text().contains(QString::fromUtf8(
                 "zostają przy tempie 0,100 mm/rok")),
             qPrintable(MessageLine(form)->text()));
    // Typed back, the refusal goes; the same rate is not applied again.
    QSignalSpy changed(form.RunsComparison,
                       &tubalis::ComparisonPage::ComparisonChanged);
    Field(form, "ComparisonMinGrowth")->setText(QStringLiteral("0,1"));
    Settle(form);
    QVERIFY(MessageLine(form)->text().endsWith(
        QString::fromUtf8("; najmniejsze tempo 0,100 mm/rok")));
    QCOMPARE(changed.count(), 0);
  }

  // The bundled example against its run of 2022: defects 9, 35 and 42, deeper
  // than 0.85 t, are to be repaired at once; their rows are red with the
  // reason in a tooltip, wherever sorting puts them, and the line counts
  // them. Every defect whose plan life is 0 is marked, and no other.
  void RepairsDueAtOnceAreMarkedRed() {
    const QString example = dir_.filePath(QStringLiteral("rura.txt"));
    QFile::remove(example);
    QVERIFY(QFile::copy(QStringLiteral(TUBALIS_EXAMPLES "/rura.txt"), example));
    TForm1 form(&dialogs_);
    OpenAndCompute(form, example);
    Field(form, "ComparisonYears")->setText(QStringLiteral("4"));
    Settle(form);
    Choose(form, QStringLiteral(TUBALIS_EXAMPLES "/rura-2022.txt"));
    QVERIFY(form.RunsComparison->comparison());
    QVERIFY(!form.RunsComparison->comparison()->error);
    TResultTable* table = Table(form);
    const int nr = ColumnTitled(*table, QStringLiteral("Nr"));
    emit table->horizontalHeader()->sectionClicked(
        ColumnTitled(*table, QString::fromUtf8("Źródło tempa")));
    form.RepairPlan->Recompute();
    QVERIFY(form.RepairPlan->plan());
    const auto& planned = form.RepairPlan->plan()->defects;
    QList<int> marked, due;
    for (int row = 0; row < table->rowCount(); ++row) {
      const int slot = table->RowKey(row);
      if (slot < 1) continue;
      const bool red =
          CellBackground(*table, row, nr).color() == QColor(255, 160, 160);
      for (int column = 0; column < table->columnCount(); ++column) {
        QCOMPARE(CellBackground(*table, row, column).color() ==
                     QColor(255, 160, 160),
                 red);
      }
      if (red) {
        marked << CellText(*table, row, nr).toInt();
        QVERIFY2(CellToolTip(*table, row, nr)
                     .startsWith(QString::fromUtf8(
                         "do naprawy natychmiast (pozostała trwałość 0): ")),
                 qPrintable(CellToolTip(*table, row, nr)));
      }
      const auto& life = planned[static_cast<std::size_t>(slot) - 1].life;
      if (life.life.years == 0.0) due << CellText(*table, row, nr).toInt();
    }
    std::sort(marked.begin(), marked.end());
    std::sort(due.begin(), due.end());
    for (const int deepest : {9, 35, 42}) QVERIFY(marked.contains(deepest));
    QCOMPARE(marked, due);
    QVERIFY2(MessageLine(form)->text().contains(
                 QString::fromUtf8("; wad do naprawy natychmiast %1;")
                     .arg(marked.size())),
             qPrintable(MessageLine(form)->text()));
    const int nine = RowOfNr(*table, 9);
    QVERIFY(CellToolTip(*table, nine, nr).contains(
        QString::fromUtf8("żadna metoda nie ma zastosowania")));
  }

  // A value refused is named as typed, with its comma; the least rate's
  // refusal says which rate stays, and the comparison stays as it was.
  void RefusedValuesAreNamedAsTyped() {
    TForm1 form(&dialogs_);
    OpenAndCompute(form, current_);
    Field(form, "ComparisonYears")->setText(QStringLiteral("2,5x"));
    Settle(form);
    Choose(form, previous_);
    QCOMPARE(MessageLine(form)->text(),
             QString::fromUtf8("Poprzedni przebieg: poprzedni.csv. Liczba lat "
                               "między przebiegami „2,5x” nie jest liczbą."));
    Field(form, "ComparisonYears")->setText(QStringLiteral("2,5"));
    Settle(form);
    QVERIFY(form.RunsComparison->comparison());
    Field(form, "ComparisonMinGrowth")->setText(QStringLiteral("-0,5"));
    Settle(form);
    QCOMPARE(MessageLine(form)->text(),
             QString::fromUtf8("Najmniejsze tempo „-0,5” jest ujemne. Tabela "
                               "i plan zostają przy tempie 0,100 mm/rok."));
    Field(form, "ComparisonMinGrowth")->setText(QStringLiteral("0,5x"));
    Settle(form);
    QCOMPARE(MessageLine(form)->text(),
             QString::fromUtf8("Najmniejsze tempo „0,5x” nie jest liczbą "
                               "(mm/rok, np. 0,1). Tabela i plan zostają przy "
                               "tempie 0,100 mm/rok."));
    QCOMPARE(form.RunsComparison->min_growth(), 0.1);
  }

  // The run chosen is named at once, before the years are typed; with them
  // the comparison names it.
  void TheChosenRunIsNamedAtOnce() {
    TForm1 form(&dialogs_);
    OpenAndCompute(form, current_);
    Choose(form, previous_);
    QCOMPARE(MessageLine(form)->text(),
             QString::fromUtf8("Poprzedni przebieg: poprzedni.csv. Podaj "
                               "liczbę lat między przebiegami."));
    QVERIFY(!form.RunsComparison->comparison());
    Field(form, "ComparisonYears")->setText(QStringLiteral("2"));
    Settle(form);
    QVERIFY2(MessageLine(form)->text().startsWith(
                 QString::fromUtf8("porównanie z poprzedni.csv (lat 2,00)")),
             qPrintable(MessageLine(form)->text()));
  }

  // A run whose path holds "<b>x</b>" and cannot be read: the reason shows
  // the brackets as they are, in a plain-text line.
  void AFileNameIsPlainText() {
    TForm1 form(&dialogs_);
    OpenAndCompute(form, current_);
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("<b>x<")));
    const QString marked = dir_.filePath(QStringLiteral("<b>x</b>.txt"));
    Field(form, "ComparisonYears")->setText(QStringLiteral("2"));
    Settle(form);
    Choose(form, marked);
    QLabel* line = MessageLine(form);
    QCOMPARE(line->textFormat(), Qt::PlainText);
    QVERIFY2(line->text().contains(QString::fromUtf8("nie wykonano")),
             qPrintable(line->text()));
    QVERIFY2(line->text().contains(QStringLiteral("<b>x</b>.txt")),
             qPrintable(line->text()));
    QVERIFY(dialogs_.boxes.empty());
  }

  void DatesAsTyped_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("told");  // empty: compared
    QTest::newRow("both ISO") << "2024-06-01" << "2018-06-01" << "";
    QTest::newRow("both dotted") << "01.06.2024" << "1.6.2018" << "";
    QTest::newRow("mixed") << " 15.06.2024 " << "2018-06-15" << "";
    QTest::newRow("current day impossible")
        << "2023-02-30" << "2018-06-01"
        << QString::fromUtf8("Data bieżącego przebiegu: dnia 2023-02-30 nie "
                             "ma w kalendarzu: luty 2023 ma 28 dni.");
    QTest::newRow("earlier day impossible")
        << "01.06.2024" << "31.04.2018"
        << QString::fromUtf8("Data przebiegu „najstarszy.csv”: dnia "
                             "31.04.2018 nie ma w kalendarzu: kwiecień 2018 "
                             "ma 30 dni.");
    QTest::newRow("slashes")
        << "15/06/2024" << "2018-06-01"
        << QString::fromUtf8("Data bieżącego przebiegu: „15/06/2024” nie jest "
                             "datą w postaci RRRR-MM-DD ani DD.MM.RRRR.");
  }

  // The current run's and an earlier run's dates taken as RRRR-MM-DD or
  // DD.MM.RRRR; a day the calendar lacks is told as such, after the run.
  void DatesAsTyped() {
    QFETCH(QString, current);
    QFETCH(QString, earlier);
    QFETCH(QString, told);
    TForm1 form(&dialogs_);
    OpenAndCompute(form, current_);
    Field(form, "ComparisonYears")->setText(QStringLiteral("2"));
    Settle(form);
    Choose(form, previous_);
    Field(form, "ComparisonDate")->setText(current);
    Settle(form);
    form.RunsComparison->AddEarlierRun(oldest_, earlier);
    Settle(form);
    const auto& comparison = form.RunsComparison->comparison();
    if (told.isEmpty()) {
      QVERIFY2(comparison && !comparison->error,
               qPrintable(MessageLine(form)->text()));
      QCOMPARE(comparison->history.size(), std::size_t{2});
    } else {
      QVERIFY(!comparison);
      QCOMPARE(MessageLine(form)->text(),
               QString::fromUtf8("Poprzedni przebieg: poprzedni.csv. ") + told);
    }
    QCOMPARE(Field(form, "ComparisonDate")->placeholderText(),
             QStringLiteral("RRRR-MM-DD lub DD.MM.RRRR"));
  }

  // Typed years and least rate are applied once the user pauses, never a
  // fragment ("0" of "0,3"); Enter applies at once.
  void TypedValuesWaitForThePause() {
    TForm1 form(&dialogs_);
    OpenAndCompute(form, current_);
    Field(form, "ComparisonYears")->setText(QStringLiteral("2"));
    Settle(form);
    Choose(form, previous_);
    QVERIFY(form.RunsComparison->comparison());
    QSignalSpy changed(form.RunsComparison,
                       &tubalis::ComparisonPage::ComparisonChanged);
    QLineEdit* least = Field(form, "ComparisonMinGrowth");
    least->setFocus();
    least->selectAll();
    QTest::keyClicks(least, QStringLiteral("0,3"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(form.RunsComparison->min_growth(), 0.1);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(form.RunsComparison->min_growth(), 0.3);

    QLineEdit* years = Field(form, "ComparisonYears");
    years->setFocus();
    years->selectAll();
    QTest::keyClicks(years, QStringLiteral("2,5"));
    QCOMPARE(form.RunsComparison->comparison()->years, 2.0);
    QTest::keyClick(years, Qt::Key_Return);
    Settle(form);
    QCOMPARE(form.RunsComparison->comparison()->years, 2.5);
    QCOMPARE(changed.count(), 2);
  }
};

QTEST_MAIN(ComparisonLayoutTest)
#include "comparison_layout_test.moc"
