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

  // The button "Karty wykopów (PDF)": writes <stem>-wykopy.pdf of the plan
  // shown (its rule, rate, date and basis; plan order whatever the table's
  // sorting), the entries with ERF at least 1 or a life of at most 5 years;
  // false with the reason in the message line when it cannot be written.
  bool WriteDigSheetsFile();

  // The decimal mark of the window's number forms, for the sheets.
  void SetLocaleSeparator(char decimal) { decimal_ = decimal; }

  // Plans with the rates of `comparison` (GrowthRates with `min_growth`
  // and the growth field's rate) and gives the workbook its sheet
  // "porównanie"; null plans every defect at the growth field's rate.
  // Recomputes at once.
  void SetComparison(std::shared_ptr<const JobComparison> comparison,
                     double min_growth);

  // Plans with the assessment basis chosen on the page "metody"; recomputes
  // at once.
  void SetBasis(tubalis::AssessmentBasis basis);

  const std::optional<JobPlan>& plan() const { return plan_; }
  // The comparison the plan shown was made with; null for none.
  const std::shared_ptr<const JobComparison>& plan_comparison() const {
    return plan_comparison_;
  }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Fill();
  QString RateSource(const std::vector<int>& rated, double rate) const;
  void FillRow(int row, const QStringList& cells, const QString& tip,
               bool marked, bool at_once);

  const Job& job_;
  QComboBox* rule_;
  QLineEdit* growth_;
  QLineEdit* date_;
  QTableWidget* table_;
  QPushButton* write_;
  QPushButton* sheets_;
  QLabel* message_;
  std::optional<JobPlan> plan_;
  // The comparison to plan with, and the one plan_ was made with: plan_'s
  // rates refer to the latter, which lives as long as the plan does.
  std::shared_ptr<const JobComparison> comparison_;
  double min_growth_ = kDefaultMinGrowth;
  std::shared_ptr<const JobComparison> plan_comparison_;
  double plan_min_growth_ = kDefaultMinGrowth;
  AssessmentBasis basis_ = AssessmentBasis::kLowest;
  char decimal_ = '.';
};

}  // namespace tubalis

#endif  // TUBALIS_UI_PLAN_PAGE_H_
