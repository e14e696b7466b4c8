#include "ui/release_away.h"
#include "ui/work_pool.h"
#include "ui/methods_page.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "common/codepage.h"
#include "common/number_forms.h"
#include "assessment/pressure.h"
#include "methods/defect_input.h"
#include "common/error.h"
#include "methods/exceedance.h"
#include "methods/names.h"
#include "methods/trail.h"
#include "ui/busy_cursor.h"
#include "ui/dialogs.h"
#include "ui/error_report.h"
#include "ui/mask_edit.h"
#include "ui/result_table.h"

namespace tubalis {
namespace {

// The columns, the essential ones first: they stand in the fixed window
// without scrolling sideways.
enum Column : int {
  kNrColumn = 0,
  kClusterColumn,
  kGoverningColumn,
  kErfColumn,
  kPoeColumn,
  kErfAtToleranceColumn,
  kFirstMethodColumn,  // Ps, ERF of each method in turn
  kDepthRatioColumn = kFirstMethodColumn + 2 * static_cast<int>(kMethods.size()),
  kLengthColumn,
  kPartAErfColumn,  // DNV-RP-F101 Part A, beside the others
  kPartAPsColumn,
  kColumns
};

// The widest defect number the number column shows whole.
constexpr const char* kWidestNr = "1000000";

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A method's titles on two lines, each line short: "Ps B31G\n[MPa]",
// "ERF zmodyfikowana\nB31G".
QString PsTitle(Method method) {
  const QString name = Utf8(MethodTitle(method));
  const qsizetype space = name.indexOf(QLatin1Char(' '));
  if (space < 0) return QStringLiteral("Ps %1\n[MPa]").arg(name);
  return QStringLiteral("Ps %1\n%2 [MPa]")
      .arg(name.left(space), name.mid(space + 1));
}

QString ErfTitle(Method method) {
  const QString name = Utf8(MethodTitle(method));
  const qsizetype space = name.indexOf(QLatin1Char(' '));
  if (space < 0) return QStringLiteral("ERF\n%1").arg(name);
  return QStringLiteral("ERF %1\n%2").arg(name.left(space), name.mid(space + 1));
}

QStringList Titles() {
  QStringList titles{QStringLiteral("nr"), QStringLiteral("Klaster"),
                     QString::fromUtf8("Metoda\nrozstrzygająca"),
                     QStringLiteral("ERF"), QStringLiteral("PoE"),
                     QString::fromUtf8("ERF przy\ntolerancji")};
  for (Method method : kMethods) {
    titles << PsTitle(method) << ErfTitle(method);
  }
  titles << QStringLiteral("d/t") << QStringLiteral("L [mm]");
  titles << QStringLiteral("ERF DNV-RP-F101\ncz. A")
         << QStringLiteral("Ps DNV-RP-F101\ncz. A [MPa]");
  return titles;
}

// The factors the window takes at the practice's values, named in the
// Part A columns' tooltip.
QString PartATip() {
  return QString::fromUtf8(
      "DNV-RP-F101 cz. A: Ps = p_corr / γinc, ERF = MAOP / Ps (nośność ze "
      "współczynnikami częściowymi, nie ciśnienie niszczące); α_U = 0,96, "
      "temperatura nie powyżej 50 °C, γinc = 1,10; odchylenie standardowe "
      "głębokości z tolerancji (pola strony „plan napraw”)");
}

constexpr SafetyClass kSafetyClasses[] = {
    SafetyClass::kLow, SafetyClass::kMedium, SafetyClass::kHigh,
    SafetyClass::kVeryHigh};
constexpr DepthSizing kSizings[] = {DepthSizing::kRelative,
                                    DepthSizing::kAbsolute};

QString FromCp1250(const std::string& cp1250) {
  return QString::fromStdString(Cp1250ToUtf8(cp1250));
}

// Light red: seen at once, the numbers still legible.
const QColor kErfReachesOne(255, 200, 200);
// Light yellow: the basis chosen does not apply to this defect.
const QColor kBasisNotApplied(255, 240, 170);

constexpr AssessmentBasis kBases[] = {
    AssessmentBasis::kLowest, AssessmentBasis::kB31g,
    AssessmentBasis::kModifiedB31g, AssessmentBasis::kDnvRpF101,
    AssessmentBasis::kDnvRpF101A};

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
  MethodsStatus = new QLabel(this);
  MethodsStatus->setObjectName(QStringLiteral("MethodsStatus"));
  MethodsStatus->setTextFormat(Qt::PlainText);
  MethodsStatus->hide();
  making_ = new QFutureWatcher<RowsOutcome>(this);
  connect(making_, &QFutureWatcherBase::finished, this,
          [this] { RowsMade(); });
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

  // DNV-RP-F101 Part A: under the basis, at the right, so that the strip
  // stays within the fixed window.
  auto* part_a = new QHBoxLayout();
  part_a->addStretch(1);
  part_a->addWidget(new QLabel(QString::fromUtf8("DNV-RP-F101 cz. A: klasa "
                                                 "bezpieczeństwa:"),
                               this));
  ComboSafetyClass = new QComboBox(this);
  ComboSafetyClass->setObjectName(QStringLiteral("MethodsSafetyClass"));
  for (const SafetyClass c : kSafetyClasses) {
    const std::string_view name = SafetyClassName(c);
    ComboSafetyClass->addItem(
        QString::fromUtf8(name.data(), static_cast<int>(name.size())));
  }
  part_a->addWidget(ComboSafetyClass);
  part_a->addSpacing(8);
  part_a->addWidget(new QLabel(QString::fromUtf8("pomiar głębokości:"), this));
  ComboSizing = new QComboBox(this);
  ComboSizing->setObjectName(QStringLiteral("MethodsSizing"));
  for (const DepthSizing sizing : kSizings) {
    const std::string_view name = DepthSizingName(sizing);
    ComboSizing->addItem(
        QString::fromUtf8(name.data(), static_cast<int>(name.size())));
  }
  part_a->addWidget(ComboSizing);
  // The defaults: class high, relative sizing.
  ComboSafetyClass->setCurrentIndex(2);
  ComboSizing->setCurrentIndex(0);

  MethodsTable = new TResultTable(Titles(), this);
  MethodsTable->setObjectName(QStringLiteral("MethodsTable"));
  MethodsTable->horizontalHeader()->setStretchLastSection(false);
  // The titles' room counts the sort mark from the start (no mark shown
  // until a title is clicked): sorting never cuts a title.
  MethodsTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  MethodsTable->horizontalHeader()->setSortIndicatorShown(true);
  ShowTolerance();
  MethodsTable->installEventFilter(this);
  connect(MethodsTable, &TResultTable::cellDoubleClicked, this,
          [this](int row, int) { ShowTrail(row); });

  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);
  top->addLayout(strip);
  top->addLayout(part_a);
  top->addWidget(MethodsStatus);
  top->addWidget(MethodsTable, 1);

  connect(MaskEditSmts, &TMaskEdit::Change, this, &TMethodsPage::SmtsChange);
  connect(ComboBasis, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kBases))) return;
    basis_ = kBases[index];
    if (computed_) FillRows();
    emit BasisChanged(basis_);
  });
  const auto part_a_changed = [this] {
    const int c = ComboSafetyClass->currentIndex();
    const int z = ComboSizing->currentIndex();
    if (c < 0 || c >= static_cast<int>(std::size(kSafetyClasses)) || z < 0 ||
        z >= static_cast<int>(std::size(kSizings))) {
      return;
    }
    part_a_.safety_class = kSafetyClasses[c];
    part_a_.sizing = kSizings[z];
    if (computed_) FillRows();
    emit PartAChanged(part_a_);
  };
  connect(ComboSafetyClass, &QComboBox::currentIndexChanged, this,
          part_a_changed);
  connect(ComboSizing, &QComboBox::currentIndexChanged, this, part_a_changed);
  for (const int column : {int{kPartAErfColumn}, int{kPartAPsColumn}}) {
    MethodsTable->SetTitleToolTip(column, PartATip());
  }
}

void TMethodsPage::SetBasis(AssessmentBasis basis) {
  for (int i = 0; i < static_cast<int>(std::size(kBases)); ++i) {
    if (kBases[i] == basis) ComboBasis->setCurrentIndex(i);
  }
}

void TMethodsPage::SetLocaleSeparator(char decimal) {
  decimal_ = decimal;
  ShowTolerance();
  MaskEditSmts->SetEditMask(QStringLiteral("990") +
                            FromCp1250(std::string(1, decimal)) +
                            QStringLiteral("9;1; "));
}

void TMethodsPage::SmysChanged(double smys) {
  if (user_smts_) return;
  Refill(smys);
}

void TMethodsPage::ForgetClusters() {
  clusters_.clear();
  cluster_of_slot_.clear();
}

void TMethodsPage::JobLoaded() {
  typing_->stop();
  // Rows being made for the job before are of no use.
  ++request_;
  computing_ = false;
  MethodsStatus->clear();
  MethodsStatus->hide();
  ForgetClusters();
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
  // A new computation: the clusters are asked of its plan.
  ForgetClusters();
  FillRows();
}

// The tolerance the columns "ERF przy tolerancji" and "PoE" are of, in the
// plan page's words: "tolerancja z raportu lub 10 % ścianki przy pewności
// 80 % (pola strony „plan napraw”)".
QString TMethodsPage::ToleranceText() const {
  const auto number = [this](double x) {
    return QString::number(x, 'g', 6).replace(QLatin1Char('.'),
                                              QLatin1Char(decimal_));
  };
  QString text = QString::fromUtf8("tolerancja ");
  if (tolerance_.percent) {
    text += number(*tolerance_.percent) + QString::fromUtf8(" % ścianki");
  } else if (tolerance_.mm) {
    text += number(*tolerance_.mm) + QString::fromUtf8(" mm");
  } else {
    text += QString::fromUtf8("z raportu lub 10 % ścianki");
  }
  return text + QString::fromUtf8(" przy pewności ") +
         number(tolerance_.certainty) +
         QString::fromUtf8(" % (pola strony „plan napraw”)");
}

void TMethodsPage::ShowTolerance() {
  for (const int column : {int{kErfAtToleranceColumn}, int{kPoeColumn}}) {
    MethodsTable->SetTitleToolTip(column, ToleranceText());
  }
}

void TMethodsPage::SetTolerance(const ToleranceSettings& tolerance) {
  tolerance_ = tolerance;
  ShowTolerance();
  if (computed_) FillRows();
}

void TMethodsPage::SetField(std::shared_ptr<const FieldReassessment> field) {
  if (field == field_) return;
  field_ = std::move(field);
  if (computed_) FillRows();
}

namespace {

// The cell "Klaster" of `row`, holding defect `slot`: the cluster's number,
// its members in the tooltip; empty outside every cluster. `Rows` is a
// TResultRows being built or the table itself.
template <typename Rows>
void PutClusterCell(Rows& rows, int row, int slot, const Job& job,
                    const std::vector<std::vector<int>>& clusters,
                    const std::vector<int>& cluster_of_slot) {
  const std::size_t index = static_cast<std::size_t>(slot - 1);
  const int number =
      index < cluster_of_slot.size() ? cluster_of_slot[index] : 0;
  if (number <= 0) {
    rows.SetNumber(row, kClusterColumn, QString(), std::nullopt);
    return;
  }
  rows.SetNumber(row, kClusterColumn, QString::number(number), number);
  QStringList members;
  for (const int member : clusters[static_cast<std::size_t>(number - 1)]) {
    members << QString::number(job.Defects[member].Nr);
  }
  rows.SetToolTip(row, kClusterColumn,
                  QString::fromUtf8("klaster nr %1: wady nr %2")
                      .arg(number)
                      .arg(members.join(QStringLiteral(", "))));
}

}  // namespace

TMethodsPage::RowsOutcome TMethodsPage::MakeRows(const RowsRequest& in) {
  RowsOutcome out;
  out.request = in.request;
  // A defect's tolerance: the one the field set (a measured anomaly's, a
  // widened one) where it set one, else the settings'.
  const auto tolerance_of = [&in](const TDefect& defect, int slot) {
    if (in.field) {
      const auto& set = in.field->tolerance_of_slot;
      const std::size_t i = static_cast<std::size_t>(slot - 1);
      if (i < set.size() && set[i]) return *set[i];
    }
    return ToleranceOf(defect, in.tolerance);
  };
  try {
    const Job& job = *in.job;
    out.sets = AssessJobMethods(job, in.smts);
    const auto fixed = [&in](double x, int digits) {
      return FromCp1250(FormatFixed(
          x, {.precision = 15, .digits = digits, .decimal = in.decimal}));
    };
    const int rows = static_cast<int>(out.sets.size());
    TResultRows& table = out.rows = TResultRows(kColumns, rows);
    // A number with its sorting key, "-" without one.
    const auto number = [&table, &fixed](int row, int column,
                                         const std::optional<double>& x,
                                         int digits) {
      if (x) {
        table.SetNumber(row, column, fixed(*x, digits), *x);
      } else {
        table.SetNumber(row, column, QStringLiteral("-"), std::nullopt);
      }
    };
    for (int row = 0; row < rows; ++row) {
      const int slot = row + 1;
      const TDefect& defect = job.Defects[slot];
      MethodSet& set = out.sets[static_cast<std::size_t>(row)];
      const BasisGoverning basis = GoverningUnderBasis(set, in.basis);
      set.governing = basis.method;
      table.SetNumber(row, kNrColumn, QString::number(defect.Nr), defect.Nr);
      table.SetRowKey(row, slot);
      PutClusterCell(table, row, slot, job, in.clusters, in.cluster_of_slot);
      for (std::size_t m = 0; m < kMethods.size(); ++m) {
        const MethodResult& result = set[kMethods[m]];
        const int column = kFirstMethodColumn + 2 * static_cast<int>(m);
        number(row, column, result.safe_pressure, 3);
        number(row, column + 1, result.erf, 3);
      }
      number(row, kDepthRatioColumn,
             defect.Wall > 0
                 ? std::optional<double>(defect.Depth / defect.Wall)
                 : std::nullopt,
             3);
      number(row, kLengthColumn, defect.Length, 1);
      const MethodInput input = MethodInputFor(job, defect, in.smts);
      const RepairAtOnce repair =
          RepairAtOnceOf(set, input.depth, input.wall, input.maop);
      const bool at_once = repair != RepairAtOnce::kNone;
      // The governing method's ERF at the depth with tolerance, and the PoE
      // of the method governing today against its allowable depth.
      std::optional<double> erf_at_tolerance;
      std::optional<double> poe;
      PartAResult part_a;
      try {
        const DefectTolerance own = tolerance_of(defect, slot);
        part_a = AssessPartA(
            input, DepthSd(own.tolerance_mm, in.tolerance.certainty),
            in.part_a, /*allowables=*/false);
        MethodInput deeper = input;
        deeper.depth = own.depth_with_tolerance_mm;
        const MethodSet at = AssessAllWithoutAllowables(deeper);
        if (at.governing) erf_at_tolerance = at[*at.governing].erf;
        if (set.governing && set[*set.governing].allowable_depth) {
          poe = ProbabilityOfExceedance(
              defect.Depth,
              DepthSd(own.tolerance_mm, in.tolerance.certainty),
              *set[*set.governing].allowable_depth);
        }
      } catch (const Error&) {
        // Settings the plan page refused never come here; a defect they
        // cannot take keeps "-".
      }
      // Under the basis DNV-RP-F101 Part A, Part A governs where it applies:
      // its ERF, at tolerance too (the tolerance is inside it), and no PoE.
      const bool part_a_basis = in.basis == AssessmentBasis::kDnvRpF101A;
      const bool part_a_governs = part_a_basis && MayGovern(part_a.result);
      const bool basis_applied =
          part_a_basis ? part_a_governs : basis.basis_applied;
      if (part_a_governs) erf_at_tolerance = part_a.result.erf;
      const std::optional<double> erf =
          part_a_governs  ? part_a.result.erf
          : set.governing ? set[*set.governing].erf
                          : std::nullopt;
      if (!erf && repair == RepairAtOnce::kNoMethod) {
        // Beyond every method's depth limit: no ERF, but worse than any, so
        // sorted by ERF it stands with the highest (as in the repair plan).
        table.SetNumber(row, kErfColumn, QStringLiteral("-"),
                        std::numeric_limits<double>::infinity());
      } else {
        number(row, kErfColumn, erf, 3);
      }
      number(row, kErfAtToleranceColumn, erf_at_tolerance, 3);
      number(row, kPartAErfColumn, part_a.result.erf, 3);
      number(row, kPartAPsColumn, part_a.result.safe_pressure, 3);
      if (!part_a.result.applicable && !part_a.result.note.empty()) {
        table.SetToolTip(row, kPartAErfColumn,
                         QString::fromStdString(part_a.result.note));
      }
      if (poe && !part_a_governs) {
        table.SetNumber(row, kPoeColumn,
                        QString::fromStdString(PoeText(*poe, in.decimal)),
                        *poe);
      } else {
        table.SetNumber(row, kPoeColumn, QStringLiteral("-"), std::nullopt);
      }
      const std::string_view governing =
          part_a_governs ? kPartAName : GoverningTitle(set, at_once);
      QString governing_text =
          governing.empty() ? QStringLiteral("-") : Utf8(governing);
      if (!basis_applied) {
        governing_text +=
            QString::fromUtf8(" (podstawa nie ma zastosowania)");
      }
      table.SetText(row, kGoverningColumn, governing_text);
      const bool reaches_one =
          part_a_governs ? erf && *erf >= 1.0 : GoverningErfReachesOne(set);
      if (at_once || reaches_one) {
        for (int column = 0; column < kColumns; ++column) {
          table.SetBackground(row, column, QBrush(kErfReachesOne));
        }
      }
      if (!basis_applied) {
        table.SetBackground(row, kGoverningColumn, QBrush(kBasisNotApplied));
      }
    }
  } catch (...) {
    out.error = std::current_exception();
  }
  return out;
}

void TMethodsPage::FillRows() {
  // The rows are made on a worker from a copy of the job and the page's
  // values; the table shows the last rows until they are ready, and rows
  // of a request overtaken meanwhile are dropped.
  RowsRequest in;
  in.request = ++request_;
  in.job = field_ ? field_->assessed : std::make_shared<const Job>(job_);
  in.field = field_;
  in.smts = UserSmts();
  in.basis = basis_;
  in.tolerance = tolerance_;
  in.part_a = part_a_;
  in.decimal = decimal_;
  in.clusters = clusters_;
  in.cluster_of_slot = cluster_of_slot_;
  QString status = QString::fromUtf8("Obliczanie metod dla %1 wad…")
                       .arg(job_.DefectCount);
  if (MethodsTable->rowCount() > 0) {
    status += QString::fromUtf8(" Pokazane są nadal poprzednie wyniki.");
  }
  MethodsStatus->setText(status);
  MethodsStatus->show();
  computing_ = true;
  auto promise = std::make_shared<QPromise<RowsOutcome>>();
  promise->start();
  making_->setFuture(promise->future());
  WindowWorkPool()->start([promise, in = std::move(in)] {
    promise->addResult(MakeRows(in));
    promise->finish();
  });
}

void TMethodsPage::RowsMade() {
  if (!making_->future().isValid() || making_->future().resultCount() == 0) {
    return;
  }
  RowsOutcome out = making_->future().takeResult();
  if (out.request != request_) {  // an earlier request's
    ReleaseAway(std::move(out));
    return;
  }
  computing_ = false;
  MethodsStatus->clear();
  MethodsStatus->hide();
  if (out.error) {
    // Shown as any failure of the window's actions; the last rows stay.
    RunGuarded(dialogs_, window(),
               [&out] { std::rethrow_exception(out.error); });
    emit RowsShown();
    return;
  }
  ReleaseAway(std::exchange(sets_, std::move(out.sets)));
  MethodsTable->setUpdatesEnabled(false);
  MethodsTable->Adopt(std::move(out.rows));
  FitColumns();
  MethodsTable->SortAgain();
  MethodsTable->setUpdatesEnabled(true);
  emit RowsShown();
  // The clusters come from the plan, which learns of a new job only after
  // this page: asked once the window's handling of the change is over.
  if (isVisible()) {
    QMetaObject::invokeMethod(this, &TMethodsPage::UpdateClusters,
                              Qt::QueuedConnection);
  }
}

void TMethodsPage::SetClusterCell(int row, int slot) {
  PutClusterCell(*MethodsTable, row, slot, job_, clusters_, cluster_of_slot_);
}

void TMethodsPage::UpdateClusters() {
  if (!computed_ || !cluster_list_) return;
  std::optional<std::vector<std::vector<int>>> listed = cluster_list_();
  if (!listed) return;
  std::vector<std::vector<int>> clusters = std::move(*listed);
  // A plan of another job (more defects than this one) names no cluster.
  const int defects = static_cast<int>(sets_.size());
  const bool of_this_job = std::all_of(
      clusters.begin(), clusters.end(), [defects](const std::vector<int>& members) {
        return std::all_of(members.begin(), members.end(), [defects](int slot) {
          return slot >= 1 && slot <= defects;
        });
      });
  if (!of_this_job) clusters.clear();
  if (clusters == clusters_) return;
  clusters_ = std::move(clusters);
  cluster_of_slot_.assign(sets_.size(), 0);
  for (std::size_t c = 0; c < clusters_.size(); ++c) {
    for (const int slot : clusters_[c]) {
      cluster_of_slot_[static_cast<std::size_t>(slot - 1)] =
          static_cast<int>(c) + 1;
    }
  }
  MethodsTable->setUpdatesEnabled(false);
  for (int row = 0; row < MethodsTable->rowCount(); ++row) {
    const QBrush background = MethodsTable->Background(row, kNrColumn);
    SetClusterCell(row, MethodsTable->RowKey(row));
    MethodsTable->SetBackground(row, kClusterColumn, background);
  }
  FitColumns();
  if (MethodsTable->SortColumn() == kClusterColumn) {
    MethodsTable->SortAgain();
  } else {
    MethodsTable->CellsChanged();
  }
  MethodsTable->setUpdatesEnabled(true);
}

void TMethodsPage::ClustersReady() {
  if (isVisible()) UpdateClusters();
}

void TMethodsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  UpdateClusters();
}

void TMethodsPage::FitColumns() {
  const QStyle* style = MethodsTable->style();
  // A cell's text stands between margins of the focus frame's width and a
  // pixel; a digit's width more keeps a number clear of the grid line.
  const QFontMetrics cells = MethodsTable->fontMetrics();
  const int cell_padding =
      2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                              MethodsTable) +
           1) +
      cells.horizontalAdvance(QLatin1Char('0'));
  // A title between the header's margins, with room for the sort mark.
  const QHeaderView* header = MethodsTable->horizontalHeader();
  const QFontMetrics titles = header->fontMetrics();
  const int header_margin =
      style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const int title_padding =
      4 * header_margin +
      style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
  const int rows = MethodsTable->rowCount();
  for (int column = 0; column < kColumns; ++column) {
    int width = 0;
    for (const QString& line :
         MethodsTable->Title(column).split(QLatin1Char('\n'))) {
      width = std::max(width, titles.horizontalAdvance(line) + title_padding);
    }
    width = std::max(width, header->sectionSizeHint(column));
    // The widest cell is among the longest texts: measuring those alone
    // keeps a large job quick.
    qsizetype longest = 0;
    for (int row = 0; row < rows; ++row) {
      longest = std::max(longest, MethodsTable->TextAt(row, column).size());
    }
    QSet<QString> measured;
    if (column == kNrColumn) measured.insert(QString::fromLatin1(kWidestNr));
    for (int row = 0; row < rows && measured.size() < 64; ++row) {
      const QString& text = MethodsTable->TextAt(row, column);
      if (text.size() + 1 >= longest) measured.insert(text);
    }
    for (const QString& text : measured) {
      width = std::max(width, cells.horizontalAdvance(text) + cell_padding);
    }
    MethodsTable->setColumnWidth(column, width);
  }
}

void TMethodsPage::ShowTrail(int row) {
  ShowTrailOfSlot(MethodsTable->RowKey(row));
}

void TMethodsPage::ShowTrailOfSlot(int slot) {
  if (slot < 1 || slot > static_cast<int>(sets_.size())) return;
  std::string trail =
      ExplainDefect(ShownJob(), slot, decimal_, UserSmts(),
                    cluster_of_ ? cluster_of_(slot) : std::nullopt, basis_);
  if (field_) {
    // What the field changed stands under the trail's first line, as the
    // batch command's --explain prints it.
    const std::string field = ExplainField(*field_, job_, slot, decimal_);
    const std::size_t end = trail.find('\n');
    trail.insert(end == std::string::npos ? trail.size() : end + 1, field);
  }
  if (tolerance_trail_) {
    if (const auto tolerance = tolerance_trail_(slot)) {
      trail += ExplainTolerance(*tolerance, decimal_);
    }
  }
  if (part_a_trail_) trail += part_a_trail_(slot);
  dialogs_.ShowText(this,
                    QString::fromUtf8("tok obliczeń: wada nr %1")
                        .arg(ShownJob().Defects[slot].Nr),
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
      if (MethodsTable->currentRow() >= 0) {
        ShowTrail(MethodsTable->currentRow());
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tubalis
