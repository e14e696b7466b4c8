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
// - Every row carries the key of its subject (SetRowKey, e.g. a defect's
//   slot), so that a row sorted elsewhere still finds its defect.
//
// The cells live in one model (TResultModel) as plain values, a row-index
// vector giving the order shown: sorting moves indices, never cells, and no
// item object is made per cell. Rows are numbered as shown.
#ifndef TUBALIS_UI_RESULT_TABLE_H_
#define TUBALIS_UI_RESULT_TABLE_H_

#include <QAbstractTableModel>
#include <QBrush>
#include <QFont>
#include <QHash>
#include <QStringList>
#include <QTableView>
#include <cstdint>
#include <optional>
#include <vector>

class QKeyEvent;

namespace tubalis {

// The rows of a TResultTable as a page builds them, in the page's own
// order: plain values, no item object per cell. Built anywhere (a worker
// thread too) and handed to the table whole (TResultTable::Adopt), or
// filled in place through the table's setters.
class TResultRows {
 public:
  // How a cell sorts within its section: the section's title first, then
  // the cells with a value, then those without, in either order.
  enum Rank : std::uint8_t { kTitle = 0, kValue = 1, kNoValue = 2, kUnset = 3 };
  struct Cell {
    QString text;
    double key = 0.0;  // NaN: sorted by its text
    Rank rank = kUnset;
    bool right_aligned = false;
    std::uint8_t brush = 0;  // 0: none, else the page's brush number - 1
  };

  TResultRows() = default;
  TResultRows(int columns, int rows);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // Keeps the first `rows` rows.
  void Truncate(int rows);

  // As TResultTable's setters of the same names.
  void SetNumber(int row, int column, const QString& text,
                 std::optional<double> key);
  void SetText(int row, int column, const QString& text);
  void SetSection(int row, const QString& title);
  void SetBackground(int row, int column, const QBrush& brush);
  void SetToolTip(int row, int column, const QString& tip);
  void SetRowKey(int row, int key);

  const Cell& At(int row, int column) const {
    return cells_[Index(row, column)];
  }
  QBrush Background(int row, int column) const;
  QString ToolTip(int row, int column) const;
  int RowKey(int row) const { return key_[static_cast<std::size_t>(row)]; }
  int Section(int row) const {
    return section_[static_cast<std::size_t>(row)];
  }
  bool IsSection(int row) const { return At(row, 0).rank == kTitle; }
  const std::vector<int>& SectionRows() const { return section_rows_; }
  bool Holds(int row, int column) const {
    return row >= 0 && row < rows_ && column >= 0 && column < columns_;
  }

 private:
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }
  void Put(int row, int column, const QString& text, Rank rank, double key,
           bool right_aligned);

  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;        // row by row
  std::vector<int> section_;       // row -> its section
  std::vector<int> key_;           // row -> its subject's key
  std::vector<int> section_rows_;  // rows holding a section title
  std::vector<QBrush> brushes_;
  QHash<qint64, QString> tips_;    // row * columns + column
};

// The cells of a TResultTable and the order they are shown in. Rows are
// numbered as shown (after a sort).
class TResultModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TResultModel(const QStringList& titles, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void sort(int column, Qt::SortOrder order) override;

  // New rows, shown in their own order.
  void Adopt(TResultRows rows);
  // Keeps the first `rows` rows as filled (before any sort).
  void Truncate(int rows);
  // The rows to fill in place; `FilledRow` maps a row shown to theirs.
  TResultRows& Rows() { return rows_; }
  const TResultRows& Rows() const { return rows_; }
  int FilledRow(int row) const {
    return row >= 0 && row < rows_.Rows() ? order_[static_cast<std::size_t>(row)]
                                          : -1;
  }
  int RowOfKey(int key) const;
  QString Title(int column) const;
  void SetTitleToolTip(int column, const QString& tip);
  void SetBold(const QFont& bold) { bold_ = bold; }
  // Tells the views every cell may have changed.
  void CellsChanged();

 private:
  bool Less(int a, int b, int column, bool ascending) const;

  QStringList titles_;
  QStringList title_tips_;
  TResultRows rows_;
  std::vector<int> order_;  // shown row -> filled row
  QFont bold_;
};

class TResultTable : public QTableView {
  Q_OBJECT

 public:
  TResultTable(const QStringList& titles, QWidget* parent = nullptr);

  // Every row, and the titles' line, at `height` pixels a line.
  void SetRowHeight(int height);

  // Empties the table and gives it `rows` rows, no section and no span;
  // the order chosen by a title stays, for SortAgain.
  void Clear(int rows);
  // Keeps the first `rows` rows filled since Clear (before SortAgain).
  void SetRowCount(int rows);
  // Rows built elsewhere (for `columnCount()` columns), in place of the
  // table's, then sorted again as the user chose.
  void Adopt(TResultRows rows);

  // A number: right-aligned, sorted by `key` (none: sorted last, as "-").
  void SetNumber(int row, int column, const QString& text,
                 std::optional<double> key);
  // A text: left-aligned, sorted in the locale's order (empty: last).
  void SetText(int row, int column, const QString& text);
  // Row `row` is the bold title of the section below it, across every
  // column; sorting keeps it at the head of its section.
  void SetSection(int row, const QString& title);
  void SetBackground(int row, int column, const QBrush& brush);
  QBrush Background(int row, int column) const;
  void SetToolTip(int row, int column, const QString& tip);
  QString Text(int row, int column) const;
  // As Text, read in place: measuring every cell of a long table copies
  // no text.
  const QString& TextAt(int row, int column) const;
  // Cells set after the rows were sorted or shown: the view draws them anew.
  void CellsChanged() { model_->CellsChanged(); }

  // The key of the row's subject; -1 if none.
  void SetRowKey(int row, int key);
  int RowKey(int row) const;
  // The row holding `key`, or -1.
  int RowOfKey(int key) const;

  QString Title(int column) const;
  void SetTitleToolTip(int column, const QString& tip);

  int rowCount() const { return model_->rowCount(); }
  int columnCount() const { return model_->columnCount(); }
  // The row of the current cell, -1 if none; and the current cell set.
  int currentRow() const;
  void setCurrentCell(int row, int column);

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
  void cellDoubleClicked(int row, int column);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void TitleClicked(int column);

  TResultModel* model_;
  int sort_column_ = -1;
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_RESULT_TABLE_H_
