// The runs older than the previous one, as listed on "porównanie": each
// run's file, shown as chosen and never edited, and its date as the user
// typed it (RRRR-MM-DD or DD.MM.RRRR), read only when the runs are
// compared. The list is short (a run every few years), so the model holds
// it as it is.
//
//   Append("/dane/2014.csv", "")  -> row 0: "/dane/2014.csv", ""
//   setData(index(0, kDate), "2014-05-20") -> dataChanged for that cell
//   setData(index(0, kDate), "2014-05-20") again -> true, nothing told
//   setData(index(0, kFile), ...)          -> false, the file stays
#ifndef TUBALIS_UI_EARLIER_RUNS_MODEL_H_
#define TUBALIS_UI_EARLIER_RUNS_MODEL_H_

#include <QAbstractTableModel>
#include <QString>
#include <vector>

namespace tubalis {

class EarlierRunsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kFile, kDate, kColumnCount };
  struct Run {
    QString path;
    QString date;  // as typed, untrimmed
  };

  explicit EarlierRunsModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // A date typed into its cell; an unchanged text tells no one.
  bool setData(const QModelIndex& index, const QVariant& value,
               int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // A run added at the end of the list.
  void Append(const QString& path, const QString& date);
  // The run of `row` taken out; a row outside the list changes nothing.
  void Remove(int row);
  const std::vector<Run>& runs() const { return runs_; }

 private:
  std::vector<Run> runs_;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_EARLIER_RUNS_MODEL_H_
