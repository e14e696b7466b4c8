// A text grid (TStringGrid): a QTableView over the texts it is given. Row 0
// is the fixed heading row (Qt's horizontal header, so it stays in place
// while the rows scroll); column 0 is drawn in the heading colour. Rows are
// numbered from 0 as the results table counts them: row 0 the heading, row
// i defect i.
//
// The texts are held by one model in a single vector (no item object per
// cell), so a grid of 100,000 defects costs its texts and nothing more.
#ifndef TUBALIS_UI_STRING_GRID_H_
#define TUBALIS_UI_STRING_GRID_H_

#include <QAbstractTableModel>
#include <QBrush>
#include <QString>
#include <QTableView>
#include <vector>

namespace tubalis {

// The grid's texts: the heading row as the header, the rest as cells. A
// cell never set shows nothing and no heading colour.
class TStringGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TStringGridModel(int column_count, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Rows below the heading; the texts of the rows kept stay.
  void SetRows(int rows);
  QString Heading(int column) const;
  void SetHeading(int column, const QString& text);
  // `row` from 0, below the heading.
  QString Text(int row, int column) const;
  void SetText(int row, int column, const QString& text);
  // Every cell of `row` from `texts` (columnCount() of them), told to the
  // view only by RowsChanged: a refill of 100,000 rows is one update.
  void SetRowQuietly(int row, const QString* texts);
  void RowsChanged();
  void SetHeadingBrush(const QBrush& brush) { heading_brush_ = brush; }

  // A cell's text and whether it was ever set.
  struct Cell {
    QString text;
    bool set = false;
  };
  // The rows below the heading become `cells` (columnCount() a row, row
  // by row), made elsewhere, e.g. on a worker; one update of the view.
  void AdoptRows(std::vector<Cell> cells);

 private:
  int columns_;
  int rows_ = 0;
  std::vector<QString> headings_;
  std::vector<Cell> cells_;  // row by row
  QBrush heading_brush_;
};

class TStringGrid : public QTableView {
  Q_OBJECT

 public:
  TStringGrid(int column_count, int row_count, QWidget* parent = nullptr);

  // Heading row included: RowCount() 1 is the heading alone.
  int RowCount() const { return rowCount() + 1; }
  void SetRowCount(int row_count);
  // The rows below the heading, as a QTableWidget counts them.
  int rowCount() const { return model_->rowCount(); }

  QString Cell(int column, int row) const;
  void SetCell(int column, int row, const QString& text);

  // SetRowCount(row_count), then every row below the heading from
  // `row_texts(row, cells)`, which sets the row's columns in `cells`; one
  // update of the view for the whole grid.
  template <typename RowTexts>
  void Fill(int row_count, RowTexts&& row_texts) {
    SetRowCount(row_count);
    std::vector<QString> cells(static_cast<std::size_t>(model_->columnCount()));
    for (int row = 1; row < row_count; ++row) {
      for (QString& cell : cells) cell = QString();
      row_texts(row, cells.data());
      model_->SetRowQuietly(row - 1, cells.data());
    }
    model_->RowsChanged();
  }

  // The rows below the heading from texts made elsewhere (the heading's
  // row not among them): as Fill, without the making.
  void AdoptRows(std::vector<TStringGridModel::Cell> cells) {
    model_->SetHeadingBrush(palette().button());
    model_->AdoptRows(std::move(cells));
  }

  void SetColumnWidth(int column, int width);
  void SetRowHeight(int height);

 private:
  TStringGridModel* model_;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_STRING_GRID_H_
