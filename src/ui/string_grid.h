// A text grid (TStringGrid) on QTableWidget. Row 0 is the fixed heading row
// (Qt's horizontal header, so it stays in place while the rows scroll);
// column 0 is drawn in the heading colour. Rows are numbered from 0 as the
// results table counts them: row 0 the heading, row i defect i.
#ifndef TUBALIS_UI_STRING_GRID_H_
#define TUBALIS_UI_STRING_GRID_H_

#include <QString>
#include <QTableWidget>

namespace tubalis {

class TStringGrid : public QTableWidget {
  Q_OBJECT

 public:
  TStringGrid(int column_count, int row_count, QWidget* parent = nullptr);

  // Heading row included: RowCount() 1 is the heading alone.
  int RowCount() const { return rowCount() + 1; }
  void SetRowCount(int row_count);

  QString Cell(int column, int row) const;
  void SetCell(int column, int row, const QString& text);

  void SetColumnWidth(int column, int width);
  void SetRowHeight(int height);
};

}  // namespace tubalis

#endif  // TUBALIS_UI_STRING_GRID_H_
