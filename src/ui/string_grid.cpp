#include "ui/string_grid.h"

#include <QHeaderView>
#include <QTableWidgetItem>

namespace tubalis {

TStringGrid::TStringGrid(int column_count, int row_count, QWidget* parent)
    : QTableWidget(row_count - 1, column_count, parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  verticalHeader()->hide();
  QHeaderView* heading = horizontalHeader();
  heading->setSectionResizeMode(QHeaderView::Fixed);
  heading->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  heading->setHighlightSections(false);
  heading->setSectionsClickable(false);
  for (int c = 0; c < column_count; ++c) {
    setHorizontalHeaderItem(c, new QTableWidgetItem());
  }
}

void TStringGrid::SetRowCount(int row_count) {
  setRowCount(row_count > 1 ? row_count - 1 : 0);
}

QString TStringGrid::Cell(int column, int row) const {
  const QTableWidgetItem* cell =
      row == 0 ? horizontalHeaderItem(column) : item(row - 1, column);
  return cell ? cell->text() : QString();
}

void TStringGrid::SetCell(int column, int row, const QString& text) {
  if (row == 0) {
    horizontalHeaderItem(column)->setText(text);
    return;
  }
  QTableWidgetItem* cell = item(row - 1, column);
  if (!cell) {
    cell = new QTableWidgetItem();
    cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Column 0 is a fixed heading column.
    if (column == 0) cell->setBackground(palette().button());
    setItem(row - 1, column, cell);
  }
  cell->setText(text);
}

void TStringGrid::SetColumnWidth(int column, int width) {
  setColumnWidth(column, width);
}

void TStringGrid::SetRowHeight(int height) {
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(height);
  horizontalHeader()->setFixedHeight(height);
}

}  // namespace tubalis
