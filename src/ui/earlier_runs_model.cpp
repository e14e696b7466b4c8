/*
 * Keeps the runs as a vector of path and date and shows them as a flat two-column table, with the
 * file column read-only and the date column editable. Append and Remove bracket each change with
 * Qt's begin and end notices, so attached views gain or lose the row at once; setData signals only
 * a real change of a date.
 */
#include "ui/earlier_runs_model.h"

namespace tubalis {

EarlierRunsModel::EarlierRunsModel(QObject* parent)
    : QAbstractTableModel(parent) {}

int EarlierRunsModel::rowCount(const QModelIndex& parent) const {
  // A flat table: no index has child rows.
  return parent.isValid() ? 0 : static_cast<int>(runs_.size());
}

int EarlierRunsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant EarlierRunsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  // The text being edited is the text shown.
  if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
  const Run& run = runs_[static_cast<std::size_t>(index.row())];
  // Any column other than kFile is the date, as there are only two.
  return index.column() == kFile ? run.path : run.date;
}

bool EarlierRunsModel::setData(const QModelIndex& index, const QVariant& value,
                               int role) {
  // Only the date column is written; a file cell or an out-of-range row gives false and keeps the
  // list.
  if (!index.isValid() || index.row() >= rowCount() ||
      index.column() != kDate ||
      (role != Qt::DisplayRole && role != Qt::EditRole)) {
    return false;
  }
  QString& date = runs_[static_cast<std::size_t>(index.row())].date;
  const QString typed = value.toString();
  // A date confirmed as it was asks for no comparison anew.
  if (typed == date) return true;
  date = typed;
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

QVariant EarlierRunsModel::headerData(int section, Qt::Orientation orientation,
                                      int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    if (section == kFile) return QString::fromUtf8("Wcześniejszy przebieg");
    if (section == kDate) {
      return QString::fromUtf8("Data (RRRR-MM-DD lub DD.MM.RRRR)");
    }
  }
  // Other sections and roles, such as the row numbers, come from the base class.
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags EarlierRunsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // The file name is the user's own choice of file: shown as it is.
  const Qt::ItemFlags shown = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  return index.column() == kDate ? shown | Qt::ItemIsEditable : shown;
}

void EarlierRunsModel::Append(const QString& path, const QString& date) {
  const int row = rowCount();
  beginInsertRows(QModelIndex(), row, row);
  runs_.push_back({path, date});
  endInsertRows();
}

void EarlierRunsModel::Remove(int row) {
  // A row of -1 or past the end returns before the begin notice, so no view is told of a removal.
  if (row < 0 || row >= rowCount()) return;
  beginRemoveRows(QModelIndex(), row, row);
  runs_.erase(runs_.begin() + row);
  endRemoveRows();
}

}  // namespace tubalis
