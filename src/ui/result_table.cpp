/*
 * Shows the results of a job as a read-only, sortable table. TResultRows stores the cells in one
 * flat row-major vector, with per-row section numbers and keys, a shared palette of brushes and
 * tooltips keyed by flat cell index. TResultModel exposes those rows to Qt through order_, a
 * permutation in which shown row i displays stored row order_[i]. TResultTable is the widget
 * around the model: callers pass shown row numbers, each setter maps them to stored rows through
 * FilledRow, and after filling cells a caller runs SortAgain so the view repaints and the sort is
 * applied again. Copy puts the selection on the clipboard as tab-separated text.
 */
#include "ui/release_away.h"
#include "ui/result_table.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>

namespace tubalis {

namespace {

// Marks a cell with no numeric sort key; Less checks it with isnan and falls back to comparing
// text.
constexpr double kNoKey = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Negative sizes become zero. Every row starts in section 0 with key -1, which RowKey callers read
// as no key.
TResultRows::TResultRows(int columns, int rows)
    : columns_(std::max(columns, 0)),
      rows_(std::max(rows, 0)),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_)),
      section_(static_cast<std::size_t>(rows_), 0),
      key_(static_cast<std::size_t>(rows_), -1) {}

void TResultRows::Truncate(int rows) {
  // Only shrinks: a negative count, or one equal to or above the current count, changes nothing.
  if (rows < 0 || rows >= rows_) return;
  rows_ = rows;
  const std::size_t count = static_cast<std::size_t>(rows);
  cells_.resize(count * static_cast<std::size_t>(columns_));
  section_.resize(count);
  key_.resize(count);
  // Drops section titles and tooltips that sat in the removed rows. Tooltip keys are flat indices,
  // so with 4 columns and 3 rows kept, every key from 12 up goes.
  std::erase_if(section_rows_, [rows](int r) { return r >= rows; });
  const qint64 end = static_cast<qint64>(rows) * columns_;
  tips_.removeIf([end](const auto& tip) { return tip.key() >= end; });
}

void TResultRows::Put(int row, int column, const QString& text, Rank rank,
                      double key, bool right_aligned) {
  // Out-of-range cells are ignored rather than written.
  if (!Holds(row, column)) return;
  // A cell belongs to the sections whose titles stand at or above it.
  section_[static_cast<std::size_t>(row)] = static_cast<int>(
      std::count_if(section_rows_.begin(), section_rows_.end(),
                    [row](int r) { return r <= row; }));
  // Rewriting a cell clears its background and tooltip, so SetBackground and SetToolTip have to
  // come after the SetText or SetNumber for that cell.
  Cell& cell = cells_[Index(row, column)];
  cell.text = text;
  cell.key = key;
  cell.rank = rank;
  cell.right_aligned = right_aligned;
  cell.brush = 0;
  tips_.remove(static_cast<qint64>(Index(row, column)));
}

void TResultRows::SetNumber(int row, int column, const QString& text,
                            std::optional<double> key) {
  // A NaN key counts as no value, so the cell sorts with the empty ones instead of breaking the
  // numeric comparison.
  if (key && std::isnan(*key)) key.reset();
  Put(row, column, text, key ? kValue : kNoValue, key ? *key : kNoKey, true);
}

void TResultRows::SetText(int row, int column, const QString& text) {
  // Only the rank looks at the trimmed text: blank or "-" ranks as no value. The text stored and
  // shown stays untrimmed.
  const QString shown = text.trimmed();
  Put(row, column, text,
      shown.isEmpty() || shown == QStringLiteral("-") ? kNoValue : kValue,
      kNoKey, false);
}

void TResultRows::SetSection(int row, const QString& title) {
  // Registers the row once as a title row, blanks the other columns and ranks every cell of the
  // row as kTitle, so the title spans and sorts as one unit.
  if (!Holds(row, 0)) return;
  if (std::find(section_rows_.begin(), section_rows_.end(), row) ==
      section_rows_.end()) {
    section_rows_.push_back(row);
  }
  for (int column = 0; column < columns_; ++column) {
    Put(row, column, column == 0 ? title : QString(), kTitle, kNoKey, false);
  }
}

void TResultRows::SetBackground(int row, int column, const QBrush& brush) {
  if (!Holds(row, column)) return;
  // A page paints with a handful of brushes: each is kept once.
  auto known = std::find(brushes_.begin(), brushes_.end(), brush);
  // The cell holds the palette index plus one, so 0 can mean no brush. The first new brush gets 1.
  if (known == brushes_.end()) {
    brushes_.push_back(brush);
    known = brushes_.end() - 1;
  }
  cells_[Index(row, column)].brush =
      static_cast<std::uint8_t>(known - brushes_.begin() + 1);
}

QBrush TResultRows::Background(int row, int column) const {
  if (!Holds(row, column)) return QBrush();
  const Cell& cell = At(row, column);
  // An unpainted cell returns a default QBrush, which data() turns into no background.
  return cell.brush == 0 ? QBrush() : brushes_[cell.brush - 1U];
}

void TResultRows::SetToolTip(int row, int column, const QString& tip) {
  if (!Holds(row, column)) return;
  const qint64 at = static_cast<qint64>(Index(row, column));
  // An empty tip erases the entry, so the map only holds real tooltips.
  if (tip.isEmpty()) {
    tips_.remove(at);
  } else {
    tips_.insert(at, tip);
  }
}

QString TResultRows::ToolTip(int row, int column) const {
  if (!Holds(row, column)) return QString();
  return tips_.value(static_cast<qint64>(Index(row, column)));
}

void TResultRows::SetRowKey(int row, int key) {
  // Keys can be any int; negative ones read as no key in data() and RowKey.
  if (row >= 0 && row < rows_) key_[static_cast<std::size_t>(row)] = key;
}

TResultModel::TResultModel(const QStringList& titles, QObject* parent)
    : QAbstractTableModel(parent),
      titles_(titles),
      rows_(static_cast<int>(titles.size()), 0) {
  // One empty tooltip per column keeps title_tips_ indexable by any valid column.
  for (qsizetype i = 0; i < titles_.size(); ++i) title_tips_ << QString();
}

int TResultModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has children.
  return parent.isValid() ? 0 : rows_.Rows();
}

int TResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant TResultModel::data(const QModelIndex& index, int role) const {
  // Translates the shown row to the stored row; a negative result means there is no stored row
  // behind it.
  const int row = FilledRow(index.row());
  if (!index.isValid() || row < 0) return QVariant();
  const TResultRows::Cell& cell = rows_.At(row, index.column());
  // A cell that was never written shows nothing at all, not even a background.
  if (cell.rank == TResultRows::kUnset) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return cell.text;
    case Qt::TextAlignmentRole:
      // Section titles get the view's default alignment; values go right, texts left.
      if (cell.rank == TResultRows::kTitle) return QVariant();
      return QVariant::fromValue(
          Qt::Alignment((cell.right_aligned ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignVCenter));
    case Qt::BackgroundRole:
      if (cell.brush == 0) return QVariant();
      return rows_.Background(row, index.column());
    case Qt::ToolTipRole: {
      const QString tip = rows_.ToolTip(row, index.column());
      return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::FontRole:
      return cell.rank == TResultRows::kTitle ? QVariant(bold_) : QVariant();
    case Qt::UserRole:
      // The row key is given only through column 0 and only when it is set.
      if (index.column() != 0 || rows_.RowKey(row) < 0) return QVariant();
      return rows_.RowKey(row);
    default:
      return QVariant();
  }
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation,
                                  int role) const {
  if (orientation != Qt::Horizontal || section < 0 ||
      section >= titles_.size()) {
    // The vertical header and out-of-range columns fall back to Qt's defaults.
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  if (role == Qt::DisplayRole || role == Qt::EditRole) return titles_[section];
  if (role == Qt::ToolTipRole && !title_tips_[section].isEmpty()) {
    return title_tips_[section];
  }
  return QVariant();
}

Qt::ItemFlags TResultModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Cells can be selected for copying but never edited.
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void TResultModel::Adopt(TResultRows rows) {
  beginResetModel();
  // The old rows are swapped out and destroyed on a pool thread, so freeing a large table doesn't
  // stall the window. The new rows start unsorted, in identity order.
  ReleaseAway(std::exchange(rows_, std::move(rows)));
  order_.resize(static_cast<std::size_t>(rows_.Rows()));
  std::iota(order_.begin(), order_.end(), 0);
  endResetModel();
}

void TResultModel::Truncate(int rows) {
  if (rows < 0 || rows >= rows_.Rows()) return;
  // The rows removed are shown rows from `rows` to the end. order_ is rebuilt as identity because
  // the kept stored rows may have been sorted anywhere.
  beginRemoveRows(QModelIndex(), rows, rows_.Rows() - 1);
  rows_.Truncate(rows);
  order_.resize(static_cast<std::size_t>(rows));
  std::iota(order_.begin(), order_.end(), 0);
  endRemoveRows();
}

int TResultModel::RowOfKey(int key) const {
  // Linear search in shown order. It returns the first shown row whose stored row carries the key,
  // or -1.
  for (int row = 0; row < rows_.Rows(); ++row) {
    if (rows_.RowKey(FilledRow(row)) == key) return row;
  }
  return -1;
}

QString TResultModel::Title(int column) const {
  return column >= 0 && column < titles_.size() ? titles_[column] : QString();
}

void TResultModel::SetTitleToolTip(int column, const QString& tip) {
  if (column < 0 || column >= titles_.size()) return;
  title_tips_[column] = tip;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void TResultModel::CellsChanged() {
  // Tells the view that every cell may have changed. An empty table has no valid corner indices to
  // report.
  if (rows_.Rows() == 0 || titles_.isEmpty()) return;
  emit dataChanged(index(0, 0), index(rows_.Rows() - 1,
                                      static_cast<int>(titles_.size()) - 1));
}

bool TResultModel::Less(int a, int b, int column, bool ascending) const {
  // Rows never sort across a section boundary: the earlier section always comes first, whatever
  // the direction.
  if (rows_.Section(a) != rows_.Section(b)) {
    return rows_.Section(a) < rows_.Section(b);
  }
  const TResultRows::Cell& x = rows_.At(a, column);
  const TResultRows::Cell& y = rows_.At(b, column);
  // Titles, then values, then no values, whichever the order; cells of one
  // rank without a value keep their order.
  if (x.rank != y.rank || x.rank != TResultRows::kValue) {
    // Depends on the declared order of Rank. Equal ranks other than kValue compare as equal, so
    // the stable sort leaves them where they were.
    return x.rank < y.rank;
  }
  // Two numeric keys compare as numbers. If either is missing, the texts compare by the locale
  // instead, e.g. for text columns.
  if (!std::isnan(x.key) && !std::isnan(y.key)) {
    return ascending ? x.key < y.key : y.key < x.key;
  }
  return ascending ? x.text.localeAwareCompare(y.text) < 0
                   : y.text.localeAwareCompare(x.text) < 0;
}

void TResultModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= titles_.size()) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Persistent indices (selection, current cell) are saved as stored rows before the permutation
  // changes, so they can follow their data.
  const QModelIndexList before = persistentIndexList();
  std::vector<int> filled_before;
  filled_before.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& index : before) {
    filled_before.push_back(FilledRow(index.row()));
  }
  const bool ascending = order == Qt::AscendingOrder;
  // From the order shown, so that rows equal in this column keep the order
  // an earlier sort gave them.
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
    return Less(a, b, column, ascending);
  });
  if (!before.isEmpty()) {
    std::vector<int> shown_at(order_.size());
    for (std::size_t row = 0; row < order_.size(); ++row) {
      // Inverts the permutation. With order_ = {2,0,1} it gives shown_at[2]=0, shown_at[0]=1 and
      // shown_at[1]=2.
      shown_at[static_cast<std::size_t>(order_[row])] = static_cast<int>(row);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
      const int filled = filled_before[static_cast<std::size_t>(i)];
      // An index with no stored row behind it becomes invalid.
      after << (filled < 0 ? QModelIndex()
                           : index(shown_at[static_cast<std::size_t>(filled)],
                                   before[i].column()));
    }
    changePersistentIndexList(before, after);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

TResultTable::TResultTable(const QStringList& titles, QWidget* parent)
    : QTableView(parent), model_(new TResultModel(titles, this)) {
  // The model draws section titles in this bold font.
  QFont bold = font();
  bold.setBold(true);
  model_->SetBold(bold);
  setModel(model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setWordWrap(false);
  verticalHeader()->hide();
  // Fixed, small-capable row heights let SetRowHeight decide every row's height.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* titles_line = horizontalHeader();
  titles_line->setSectionsClickable(true);
  titles_line->setHighlightSections(false);
  titles_line->setDefaultAlignment(Qt::AlignCenter);
  // Clicking a title sorts by that column through TitleClicked.
  connect(titles_line, &QHeaderView::sectionClicked, this,
          &TResultTable::TitleClicked);
  connect(this, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) {
            // Passes on shown row and column, not stored ones.
            emit cellDoubleClicked(index.row(), index.column());
          });
}

void TResultTable::SetRowHeight(int height) {
  verticalHeader()->setDefaultSectionSize(height);
  // Two lines of titles where one breaks, never cut.
  int lines = 1;
  for (int column = 0; column < columnCount(); ++column) {
    lines = std::max(
        lines,
        static_cast<int>(Title(column).count(QLatin1Char('\n'))) + 1);
  }
  horizontalHeader()->setFixedHeight(
      std::max(height * lines,
               horizontalHeader()->fontMetrics().lineSpacing() * lines + 4));
}

void TResultTable::Clear(int rows) {
  // Starts over with empty rows of the current column count.
  Adopt(TResultRows(columnCount(), rows));
}

void TResultTable::Adopt(TResultRows rows) {
  // Old spans go first because they belong to row numbers of the old rows.
  clearSpans();
  QFont bold = font();
  bold.setBold(true);
  model_->SetBold(bold);
  // The title rows are read before the rows are moved into the model. Since the new order is
  // identity, these stored rows are also the shown rows the spans go on.
  const std::vector<int> sections = rows.SectionRows();
  model_->Adopt(std::move(rows));
  for (const int row : sections) setSpan(row, 0, 1, columnCount());
}

void TResultTable::SetRowCount(int rows) { model_->Truncate(rows); }

void TResultTable::SetNumber(int row, int column, const QString& text,
                             std::optional<double> key) {
  model_->Rows().SetNumber(model_->FilledRow(row), column, text, key);
}

void TResultTable::SetText(int row, int column, const QString& text) {
  model_->Rows().SetText(model_->FilledRow(row), column, text);
}

void TResultTable::SetSection(int row, const QString& title) {
  model_->Rows().SetSection(model_->FilledRow(row), title);
  // The span goes on the shown row, while the title is written to the stored row behind it.
  setSpan(row, 0, 1, columnCount());
}

void TResultTable::SetBackground(int row, int column, const QBrush& brush) {
  model_->Rows().SetBackground(model_->FilledRow(row), column, brush);
}

QBrush TResultTable::Background(int row, int column) const {
  return model_->Rows().Background(model_->FilledRow(row), column);
}

void TResultTable::SetToolTip(int row, int column, const QString& tip) {
  model_->Rows().SetToolTip(model_->FilledRow(row), column, tip);
}

QString TResultTable::Text(int row, int column) const {
  const int filled = model_->FilledRow(row);
  if (!model_->Rows().Holds(filled, column)) return QString();
  return model_->Rows().At(filled, column).text;
}

const QString& TResultTable::TextAt(int row, int column) const {
  // Out-of-range cells return a static empty string, so the reference is always valid. A real
  // cell's reference lasts only until the rows are replaced or truncated.
  static const QString kNone;
  const int filled = model_->FilledRow(row);
  if (!model_->Rows().Holds(filled, column)) return kNone;
  return model_->Rows().At(filled, column).text;
}

void TResultTable::SetRowKey(int row, int key) {
  model_->Rows().SetRowKey(model_->FilledRow(row), key);
}

int TResultTable::RowKey(int row) const {
  const int filled = model_->FilledRow(row);
  return filled < 0 ? -1 : model_->Rows().RowKey(filled);
}

int TResultTable::RowOfKey(int key) const { return model_->RowOfKey(key); }

QString TResultTable::Title(int column) const { return model_->Title(column); }

void TResultTable::SetTitleToolTip(int column, const QString& tip) {
  model_->SetTitleToolTip(column, tip);
}

int TResultTable::currentRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TResultTable::setCurrentCell(int row, int column) {
  setCurrentIndex(model_->index(row, column));
}

void TResultTable::TitleClicked(int column) {
  // Clicking the sorted column while it is ascending turns it descending; any other click sorts
  // ascending.
  SortBy(column, column == sort_column_ && sort_order_ == Qt::AscendingOrder
                     ? Qt::DescendingOrder
                     : Qt::AscendingOrder);
}

void TResultTable::SortBy(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  sort_column_ = column;
  sort_order_ = order;
  SortAgain();
}

void TResultTable::SortAgain() {
  // The repaint happens even when no sort column has been chosen yet, so newly filled cells show
  // up.
  model_->CellsChanged();
  if (sort_column_ < 0 || sort_column_ >= columnCount()) return;
  // Spans belong to row numbers: a section's title keeps its row, and the
  // sorting never moves a row across it.
  model_->sort(sort_column_, sort_order_);
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(sort_column_, sort_order_);
  emit Sorted();
}

QString TResultTable::SelectionText() const {
  const QModelIndexList chosen = selectionModel()->selectedIndexes();
  // With nothing selected the clipboard gets an empty string.
  if (chosen.isEmpty()) return QString();
  std::set<int> columns;
  std::map<int, std::map<int, QString>> rows;
  for (const QModelIndex& index : chosen) {
    // A section title is no data row.
    const int filled = model_->FilledRow(index.row());
    // Title rows are left out of the copy, but cells without a stored row are still copied.
    if (filled >= 0 && model_->Rows().IsSection(filled)) continue;
    columns.insert(index.column());
    // std::map keeps the lines in shown row order and the columns sorted. Example: selecting (1,0)
    // and (3,2) gives the header "T0\tT2", then "a\t" and "\tb".
    rows[index.row()][index.column()] = index.data().toString();
  }
  if (rows.empty()) return QString();
  const auto line = [&columns](const auto& cell_of) {
    QString text;
    bool first = true;
    for (const int column : columns) {
      if (!first) text += QLatin1Char('\t');
      first = false;
      QString cell = cell_of(column);
      // One cell, one line: a title broken in two, a text with tabs.
      cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
      cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
      text += cell;
    }
    return text + QLatin1Char('\n');
  };
  // The first line holds the titles of every column the selection touches.
  QString text = line([this](int column) { return Title(column); });
  for (const auto& [row, cells] : rows) {
    text += line([&cells](int column) {
      const auto cell = cells.find(column);
      return cell == cells.end() ? QString() : cell->second;
    });
  }
  return text;
}

void TResultTable::keyPressEvent(QKeyEvent* event) {
  // The platform's copy shortcut is handled here; all other keys go to the view.
  if (event->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(SelectionText());
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace tubalis
