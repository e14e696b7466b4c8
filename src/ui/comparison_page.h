// The page "porównanie": the job against the previous inspection run of its
// line. At its top the button that chooses the previous run, the years
// between the runs and the least rate a matched defect is taken to grow
// at; under it the list of runs older than the previous one, each with its
// date, and the current run's date; below, the message line, the table of
// the matches, the new anomalies and those not found again, and the chart
// of previous against current depth (with older runs: of each matched
// defect's depths over time).
//
// A row of a defect to be repaired at once (beyond every method's depth
// limit, at its limit, or at Ps <= MAOP today: RepairAtOnceOf, as on
// "metody") is marked red, its cells telling why in a tooltip.
//
// The comparison is held in a shared_ptr: the repair plan's rates refer to
// it, and the plan page keeps the one its plan was made with.
#ifndef TUBALIS_UI_COMPARISON_PAGE_H_
#define TUBALIS_UI_COMPARISON_PAGE_H_

#include <QLabel>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compare/history.h"
#include "compare/job_comparison.h"
#include "job/job.h"

template <typename T>
class QFutureWatcher;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;

namespace tubalis {

class EarlierRunsModel;
class TDialogs;
class TResultTable;

// The chart of a comparison drawn at the view's size with the chart canvas;
// drawn again when the view's size changes.
class GrowthChartView : public QLabel {
  Q_OBJECT

 public:
  explicit GrowthChartView(QWidget* parent = nullptr);

  // Draws `comparison` (the view keeps it); null clears the view.
  void Show(std::shared_ptr<const JobComparison> comparison, char decimal);

  const QImage& Picture() const { return picture_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Draw();

  std::shared_ptr<const JobComparison> comparison_;
  char decimal_ = '.';
  QImage picture_;
};

class ComparisonPage : public QWidget {
  Q_OBJECT

 public:
  // `job` and `dialogs` outlive the page; the page only reads the job.
  ComparisonPage(const Job& job, TDialogs& dialogs, QWidget* parent = nullptr);

  // Asks for the previous run and compares the job with it.
  void ChoosePreviousRun();

  // Compares the loaded job with the run at `path` with the fields' years.
  // A run that cannot be read or compared leaves no match and says why in
  // the message line; so does a years field without a number above 0,
  // which makes no comparison at all.
  void CompareWith(const QString& path);

  // The job was replaced (another file opened): its rows no longer match
  // the comparison's, which is dropped; the previous run must be chosen
  // again.
  void JobReplaced();

  // Adds a run older than the previous one, its date to be typed in the
  // list (empty here: none yet); with one or more such runs the comparison
  // covers them all, and the date of the current run is needed.
  void AddEarlierRun(const QString& path, const QString& date = QString());
  // Asks for such a run and adds it.
  void ChooseEarlierRun();

  // The SMTS the user applied on "metody" (none: each defect's grade), with
  // which the rows of defects to be repaired at once are marked.
  void SetUserSmts(std::optional<double> smts);
  // The job was computed again (its MAOP or SMYS may differ): the marks of
  // the rows follow.
  void Refresh();

  // The decimal mark of the table's numbers, the message line and the
  // chart's labels.
  void SetDecimal(char decimal);

  // A typed years, least rate or current date is applied when the user
  // pauses this long, or presses Enter or leaves the field; a text set by
  // the program at once.
  static constexpr int kTypingPause = 300;  // ms

  // The comparison made (possibly with its `error`), null before one is
  // made or after it is dropped.
  const std::shared_ptr<const JobComparison>& comparison() const {
    return comparison_;
  }
  // The least rate of a matched defect, mm/year, as the field last held it.
  double min_growth() const { return min_growth_; }

  // A comparison is being made off the window's thread (Compared follows).
  bool IsComparing() const;

 signals:
  // The comparison or the least rate changed: the plan is to be made anew.
  void ComparisonChanged();
  // The comparison asked for last is shown, or why there is none.
  void Compared();

 private:
  void Recompare();
  // A comparison made off the window's thread for request `request`: the
  // comparison (null when refused, with `fault`), and the previous run
  // when it was read for it.
  struct CompareOutcome {
    int request = 0;
    std::shared_ptr<const JobComparison> made;
    std::shared_ptr<const Job> read;
    QString fault;
  };
  static CompareOutcome CompareAway(int request, const Job& job,
                                    const std::string& path, double years,
                                    const std::vector<EarlierRun>& runs,
                                    const std::shared_ptr<const Job>& previous);
  void ComparisonMade();
  // Shows `out` unless a later comparison was asked for.
  void TakeComparison(CompareOutcome out);
  // A field changed: typed by the user, after the typing pause; set by the
  // program, at once.
  void FieldChanged(const QLineEdit* field);
  // The field's value applied now, without waiting for the pause.
  void ApplyTyped();
  // The message line: `text` as plain text, after the previous run chosen
  // when no comparison names it.
  void SetMessage(const QString& text);
  // Columns sized to their titles and widest values; the table given the
  // room of its essential columns beside the chart.
  void SizeColumns();
  void ShareViews();
  // The earlier runs of the list and the previous one, oldest first, with
  // the years from each to the current run; InputError naming the fault.
  std::vector<EarlierRun> EarlierRuns(double previous_years) const;
  void TakeMinGrowth();
  void Fill();
  void FillTable();
  QString Summary() const;
  // `value` with `decimals` decimals and the window's decimal mark.
  QString Number(double value, int decimals) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:

  const Job& job_;
  TDialogs& dialogs_;
  QPushButton* choose_;
  QLineEdit* years_;
  // Runs older than the previous one: file and date, and the current run's
  // date they are counted to.
  QPushButton* add_earlier_;
  QPushButton* remove_earlier_;
  QTableView* earlier_;
  EarlierRunsModel* earlier_runs_;  // the list earlier_ shows and edits
  QLineEdit* date_;
  QLineEdit* min_growth_field_;
  QLabel* message_;
  TResultTable* table_;
  GrowthChartView* chart_;
  QSplitter* views_;
  // The user moved the line between the table and the chart: the page no
  // longer shares the room itself.
  bool views_moved_ = false;
  QTimer* typing_;
  // The field whose typed value waits for the pause (years or least rate).
  bool growth_typed_ = false;
  QString path_;  // the previous run chosen, empty for none
  // That run as read when first compared with the years given: a change of
  // the years (each key typed) compares again without reading it anew.
  // Dropped with the path.
  std::shared_ptr<const Job> previous_;
  QFutureWatcher<CompareOutcome>* comparing_;
  int request_ = 0;  // the latest comparison asked for
  int awaited_ = 0;  // the one being made, 0 for none
  std::shared_ptr<const JobComparison> comparison_;
  double min_growth_ = kDefaultMinGrowth;
  std::optional<double> user_smts_;
  // Defects (by slot) to be repaired at once, as the last fill found them.
  int at_once_count_ = 0;
  char decimal_ = '.';
};

}  // namespace tubalis

#endif  // TUBALIS_UI_COMPARISON_PAGE_H_
