#include "ui/result_table.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace tubalis {

// A cell that sorts within its section: the section's title first, then
// the cells with a value by it, then those without, in either order. Qt
// sorts in descending order with the operands swapped, so every rank but
// the value's own is turned with the order to stay ascending.
class TResultItem : public QTableWidgetItem {
 public:
  enum Rank { kTitle = 0, kValue = 1, kNoValue = 2 };

  TResultItem(const QString& text, Rank rank, std::optional<double> number)
      : QTableWidgetItem(text), rank_(rank), number_(number) {}

  bool operator<(const QTableWidgetItem& other) const override {
    const auto* that = dynamic_cast<const TResultItem*>(&other);
    const auto* table = dynamic_cast<const TResultTable*>(tableWidget());
    if (!that || !table) return QTableWidgetItem::operator<(other);
    const bool ascending = table->SortOrder() == Qt::AscendingOrder;
    if (section_ != that->section_) {
      return ascending == (section_ < that->section_);
    }
    if (rank_ != that->rank_ || rank_ != kValue) {
      return ascending == (rank_ < that->rank_);
    }
    if (number_ && that->number_) return *number_ < *that->number_;
    return text().localeAwareCompare(that->text()) < 0;
  }

  int section_ = 0;
  Rank rank_;
  std::optional<double> number_;
};

TResultTable::TResultTable(const QStringList& titles, QWidget* parent)
    : QTableWidget(0, static_cast<int>(titles.size()), parent) {
  setHorizontalHeaderLabels(titles);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* titles_line = horizontalHeader();
  titles_line->setSectionsClickable(true);
  titles_line->setHighlightSections(false);
  titles_line->setDefaultAlignment(Qt::AlignCenter);
  connect(titles_line, &QHeaderView::sectionClicked, this,
          &TResultTable::TitleClicked);
}

void TResultTable::SetRowHeight(int height) {
  verticalHeader()->setDefaultSectionSize(height);
  // Two lines of titles where one breaks, never cut.
  int lines = 1;
  for (int column = 0; column < columnCount(); ++column) {
    if (const QTableWidgetItem* title = horizontalHeaderItem(column)) {
      lines = std::max(lines,
                       static_cast<int>(title->text().count(QLatin1Char('\n'))) +
                           1);
    }
  }
  horizontalHeader()->setFixedHeight(
      std::max(height * lines,
               horizontalHeader()->fontMetrics().lineSpacing() * lines + 4));
}

void TResultTable::Clear(int rows) {
  setRowCount(0);
  clearSpans();
  section_rows_.clear();
  setRowCount(rows);
}

int TResultTable::SectionOf(int row) const {
  return static_cast<int>(std::count_if(section_rows_.begin(),
                                        section_rows_.end(),
                                        [row](int r) { return r <= row; }));
}

void TResultTable::Place(int row, int column, TResultItem* item) {
  item->section_ = SectionOf(row);
  setItem(row, column, item);
}

void TResultTable::SetNumber(int row, int column, const QString& text,
                             std::optional<double> key) {
  if (key && std::isnan(*key)) key.reset();
  auto* item = new TResultItem(
      text, key ? TResultItem::kValue : TResultItem::kNoValue, key);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Place(row, column, item);
}

void TResultTable::SetText(int row, int column, const QString& text) {
  const QString shown = text.trimmed();
  auto* item = new TResultItem(
      text,
      shown.isEmpty() || shown == QStringLiteral("-") ? TResultItem::kNoValue
                                                      : TResultItem::kValue,
      std::nullopt);
  item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Place(row, column, item);
}

void TResultTable::SetSection(int row, const QString& title) {
  if (std::find(section_rows_.begin(), section_rows_.end(), row) ==
      section_rows_.end()) {
    section_rows_.push_back(row);
  }
  QFont bold = font();
  bold.setBold(true);
  for (int column = 0; column < columnCount(); ++column) {
    auto* item = new TResultItem(column == 0 ? title : QString(),
                                 TResultItem::kTitle, std::nullopt);
    item->setFont(bold);
    Place(row, column, item);
  }
  setSpan(row, 0, 1, columnCount());
}

void TResultTable::SetRowKey(int row, int key) {
  if (QTableWidgetItem* cell = item(row, 0)) cell->setData(Qt::UserRole, key);
}

int TResultTable::RowKey(int row) const {
  const QTableWidgetItem* cell = item(row, 0);
  if (!cell) return -1;
  const QVariant key = cell->data(Qt::UserRole);
  return key.isValid() ? key.toInt() : -1;
}

int TResultTable::RowOfKey(int key) const {
  for (int row = 0; row < rowCount(); ++row) {
    if (RowKey(row) == key) return row;
  }
  return -1;
}

void TResultTable::TitleClicked(int column) {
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
  if (sort_column_ < 0 || sort_column_ >= columnCount()) return;
  // Spans belong to row numbers: a section's title keeps its row, and the
  // sorting never moves a row across it.
  sortItems(sort_column_, sort_order_);
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(sort_column_, sort_order_);
  emit Sorted();
}

QString TResultTable::SelectionText() const {
  const QModelIndexList chosen = selectedIndexes();
  if (chosen.isEmpty()) return QString();
  std::set<int> columns;
  std::map<int, std::map<int, QString>> rows;
  for (const QModelIndex& index : chosen) {
    // A section title is no data row.
    if (std::find(section_rows_.begin(), section_rows_.end(), index.row()) !=
        section_rows_.end()) {
      continue;
    }
    columns.insert(index.column());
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
  QString text = line([this](int column) {
    const QTableWidgetItem* title = horizontalHeaderItem(column);
    return title ? title->text() : QString();
  });
  for (const auto& [row, cells] : rows) {
    text += line([&cells](int column) {
      const auto cell = cells.find(column);
      return cell == cells.end() ? QString() : cell->second;
    });
  }
  return text;
}

void TResultTable::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(SelectionText());
    event->accept();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

}  // namespace tubalis
