// The result page "metody": the three methods beside B31G for every defect
// of the computed job, with its own SMTS field.
//
// At the top the SMTS field (MaskEditSmts, the SMYS field's mask style),
// filled from the grade table (GradeSmts of the SMYS) and empty when the
// table does not know the SMYS; a new SMYS refills it only while the user
// has not typed his own (emptying the field gives it back to the table).
// Beside it the combo box "podstawa oceny" (MethodsBasis): the lowest Ps of
// the methods that apply, or one method that governs wherever it applies;
// it drives the page "plan napraw" too (BasisChanged).
// Below, MethodsTable: one row per defect, columns
//   nr | d/t | L [mm] | Ps and ERF of b31g, modified_b31g, dnv_rp_f101 |
//   metoda rozstrzygająca
// rows whose governing ERF reaches 1, and rows to be repaired at once
// (RepairAtOnceOf: beyond every method's depth limit, governing method
// "żadna"), on a light red background; where the chosen basis does not
// apply, the governing cell says so on a light yellow background. Enter or a
// double click on a row shows the defect's calculation trail (ExplainDefect)
// through TDialogs::ShowText.
//
// The page computes and holds its own MethodSets from the job's current
// values; it reads the job and never changes it.
#ifndef TUBALIS_UI_METHODS_PAGE_H_
#define TUBALIS_UI_METHODS_PAGE_H_

#include <QWidget>
#include <optional>
#include <vector>

#include "job/job.h"
#include "methods/methods.h"

class QComboBox;
class QTableWidget;

namespace tubalis {

class TDialogs;
class TMaskEdit;

class TMethodsPage : public QWidget {
  Q_OBJECT

 public:
  // Neither `job` nor `dialogs` is owned; both outlive the page.
  TMethodsPage(const Job& job, TDialogs& dialogs, QWidget* parent = nullptr);

  // The decimal mark of the window's number forms; sets the field's mask
  // "990,9;1; " (with `decimal` for the comma).
  void SetLocaleSeparator(char decimal);

  // The SMYS field changed to `smys` [MPa]: refills SMTS from the grade
  // table unless the user typed his own.
  void SmysChanged(double smys);

  // The job was computed: the rows from its defects.
  void Refresh();

  // The SMTS the rows use: the user's while he typed one, else absent (each
  // defect then takes its grade's, as in the batch command without --smts).
  std::optional<double> UserSmts() const;

  const std::vector<MethodSet>& Sets() const { return sets_; }

  // The trail of row `row` (0 = the first defect) in a text dialog.
  void ShowTrail(int row);

  // The assessment basis chosen in the combo box.
  AssessmentBasis Basis() const { return basis_; }
  void SetBasis(AssessmentBasis basis);

  TMaskEdit* MaskEditSmts;
  QComboBox* ComboBasis;
  QTableWidget* MethodsTable;

 signals:
  void BasisChanged(tubalis::AssessmentBasis basis);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SmtsChange();
  std::optional<double> FieldSmts() const;
  void FillRows();

  const Job& job_;
  TDialogs& dialogs_;
  char decimal_ = '.';
  bool user_smts_ = false;  // the field holds what the user typed
  bool computed_ = false;   // Refresh has run: rows follow the field
  std::vector<MethodSet> sets_;
  AssessmentBasis basis_ = AssessmentBasis::kLowest;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_METHODS_PAGE_H_
