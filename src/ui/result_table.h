// The table of the result pages ("metody", "plan napraw", "porównanie"):
// the habits an engineer brings from a spreadsheet, the same on every page.
//
// - Rows at the height of the window's result grid (SetRowHeight, set by
//   the window), titles on two lines where a "\n" breaks them.
// - Clicking a title sorts by that column, again to reverse: numbers by
//   their value (the key given with SetNumber, never the text "1 234,5"),
//   texts in the locale's order; cells with no value ("-", empty) last in
//   either order. A section title row (SetSection) stays at the head of
//   its section, each section sorted on its own. A refill keeps the order
//   chosen (SortAgain).
// - Ctrl+C copies the selected cells as tab-separated text, the titles of
//   their columns first, ready to paste into a spreadsheet.
// - Column 0 carries the row's key (SetRowKey, e.g. a defect's slot), so
//   that a row sorted elsewhere still finds its defect.
#ifndef TUBALIS_UI_RESULT_TABLE_H_
#define TUBALIS_UI_RESULT_TABLE_H_

#include <QStringList>
#include <QTableWidget>
#include <optional>
#include <vector>

class QKeyEvent;

namespace tubalis {

class TResultItem;

class TResultTable : public QTableWidget {
  Q_OBJECT

 public:
  TResultTable(const QStringList& titles, QWidget* parent = nullptr);

  // Every row, and the titles' line, at `height` pixels a line.
  void SetRowHeight(int height);

  // Empties the table and gives it `rows` rows, no section and no span;
  // the order chosen by a title stays, for SortAgain.
  void Clear(int rows);

  // A number: right-aligned, sorted by `key` (none: sorted last, as "-").
  void SetNumber(int row, int column, const QString& text,
                 std::optional<double> key);
  // A text: left-aligned, sorted in the locale's order (empty: last).
  void SetText(int row, int column, const QString& text);
  // Row `row` is the bold title of the section below it, across every
  // column; sorting keeps it at the head of its section.
  void SetSection(int row, const QString& title);

  // The key of the row's subject (column 0 must be set first); -1 if none.
  void SetRowKey(int row, int key);
  int RowKey(int row) const;
  // The row holding `key`, or -1.
  int RowOfKey(int key) const;

  // Sorts as the title of `column` clicked would, in `order`.
  void SortBy(int column, Qt::SortOrder order);
  // After the rows were filled again: the order the user chose, if any.
  void SortAgain();
  // The column sorted by, or -1 (the rows in the page's own order).
  int SortColumn() const { return sort_column_; }
  Qt::SortOrder SortOrder() const { return sort_order_; }

  // The selected cells as Ctrl+C copies them: the titles of their columns,
  // then their rows in the table's order, tab between cells, a line each.
  QString SelectionText() const;

 signals:
  // The rows were put in another order (a title clicked, SortAgain).
  void Sorted();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void TitleClicked(int column);
  friend class TResultItem;
  void Place(int row, int column, TResultItem* item);
  // How many section titles stand at or above `row`.
  int SectionOf(int row) const;

  std::vector<int> section_rows_;

  int sort_column_ = -1;
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_RESULT_TABLE_H_
