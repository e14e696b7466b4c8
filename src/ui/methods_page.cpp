#include "ui/methods_page.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <string>

#include "common/codepage.h"
#include "common/number_forms.h"
#include "methods/defect_input.h"
#include "methods/trail.h"
#include "ui/dialogs.h"
#include "ui/mask_edit.h"

namespace tubalis {
namespace {

constexpr int kColumns = 3 + 2 * static_cast<int>(kMethods.size()) + 1;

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
  strip->addStretch(1);

  MethodsTable = new QTableWidget(0, kColumns, this);
  MethodsTable->setObjectName(QStringLiteral("MethodsTable"));
  MethodsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MethodsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  MethodsTable->setSelectionMode(QAbstractItemView::SingleSelection);
  MethodsTable->verticalHeader()->hide();
  QStringList header{QStringLiteral("nr"), QStringLiteral("d/t"),
                     QStringLiteral("L [mm]")};
  for (Method method : kMethods) {
    const QString key = QString::fromUtf8(MethodKey(method).data(),
                                          MethodKey(method).size());
    header << QStringLiteral("Ps %1 [MPa]").arg(key)
           << QStringLiteral("ERF %1").arg(key);
  }
  header << QString::fromUtf8("metoda rozstrzygająca");
  MethodsTable->setHorizontalHeaderLabels(header);
  MethodsTable->installEventFilter(this);
  connect(MethodsTable, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { ShowTrail(row); });

  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);
  top->addLayout(strip);
  top->addWidget(MethodsTable, 1);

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
  const std::optional<double> smts = GradeSmts(smys);
  // SetText is no typing: SmtsChange sees Modified() false and the field
  // stays the table's.
  MaskEditSmts->SetText(
      smts ? FromCp1250(FormatFixed(*smts, {.precision = 15, .digits = 1,
                                            .decimal = decimal_}))
           : QString());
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

std::optional<double> TMethodsPage::UserSmts() const {
  return user_smts_ ? FieldSmts() : std::nullopt;
}

void TMethodsPage::SmtsChange() {
  if (MaskEditSmts->Modified()) user_smts_ = FieldSmts().has_value();
  if (computed_) FillRows();
}

void TMethodsPage::Refresh() {
  computed_ = true;
  FillRows();
}

void TMethodsPage::FillRows() {
  sets_ = AssessJobMethods(job_, UserSmts());
  const auto fixed = [this](const std::optional<double>& x, int digits) {
    return x ? FromCp1250(FormatFixed(*x, {.precision = 15, .digits = digits,
                                           .decimal = decimal_}))
             : QStringLiteral("-");
  };
  MethodsTable->setRowCount(static_cast<int>(sets_.size()));
  for (int row = 0; row < static_cast<int>(sets_.size()); ++row) {
    const TDefect& defect = job_.Defects[row + 1];
    MethodSet& set = sets_[row];
    const BasisGoverning governing = GoverningUnderBasis(set, basis_);
    set.governing = governing.method;
    QStringList cells{QString::number(defect.Nr),
                      defect.Wall > 0 ? fixed(defect.Depth / defect.Wall, 3)
                                      : QStringLiteral("-"),
                      fixed(defect.Length, 1)};
    for (Method method : kMethods) {
      cells << fixed(set[method].safe_pressure, 3)
            << fixed(set[method].erf, 3);
    }
    const MethodInput input = MethodInputFor(job_, defect, UserSmts());
    const bool at_once =
        RepairAtOnceOf(set, input.depth, input.wall, input.maop) !=
        RepairAtOnce::kNone;
    QString governing_text =
        set.governing ? QString::fromUtf8(MethodKey(*set.governing).data(),
                                          MethodKey(*set.governing).size())
        : at_once     ? QString::fromUtf8("żadna")
                      : QStringLiteral("-");
    if (!governing.basis_applied) {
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
      if (column == kColumns - 1 && !governing.basis_applied) {
        item->setBackground(QBrush(kBasisNotApplied));
      }
      MethodsTable->setItem(row, column, item);
    }
  }
}

void TMethodsPage::ShowTrail(int row) {
  if (row < 0 || row >= static_cast<int>(sets_.size())) return;
  const std::string trail =
      ExplainDefect(job_, row + 1, decimal_, UserSmts(), std::nullopt, basis_);
  dialogs_.ShowText(this,
                    QString::fromUtf8("tok obliczeń: wada nr %1")
                        .arg(job_.Defects[row + 1].Nr),
                    QString::fromStdString(trail));
}

bool TMethodsPage::eventFilter(QObject* watched, QEvent* event) {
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
