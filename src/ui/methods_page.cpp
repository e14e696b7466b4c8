#include "ui/methods_page.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <string>

#include "common/codepage.h"
#include "common/number_forms.h"
#include "assessment/pressure.h"
#include "methods/defect_input.h"
#include "common/error.h"
#include "methods/exceedance.h"
#include "methods/names.h"
#include "methods/trail.h"
#include "ui/dialogs.h"
#include "ui/mask_edit.h"

namespace tubalis {
namespace {

constexpr int kColumns = 3 + 2 * static_cast<int>(kMethods.size()) + 1;
constexpr int kToleranceColumns = 3;

QString FromCp1250(const std::string& cp1250) {
  return QString::fromStdString(Cp1250ToUtf8(cp1250));
}

// Light red: seen at once, the numbers still legible.
const QColor kErfReachesOne(255, 200, 200);
// Light yellow: the basis chosen does not apply to this defect.
const QColor kBasisNotApplied(255, 240, 170);

constexpr AssessmentBasis kBases[] = {
    AssessmentBasis::kLowest, AssessmentBasis::kB31g,
    AssessmentBasis::kModifiedB31g, AssessmentBasis::kDnvRpF101};

}  // namespace

TMethodsPage::TMethodsPage(const Job& job, TDialogs& dialogs, QWidget* parent)
    : QWidget(parent), job_(job), dialogs_(dialogs) {
  setObjectName(QStringLiteral("TabSheetMethods"));
  auto* strip = new QHBoxLayout();
  auto* label = new QLabel(QStringLiteral("SMTS:"), this);
  MaskEditSmts = new TMaskEdit(this);
  MaskEditSmts->setObjectName(QStringLiteral("MaskEditSmts"));
  MaskEditSmts->setFixedWidth(MaskEditSmts->fontMetrics().horizontalAdvance(
                                  QStringLiteral("0000,00")) +
                              8);
  MaskEditSmts->SetBeep([this] { dialogs_.Beep(); });
  strip->addWidget(label);
  strip->addWidget(MaskEditSmts);
  strip->addWidget(new QLabel(QStringLiteral("[MPa]"), this));
  SmtsNote = new QLabel(QString::fromUtf8("wg odcinków"), this);
  SmtsNote->setObjectName(QStringLiteral("SmtsNote"));
  SmtsNote->hide();
  strip->addWidget(SmtsNote);
  SmtsMessage = new QLabel(this);
  SmtsMessage->setObjectName(QStringLiteral("SmtsMessage"));
  SmtsMessage->setTextFormat(Qt::PlainText);
  SmtsMessage->setWordWrap(true);
  strip->addWidget(SmtsMessage, 1);
  typing_ = new QTimer(this);
  typing_->setSingleShot(true);
  typing_->setInterval(kTypingPause);
  connect(typing_, &QTimer::timeout, this, &TMethodsPage::ApplySmts);
  MaskEditSmts->installEventFilter(this);
  strip->addSpacing(16);
  strip->addWidget(new QLabel(QStringLiteral("podstawa oceny:"), this));
  ComboBasis = new QComboBox(this);
  ComboBasis->setObjectName(QStringLiteral("MethodsBasis"));
  for (const AssessmentBasis basis : kBases) {
    const std::string_view name = AssessmentBasisName(basis);
    ComboBasis->addItem(QString::fromUtf8(name.data(),
                                          static_cast<int>(name.size())));
  }
  strip->addWidget(ComboBasis);

  MethodsTable = new QTableWidget(0, kColumns, this);
  MethodsTable->setObjectName(QStringLiteral("MethodsTable"));
  MethodsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MethodsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  MethodsTable->setSelectionMode(QAbstractItemView::SingleSelection);
  MethodsTable->verticalHeader()->hide();
  QStringList header{QStringLiteral("nr"), QStringLiteral("d/t"),
                     QStringLiteral("L [mm]")};
  for (Method method : kMethods) {
    const QString key = QString::fromUtf8(MethodTitle(method).data(),
                                          MethodTitle(method).size());
    header << QStringLiteral("Ps %1 [MPa]").arg(key)
           << QStringLiteral("ERF %1").arg(key);
  }
  header << QString::fromUtf8(kGoverningTerm.data(), kGoverningTerm.size());
  MethodsTable->setHorizontalHeaderLabels(header);
  MethodsTable->installEventFilter(this);
  connect(MethodsTable, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { ShowTrail(row); });

  ToleranceTable = new QTableWidget(0, kToleranceColumns, this);
  ToleranceTable->setObjectName(QStringLiteral("MethodsToleranceTable"));
  ToleranceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ToleranceTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  ToleranceTable->setSelectionMode(QAbstractItemView::SingleSelection);
  ToleranceTable->verticalHeader()->hide();
  ToleranceTable->setHorizontalHeaderLabels(
      {QStringLiteral("nr"), QString::fromUtf8("ERF przy tolerancji"),
       QStringLiteral("PoE")});
  // Row for row beside the methods: one scroll moves both.
  connect(MethodsTable->verticalScrollBar(), &QScrollBar::valueChanged,
          ToleranceTable->verticalScrollBar(), &QScrollBar::setValue);
  connect(ToleranceTable->verticalScrollBar(), &QScrollBar::valueChanged,
          MethodsTable->verticalScrollBar(), &QScrollBar::setValue);
  connect(ToleranceTable, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { ShowTrail(row); });

  auto* tables = new QHBoxLayout();
  tables->addWidget(MethodsTable, 3);
  tables->addWidget(ToleranceTable, 1);
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);
  top->addLayout(strip);
  top->addLayout(tables, 1);

  connect(MaskEditSmts, &TMaskEdit::Change, this, &TMethodsPage::SmtsChange);
  connect(ComboBasis, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kBases))) return;
    basis_ = kBases[index];
    if (computed_) FillRows();
    emit BasisChanged(basis_);
  });
}

void TMethodsPage::SetBasis(AssessmentBasis basis) {
  for (int i = 0; i < static_cast<int>(std::size(kBases)); ++i) {
    if (kBases[i] == basis) ComboBasis->setCurrentIndex(i);
  }
}

void TMethodsPage::SetLocaleSeparator(char decimal) {
  decimal_ = decimal;
  MaskEditSmts->SetEditMask(QStringLiteral("990") +
                            FromCp1250(std::string(1, decimal)) +
                            QStringLiteral("9;1; "));
}

void TMethodsPage::SmysChanged(double smys) {
  if (user_smts_) return;
  Refill(smys);
}

void TMethodsPage::JobLoaded() {
  typing_->stop();
  user_smts_ = false;
  applied_smts_.reset();
  SmtsMessage->clear();
  Refill(job_.Smys);
  emit SmtsApplied();
}

void TMethodsPage::Refill(double smys) {
  std::optional<double> smts = GradeSmts(smys);
  bool differs = false;
  if (job_.DataLoaded && job_.DefectCount > 0) {
    const std::optional<AppliedRange> range = AppliedSmts(job_, std::nullopt);
    differs = range && range->differs;
    smts = range && !differs ? std::optional<double>(range->lowest)
                             : std::nullopt;
  }
  // SetText is no typing: SmtsChange sees Modified() false and the field
  // stays the table's.
  MaskEditSmts->SetText(
      smts ? FromCp1250(FormatFixed(*smts, {.precision = 15, .digits = 1,
                                            .decimal = decimal_}))
           : QString());
  SmtsNote->setVisible(differs);
}

std::optional<double> TMethodsPage::FieldSmts() const {
  std::string text = Utf8ToCp1250(MaskEditSmts->Text().toStdString());
  std::string number;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      number += c;
    } else if (c == decimal_) {
      number += '.';
    }
  }
  if (number.find_first_of("0123456789") == std::string::npos) {
    return std::nullopt;
  }
  try {
    return std::stod(number);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void TMethodsPage::SmtsChange() {
  // Typed: applied after the pause, never a value half typed.
  if (MaskEditSmts->Modified()) {
    typing_->start();
    return;
  }
  // Filled by the program from the grade table: the rows take the grades.
  if (!user_smts_ && computed_) FillRows();
}

void TMethodsPage::ApplySmts() {
  typing_->stop();
  if (!MaskEditSmts->Modified()) return;
  const std::optional<double> typed = FieldSmts();
  if (!typed) {
    // Emptied: every defect takes its grade's SMTS again.
    user_smts_ = false;
    applied_smts_.reset();
    SmtsMessage->clear();
    Refill(job_.Smys);
  } else {
    const int slot = job_.DataLoaded ? FirstDefectAboveSmts(job_, *typed) : 0;
    if (slot > 0) {
      const auto mpa = [this](double x) {
        return FromCp1250(FormatFixed(
            x, {.precision = 15, .digits = 1, .decimal = decimal_}));
      };
      SmtsMessage->setText(
          QString::fromUtf8("SMTS (%1 MPa) mniejsze niż SMYS wady %2 "
                            "(%3 MPa): nie przyjęto, wiersze są nadal dla ")
              .arg(mpa(*typed))
              .arg(slot)
              .arg(mpa(DefectSmys(job_, job_.Defects[slot]))) +
          (applied_smts_ ? QString::fromUtf8("SMTS ") + mpa(*applied_smts_) +
                               QString::fromUtf8(" MPa.")
                         : QString::fromUtf8("SMTS z tablicy gatunków.")));
      return;
    }
    user_smts_ = true;
    applied_smts_ = typed;
    SmtsNote->hide();
    SmtsMessage->clear();
  }
  if (computed_) FillRows();
  emit SmtsApplied();
}

void TMethodsPage::Refresh() {
  computed_ = true;
  FillRows();
}

void TMethodsPage::SetTolerance(const ToleranceSettings& tolerance) {
  tolerance_ = tolerance;
  if (computed_) FillRows();
}

void TMethodsPage::FillRows() {
  sets_ = AssessJobMethods(job_, UserSmts());
  const auto fixed = [this](const std::optional<double>& x, int digits) {
    return x ? FromCp1250(FormatFixed(*x, {.precision = 15, .digits = digits,
                                           .decimal = decimal_}))
             : QStringLiteral("-");
  };
  MethodsTable->setRowCount(static_cast<int>(sets_.size()));
  ToleranceTable->setRowCount(static_cast<int>(sets_.size()));
  for (int row = 0; row < static_cast<int>(sets_.size()); ++row) {
    const TDefect& defect = job_.Defects[row + 1];
    MethodSet& set = sets_[row];
    const BasisGoverning basis = GoverningUnderBasis(set, basis_);
    set.governing = basis.method;
    QStringList cells{QString::number(defect.Nr),
                      defect.Wall > 0 ? fixed(defect.Depth / defect.Wall, 3)
                                      : QStringLiteral("-"),
                      fixed(defect.Length, 1)};
    for (Method method : kMethods) {
      cells << fixed(set[method].safe_pressure, 3)
            << fixed(set[method].erf, 3);
    }
    const MethodInput input = MethodInputFor(job_, defect, UserSmts());
    // The governing method's ERF at the depth with tolerance, and the PoE
    // of the method governing today against its allowable depth.
    QString erf_at_tolerance = QStringLiteral("-");
    QString poe = QStringLiteral("-");
    try {
      const DefectTolerance own = ToleranceOf(defect, tolerance_);
      MethodInput deeper = input;
      deeper.depth = own.depth_with_tolerance_mm;
      const MethodSet at = AssessAllWithoutAllowables(deeper);
      if (at.governing) erf_at_tolerance = fixed(at[*at.governing].erf, 3);
      if (set.governing && set[*set.governing].allowable_depth) {
        poe = QString::fromStdString(PoeText(
            ProbabilityOfExceedance(
                defect.Depth, DepthSd(own.tolerance_mm, tolerance_.certainty),
                *set[*set.governing].allowable_depth),
            decimal_));
      }
    } catch (const Error&) {
      // Settings the plan page refused never come here; a defect they
      // cannot take keeps "-".
    }
    const QStringList tolerance_cells{QString::number(defect.Nr),
                                      erf_at_tolerance, poe};
    const bool at_once =
        RepairAtOnceOf(set, input.depth, input.wall, input.maop) !=
        RepairAtOnce::kNone;
    const std::string_view governing = GoverningTitle(set, at_once);
    QString governing_text =
        governing.empty()
            ? QStringLiteral("-")
            : QString::fromUtf8(governing.data(), governing.size());
    if (!basis.basis_applied) {
      governing_text += QString::fromUtf8(" (podstawa nie ma zastosowania)");
    }
    cells << governing_text;
    const bool marked = at_once || GoverningErfReachesOne(set);
    for (int column = 0; column < kColumns; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      item->setTextAlignment(column == kColumns - 1
                                 ? Qt::AlignLeft | Qt::AlignVCenter
                                 : Qt::AlignRight | Qt::AlignVCenter);
      if (marked) item->setBackground(QBrush(kErfReachesOne));
      if (column == kColumns - 1 && !basis.basis_applied) {
        item->setBackground(QBrush(kBasisNotApplied));
      }
      MethodsTable->setItem(row, column, item);
    }
    for (int column = 0; column < kToleranceColumns; ++column) {
      auto* item = new QTableWidgetItem(tolerance_cells[column]);
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (marked) item->setBackground(QBrush(kErfReachesOne));
      ToleranceTable->setItem(row, column, item);
    }
  }
}

void TMethodsPage::ShowTrail(int row) {
  if (row < 0 || row >= static_cast<int>(sets_.size())) return;
  std::string trail =
      ExplainDefect(job_, row + 1, decimal_, UserSmts(),
                    cluster_of_ ? cluster_of_(row + 1) : std::nullopt, basis_);
  if (tolerance_trail_) {
    if (const auto tolerance = tolerance_trail_(row + 1)) {
      trail += ExplainTolerance(*tolerance, decimal_);
    }
  }
  dialogs_.ShowText(this,
                    QString::fromUtf8("tok obliczeń: wada nr %1")
                        .arg(job_.Defects[row + 1].Nr),
                    QString::fromStdString(trail));
}

bool TMethodsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MaskEditSmts && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) ApplySmts();
  }
  if (watched == MaskEditSmts && event->type() == QEvent::FocusOut &&
      typing_->isActive()) {
    ApplySmts();
  }
  if (watched == MethodsTable && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ShowTrail(MethodsTable->currentRow());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tubalis
