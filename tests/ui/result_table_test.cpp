// The result pages' table: sorting by a clicked title (numbers by value,
// cells without a value last, sections kept apart), the row's key through
// a sort, and Ctrl+C as a spreadsheet takes it.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>
#include <optional>
#include <vector>

#include "ui/result_table.h"
#include "ui_test_support.h"

using tubalis::TResultTable;
using tubalis::testing::CellText;
using tubalis::testing::SelectCells;

namespace {

struct Line {
  int key;
  const char* number;
  std::optional<double> value;
  const char* text;
};

// Column 0: the key as text; column 1: a number in the Polish form, sorted
// by its value; column 2: a text.
void Fill(TResultTable& table, const std::vector<Line>& lines) {
  table.Clear(static_cast<int>(lines.size()));
  for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
    const Line& line = lines[static_cast<std::size_t>(row)];
    table.SetNumber(row, 0, QString::number(line.key), line.key);
    table.SetRowKey(row, line.key);
    table.SetNumber(row, 1, QString::fromUtf8(line.number), line.value);
    table.SetText(row, 2, QString::fromUtf8(line.text));
  }
}

std::vector<int> Keys(const TResultTable& table) {
  std::vector<int> keys;
  for (int row = 0; row < table.rowCount(); ++row) {
    keys.push_back(table.RowKey(row));
  }
  return keys;
}

void ClickTitle(TResultTable& table, int column) {
  emit table.horizontalHeader()->sectionClicked(column);
}

}  // namespace

class ResultTableTest : public QObject {
  Q_OBJECT

 private slots:
  // "1 234,5" is more than "999,0", and "10" more than "9": the text's
  // order would put them the other way. A cell without a value ("-") is
  // last in both orders; a second click reverses.
  void TitlesSortNumbersByValueAndReverse() {
    TResultTable table({QStringLiteral("Nr"), QStringLiteral("ERF"),
                        QStringLiteral("Metoda")});
    Fill(table, {{1, "999,0", 999.0, "B31G"},
                 {2, "1 234,5", 1234.5, "DNV-RP-F101"},
                 {3, "-", std::nullopt, "-"},
                 {4, "9", 9.0, "zmodyfikowana B31G"},
                 {5, "10", 10.0, ""}});
    ClickTitle(table, 1);
    QCOMPARE(Keys(table), (std::vector<int>{4, 5, 1, 2, 3}));
    QCOMPARE(table.horizontalHeader()->sortIndicatorSection(), 1);
    ClickTitle(table, 1);
    QCOMPARE(Keys(table), (std::vector<int>{2, 1, 5, 4, 3}));
    QCOMPARE(table.SortOrder(), Qt::DescendingOrder);
    // Texts in the locale's order; "-" and empty last.
    ClickTitle(table, 2);
    // Stable: the two without a text keep the order they had.
    QCOMPARE(Keys(table), (std::vector<int>{1, 2, 4, 5, 3}));
  }

  // The rows under a section title ("pod naprawą") are sorted among
  // themselves; the title keeps its row and no row crosses it.
  void SectionsAreSortedApart() {
    TResultTable table({QStringLiteral("Nr"), QStringLiteral("ERF"),
                        QStringLiteral("Metoda")});
    table.Clear(6);
    const std::vector<std::pair<int, double>> rows = {
        {1, 0.5}, {2, 0.9}, {3, 0.7}};
    for (int row = 0; row < 3; ++row) {
      table.SetNumber(row, 0, QString::number(rows[row].first),
                      rows[row].first);
      table.SetRowKey(row, rows[row].first);
      table.SetNumber(row, 1, QString::number(rows[row].second),
                      rows[row].second);
      table.SetText(row, 2, QStringLiteral("B31G"));
    }
    table.SetSection(3, QString::fromUtf8("pod naprawą"));
    for (int row = 4; row < 6; ++row) {
      const int key = 10 + row;
      table.SetNumber(row, 0, QString::number(key), key);
      table.SetRowKey(row, key);
      table.SetNumber(row, 1, QString::number(2.0 - row * 0.1),
                      2.0 - row * 0.1);
      table.SetText(row, 2, QStringLiteral("B31G"));
    }
    ClickTitle(table, 1);
    QCOMPARE(Keys(table), (std::vector<int>{1, 3, 2, -1, 15, 14}));
    QCOMPARE(CellText(table, 3, 0), QString::fromUtf8("pod naprawą"));
    ClickTitle(table, 1);
    QCOMPARE(Keys(table), (std::vector<int>{2, 3, 1, -1, 14, 15}));
    QCOMPARE(CellText(table, 3, 0), QString::fromUtf8("pod naprawą"));
    QCOMPARE(table.columnSpan(3, 0), 3);
    // Filled again, the order chosen holds.
    Fill(table, {{7, "1", 1.0, "a"}, {8, "3", 3.0, "b"}, {9, "2", 2.0, "c"}});
    table.SortAgain();
    QCOMPARE(Keys(table), (std::vector<int>{8, 9, 7}));
    QCOMPARE(table.RowOfKey(7), 2);
  }

  // Three rows selected, Ctrl+C: the titles (a two-line title on one
  // line), then the rows, tab-separated, in the table's order.
  void CopyGivesTheSelectedCellsWithTitles() {
    TResultTable table({QStringLiteral("Nr"), QStringLiteral("Ps B31G\n[MPa]"),
                        QString::fromUtf8("Metoda rozstrzygająca")});
    Fill(table, {{3, "7,251", 7.251, "B31G"},
                 {1, "6,100", 6.1, "DNV-RP-F101"},
                 {2, "-", std::nullopt, "-"},
                 {4, "8,000", 8.0, "B31G"}});
    table.SortBy(0, Qt::AscendingOrder);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.selectRow(0);
    table.setSelectionMode(QAbstractItemView::MultiSelection);
    table.selectRow(1);
    table.selectRow(2);
    table.setFocus();
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QString::fromUtf8("Nr\tPs B31G [MPa]\tMetoda rozstrzygająca\n"
                               "1\t6,100\tDNV-RP-F101\n"
                               "2\t-\t-\n"
                               "3\t7,251\tB31G\n"));
    // A block of cells: only their columns.
    table.clearSelection();
    table.setSelectionBehavior(QAbstractItemView::SelectItems);
    SelectCells(table, 1, 1, 3, 1);
    QCOMPARE(table.SelectionText(),
             QString::fromUtf8("Ps B31G [MPa]\n-\n7,251\n8,000\n"));
  }
};

QTEST_MAIN(ResultTableTest)
#include "result_table_test.moc"
