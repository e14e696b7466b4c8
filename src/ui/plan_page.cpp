#include "ui/plan_page.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QSignalBlocker>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "common/error.h"
#include "methods/defect_input.h"
#include "common/vendor_text.h"
#include "methods/names.h"
#include "planning/dig_sheets.h"
#include "planning/job_workbook.h"
#include "planning/measurement_sheet.h"
#include "ui/busy_cursor.h"
#include "ui/dialogs.h"
#include "ui/error_report.h"
#include "ui/release_away.h"
#include "ui/work_pool.h"
#include "ui/result_table.h"

namespace tubalis {
namespace {

// Runs `work` on a thread of its own, under the busy cursor, while the
// window goes on painting and counting its timers (the user's input waits);
// returns when the work is done.
void RunBesideTheWindow(const std::function<void()>& work) {
  TBusyCursor busy(true);
  std::unique_ptr<QThread> worker(QThread::create(work));
  QEventLoop loop;
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker->wait();
}

// The rules in the order of the rule field's choices.
constexpr std::array<InteractionRule, 3> kRules = {
    InteractionRule::kDnv, InteractionRule::kSixT, InteractionRule::kNone};

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// `digits` decimals with the page's decimal mark; "" for no value.
QString Fixed(const std::optional<double>& value, int digits, char decimal) {
  if (!value) return QString();
  return QString::number(*value, 'f', digits)
      .replace(QLatin1Char('.'), QLatin1Char(decimal));
}

// Red: a line to be repaired at once, seen before anything else.
const QColor kRepairAtOnce(255, 160, 160);

// A life of 0 is no number to weigh: it is a repair due today.
QString LifeText(const RemainingLife& life, char decimal) {
  if (!life.computed) return QStringLiteral("-");
  if (!life.years) return QString::fromUtf8("bez ograniczeń");
  if (*life.years == 0) return QString::fromUtf8("0 (natychmiast)");
  return Fixed(life.years, 1, decimal);
}

// The columns, the essential ones first: what is to be repaired, how
// badly and by when must be read without scrolling on the fixed window;
// where it lies and why follow.
enum Column : int {
  kNr,
  kCluster,
  kErf,
  kGoverning,
  kLife,
  kRepairDate,
  kInspection,
  kPosition,
  kDepth,
  kLength,
  kRate,
  kRateSource,
  kYearsToPoe,
  kJoint,
  kToWeld,
  kMarker,
  kFromMarker,
  kRegions,
  kBasis,
  kColumns
};

// The titles, on two lines where one would widen the column past its
// numbers.
QStringList ColumnTitles() {
  return {QStringLiteral("Nr"),
          QStringLiteral("Klaster"),
          QStringLiteral("ERF"),
          QString::fromUtf8("Metoda\nrozstrzygająca"),
          QString::fromUtf8("Trwałość\n[lata]"),
          QStringLiteral("Data\nnaprawy"),
          QString::fromUtf8("Inspekcja\n[lata]"),
          QString::fromUtf8("Położenie\n[m]"),
          QString::fromUtf8("Głębokość\n[mm]"),
          QString::fromUtf8("Długość\n[mm]"),
          QString::fromUtf8("Tempo\n[mm/rok]"),
          QString::fromUtf8("Źródło\ntempa"),
          QString::fromUtf8("Lata do\ndocelowego PoE"),
          QStringLiteral("Rura"),
          QString::fromUtf8("Od spoiny\nw górę [m]"),
          QString::fromUtf8("Znacznik\nw górę"),
          QString::fromUtf8("Od znacznika\n[m]"),
          QStringLiteral("Obszary"),
          QStringLiteral("Podstawa\noceny")};
}

// A marker's description cut for a cell; the whole text is its tooltip.
constexpr std::size_t kDescriptionCellBytes = 60;
constexpr std::size_t kDescriptionTipBytes = 500;

// Light yellow: the basis chosen does not apply to this line.
const QColor kBasisNotApplied(255, 240, 170);

// Light orange: the plan passes the line, but its DNV-RP-F101 Part A ERF
// has reached 1.
const QColor kPartAFlag(255, 210, 150);

// The widest a column of vendor text grows (at 96 dpi); the rest of its
// text is in the cell's tooltip or the workbook.
constexpr int kWidestTextColumn = 240;

// Texts a column must show whole whatever the plan holds: a defect number
// up to 1 000 000, a cluster number, the governing methods' names, the
// lives that are words, a date.
QStringList WidestTexts(int column) {
  switch (column) {
    case kNr:
      return {QStringLiteral("1000000")};
    case kCluster:
      return {QStringLiteral("100000")};
    case kErf:
      return {QStringLiteral("0,000")};
    case kGoverning:
      return {QStringLiteral("B31G"), QStringLiteral("zmodyfikowana B31G"),
              QStringLiteral("DNV-RP-F101"), QString::fromUtf8("żadna")};
    case kLife:
      return {QString::fromUtf8("bez ograniczeń"),
              QString::fromUtf8("0 (natychmiast)"), QStringLiteral("999,9")};
    case kRepairDate:
      return {QStringLiteral("2000-00-00")};
    case kInspection:
      return {QStringLiteral("999,9")};
    case kYearsToPoe:
      return {QStringLiteral("ponad 100")};
    case kBasis:
      return {QStringLiteral("tak"), QString::fromUtf8("nie ma zastosowania")};
    default:
      return {};
  }
}

// A cell of the table: a number (right-aligned, sorted by its key) or a
// text.
struct TableCell {
  QString text;
  std::optional<double> key;
  bool number = false;
};

TableCell NumberCell(QString text, std::optional<double> key) {
  return {std::move(text), key, true};
}
TableCell TextCell(QString text) { return {std::move(text), std::nullopt, false}; }

// The life's sorting key: a repair due now first, an unlimited life after
// every number, a life not judged last (no key).
std::optional<double> LifeKey(const RemainingLife& life) {
  if (!life.computed) return std::nullopt;
  if (!life.years) return std::numeric_limits<double>::infinity();
  return *life.years;
}

std::optional<double> DateKey(const std::optional<CalendarDate>& date) {
  if (!date) return std::nullopt;
  return date->year() * 10000.0 + date->month() * 100.0 + date->day();
}

QString RegionsText(const Job& job, const std::vector<int>& regions) {
  QString text;
  for (const int r : regions) {
    if (!text.isEmpty()) text += QStringLiteral(", ");
    text += Utf8(RegionKindName(job.Regions[static_cast<std::size_t>(r)].Kind));
  }
  return text;
}

// A field's number with a comma or a point, an exponent allowed ("1e-3");
// an empty field is absent. Throws InputError naming the field.
std::optional<double> FieldNumber(const QLineEdit* field, const char* name) {
  std::string text = field->text().trimmed().toStdString();
  if (text.empty()) return std::nullopt;
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  double value = 0;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, value);
  if (ec != std::errc() || end != last || !std::isfinite(value) ||
      text.front() == '-' || text.front() == '+') {
    throw InputError(std::string("Pole „") + name + "”: „" +
                     field->text().trimmed().toStdString() +
                     "” nie jest liczbą nieujemną.");
  }
  return value;
}

bool SameTolerance(const ToleranceSettings& a, const ToleranceSettings& b) {
  return a.percent == b.percent && a.mm == b.mm &&
         a.certainty == b.certainty && a.target_poe == b.target_poe &&
         a.growth_sd == b.growth_sd;
}

TableCell YearsCell(const std::optional<double>& years, char decimal) {
  if (!years) {
    return NumberCell(QString::fromUtf8("ponad 100"),
                      std::numeric_limits<double>::infinity());
  }
  if (*years == 0) return NumberCell(QStringLiteral("0"), 0.0);
  return NumberCell(Fixed(years, 1, decimal), *years);
}

// A number cell with `digits` decimals; "" and no key for no value.
TableCell FixedCell(const std::optional<double>& value, int digits, char decimal) {
  return NumberCell(Fixed(value, digits, decimal), value);
}

// The ERF of a line: "-" where no method applies (beyond every method's
// depth limit), sorted as the highest, as the plan puts such lines first.
TableCell ErfCell(const std::optional<double>& erf, char decimal) {
  if (!erf) {
    return NumberCell(QStringLiteral("-"),
                      std::numeric_limits<double>::infinity());
  }
  return FixedCell(erf, 3, decimal);
}

// The table's rows of `plan` of `job`, whose rates may be measured in
// `comparison` (null: none) with the least rate `min_growth`; numbers with
// `decimal`. Made on a worker beside the plan.
PlanRows MakePlanRows(const Job& job, const JobPlan& plan,
                      const JobComparison* comparison, double min_growth,
                      char decimal);

}  // namespace

PlanPage::PlanPage(const Job& job, QWidget* parent)
    : QWidget(parent), job_(job) {
  setObjectName(QStringLiteral("PlanPage"));
  rule_ = new QComboBox(this);
  rule_->setObjectName(QStringLiteral("PlanRule"));
  // In the order of kRules.
  for (const InteractionRule rule : kRules) {
    rule_->addItem(Utf8(InteractionRuleTitle(InteractionRuleName(rule))));
  }
  growth_ = new QLineEdit(QStringLiteral("0.4"), this);
  growth_->setObjectName(QStringLiteral("PlanGrowth"));
  date_ = new QLineEdit(this);
  date_->setObjectName(QStringLiteral("PlanDate"));
  date_->setPlaceholderText(QStringLiteral("RRRR-MM-DD lub DD.MM.RRRR"));
  tolerance_ = new QLineEdit(this);
  tolerance_->setObjectName(QStringLiteral("PlanTolerance"));
  tolerance_->setPlaceholderText(QString::fromUtf8("z raportu lub 10"));
  certainty_ = new QLineEdit(QStringLiteral("80"), this);
  certainty_->setObjectName(QStringLiteral("PlanCertainty"));
  target_ = new QLineEdit(QStringLiteral("1e-3"), this);
  target_->setObjectName(QStringLiteral("PlanTargetPoe"));
  growth_sd_ = new QLineEdit(this);
  growth_sd_->setObjectName(QStringLiteral("PlanGrowthSd"));
  growth_sd_->setPlaceholderText(QString::fromUtf8("z pomiaru lub 0"));
  order_ = new QComboBox(this);
  order_->setObjectName(QStringLiteral("PlanOrder"));
  order_->addItem(QString::fromUtf8("trwałość"), QStringLiteral("life"));
  order_->addItem(QStringLiteral("PoE"), QStringLiteral("poe"));
  write_ = new QPushButton(QString::fromUtf8("Zapisz skoroszyt XLSX"), this);
  write_->setObjectName(QStringLiteral("PlanWriteWorkbook"));
  sheets_ = new QPushButton(QString::fromUtf8("Karty wykopów (PDF)"), this);
  sheets_->setObjectName(QStringLiteral("PlanWriteDigSheets"));
  load_field_ = new QPushButton(QString::fromUtf8("Wczytaj pomiary"), this);
  load_field_->setObjectName(QStringLiteral("PlanLoadField"));
  load_field_->setToolTip(QString::fromUtf8(
      "pomiary z wykopów (CSV lub XLSX, np. arkusz <nazwa>-pomiary.xlsx "
      "wypełniony w terenie): weryfikacja narzędzia i plan z głębokości "
      "zmierzonych"));
  drop_field_ = new QPushButton(QString::fromUtf8("Usuń pomiary"), this);
  drop_field_->setObjectName(QStringLiteral("PlanDropField"));
  drop_field_->setToolTip(QString::fromUtf8(
      "plan znów z głębokości z inspekcji"));
  drop_field_->setEnabled(false);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("PlanMessage"));
  message_->setTextFormat(Qt::PlainText);
  // Every value the plan was made with is read, on a second line if need be.
  message_->setWordWrap(true);
  table_ = new TResultTable(ColumnTitles(), this);
  table_->setObjectName(QStringLiteral("PlanTable"));
  widest_.resize(kColumns);
  FitColumns();

  auto* fields = new QHBoxLayout();
  fields->addWidget(new QLabel(QString::fromUtf8("Reguła oddziaływania:"), this));
  fields->addWidget(rule_);
  fields->addWidget(new QLabel(QString::fromUtf8("Tempo wzrostu [mm/rok]:"), this));
  fields->addWidget(growth_);
  fields->addWidget(new QLabel(QString::fromUtf8("Data inspekcji:"), this));
  fields->addWidget(date_);
  fields->addWidget(write_);
  fields->addWidget(sheets_);
  fields->addStretch();
  auto* tolerance = new QHBoxLayout();
  tolerance->addWidget(
      new QLabel(QString::fromUtf8("Tolerancja [% ścianki]:"), this));
  tolerance->addWidget(tolerance_);
  tolerance->addWidget(new QLabel(QString::fromUtf8("Pewność [%]:"), this));
  tolerance->addWidget(certainty_);
  tolerance->addWidget(new QLabel(QString::fromUtf8("Docelowe PoE:"), this));
  tolerance->addWidget(target_);
  tolerance->addWidget(
      new QLabel(QString::fromUtf8("Rozrzut tempa [mm/rok]:"), this));
  tolerance->addWidget(growth_sd_);
  tolerance->addWidget(new QLabel(QString::fromUtf8("kolejność:"), this));
  tolerance->addWidget(order_);
  tolerance->addStretch();
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(4, 4, 4, 4);
  page->addLayout(fields);
  page->addLayout(tolerance);
  // The measurements' button at the message line's end: the line says
  // what they changed.
  auto* message_row = new QHBoxLayout();
  message_row->addWidget(message_, 1);
  message_row->addWidget(load_field_, 0, Qt::AlignTop);
  message_row->addWidget(drop_field_, 0, Qt::AlignTop);
  page->addLayout(message_row);
  page->addWidget(table_);

  planning_ = new QFutureWatcher<PlanOutcome>(this);
  connect(planning_, &QFutureWatcherBase::finished, this,
          [this] { PlanningFinished(); });
  typing_ = new QTimer(this);
  typing_->setSingleShot(true);
  typing_->setInterval(kTypingPause);
  connect(typing_, &QTimer::timeout, this, [this] { Recompute(); });
  connect(rule_, &QComboBox::currentIndexChanged, this, [this] { Recompute(); });
  for (QLineEdit* field :
       {growth_, date_, tolerance_, certainty_, target_, growth_sd_}) {
    connect(field, &QLineEdit::textChanged, this,
            [this, field] { TextChanged(field); });
    // Enter, or leaving the field, applies what it holds without waiting.
    connect(field, &QLineEdit::editingFinished, this, [this] {
      if (typing_->isActive()) Recompute();
    });
    connect(field, &QLineEdit::returnPressed, this, [this] { Recompute(); });
  }
  connect(write_, &QPushButton::clicked, this, [this] { WriteWorkbookFile(); });
  connect(order_, &QComboBox::currentIndexChanged, this,
          [this] { Recompute(); });
  connect(sheets_, &QPushButton::clicked, this, [this] { WriteDigSheetsFile(); });
  field_loading_ = new QFutureWatcher<FieldLoad>(this);
  connect(field_loading_, &QFutureWatcherBase::finished, this,
          [this] { FieldLoadFinished(); });
  connect(load_field_, &QPushButton::clicked, this,
          [this] { LoadFieldFile(); });
  connect(drop_field_, &QPushButton::clicked, this, [this] { DropField(); });
}

ToleranceSettings PlanPage::ReadTolerance() const {
  ToleranceSettings settings;
  settings.percent = FieldNumber(tolerance_, "Tolerancja [% ścianki]");
  if (const auto certainty = FieldNumber(certainty_, "Pewność [%]")) {
    settings.certainty = *certainty;
  } else {
    throw InputError("Pole „Pewność [%]” jest puste.");
  }
  if (const auto target = FieldNumber(target_, "Docelowe PoE")) {
    settings.target_poe = *target;
  } else {
    throw InputError("Pole „Docelowe PoE” jest puste.");
  }
  settings.growth_sd = FieldNumber(growth_sd_, "Rozrzut tempa [mm/rok]");
  CheckToleranceSettings(settings);
  return settings;
}

bool PlanPage::ToleranceTyped() const {
  try {
    return FieldNumber(tolerance_, "Tolerancja [% ścianki]").has_value();
  } catch (const InputError&) {
    return false;
  }
}

void PlanPage::SetBasis(AssessmentBasis basis) {
  if (basis == basis_) return;
  basis_ = basis;
  // DNV-RP-F101 Part A holds the sizing accuracy in its factors: no PoE to
  // order by, so "kolejność" offers the life alone.
  const bool part_a = basis == AssessmentBasis::kDnvRpF101A;
  const int poe = order_->findData(QStringLiteral("poe"));
  {
    const QSignalBlocker quiet(order_);
    if (part_a && poe >= 0) {
      order_->removeItem(poe);
      order_->setCurrentIndex(0);
    } else if (!part_a && poe < 0) {
      order_->addItem(QStringLiteral("PoE"), QStringLiteral("poe"));
    }
  }
  stale_ = true;
  if (isVisible()) Recompute();
}

void PlanPage::SetPartA(const PartASettings& part_a) {
  if (part_a.safety_class == part_a_.safety_class &&
      part_a.sizing == part_a_.sizing) {
    return;
  }
  part_a_ = part_a;
  stale_ = true;
  if (isVisible()) Recompute();
}

void PlanPage::SetDecimal(char decimal) {
  decimal_ = decimal;
  growth_->setText(growth_->text().replace(QLatin1Char('.'),
                                           QLatin1Char(decimal)));
}

void PlanPage::TextChanged(const QLineEdit* field) {
  if (field->isModified()) {
    typing_->start();
  } else {
    Recompute();
  }
}

void PlanPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (stale_) Recompute();
}

void PlanPage::JobChanged() {
  // The plan was of the job before: its slots mean nothing now, nor those
  // of a plan being made.
  stale_ = true;
  EndPlanning();
  ReleaseAway(std::exchange(plan_, std::nullopt));
  plan_comparison_.reset();
  // The measurements are verified again at once, seen or not: the other
  // pages take the job assessed with them.
  if (isVisible() || field_source_) Recompute();
}

void PlanPage::SetUserSmts(std::optional<double> smts) {
  if (smts == user_smts_) return;
  user_smts_ = smts;
  stale_ = true;
  if (isVisible()) Recompute();
}

void PlanPage::SetComparison(std::shared_ptr<const JobComparison> comparison,
                             double min_growth) {
  comparison_ = std::move(comparison);
  min_growth_ = min_growth;
  Recompute();
}

QString PlanPage::UsedValues() const {
  const PlanSettings& used = plan_->settings;
  QString text = QString::fromUtf8("Plan dla tempa ") +
                 Number(used.growth_mm_per_year, 3) +
                 QString::fromUtf8(" mm/rok");
  if (plan_comparison_) {
    text += QString::fromUtf8(" (wada spasowana: tempo zmierzone, nie mniej niż ") +
            Number(plan_min_growth_, 3) + QString::fromUtf8(" mm/rok)");
  }
  text += QString::fromUtf8(", reguła ") +
          Utf8(InteractionRuleTitle(InteractionRuleName(used.rule))) +
          QString::fromUtf8(", data ") +
          (used.date ? QString::fromStdString(used.date->ToString())
                     : QString::fromUtf8("nie podana"));
  if (used.user_smts) {
    text += QString::fromUtf8(", SMTS ") + Number(*used.user_smts, 1) +
            QString::fromUtf8(" MPa");
  }
  const ToleranceSettings& t = used.tolerance;
  text += QString::fromUtf8(", tolerancja ") +
          (t.percent ? Number(*t.percent, 3) + QString::fromUtf8(" % ścianki")
                     : QString::fromUtf8("z raportu lub 10 % ścianki")) +
          QString::fromUtf8(" przy pewności ") + Number(t.certainty, 3) +
          QString::fromUtf8(" %, docelowe PoE ") +
          QString::fromStdString(PoeText(t.target_poe, decimal_));
  if (t.growth_sd) {
    text += QString::fromUtf8(", rozrzut tempa ") + Number(*t.growth_sd, 3) +
            QString::fromUtf8(" mm/rok");
  }
  if (field_) {
    text += QString::fromUtf8(
                ", głębokości po weryfikacji w terenie (zmierzonych "
                "anomalii: %1)")
                .arg(field_->records.size());
  }
  return text;
}

// A number for reading: the least digits that show it (at most
// `digits`), with the page's decimal mark: 0.4 -> "0,4", 0.25 -> "0,25".
QString PlanPage::Number(double value, int digits) const {
  QString text = QString::number(value, 'f', digits);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text.replace(QLatin1Char('.'), QLatin1Char(decimal_));
}

void PlanPage::PlanWhenStale() {
  if (stale_ || (!plan_ && !pending_)) Recompute();
}

std::optional<TrailCluster> PlanPage::ClusterOfDefect(int slot) {
  if (stale_ || !plan_) Recompute();
  WaitForPlan();
  if (!plan_) return std::nullopt;
  return TrailClusterOf(PlannedJob(), *plan_, slot);
}

namespace {

// The values that make a plan, as two requests are told apart: the rates
// of a comparison are told by the comparison itself.
bool SameRequest(const PlanSettings& a, const PlanSettings& b) {
  return a.rule == b.rule && a.growth_mm_per_year == b.growth_mm_per_year &&
         a.date == b.date && a.user_smts == b.user_smts &&
         SameTolerance(a.tolerance, b.tolerance) && a.order == b.order &&
         a.basis == b.basis &&
         a.part_a.safety_class == b.part_a.safety_class &&
         a.part_a.sizing == b.part_a.sizing;
}

// The measured rate of each slot for taking a field depth back to the
// inspection date: a matched defect's (its floor included); none for a
// defect growing at the assumed rate, which is deliberately high.
std::function<std::optional<double>(int slot)> MeasuredRates(
    std::shared_ptr<const JobComparison> comparison, double min_growth,
    double default_growth) {
  return [comparison = std::move(comparison), min_growth,
          default_growth](int slot) -> std::optional<double> {
    if (!comparison || comparison->error) return std::nullopt;
    const UsedGrowth used =
        UsedGrowthOf(*comparison, slot, min_growth, default_growth);
    if (used.rule == GrowthRule::kDefault) return std::nullopt;
    return used.mm_per_year;
  };
}

// The run verified against the measurements of `source` and assessed
// again, with the file's reading warnings before the verification's.
FieldReassessment VerifyAgainstField(
    const Job& job, const FieldSource& source, const PlanSettings& settings,
    std::shared_ptr<const JobComparison> comparison, double min_growth) {
  FieldReadOptions read;
  read.inspection_date = settings.date;
  FieldFile file = ReadFieldSource(job, source, read);
  FieldSettings field_settings;
  field_settings.file = source.path;
  FieldReassessment field = ReassessFromField(
      job, file, field_settings, settings.tolerance, settings.date,
      MeasuredRates(std::move(comparison), min_growth,
                    settings.growth_mm_per_year));
  std::vector<std::string> warnings;
  for (std::string& warning : file.warnings) {
    if (std::find(field.warnings.begin(), field.warnings.end(), warning) ==
        field.warnings.end()) {
      warnings.push_back(std::move(warning));
    }
  }
  warnings.insert(warnings.end(), field.warnings.begin(), field.warnings.end());
  field.warnings = std::move(warnings);
  return field;
}

}  // namespace

PlanPage::~PlanPage() {
  EndFieldLoading();
  EndPlanning();
}

void PlanPage::Recompute() {
  typing_->stop();
  const bool was_stale = stale_;
  stale_ = false;
  if (!job_.DataLoaded || job_.DefectCount <= 0) {
    EndPlanning();
    ReleaseAway(std::exchange(plan_, std::nullopt));
    plan_comparison_.reset();
    table_->Clear(0);
    message_->setText(QString::fromUtf8("Brak danych: otwórz plik i oblicz."));
    return;
  }
  PlanSettings settings;
  try {
    settings.rule = kRules[static_cast<std::size_t>(
        std::clamp(rule_->currentIndex(), 0, static_cast<int>(kRules.size()) - 1))];
    // The locale's decimal mark or the point: "0,2" and "0.2" alike.
    settings.growth_mm_per_year = ParseGrowthRate(
        growth_->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.'))
            .toStdString());
    settings.user_smts = user_smts_;
    settings.basis = basis_;
    settings.part_a = part_a_;
    const QString date = date_->text().trimmed();
    if (!date.isEmpty()) {
      settings.date = CalendarDate::ParseTyped(date.toStdString());
    }
    settings.tolerance = ReadTolerance();
    settings.order = ParsePlanOrder(order_->currentData().toString().toStdString());
  } catch (const Error& e) {
    // The field's value is refused; the plan shown stays the last good one
    // (a plan being made for earlier values goes on), and the line says
    // which values it holds.
    Refused(QString::fromUtf8(e.what()));
    return;
  }
  // The same values as the plan shown: nothing to compute again (a field
  // left, Enter pressed twice, the page shown again); a plan being made
  // for other values is dropped.
  if (!was_stale && plan_ && comparison_ == plan_comparison_ &&
      min_growth_ == plan_min_growth_ &&
      field_source_ == plan_field_source_ &&
      SameRequest(settings, plan_->settings)) {
    EndPlanning();
    message_->setText(UsedValues() + QString::fromUtf8("; klastrów: ") +
                      QString::number(plan_->clusters.size()) +
                      QLatin1Char('.'));
    return;
  }
  // The same values as the plan being made: it goes on.
  if (!was_stale && pending_ && comparison_ == pending_->comparison &&
      min_growth_ == pending_->min_growth &&
      field_source_ == pending_->field_source &&
      SameRequest(settings, pending_->settings)) {
    return;
  }
  try {
    if (comparison_) {
      settings.rate_of = GrowthRates(*comparison_, min_growth_,
                                     settings.growth_mm_per_year);
      settings.rate_sd_of = RateSpreads(*comparison_, min_growth_,
                                        settings.growth_mm_per_year);
    }
  } catch (const Error& e) {
    Refused(QString::fromUtf8(e.what()));
    return;
  }
  StartPlanning(std::move(settings));
}

void PlanPage::Refused(const QString& reason) {
  QString text = reason;
  if (plan_) {
    text += QString::fromUtf8(" Nie przyjęto: pokazany jest nadal ") +
            UsedValues().replace(0, 1, QLatin1Char('p')) + QLatin1Char('.');
  }
  message_->setText(text);
}

void PlanPage::Show(std::shared_ptr<const JobComparison> comparison,
                    double min_growth, PlanRows rows) {
  plan_comparison_ = std::move(comparison);
  plan_min_growth_ = min_growth;
  const ToleranceSettings& tolerance = plan_->settings.tolerance;
  if (tolerance.percent != tolerance_settings_.percent ||
      tolerance.certainty != tolerance_settings_.certainty ||
      tolerance.target_poe != tolerance_settings_.target_poe ||
      tolerance.growth_sd != tolerance_settings_.growth_sd) {
    tolerance_settings_ = tolerance;
    emit ToleranceChanged();
  }
  message_->setText(UsedValues() + QString::fromUtf8("; klastrów: ") +
                    QString::number(plan_->clusters.size()) + QLatin1Char('.'));
  Fill(std::move(rows));
  emit PlanShown();
}

void PlanPage::StartPlanning(PlanSettings settings) {
  // A plan is made on a thread of the pool from a copy of the job, its
  // table's rows with it: the window stays responsive and the table shows
  // the last plan until the new one is ready. A later request, or a job loaded or
  // computed anew, makes the result one to drop (its number is no longer
  // the page's).
  // An earlier request not yet begun is not begun at all.
  if (pending_) planning_->future().cancel();
  const int request = ++request_;
  pending_.emplace(
      PendingPlan{request, settings, comparison_, min_growth_, field_source_});
  if (!busy_ && job_.DefectCount >= kBackgroundDefects) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    busy_ = true;
  }
  auto promise = std::make_shared<QPromise<PlanOutcome>>();
  promise->start();
  planning_->setFuture(promise->future());
  auto job = std::make_shared<const Job>(job_);
  WindowWorkPool()->start(
      [promise, job, settings = std::move(settings), smts = user_smts_,
       comparison = comparison_, min_growth = min_growth_,
       source = field_source_, decimal = decimal_, request]() mutable {
        // `comparison` lives as long as the rates that refer to it.
        if (promise->isCanceled()) {
          promise->finish();
          return;
        }
        PlanOutcome outcome;
        outcome.request = request;
        try {
          std::shared_ptr<const Job> planned = job;
          if (source) {
            auto field = std::make_shared<const FieldReassessment>(
                VerifyAgainstField(*job, *source, settings, comparison,
                                   min_growth));
            planned = field->assessed;
            // Each measured or widened anomaly at the tolerance the field
            // set, a measured one's life from its measurement date.
            ApplyFieldToPlan(*field, settings);
            outcome.field = std::move(field);
          }
          outcome.plan = std::make_shared<JobPlan>(
              PlanJob(*planned, AssessJobMethods(*planned, smts), settings));
          // The table's rows too: the window only shows them.
          outcome.rows = std::make_shared<PlanRows>(MakePlanRows(
              *planned, *outcome.plan, comparison.get(), min_growth, decimal));
        } catch (const std::exception& e) {
          outcome.plan.reset();
          outcome.error = e.what();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
      });
  QString text =
      !field_source_ ? QString::fromUtf8("Obliczanie planu…")
      : field_source_ != plan_field_source_
          ? QString::fromUtf8("Weryfikacja pomiarów z wykopów i obliczanie "
                              "planu z głębokości ocenionych…")
          : QString::fromUtf8("Obliczanie planu z głębokości ocenionych po "
                              "weryfikacji w terenie…");
  if (plan_) {
    text += QString::fromUtf8(" Pokazany jest nadal ") +
            UsedValues().replace(0, 1, QLatin1Char('p')) + QLatin1Char('.');
  }
  message_->setText(text);
}

void PlanPage::PlanningFinished() {
  if (!pending_ || !planning_->future().isValid() ||
      planning_->future().resultCount() == 0) {
    return;
  }
  PlanOutcome outcome = planning_->future().result();
  if (outcome.request != pending_->request) return;  // an earlier request's
  PendingPlan made = std::move(*pending_);
  EndPlanning();
  const bool new_field = made.field_source &&
                         made.field_source != plan_field_source_ &&
                         made.field_source == field_source_;
  if (!outcome.error.empty()) {
    if (new_field) {
      // Measurements just loaded that cannot be verified or planned are
      // reported as a file refused: those loaded before stay.
      announce_field_ = false;
      field_source_ = plan_field_source_;
      ShowFieldButton();
      if (dialogs_) {
        dialogs_->ShowError(window(), QStringLiteral("TUBALIS"),
                            WithFullStop(QString::fromUtf8(outcome.error)));
      }
    }
    Refused(QString::fromUtf8(outcome.error));
    return;
  }
  ReleaseAway(std::exchange(plan_, std::move(*outcome.plan)));
  SetPlanField(made.field_source, std::move(outcome.field));
  Show(made.comparison, made.min_growth, std::move(*outcome.rows));
  if (announce_field_ && field_) {
    announce_field_ = false;
    if (dialogs_ && !field_->warnings.empty()) {
      QStringList lines;
      for (const std::string& warning : field_->warnings) {
        lines.push_back(QString::fromStdString(warning));
      }
      dialogs_->ShowMessage(window(), QStringLiteral("ostrzeżenie"),
                            lines.join(QLatin1Char('\n')));
    }
  }
}

void PlanPage::SetPlanField(std::shared_ptr<const FieldSource> source,
                            std::shared_ptr<const FieldReassessment> field) {
  plan_field_source_ = std::move(source);
  if (field == field_) return;
  field_ = std::move(field);
  emit FieldChanged();
}

const Job& PlanPage::PlannedJob() const {
  return field_ ? *field_->assessed : job_;
}

void PlanPage::ShowFieldButton() {
  load_field_->setEnabled(!IsLoadingField());
  drop_field_->setEnabled(HasField() || IsLoadingField());
}

void PlanPage::LoadFieldFile() {
  if (!dialogs_) return;
  const std::optional<QString> path = dialogs_->ChooseFieldFile(this);
  if (path) LoadFieldFile(*path);
}

void PlanPage::LoadFieldFile(const QString& path) {
  // The rows name anomalies of the job: without one there is nothing to
  // match them with.
  if (!job_.DataLoaded || job_.DefectCount <= 0) {
    message_->setText(QString::fromUtf8("Brak danych: otwórz plik i oblicz."));
    return;
  }
  // The file is read whole on a thread of the pool; its rows are matched
  // with the job's anomalies once the plan is made again. A load overtaken
  // (another file, the measurements dropped, another data file) is dropped.
  EndFieldLoading();
  const int request = ++field_request_;
  loading_field_ = request;
  auto promise = std::make_shared<QPromise<FieldLoad>>();
  promise->start();
  field_loading_->setFuture(promise->future());
  const std::string name = QFile::encodeName(path).toStdString();
  auto job = std::make_shared<const Job>(job_);
  WindowWorkPool()->start([promise, name, job, request] {
    FieldLoad load;
    load.request = request;
    try {
      auto source = std::make_shared<FieldSource>(LoadFieldSource(name));
      // Read once against the job, so that a file without the columns
      // that identify an anomaly or give its depth is refused at once.
      ReadFieldSource(*job, *source);
      load.source = std::move(source);
    } catch (const std::exception& e) {
      load.error = e.what();
    }
    promise->addResult(std::move(load));
    promise->finish();
  });
  ShowFieldButton();
  message_->setText(QString::fromUtf8("Wczytywanie pomiarów z pliku ") + path +
                    QString::fromUtf8("…"));
}

void PlanPage::FieldLoadFinished() {
  if (!loading_field_ || !field_loading_->future().isValid() ||
      field_loading_->future().resultCount() == 0) {
    return;
  }
  FieldLoad load = field_loading_->future().result();
  if (load.request != *loading_field_) return;  // an earlier request's
  loading_field_.reset();
  ShowFieldButton();
  if (!load.source) {
    if (dialogs_) {
      dialogs_->ShowError(window(), QStringLiteral("TUBALIS"),
                          WithFullStop(QString::fromUtf8(load.error)));
    }
    // The plan shown and its measurements, if any, stay.
    Refused(QString::fromUtf8(load.error));
    emit FieldLoadEnded();
    return;
  }
  field_source_ = std::move(load.source);
  announce_field_ = true;
  ShowFieldButton();
  emit FieldLoadEnded();
  Recompute();
}

void PlanPage::EndFieldLoading() {
  if (loading_field_) field_loading_->future().cancel();
  loading_field_.reset();
}

void PlanPage::DropField() {
  EndFieldLoading();
  const bool had = HasField() || field_;
  field_source_.reset();
  announce_field_ = false;
  ShowFieldButton();
  if (!had) return;
  // The plan shown was of the assessed job: it goes with it.
  stale_ = true;
  EndPlanning();
  ReleaseAway(std::exchange(plan_, std::nullopt));
  SetPlanField(nullptr, nullptr);
  if (isVisible()) Recompute();
}

void PlanPage::EndPlanning() {
  if (pending_) planning_->future().cancel();
  pending_.reset();
  if (busy_) {
    QApplication::restoreOverrideCursor();
    busy_ = false;
  }
}

bool PlanPage::IsPlanning() const { return pending_.has_value(); }

void PlanPage::WaitForPlan() {
  if (!pending_) return;
  planning_->waitForFinished();
  PlanningFinished();
}

const std::optional<JobPlan>& PlanPage::plan() {
  WaitForPlan();
  return plan_;
}

namespace {

// One line of the table: a plan entry (a defect or a cluster) or a defect
// under a repair.
struct Line {
  int key = 0;  // the defect's slot, or the slot of the cluster's first member
  TableCell number;
  TableCell cluster;
  QString members;  // a cluster's members, for the tooltips of both cells
  const TDefect* first = nullptr;
  double position = 0;
  double depth = 0;
  double length = 0;
  const MethodSet* set = nullptr;
  const PlanLife* life = nullptr;
  std::vector<int> rated;  // the slots whose rates the line grows at
  TableCell years_to_poe;
  int lead_slot = 0;  // where a crew digs
  std::vector<int> regions;
  bool applied = true;
  bool at_once = false;
  bool part_a_flag = false;  // PartAFlaggedItem
  // Where DNV-RP-F101 Part A governs (its basis): its ERF.
  std::optional<std::optional<double>> part_a_erf;
};

// A cluster grows at the fastest of its members' rates: its source is that
// member's.
QString RateSource(const JobComparison* comparison, double min_growth,
                   const JobPlan& plan, const std::vector<int>& rated,
                   double rate) {
  GrowthRule rule = GrowthRule::kDefault;
  if (comparison) {
    for (const int slot : rated) {
      const UsedGrowth used = UsedGrowthOf(*comparison, slot, min_growth,
                                           plan.settings.growth_mm_per_year);
      if (used.mm_per_year == rate) {
        rule = used.rule;
        break;
      }
    }
  }
  return QString::fromUtf8(GrowthRuleName(rule));
}

PlanRows MakePlanRows(const Job& job, const JobPlan& plan,
                      const JobComparison* comparison, double min_growth,
                      char decimal) {
  const int repaired = static_cast<int>(plan.repaired.size());
  PlanRows made;
  made.rows = TResultRows(kColumns, static_cast<int>(plan.repair_order.size()) +
                                        (repaired > 0 ? repaired + 1 : 0));
  TResultRows& rows = made.rows;
  // What the columns must show whole: the longest number of each, every
  // distinct text.
  std::vector<QString> longest(kColumns);
  std::vector<QSet<QString>> texts(kColumns);
  const auto put = [&rows, &longest, &texts](int row, int column,
                                            const TableCell& cell) {
    if (cell.number) {
      rows.SetNumber(row, column, cell.text, cell.key);
      if (cell.text.size() > longest[static_cast<std::size_t>(column)].size()) {
        longest[static_cast<std::size_t>(column)] = cell.text;
      }
    } else {
      rows.SetText(row, column, cell.text);
      texts[static_cast<std::size_t>(column)].insert(cell.text);
    }
  };
  const auto fill_row = [&](int row, const Line& line) {
    const PlanLife& life = *line.life;
    const DefectLocation& at =
        plan.defects[static_cast<std::size_t>(line.lead_slot - 1)].location;
    QString marker;
    QString marker_tip;
    std::optional<double> from_marker;
    if (at.marker_upstream) {
      const std::string& description =
          job.Markers[static_cast<std::size_t>(at.marker_upstream->marker)]
              .Description;
      marker = QString::fromStdString(
          PlainVendorText(description, kDescriptionCellBytes));
      marker_tip = QString::fromStdString(
          PlainVendorText(description, kDescriptionTipBytes));
      from_marker = at.marker_upstream->distance_m;
    }
    const std::array<TableCell, kColumns> cells = {
        line.number,
        line.cluster,
        ErfCell(line.part_a_erf ? *line.part_a_erf : GoverningErf(*line.set),
                decimal),
        TextCell(line.part_a_erf
                     ? Utf8(kPartAName)
                     : Utf8(GoverningTitle(*line.set, life.life.years == 0.0))),
        NumberCell(LifeText(life.life, decimal), LifeKey(life.life)),
        NumberCell(life.repair_date
                       ? QString::fromStdString(life.repair_date->ToString())
                       : QString(),
                   DateKey(life.repair_date)),
        FixedCell(life.life.next_inspection_years, 1, decimal),
        FixedCell(line.position, 2, decimal),
        FixedCell(line.depth, 2, decimal),
        FixedCell(line.length, 1, decimal),
        FixedCell(life.rate_mm_per_year, 3, decimal),
        TextCell(RateSource(comparison, min_growth, plan, line.rated,
                            life.rate_mm_per_year)),
        line.years_to_poe,
        TextCell(QString::fromStdString(Cp1250ToUtf8(line.first->Joint))),
        FixedCell(at.to_upstream_weld_m, 3, decimal),
        TextCell(marker),
        FixedCell(from_marker, 3, decimal),
        TextCell(RegionsText(job, line.regions)),
        TextCell(line.applied ? QString::fromUtf8("tak")
                              : QString::fromUtf8("nie ma zastosowania"))};
    for (int column = 0; column < kColumns; ++column) {
      put(row, column, cells[static_cast<std::size_t>(column)]);
      if (line.at_once) {
        rows.SetBackground(row, column, QBrush(kRepairAtOnce));
      }
    }
    rows.SetRowKey(row, line.key);
    if (!line.members.isEmpty()) {
      rows.SetToolTip(row, kNr, line.members);
      rows.SetToolTip(row, kCluster, line.members);
    }
    rows.SetToolTip(row, kMarker, marker_tip);
    if (line.part_a_flag) {
      rows.SetBackground(row, kErf, QBrush(kPartAFlag));
      rows.SetToolTip(row, kErf,
                         QString::fromUtf8(kPartAErfFlag.data(),
                                           static_cast<int>(kPartAErfFlag.size())));
    }
    if (!line.applied) {
      rows.SetBackground(row, kBasis, QBrush(kBasisNotApplied));
    }
  };
  const auto defect_number = [&job](int slot) {
    const int nr = job.Defects[slot].Nr;
    return NumberCell(QString::number(nr), nr);
  };
  const auto cluster_cells = [&job, &plan](int cluster, Line& line) {
    if (cluster < 0) return;
    // Numbered as in the workbook's sheet "klastry".
    line.cluster = NumberCell(QString::number(cluster + 1), cluster + 1.0);
    QString members;
    for (const int slot :
         plan.clusters[static_cast<std::size_t>(cluster)].member_slots) {
      if (!members.isEmpty()) members += QStringLiteral(", ");
      members += QString::number(job.Defects[slot].Nr);
    }
    line.members = QString::fromUtf8("Klaster %1: wady %2")
                       .arg(cluster + 1)
                       .arg(members);
  };
  int row = 0;
  for (const RepairItem& item : plan.repair_order) {
    Line line;
    const PlanEntry entry = EntryOf(job, plan, item);
    if (item.is_cluster) {
      const ClusterPlan& c = plan.clusters[static_cast<std::size_t>(item.index)];
      line.key = c.member_slots.front();
      cluster_cells(item.index, line);
      line.position = c.shape.position_m;
      line.depth = c.shape.depth_mm;
      line.length = c.shape.length_mm;
      line.set = &c.methods;
      line.life = &c.life;
      line.rated = c.member_slots;
    } else {
      const TDefect& d = job.Defects[item.index];
      const std::size_t i = static_cast<std::size_t>(item.index - 1);
      line.key = item.index;
      line.position = d.Position;
      line.depth = d.Depth;
      line.length = d.Length;
      line.set = &plan.sets[i];
      line.life = &plan.defects[i].life;
      line.rated = {item.index};
    }
    line.number = defect_number(line.key);
    line.first = &job.Defects[line.key];
    line.years_to_poe = YearsCell(YearsToTargetPoe(plan, item), decimal);
    line.lead_slot = entry.lead_slot;
    line.applied = entry.basis_applied;
    line.part_a_flag = PartAFlaggedItem(plan, plan.part_a, item);
    if (entry.part_a_governs) line.part_a_erf = EntryErf(entry);
    // A cluster lies under every region one of its members lies under.
    for (const int slot : entry.defect_slots) {
      for (const int r : plan.defects[static_cast<std::size_t>(slot - 1)].regions) {
        if (std::find(line.regions.begin(), line.regions.end(), r) ==
            line.regions.end())
          line.regions.push_back(r);
      }
    }
    line.at_once = line.life->life.years == 0.0;
    fill_row(row, line);
    ++row;
  }
  if (repaired > 0) {
    // The defects under a structural repair: apart from the plan.
    rows.SetSection(row, QString::fromUtf8("pod naprawą"));
    ++row;
    for (const int slot : plan.repaired) {
      const TDefect& d = job.Defects[slot];
      const std::size_t i = static_cast<std::size_t>(slot - 1);
      Line line;
      line.key = slot;
      line.number = defect_number(slot);
      cluster_cells(plan.defects[i].cluster, line);
      line.first = &d;
      line.position = d.Position;
      line.depth = d.Depth;
      line.length = d.Length;
      line.set = &plan.sets[i];
      line.life = &plan.defects[i].life;
      line.rated = {slot};
      if (i < plan.defect_tolerance.size()) {
        line.years_to_poe =
            YearsCell(plan.defect_tolerance[i].years_to_target_poe, decimal);
      }
      line.lead_slot = slot;
      line.regions = plan.defects[i].regions;
      line.applied = plan.defects[i].basis_applied;
      fill_row(row, line);
      ++row;
    }
  }
  made.widest.resize(kColumns);
  for (int column = 0; column < kColumns; ++column) {
    QStringList& shown = made.widest[static_cast<std::size_t>(column)];
    shown = texts[static_cast<std::size_t>(column)].values();
    if (!longest[static_cast<std::size_t>(column)].isEmpty()) {
      shown << longest[static_cast<std::size_t>(column)];
    }
  }
  return made;
}

}  // namespace

void PlanPage::Fill(PlanRows made) {
  widest_ = std::move(made.widest);
  table_->Adopt(std::move(made.rows));
  FitColumns();
  table_->SortAgain();
}

void PlanPage::FitColumns() {
  const QFontMetrics cells = table_->fontMetrics();
  const QFontMetrics titles = table_->horizontalHeader()->fontMetrics();
  QStyle* style = table_->style();
  // A cell's text stands inside a margin on either side and the grid's
  // line; a title beside its sorting arrow.
  const int cell_margin =
      2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1) +
      1 + 4;
  const int title_margin =
      2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table_) +
      style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, table_) + 4;
  const int widest_text = kWidestTextColumn * table_->logicalDpiX() / 96;
  for (int column = 0; column < kColumns; ++column) {
    int width = 0;
    for (const QString& line : table_->Title(column).split(QLatin1Char('\n'))) {
      width = std::max(width, titles.horizontalAdvance(line) + title_margin);
    }
    int content = 0;
    for (const QString& text : WidestTexts(column)) {
      content = std::max(content, cells.horizontalAdvance(text) + cell_margin);
    }
    for (const QString& text : widest_[static_cast<std::size_t>(column)]) {
      content = std::max(content, cells.horizontalAdvance(text) + cell_margin);
    }
    const bool vendor_text =
        column == kJoint || column == kMarker || column == kRegions;
    width = std::max(width, vendor_text ? std::min(content, widest_text)
                                        : content);
    table_->setColumnWidth(column, width);
  }
}

bool PlanPage::WriteWorkbookFile() {
  // The workbook is of the values on the page: a plan being made for them
  // is awaited.
  WaitForPlan();
  // A file refused after the plan was made leaves the job unloaded: its
  // defects are no longer the plan's.
  if (!plan_ || !job_.DataLoaded) {
    message_->setText(QString::fromUtf8("Brak planu do zapisania."));
    return false;
  }
  const QString data_file = QFile::decodeName(job_.DataFileName.c_str());
  QString path = QFile::decodeName(WorkbookPath(job_.DataFileName).c_str());
  if (dialogs_) {
    const std::optional<QString> chosen =
        dialogs_->ChooseWorkbookFile(this, path);
    if (!chosen) {
      message_->setText(QString::fromUtf8("Skoroszytu nie zapisano."));
      return false;
    }
    path = *chosen;
  }
  if (QFileInfo(path) == QFileInfo(data_file)) {
    message_->setText(QString::fromUtf8(
        "Skoroszyt nie może zastąpić pliku danych: wybierz inną nazwę."));
    return false;
  }
  // The sheets read what they are made of while the file is written, and
  // a plan made meanwhile replaces the page's: they hold their own. With
  // measurements the workbook is of the assessed job, with the sheet
  // "weryfikacja".
  const std::shared_ptr<const FieldReassessment> field = field_;
  const auto plan = std::make_shared<const JobPlan>(*plan_);
  const std::shared_ptr<const JobComparison> comparison = plan_comparison_;
  const Job& job = field ? *field->assessed : job_;
  std::vector<Sheet> sheets;
  try {
    sheets = PlanWorkbookSheets(
        job, *plan, {comparison.get(), plan_min_growth_, field.get()});
  } catch (const Error& e) {
    message_->setText(QString::fromUtf8(e.what()));
    return false;
  }
  // The file is written on a thread of its own, from the sheets made here:
  // the window stays responsive, and nothing it changes meanwhile reaches
  // the file.
  message_->setText(QString::fromUtf8("Zapisywanie skoroszytu…"));
  write_->setEnabled(false);
  std::string error;
  const std::string target = QFile::encodeName(path).toStdString();
  RunBesideTheWindow([&sheets, &target, &error] {
    try {
      WriteWorkbook(target, sheets);
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  write_->setEnabled(true);
  if (!error.empty()) {
    message_->setText(QString::fromUtf8(error));
    return false;
  }
  message_->setText(QString::fromUtf8("Zapisano ") + path);
  return true;
}

bool PlanPage::WriteDigSheetsFile() {
  WaitForPlan();
  if (!plan_ || !job_.DataLoaded) {
    message_->setText(QString::fromUtf8("Brak planu do zapisania."));
    return false;
  }
  DigSheetOptions options;
  const QString sheet_path =
      QFile::decodeName(MeasurementSheetPath(job_.DataFileName).c_str());
  QString sheet_note;
  const bool with_sheet = MayWriteMeasurementSheet(sheet_path, sheet_note);
  // The sheets are drawn on a thread of their own from copies of the job
  // and the plan shown: a page for every excavation of a large job takes a
  // while, the window stays responsive meanwhile, and a plan made again in
  // the meantime does not reach the file.
  message_->setText(QString::fromUtf8("Zapisywanie kart wykopów…"));
  sheets_->setEnabled(false);
  std::size_t written = 0;
  std::string error;
  std::string sheet_error;
  {
    auto job = std::make_shared<const Job>(PlannedJob());
    // The measurement sheet gives the crews the inspection's own sizes.
    auto inspection = with_sheet && field_ ? std::make_shared<const Job>(job_)
                                           : job;
    // The plan's rates may refer to its comparison: it lives as long.
    auto plan = std::make_shared<const JobPlan>(*plan_);
    RunBesideTheWindow([job, inspection, plan, comparison = plan_comparison_,
                        &options, with_sheet, &written, &error, &sheet_error] {
      std::vector<std::size_t> entries;
      try {
        entries = WriteDigSheets(*job, *plan, options);
        written = entries.size();
      } catch (const std::exception& e) {
        error = e.what();
        return;
      }
      if (!with_sheet) return;
      try {
        WriteMeasurementSheet(*inspection, *plan, entries);
      } catch (const std::exception& e) {
        sheet_error = e.what();
      }
    });
  }
  sheets_->setEnabled(true);
  if (!error.empty()) {
    message_->setText(QString::fromUtf8(error));
    return false;
  }
  if (!sheet_error.empty()) sheet_note = QString::fromUtf8(sheet_error);
  // The count of excavations closes the line, as without the sheet.
  const QString sheets =
      QString::fromStdString(DigSheetsPath(job_.DataFileName)) +
      QString::fromUtf8(" (wykopów: ") + QString::number(written) +
      QStringLiteral(")");
  if (with_sheet && sheet_error.empty()) {
    message_->setText(QString::fromUtf8("Zapisano ") + sheet_path +
                      QString::fromUtf8(" i ") + sheets);
  } else {
    message_->setText(sheet_note + QString::fromUtf8(" Zapisano ") + sheets);
  }
  return true;
}

// The sheet goes beside the excavation sheets; a sheet there may hold
// what a crew already wrote, so it is replaced only when the user says so,
// and never where it is the file the measurements were read from.
bool PlanPage::MayWriteMeasurementSheet(const QString& path, QString& note) {
  const QFileInfo sheet(path);
  if (field_source_ &&
      sheet == QFileInfo(QFile::decodeName(field_source_->path.c_str()))) {
    note = QString::fromUtf8("Arkusza pomiarów ") + path +
           QString::fromUtf8(" nie zapisano: to plik wczytanych pomiarów.");
    return false;
  }
  if (sheet.exists() && dialogs_ && !dialogs_->ConfirmReplace(this, path)) {
    note = QString::fromUtf8("Arkusza pomiarów ") + path +
           QString::fromUtf8(" nie zastąpiono.");
    return false;
  }
  return true;
}

}  // namespace tubalis
