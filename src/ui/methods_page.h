// The result page "metody": the three methods beside B31G for every defect
// of the computed job, with its own SMTS field.
//
// At the top the SMTS field (MaskEditSmts, the SMYS field's mask style),
// filled from the grade table (GradeSmts of each defect's SMYS): the one
// SMTS all defects take, or empty with the note "wg odcinków" (SmtsNote)
// when the joints of a tally are of grades with different SMTS, and empty
// when the table does not know the SMYS. A new SMYS refills it only while
// the user has not typed his own (emptying the field gives it back to the
// table); every newly loaded file refills it. A typed value is applied
// when the user pauses (kTypingPause) or presses Enter; one below any
// defect's SMYS is refused in the message line (SmtsMessage), the rows
// keeping the last SMTS applied.
// Beside it the combo box "podstawa oceny" (MethodsBasis): the lowest Ps of
// the methods that apply, or one method that governs wherever it applies;
// it drives the page "plan napraw" too (BasisChanged).
// Under it, beside the basis, the combo boxes "klasa bezpieczeństwa"
// (MethodsSafetyClass: niska, średnia, wysoka, bardzo wysoka) and "pomiar
// głębokości" (MethodsSizing: względny, bezwzględny) of DNV-RP-F101 Part A,
// with the practice's other factors at their defaults (α_U 0,96,
// temperature not above 50 °C, γinc 1,10; the Part A columns' tooltip names
// them); they drive the page "plan napraw" too (PartAChanged).
// Below, MethodsTable (a TResultTable: sorted by a clicked title, Ctrl+C
// copies the selected cells with their titles): one row per defect,
// columns
//   nr | klaster | metoda rozstrzygająca | ERF | PoE | ERF przy tolerancji |
//   Ps and ERF of B31G, zmodyfikowana B31G, DNV-RP-F101 | d/t | L [mm] |
//   ERF and Ps of DNV-RP-F101 cz. A (with each defect's depth sd from the
//   tolerance settings)
// the essential ones first, so that they stand in the fixed window without
// scrolling sideways; every column as wide as its title's longest line and
// its widest value (the number's fits 1000000). "Klaster" is the number of
// the defect's cluster in the plan of the page "plan napraw", as the
// workbook's sheet "klastry" numbers it, its members in the cell's tooltip
// (empty for a defect alone). ERF is the governing method's (sorted as the
// highest for a defect beyond every method's depth limit, which has none);
// ERF przy tolerancji the governing method's at the depth with tolerance;
// PoE the method governing today's, in scientific form:
// "3,2·10⁻⁵" (the tolerance settings come from the page "plan napraw", and
// the two titles' tooltip names them).
// Rows whose governing ERF reaches 1, and rows to be repaired at once
// (RepairAtOnceOf: beyond every method's depth limit, governing method
// "żadna"), on a light red background; where the chosen basis does not
// apply, the governing cell says so on a light yellow background. Each row
// keeps its defect's slot as its key, so that Enter or a double click on a
// row shows that defect's calculation trail (ExplainDefect) through
// TDialogs::ShowText in whatever order the rows are sorted.
//
// The page computes and holds its own MethodSets from the job's current
// values; it reads the job and never changes it.
#ifndef TUBALIS_UI_METHODS_PAGE_H_
#define TUBALIS_UI_METHODS_PAGE_H_

#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "job/job.h"
#include "methods/dnv_part_a.h"
#include "methods/methods.h"
#include "methods/tolerance_trail.h"
#include "methods/trail.h"
#include "planning/field_reassessment.h"
#include "planning/tolerance_plan.h"
#include "ui/result_table.h"

class QComboBox;
class QLabel;
class QTimer;
template <typename T>
class QFutureWatcher;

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
  // table unless the user typed his own. With a file loaded, from its
  // defects' SMYS.
  void SmysChanged(double smys);

  // A file was loaded: the SMTS typed for the one before is dropped and the
  // field refilled from the grade table for this one's defects.
  void JobLoaded();

  // How long typing must pause before the SMTS typed is applied.
  static constexpr int kTypingPause = 300;  // ms

  // The job was computed: the rows from its defects.
  void Refresh();

  // The sizing tolerance the rows' ERF at tolerance and PoE use; refills
  // the rows once computed.
  void SetTolerance(const ToleranceSettings& tolerance);

  // The run verified against the crews' measurements (null: none): the
  // rows are then of its assessed job, each measured or widened anomaly
  // at the tolerance the field set. Refills the rows once computed when it
  // changes.
  void SetField(std::shared_ptr<const FieldReassessment> field);

  // Where a defect's (slot's) tolerance trail comes from (the plan's);
  // its text follows the trail of ShowTrail.
  void SetToleranceTrail(
      std::function<std::optional<TrailTolerance>(int slot)> source) {
    tolerance_trail_ = std::move(source);
  }

  // Where a defect's (slot's) DNV-RP-F101 Part A trail comes from (the
  // plan's, ExplainPartA); its text follows the tolerance trail.
  void SetPartATrail(std::function<std::string(int slot)> source) {
    part_a_trail_ = std::move(source);
  }

  // The SMTS the rows use: the user's once applied, else absent (each
  // defect then takes its grade's, as in the batch command without --smts).
  std::optional<double> UserSmts() const { return applied_smts_; }

  const std::vector<MethodSet>& Sets() const { return sets_; }

  // The trail of the defect in the table's row `row` (before any sorting,
  // row 0 is the first defect) in a text dialog; for a defect in a
  // cluster, followed by the cluster's assessment, as the batch command's
  // --explain prints it.
  void ShowTrail(int row);
  // The same for the defect in `slot` (1-based).
  void ShowTrailOfSlot(int slot);

  // Where the trail finds the cluster of a defect (by slot, 1-based): the
  // repair plan's. None: the trail shows the defect alone.
  void SetClusterSource(
      std::function<std::optional<TrailCluster>(int slot)> cluster_of) {
    cluster_of_ = std::move(cluster_of);
  }

  // Where the column "Klaster" finds the clusters: the plan's, each as its
  // members' slots (1-based), numbered from 1 in the order given; none
  // while the plan is being made (the column keeps what it shows until
  // ClustersReady). Asked when the page is shown and after its rows are
  // filled in view, so that the plan is made only when the column is seen.
  void SetClusterList(
      std::function<std::optional<std::vector<std::vector<int>>>()> clusters) {
    cluster_list_ = std::move(clusters);
  }
  // The plan the clusters come from is made: the column asks again when
  // it is in view.
  void ClustersReady();

  // The assessment basis chosen in the combo box.
  AssessmentBasis Basis() const { return basis_; }
  void SetBasis(AssessmentBasis basis);

  // The DNV-RP-F101 Part A settings chosen in the two combo boxes.
  const PartASettings& PartA() const { return part_a_; }

  TMaskEdit* MaskEditSmts;
  QLabel* SmtsNote;
  QLabel* SmtsMessage;
  QComboBox* ComboBasis;
  QComboBox* ComboSafetyClass;
  QComboBox* ComboSizing;
  TResultTable* MethodsTable;
  // "Obliczanie metod dla 100000 wad… Pokazane są nadal poprzednie
  // wyniki.": shown while rows are being made, hidden otherwise.
  QLabel* MethodsStatus;

  // Whether rows are being made for the latest values (RowsShown follows).
  bool IsComputing() const { return computing_; }

 signals:
  // The SMTS the rows use changed (UserSmts).
  void SmtsApplied();
  void BasisChanged(tubalis::AssessmentBasis basis);
  void PartAChanged(const tubalis::PartASettings& part_a);
  // The rows made for the latest values are in the table (or their
  // failure was shown and the last rows stay).
  void RowsShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void SmtsChange();
  // Takes the field's value after the pause or Enter.
  void ApplySmts();
  void Refill(double smys);
  std::optional<double> FieldSmts() const;
  // Starts making the rows on a worker; RowsMade shows them.
  void FillRows();
  // What the rows are made of: a copy of everything they read, so that
  // they can be made on a worker while the window goes on.
  struct RowsRequest {
    int request = 0;
    std::shared_ptr<const Job> job;
    // With measurements: the verification whose assessed job `job` is.
    std::shared_ptr<const FieldReassessment> field;
    std::optional<double> smts;
    AssessmentBasis basis = AssessmentBasis::kLowest;
    ToleranceSettings tolerance;
    PartASettings part_a;
    char decimal = '.';
    std::vector<std::vector<int>> clusters;
    std::vector<int> cluster_of_slot;
  };
  struct RowsOutcome {
    int request = 0;
    std::vector<MethodSet> sets;
    TResultRows rows;
    std::exception_ptr error;
  };
  static RowsOutcome MakeRows(const RowsRequest& in);
  void RowsMade();
  // The tolerance settings in words, the tooltip of the titles of the
  // columns that use them.
  QString ToleranceText() const;
  void ShowTolerance();
  // Every column as wide as its title and its widest cell.
  void FitColumns();
  // The cell "Klaster" of row `row`, holding defect `slot`.
  void SetClusterCell(int row, int slot);
  // Asks the clusters again and refills their column if they changed.
  void UpdateClusters();
  // A new job or computation: no cluster known until asked.
  void ForgetClusters();

  // The job the rows are of: the assessed one with measurements.
  const Job& ShownJob() const { return field_ ? *field_->assessed : job_; }

  const Job& job_;
  std::shared_ptr<const FieldReassessment> field_;
  TDialogs& dialogs_;
  char decimal_ = '.';
  bool user_smts_ = false;  // the field holds what the user typed
  bool computed_ = false;   // Refresh has run: rows follow the field
  std::optional<double> applied_smts_;
  QTimer* typing_;
  std::vector<MethodSet> sets_;
  ToleranceSettings tolerance_;
  std::function<std::optional<TrailTolerance>(int slot)> tolerance_trail_;
  std::function<std::string(int slot)> part_a_trail_;
  AssessmentBasis basis_ = AssessmentBasis::kLowest;
  PartASettings part_a_;
  std::function<std::optional<TrailCluster>(int slot)> cluster_of_;
  std::function<std::optional<std::vector<std::vector<int>>>()> cluster_list_;
  std::vector<std::vector<int>> clusters_;  // members' slots per cluster
  std::vector<int> cluster_of_slot_;  // per slot - 1: cluster number, 0 none
  QFutureWatcher<RowsOutcome>* making_;
  int request_ = 0;         // the latest request for rows
  bool computing_ = false;  // its rows not yet shown
};

}  // namespace tubalis

#endif  // TUBALIS_UI_METHODS_PAGE_H_
