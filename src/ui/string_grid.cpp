/*
 * Wraps a text grid over a Qt table model whose cells sit in one row-major vector, with the
 * heading row served as Qt's horizontal header and not stored among the cells. TStringGrid numbers
 * rows with the heading as row 0 and shifts every other row down by one before calling the model,
 * so model row r is grid row r + 1. Texts reach the view one of three ways: SetText signals one
 * cell at a time; SetRowQuietly plus a closing RowsChanged signals the whole grid once; AdoptRows
 * swaps in a vector built elsewhere. The heading brush is read from the palette each time the rows
 * are resized or adopted.
 */
#include "ui/release_away.h"
#include "ui/string_grid.h"

#include <QHeaderView>

namespace tubalis {

TStringGridModel::TStringGridModel(int column_count, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(column_count),
      headings_(static_cast<std::size_t>(column_count)) {}

int TStringGridModel::rowCount(const QModelIndex& parent) const {
  // The model is flat: only the invisible root has rows; any valid parent has none.
  return parent.isValid() ? 0 : rows_;
}

int TStringGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant TStringGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  const Cell& cell = cells_[static_cast<std::size_t>(index.row()) *
                                static_cast<std::size_t>(columns_) +
                            static_cast<std::size_t>(index.column())];
  // A cell never set returns nothing for every role, so it also gets no heading background even in
  // column 0.
  if (!cell.set) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return cell.text;
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::BackgroundRole:
      // Column 0 is a fixed heading column.
      return index.column() == 0 ? QVariant(heading_brush_) : QVariant();
    default:
      return QVariant();
  }
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation,
                                      int role) const {
  // Vertical headers and out-of-range sections fall through to the base class; only horizontal
  // headers come from headings_.
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    return headings_[static_cast<std::size_t>(section)];
  }
  return QVariant();
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Cells can be selected but never edited.
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void TStringGridModel::SetRows(int rows) {
  // An unchanged count returns at once, with no begin/end signals.
  if (rows == rows_) return;
  const std::size_t cells =
      static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns_);
  if (rows < rows_) {
    // Removal is announced before the vector shrinks, so the view drops the rows before their
    // cells go away; shrink_to_fit then returns the freed memory.
    beginRemoveRows(QModelIndex(), rows, rows_ - 1);
    cells_.resize(cells);
    cells_.shrink_to_fit();
    rows_ = rows;
    endRemoveRows();
  } else {
    beginInsertRows(QModelIndex(), rows_, rows - 1);
    // Growing keeps the existing texts; the new cells default to unset.
    cells_.resize(cells);
    rows_ = rows;
    endInsertRows();
  }
}

QString TStringGridModel::Heading(int column) const {
  if (column < 0 || column >= columns_) return QString();
  return headings_[static_cast<std::size_t>(column)];
}

void TStringGridModel::SetHeading(int column, const QString& text) {
  if (column < 0 || column >= columns_) return;
  headings_[static_cast<std::size_t>(column)] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

QString TStringGridModel::Text(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) {
    return QString();
  }
  const Cell& cell = cells_[static_cast<std::size_t>(row) *
                                static_cast<std::size_t>(columns_) +
                            static_cast<std::size_t>(column)];
  return cell.set ? cell.text : QString();
}

void TStringGridModel::SetText(int row, int column, const QString& text) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  Cell& cell = cells_[static_cast<std::size_t>(row) *
                          static_cast<std::size_t>(columns_) +
                      static_cast<std::size_t>(column)];
  cell.text = text;
  cell.set = true;
  const QModelIndex changed = index(row, column);
  emit dataChanged(changed, changed);
}

void TStringGridModel::SetRowQuietly(int row, const QString* texts) {
  // No dataChanged here: the caller must call RowsChanged once after the last row. `texts` must
  // hold columns_ entries.
  if (row < 0 || row >= rows_) return;
  Cell* cell = &cells_[static_cast<std::size_t>(row) *
                       static_cast<std::size_t>(columns_)];
  for (int column = 0; column < columns_; ++column, ++cell) {
    cell->text = texts[column];
    cell->set = true;
  }
}

// The new cells take the place of the old ones whole: growing or cutting
// the old vector to the new row count first would make or free a million
// cells of a long line on the interface thread, only to let them go.
void TStringGridModel::AdoptRows(std::vector<Cell> cells) {
  const int before = rows_;
  // Integer division drops any partial last row: 10 cells over 3 columns give 3 rows, and the
  // resize below keeps 9 cells.
  const int rows =
      static_cast<int>(cells.size() / static_cast<std::size_t>(columns_));
  // Insert or remove is announced only when the count changes; either way RowsChanged then
  // repaints every cell.
  if (rows > before) {
    beginInsertRows(QModelIndex(), before, rows - 1);
  } else if (rows < before) {
    beginRemoveRows(QModelIndex(), rows, before - 1);
  }
  // The old cells go to ReleaseAway rather than being destroyed here.
  ReleaseAway(std::exchange(cells_, std::move(cells)));
  cells_.resize(static_cast<std::size_t>(rows) *
                static_cast<std::size_t>(columns_));
  rows_ = rows;
  if (rows > before) {
    endInsertRows();
  } else if (rows < before) {
    endRemoveRows();
  }
  RowsChanged();
}

void TStringGridModel::RowsChanged() {
  // With no rows there is no valid index range to signal.
  if (rows_ == 0) return;
  emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

TStringGrid::TStringGrid(int column_count, int row_count, QWidget* parent)
    : QTableView(parent), model_(new TStringGridModel(column_count, this)) {
  // row_count includes the heading: 5 gives the model 4 rows, while 1 or less gives none.
  model_->SetRows(row_count > 1 ? row_count - 1 : 0);
  model_->SetHeadingBrush(palette().button());
  setModel(model_);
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
}

void TStringGrid::SetRowCount(int row_count) {
  model_->SetHeadingBrush(palette().button());
  model_->SetRows(row_count > 1 ? row_count - 1 : 0);
}

QString TStringGrid::Cell(int column, int row) const {
  // Row 0 is the heading; a negative row reaches Text as a negative index and returns an empty
  // string.
  return row == 0 ? model_->Heading(column) : model_->Text(row - 1, column);
}

void TStringGrid::SetCell(int column, int row, const QString& text) {
  if (row == 0) {
    model_->SetHeading(column, text);
    return;
  }
  model_->SetText(row - 1, column, text);
}

void TStringGrid::SetColumnWidth(int column, int width) {
  setColumnWidth(column, width);
}

void TStringGrid::SetRowHeight(int height) {
  // Lowering the minimum first lets heights below the style's default minimum take effect; the
  // header then matches the row height.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(height);
  horizontalHeader()->setFixedHeight(height);
}

}  // namespace tubalis
