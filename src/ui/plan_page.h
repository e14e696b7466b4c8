// The page "plan napraw": the interaction rule, growth rate and inspection
// date at its top, the repair plan of the job below, and a button that
// writes the workbook beside the data file. With a comparison with the
// previous run, a matched defect grows at its measured rate (never below
// the least rate) and every other at the growth field's; each line says
// which rate it used. Each line also says where a crew finds it (the
// distance from the upstream weld, the nearest marker upstream and its
// distance), the regions it lies under, and whether the basis chosen on the
// page "metody" governs it (a line where it does not is marked). The
// defects under a structural repair follow the plan in a section of their
// own, "pod naprawą".
//
// The table reads on the fixed window without scrolling for what decides
// a repair: the number, the cluster (its number in the workbook's sheet
// "klastry", its members in the tooltip), ERF, the metoda rozstrzygająca,
// the life, the repair date; then the inspection, the defect's figures,
// the rate, and where a crew finds it. A line due for repair now is red
// across. Clicking a title sorts, Ctrl+C copies (TResultTable); a line
// keeps its defect's slot as its key (a cluster's first member's).
//
// Beside them the sizing tolerance: "Tolerancja [% ścianki]" (empty: the
// tally's, else 10 %), "Pewność [%]", "Docelowe PoE", "Rozrzut tempa
// [mm/rok]" (empty: a measured rate's own, 0 for an assumed one), and the
// combo box "kolejność" (trwałość / PoE). Each field takes a comma or a
// point; a value refused leaves the plan shown and says why.
//
// The button "Wczytaj pomiary" reads what the crews measured in the
// excavations (LoadFieldFile): the run is verified against it and the
// plan made of the assessed job (the measured anomalies at their measured
// size, the others corrected where the verification says so), until the
// button beside it, "Usuń pomiary", drops the measurements or another data
// file is opened.
#ifndef TUBALIS_UI_PLAN_PAGE_H_
#define TUBALIS_UI_PLAN_PAGE_H_

#include <QFutureWatcher>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compare/job_comparison.h"
#include "job/job.h"
#include "planning/field_reassessment.h"
#include "planning/field_source.h"
#include "planning/job_plan.h"
#include "ui/result_table.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tubalis {

class TDialogs;

// The table's rows of a plan and the texts each column's width must hold,
// made beside the plan off the window's thread.
struct PlanRows {
  TResultRows rows;
  std::vector<QStringList> widest;
};

class PlanPage : public QWidget {
  Q_OBJECT

 public:
  // `job` outlives the page; the page only reads it.
  explicit PlanPage(const Job& job, QWidget* parent = nullptr);
  ~PlanPage() override;

  // Plans the job with the fields' values and fills the table; a field that
  // holds no valid value leaves the table as it was and says why in the
  // message line, which otherwise states the values the plan used ("Plan
  // dla tempa 0,4 mm/rok, reguła DNV-RP-F101, data 2022-06-01"). The rate
  // takes the locale's decimal mark or the point. A value the user types is
  // applied when he pauses (kTypingPause) or presses Enter, never a part
  // of it; a value set by the program and the rule's choice at once.
  //
  // The plan and its table's rows are made on a thread of the pool
  // (StartPlanning): the window stays responsive (under a busy cursor from
  // kBackgroundDefects defects), the table shows the last plan until the
  // new one is ready, and a plan whose values changed meanwhile is
  // dropped.
  void Recompute();

  // From this many defects a plan being made shows the busy cursor.
  static constexpr int kBackgroundDefects = 2000;

  // Starts a plan of the page's values unless the one shown or being made
  // is of them; never waits.
  void PlanWhenStale();

  // A plan is being made for the page's values.
  bool IsPlanning() const;
  // Waits until the plan being made, if any, is shown.
  void WaitForPlan();

  // The job was loaded or computed anew: the plan is made again when the
  // page is next shown (at once when it is in view).
  void JobChanged();

  // The SMTS applied to every defect (the page "metody"'s), or none for
  // each joint's grade. Recomputes when it changes.
  void SetUserSmts(std::optional<double> smts);

  // The decimal mark of the page's numbers, messages and rate field.
  void SetDecimal(char decimal);

  // How long typing must pause before a field's value is applied.
  static constexpr int kTypingPause = 300;  // ms

  // Writes the workbook of the plan shown: with dialogs (SetDialogs) where
  // the user chooses, <stem>-wyniki.xlsx in the data file's folder offered
  // and a file replaced only when he confirms; without, that file itself.
  // Never over the data file. The file is written on a second thread while
  // the window stays responsive, under a busy cursor. False with the
  // reason in the message line when it is not written.
  bool WriteWorkbookFile();

  // The button "Karty wykopów (PDF)": writes <stem>-wykopy.pdf of the plan
  // shown (its rule, rate, date and basis; plan order whatever the table's
  // sorting), the entries with ERF at least 1 or a life of at most 5 years,
  // and beside it the crews' measurement sheet <stem>-pomiary.xlsx of the
  // same excavations. An existing sheet is replaced only when the user
  // confirms (with dialogs), and never where it is the field file loaded;
  // the message line says so. False with the reason in the message line
  // when the sheets cannot be written.
  bool WriteDigSheetsFile();

  // The button "Wczytaj pomiary": the field file chosen in the dialogs
  // (SetDialogs) is read on a worker, the window answering meanwhile; then
  // the plan is made again, verified against it (FieldChanged). A file
  // that cannot be read is reported in the error box and the measurements
  // loaded before, if any, stay; the warnings of a file read are shown in
  // the box "ostrzeżenie". Measurements loaded before are replaced once
  // the new file is read. The button "Usuń pomiary" beside it, enabled
  // while measurements are loaded, drops them (DropField).
  void LoadFieldFile();
  // Reads `path` as the field file, as LoadFieldFile does once chosen.
  void LoadFieldFile(const QString& path);
  // The measurements are dropped: the plan of the inspection's depths.
  void DropField();
  // A field file is being read.
  bool IsLoadingField() const { return loading_field_.has_value(); }
  // Whether measurements are loaded (their plan made or being made).
  bool HasField() const { return field_source_ != nullptr; }

  // The verification and re-assessment the plan shown was made with; null
  // without measurements.
  const std::shared_ptr<const FieldReassessment>& field() const {
    return field_;
  }
  // The job the plan shown was made of: with measurements the assessed
  // one, else the page's.
  const Job& PlannedJob() const;

  // Plans with the assessment basis chosen on the page "metody";
  // recomputes when it changes.
  void SetBasis(tubalis::AssessmentBasis basis);

  // Plans with the DNV-RP-F101 Part A settings chosen on the page
  // "metody"; recomputes when they change. A line the plan passes while
  // its Part A ERF has reached 1 has its ERF cell marked light orange
  // with the tooltip "DNV-RP-F101 cz. A: ERF ≥ 1".
  void SetPartA(const tubalis::PartASettings& part_a);

  // The dialogs that choose the workbook's file; none (the default)
  // writes beside the data file without asking. Not owned.
  void SetDialogs(TDialogs* dialogs) { dialogs_ = dialogs; }

  // The cluster of defect `slot` (1-based) for its calculation trail, from
  // the plan of the page's values (made now if it is not up to date).
  std::optional<TrailCluster> ClusterOfDefect(int slot);

  // Plans with the rates of `comparison` (GrowthRates with `min_growth`
  // and the growth field's rate) and gives the workbook its sheet
  // "porównanie"; null plans every defect at the growth field's rate.
  // Recomputes at once.
  void SetComparison(std::shared_ptr<const JobComparison> comparison,
                     double min_growth);

  // The plan of the page's values: one being made is awaited.
  const std::optional<JobPlan>& plan();
  // The tolerance settings of the last good fields (the plan's).
  const ToleranceSettings& tolerance() const { return tolerance_settings_; }
  // Whether "Tolerancja [% ścianki]" holds a number now, a plan made or
  // not: a tally's tolerance column without a unit then need not stop the
  // file from opening.
  bool ToleranceTyped() const;

 signals:
  // The tolerance fields took new valid values (tolerance()).
  void ToleranceChanged();
  // The verification the plan shown was made with changed (field()).
  void FieldChanged();
  // A field file's reading ended, read or refused.
  void FieldLoadEnded();
  // A plan made is shown in the table (plan() holds it).
  void PlanShown();

 public:
  // The comparison the plan shown was made with; null for none.
  const std::shared_ptr<const JobComparison>& plan_comparison() const {
    return plan_comparison_;
  }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Fill(PlanRows rows);
  // plan_ was made with `comparison` and `min_growth`: the tolerance it
  // used, its values in the message line, its table of `rows`.
  void Show(std::shared_ptr<const JobComparison> comparison, double min_growth,
            PlanRows rows);
  // A value or a plan refused: the reason, and which plan stays shown.
  void Refused(const QString& reason);
  void StartPlanning(PlanSettings settings);
  // The plan made off the window's thread is shown, unless dropped.
  void PlanningFinished();
  // No plan is awaited any more (a result that comes is dropped).
  void EndPlanning();
  // Every column as wide as its title's longest line and the widest of
  // its texts (widest_), a vendor's text to a limit.
  void FitColumns();
  // The tolerance fields read; throws InputError naming a bad one.
  ToleranceSettings ReadTolerance() const;
  // "Plan dla tempa 0,4 mm/rok, reguła DNV-RP-F101, data 2022-06-01".
  QString UsedValues() const;
  QString Number(double value, int digits) const;
  // A field's text changed: typed, it waits for the pause; set by the
  // program, it applies now.
  void TextChanged(const QLineEdit* field);
  // The field file read on the worker is taken, unless dropped.
  void FieldLoadFinished();
  void EndFieldLoading();
  void ShowFieldButton();
  // plan_ was made with `source` and its verification `field`.
  void SetPlanField(std::shared_ptr<const FieldSource> source,
                    std::shared_ptr<const FieldReassessment> field);
  // The sheet the crews fill in, beside the excavation sheets; false with
  // the reason in `note` where it is not written.
  bool MayWriteMeasurementSheet(const QString& path, QString& note);

  const Job& job_;
  QComboBox* rule_;
  QLineEdit* growth_;
  QLineEdit* date_;
  QLineEdit* tolerance_;
  QLineEdit* certainty_;
  QLineEdit* target_;
  QLineEdit* growth_sd_;
  QComboBox* order_;
  ToleranceSettings tolerance_settings_;
  TResultTable* table_;
  // By column: the texts of the plan shown its width must hold.
  std::vector<QStringList> widest_;
  QPushButton* write_;
  QPushButton* sheets_;
  QPushButton* load_field_;
  QPushButton* drop_field_;
  QLabel* message_;
  QTimer* typing_;
  TDialogs* dialogs_ = nullptr;
  char decimal_ = '.';
  bool stale_ = true;  // the plan shown is not of the job and fields now
  std::optional<double> user_smts_;
  AssessmentBasis basis_ = AssessmentBasis::kLowest;
  PartASettings part_a_;
  std::optional<JobPlan> plan_;
  // The comparison to plan with, and the one plan_ was made with: plan_'s
  // rates refer to the latter, which lives as long as the plan does.
  std::shared_ptr<const JobComparison> comparison_;
  double min_growth_ = kDefaultMinGrowth;
  std::shared_ptr<const JobComparison> plan_comparison_;
  double plan_min_growth_ = kDefaultMinGrowth;

  // The field file loaded, and the one plan_ was made with (null: none);
  // the verification and re-assessment of plan_.
  std::shared_ptr<const FieldSource> field_source_;
  std::shared_ptr<const FieldSource> plan_field_source_;
  std::shared_ptr<const FieldReassessment> field_;
  // The warnings of the field file loaded last are yet to be shown.
  bool announce_field_ = false;

  // A field file read off the window's thread.
  struct FieldLoad {
    int request = 0;
    std::shared_ptr<const FieldSource> source;  // null when refused
    std::string error;
  };
  QFutureWatcher<FieldLoad>* field_loading_;
  int field_request_ = 0;
  std::optional<int> loading_field_;  // the request being read

  // A plan made off the window's thread, for request `request`.
  struct PlanOutcome {
    int request = 0;
    std::shared_ptr<JobPlan> plan;  // null when it failed
    std::shared_ptr<PlanRows> rows;
    std::string error;
    // With measurements: the verification the plan was made of.
    std::shared_ptr<const FieldReassessment> field;
  };
  // What the plan being made was asked with.
  struct PendingPlan {
    int request = 0;
    PlanSettings settings;
    std::shared_ptr<const JobComparison> comparison;
    double min_growth = kDefaultMinGrowth;
    std::shared_ptr<const FieldSource> field_source;
  };
  QFutureWatcher<PlanOutcome>* planning_;
  int request_ = 0;  // the number of the latest request
  std::optional<PendingPlan> pending_;
  bool busy_ = false;  // the busy cursor of a plan being made is shown
};

}  // namespace tubalis

#endif  // TUBALIS_UI_PLAN_PAGE_H_
