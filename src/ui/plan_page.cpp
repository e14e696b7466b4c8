#include "ui/plan_page.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "common/error.h"
#include "methods/defect_input.h"
#include "methods/names.h"
#include "planning/job_workbook.h"
#include "ui/dialogs.h"

namespace tubalis {
namespace {

// From this many defects a plan takes long enough to show a busy cursor.
constexpr int kBusyDefects = 2000;

// The busy cursor for the life of the object, when `shown`.
class BusyCursor {
 public:
  explicit BusyCursor(bool shown) : shown_(shown) {
    if (shown_) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyCursor() {
    if (shown_) QApplication::restoreOverrideCursor();
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool shown_;
};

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

// The columns that hold numbers, right-aligned: position, depth, length,
// ERF, rate, life, inspection.
bool NumberColumn(int column) {
  return (column >= 2 && column <= 5) || (column >= 7 && column <= 9);
}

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
  write_ = new QPushButton(QString::fromUtf8("Zapisz skoroszyt XLSX"), this);
  write_->setObjectName(QStringLiteral("PlanWriteWorkbook"));
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("PlanMessage"));
  message_->setTextFormat(Qt::PlainText);
  table_ = new QTableWidget(0, 12, this);
  table_->setObjectName(QStringLiteral("PlanTable"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setHorizontalHeaderLabels(
      {QString::fromUtf8("Nr (klaster)"), QStringLiteral("Rura"),
       QString::fromUtf8("Położenie [m]"), QString::fromUtf8("Głębokość [mm]"),
       QString::fromUtf8("Długość [mm]"), QStringLiteral("ERF"),
       QString::fromUtf8("Metoda rozstrzygająca"),
       QString::fromUtf8("Tempo [mm/rok]"),
       QString::fromUtf8("Trwałość [lata]"), QString::fromUtf8("Inspekcja [lata]"),
       QStringLiteral("Data naprawy"), QString::fromUtf8("Źródło tempa")});

  auto* fields = new QHBoxLayout();
  fields->addWidget(new QLabel(QString::fromUtf8("Reguła oddziaływania:"), this));
  fields->addWidget(rule_);
  fields->addWidget(new QLabel(QString::fromUtf8("Tempo wzrostu [mm/rok]:"), this));
  fields->addWidget(growth_);
  fields->addWidget(new QLabel(QString::fromUtf8("Data inspekcji:"), this));
  fields->addWidget(date_);
  fields->addWidget(write_);
  fields->addStretch();
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(4, 4, 4, 4);
  page->addLayout(fields);
  page->addWidget(message_);
  page->addWidget(table_);

  typing_ = new QTimer(this);
  typing_->setSingleShot(true);
  typing_->setInterval(kTypingPause);
  connect(typing_, &QTimer::timeout, this, [this] { Recompute(); });
  connect(rule_, &QComboBox::currentIndexChanged, this, [this] { Recompute(); });
  for (QLineEdit* field : {growth_, date_}) {
    connect(field, &QLineEdit::textChanged, this,
            [this, field] { FieldChanged(field); });
    // Enter, or leaving the field, applies what it holds without waiting.
    connect(field, &QLineEdit::editingFinished, this, [this] {
      if (typing_->isActive()) Recompute();
    });
    connect(field, &QLineEdit::returnPressed, this, [this] { Recompute(); });
  }
  connect(write_, &QPushButton::clicked, this, [this] { WriteWorkbookFile(); });
}

void PlanPage::SetDecimal(char decimal) {
  decimal_ = decimal;
  growth_->setText(growth_->text().replace(QLatin1Char('.'),
                                           QLatin1Char(decimal)));
}

void PlanPage::FieldChanged(const QLineEdit* field) {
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
  // The plan was of the job before: its slots mean nothing now.
  stale_ = true;
  plan_.reset();
  if (isVisible()) Recompute();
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

std::optional<TrailCluster> PlanPage::ClusterOfDefect(int slot) {
  if (stale_ || !plan_) Recompute();
  if (!plan_) return std::nullopt;
  return TrailClusterOf(job_, *plan_, slot);
}

void PlanPage::Recompute() {
  typing_->stop();
  const bool was_stale = stale_;
  stale_ = false;
  if (!job_.DataLoaded || job_.DefectCount <= 0) {
    plan_.reset();
    plan_comparison_.reset();
    table_->setRowCount(0);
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
    const QString date = date_->text().trimmed();
    if (!date.isEmpty()) {
      settings.date = CalendarDate::ParseTyped(date.toStdString());
    }
    // The same values as the plan shown: nothing to compute again (a field
    // left, Enter pressed twice, the page shown again).
    if (!was_stale && plan_ && comparison_ == plan_comparison_ &&
        min_growth_ == plan_min_growth_ &&
        settings.rule == plan_->settings.rule &&
        settings.growth_mm_per_year == plan_->settings.growth_mm_per_year &&
        settings.date == plan_->settings.date &&
        settings.user_smts == plan_->settings.user_smts) {
      message_->setText(UsedValues() + QString::fromUtf8("; klastrów: ") +
                        QString::number(plan_->clusters.size()) +
                        QLatin1Char('.'));
      return;
    }
    if (comparison_) {
      settings.rate_of = GrowthRates(*comparison_, min_growth_,
                                     settings.growth_mm_per_year);
    }
    // A large job takes a noticeable moment: the cursor says so.
    BusyCursor busy(job_.DefectCount >= kBusyDefects);
    plan_ = PlanJob(job_, AssessJobMethods(job_, user_smts_), settings);
    plan_comparison_ = comparison_;
    plan_min_growth_ = min_growth_;
  } catch (const Error& e) {
    // The field's value is refused; the plan shown stays the last good one,
    // and the line says which values it holds.
    QString text = QString::fromUtf8(e.what());
    if (plan_) {
      text += QString::fromUtf8(" Nie przyjęto: pokazany jest nadal ") +
              UsedValues().replace(0, 1, QLatin1Char('p')) + QLatin1Char('.');
    }
    message_->setText(text);
    return;
  }
  message_->setText(UsedValues() + QString::fromUtf8("; klastrów: ") +
                    QString::number(plan_->clusters.size()) + QLatin1Char('.'));
  Fill();
}

void PlanPage::Fill() {
  const JobPlan& plan = *plan_;
  table_->setRowCount(static_cast<int>(plan.repair_order.size()));
  int row = 0;
  for (const RepairItem& item : plan.repair_order) {
    QString number;
    const TDefect* first = nullptr;
    double depth = 0;
    double length = 0;
    double position = 0;
    const MethodSet* set = nullptr;
    const PlanLife* life = nullptr;
    std::vector<int> rated;
    if (item.is_cluster) {
      const ClusterPlan& c = plan.clusters[static_cast<std::size_t>(item.index)];
      for (const int slot : c.member_slots) {
        if (!number.isEmpty()) number += QStringLiteral(", ");
        number += QString::number(job_.Defects[slot].Nr);
      }
      number = QStringLiteral("(") + number + QStringLiteral(")");
      first = &job_.Defects[c.member_slots.front()];
      depth = c.shape.depth_mm;
      length = c.shape.length_mm;
      position = c.shape.position_m;
      set = &c.methods;
      life = &c.life;
      rated = c.member_slots;
    } else {
      first = &job_.Defects[item.index];
      number = QString::number(first->Nr);
      depth = first->Depth;
      length = first->Length;
      position = first->Position;
      set = &plan.sets[static_cast<std::size_t>(item.index - 1)];
      life = &plan.defects[static_cast<std::size_t>(item.index - 1)].life;
      rated = {item.index};
    }
    const QStringList cells = {
        number,
        QString::fromStdString(Cp1250ToUtf8(first->Joint)),
        Fixed(position, 2, decimal_),
        Fixed(depth, 2, decimal_),
        Fixed(length, 1, decimal_),
        Fixed(GoverningErf(*set), 3, decimal_),
        Utf8(GoverningTitle(*set, life->life.years == 0.0)),
        Fixed(life->rate_mm_per_year, 3, decimal_),
        LifeText(life->life, decimal_),
        Fixed(life->life.next_inspection_years, 1, decimal_),
        life->repair_date
            ? QString::fromStdString(life->repair_date->ToString())
            : QString(),
        RateSource(rated, life->rate_mm_per_year)};
    const bool at_once = life->life.years == 0.0;
    for (int column = 0; column < cells.size(); ++column) {
      auto* cell = new QTableWidgetItem(cells[column]);
      if (NumberColumn(column)) {
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      }
      if (at_once) cell->setBackground(QBrush(kRepairAtOnce));
      table_->setItem(row, column, cell);
    }
    ++row;
  }
}

// A cluster grows at the fastest of its members' rates: its source is that
// member's.
QString PlanPage::RateSource(const std::vector<int>& rated, double rate) const {
  GrowthRule rule = GrowthRule::kDefault;
  if (plan_comparison_) {
    for (const int slot : rated) {
      const UsedGrowth used =
          UsedGrowthOf(*plan_comparison_, slot, plan_min_growth_,
                       plan_->settings.growth_mm_per_year);
      if (used.mm_per_year == rate) {
        rule = used.rule;
        break;
      }
    }
  }
  return QString::fromUtf8(GrowthRuleName(rule));
}

bool PlanPage::WriteWorkbookFile() {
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
  std::vector<Sheet> sheets;
  try {
    sheets = PlanWorkbookSheets(job_, *plan_,
                                {plan_comparison_.get(), plan_min_growth_});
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
  {
    BusyCursor busy(true);
    const std::string target = QFile::encodeName(path).toStdString();
    std::unique_ptr<QThread> writer(QThread::create([&sheets, &target, &error] {
      try {
        WriteWorkbook(target, sheets);
      } catch (const std::exception& e) {
        error = e.what();
      }
    }));
    QEventLoop loop;
    connect(writer.get(), &QThread::finished, &loop, &QEventLoop::quit);
    writer->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    writer->wait();
  }
  write_->setEnabled(true);
  if (!error.empty()) {
    message_->setText(QString::fromUtf8(error));
    return false;
  }
  message_->setText(QString::fromUtf8("Zapisano ") + path);
  return true;
}

}  // namespace tubalis
