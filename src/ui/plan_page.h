// The page "plan napraw": the interaction rule, growth rate and inspection
// date at its top, the repair plan of the job below, and a button that
// writes the workbook beside the data file. With a comparison with the
// previous run, a matched defect grows at its measured rate (never below
// the least rate) and every other at the growth field's; each line says
// which rate it used.
//
// Beside them the sizing tolerance: "Tolerancja [% ścianki]" (empty: the
// tally's, else 10 %), "Pewność [%]", "Docelowe PoE", "Rozrzut tempa
// [mm/rok]" (empty: a measured rate's own, 0 for an assumed one), and the
// combo box "kolejność" (trwałość / PoE). Each field takes a comma or a
// point; a value refused leaves the plan shown and says why.
#ifndef TUBALIS_UI_PLAN_PAGE_H_
#define TUBALIS_UI_PLAN_PAGE_H_

#include <QWidget>
#include <memory>
#include <optional>

#include "compare/job_comparison.h"
#include "job/job.h"
#include "planning/job_plan.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tubalis {

class PlanPage : public QWidget {
  Q_OBJECT

 public:
  // `job` outlives the page; the page only reads it.
  explicit PlanPage(const Job& job, QWidget* parent = nullptr);

  // Plans the job with the fields' values and fills the table; a field that
  // holds no valid value leaves the table as it was and says why in the
  // message line. Called at once on every change and when the page is shown.
  void Recompute();

  // Writes <stem>-wyniki.xlsx of the plan shown; false with the reason in
  // the message line when it cannot be written.
  bool WriteWorkbookFile();

  // Plans with the rates of `comparison` (GrowthRates with `min_growth`
  // and the growth field's rate) and gives the workbook its sheet
  // "porównanie"; null plans every defect at the growth field's rate.
  // Recomputes at once.
  void SetComparison(std::shared_ptr<const JobComparison> comparison,
                     double min_growth);

  const std::optional<JobPlan>& plan() const { return plan_; }
  // The tolerance settings of the last good fields (the plan's).
  const ToleranceSettings& tolerance() const { return tolerance_settings_; }

 signals:
  // The tolerance fields took new valid values (tolerance()).
  void ToleranceChanged();

 public:
  // The comparison the plan shown was made with; null for none.
  const std::shared_ptr<const JobComparison>& plan_comparison() const {
    return plan_comparison_;
  }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Fill();
  // The tolerance fields read; throws InputError naming a bad one.
  ToleranceSettings ReadTolerance() const;
  QString RateSource(const std::vector<int>& rated, double rate) const;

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
  QTableWidget* table_;
  QPushButton* write_;
  QLabel* message_;
  std::optional<JobPlan> plan_;
  // The comparison to plan with, and the one plan_ was made with: plan_'s
  // rates refer to the latter, which lives as long as the plan does.
  std::shared_ptr<const JobComparison> comparison_;
  double min_growth_ = kDefaultMinGrowth;
  std::shared_ptr<const JobComparison> plan_comparison_;
  double plan_min_growth_ = kDefaultMinGrowth;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_PLAN_PAGE_H_
