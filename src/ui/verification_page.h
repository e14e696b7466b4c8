// The page "weryfikacja": the run verified against the depths the crews
// measured in the excavations (the field file loaded on "plan napraw").
//
// At the top the summary (VerificationSummary): how many anomalies were
// measured and how many lie within the combined tolerance, the fraction
// and its Agresti-Coull interval at the verification confidence against
// the tolerances' stated certainty, the outcome in words, the mean error
// (bias) and its standard deviation s_e, the tool's own sd where the tool
// fails its stated accuracy, the depth shift and the count of widened
// tolerances of the anomalies not measured, and the verification's note.
// Beside it the unity chart (VerificationChart): field depth against
// inspection depth with the 1:1 line and the combined-tolerance lines.
// Below, VerificationTable (a TResultTable: sorted by a clicked title,
// Ctrl+C copies with the titles), one row per measured anomaly:
//   Nr | Wiersz raportu | Odległość [m] | Klasa | Data pomiaru |
//   Głęb. ILI [mm] | Zmierzona [mm] | Porównana [mm] | Tol. łączna [mm] |
//   Błąd [mm] | W tolerancji
// a row outside its tolerance on a red background; each row keeps its
// defect's slot as its key. Without measurements the page says so.
//
// The page holds the verification it shows and reads nothing else: the
// measured anomalies' numbers and positions come from its assessed job.
#ifndef TUBALIS_UI_VERIFICATION_PAGE_H_
#define TUBALIS_UI_VERIFICATION_PAGE_H_

#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <memory>

#include "planning/field_reassessment.h"

namespace tubalis {

class TResultTable;

// The unity chart of a verification drawn at the view's size with the
// chart canvas; drawn again when the view's size changes.
class VerificationChartView : public QLabel {
  Q_OBJECT

 public:
  explicit VerificationChartView(QWidget* parent = nullptr);

  // Draws `field` (the view keeps it) with DrawVerificationChart; null
  // leaves the view white.
  void Show(std::shared_ptr<const FieldReassessment> field, char decimal);

  const QImage& Picture() const { return picture_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Draw();

  std::shared_ptr<const FieldReassessment> field_;
  char decimal_ = '.';
  QImage picture_;
};

class VerificationPage : public QWidget {
  Q_OBJECT

 public:
  explicit VerificationPage(QWidget* parent = nullptr);

  // The decimal mark of the summary and the table's numbers.
  void SetDecimal(char decimal);

  // Shows `field`; null: no measurements loaded ("Nie wczytano pomiarów z
  // wykopów.").
  void Show(std::shared_ptr<const FieldReassessment> field);
  const std::shared_ptr<const FieldReassessment>& field() const {
    return field_;
  }

  QLabel* Summary;
  VerificationChartView* Chart;
  TResultTable* Table;

 signals:
  // The page shows a new verification (or none).
  void Shown();

 private:
  void Fill();
  QString SummaryText() const;
  QString Number(double value, int digits) const;
  QString Percent(double fraction) const;
  void FitColumns();

  std::shared_ptr<const FieldReassessment> field_;
  char decimal_ = '.';
};

}  // namespace tubalis

#endif  // TUBALIS_UI_VERIFICATION_PAGE_H_
