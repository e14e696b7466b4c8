// The page "plan napraw": the interaction rule, growth rate and inspection
// date at its top, the repair plan of the job below, and a button that
// writes the workbook beside the data file.
#ifndef TUBALIS_UI_PLAN_PAGE_H_
#define TUBALIS_UI_PLAN_PAGE_H_

#include <QWidget>
#include <optional>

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

  const std::optional<JobPlan>& plan() const { return plan_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Fill();

  const Job& job_;
  QComboBox* rule_;
  QLineEdit* growth_;
  QLineEdit* date_;
  QTableWidget* table_;
  QPushButton* write_;
  QLabel* message_;
  std::optional<JobPlan> plan_;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_PLAN_PAGE_H_
