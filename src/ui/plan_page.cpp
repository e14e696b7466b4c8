#include "ui/plan_page.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "common/error.h"
#include "methods/defect_input.h"
#include "planning/job_workbook.h"

namespace tubalis {
namespace {

QString Fixed(const std::optional<double>& value, int digits) {
  return value ? QString::number(*value, 'f', digits) : QString();
}

// Red: a line to be repaired at once, seen before anything else.
const QColor kRepairAtOnce(255, 160, 160);

// A life of 0 is no number to weigh: it is a repair due today.
QString LifeText(const RemainingLife& life) {
  if (!life.computed) return QStringLiteral("-");
  if (!life.years) return QString::fromUtf8("bez ograniczeń");
  if (*life.years == 0) return QString::fromUtf8("0 (natychmiast)");
  return Fixed(life.years, 2);
}

}  // namespace

PlanPage::PlanPage(const Job& job, QWidget* parent)
    : QWidget(parent), job_(job) {
  setObjectName(QStringLiteral("PlanPage"));
  rule_ = new QComboBox(this);
  rule_->setObjectName(QStringLiteral("PlanRule"));
  rule_->addItems({QStringLiteral("dnv"), QStringLiteral("6t"),
                   QStringLiteral("none")});
  growth_ = new QLineEdit(QStringLiteral("0.4"), this);
  growth_->setObjectName(QStringLiteral("PlanGrowth"));
  date_ = new QLineEdit(this);
  date_->setObjectName(QStringLiteral("PlanDate"));
  date_->setPlaceholderText(QStringLiteral("RRRR-MM-DD"));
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
       QString::fromUtf8("Metoda"), QString::fromUtf8("Tempo [mm/rok]"),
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

  connect(rule_, &QComboBox::currentIndexChanged, this, [this] { Recompute(); });
  connect(growth_, &QLineEdit::textChanged, this, [this] { Recompute(); });
  connect(date_, &QLineEdit::textChanged, this, [this] { Recompute(); });
  connect(write_, &QPushButton::clicked, this, [this] { WriteWorkbookFile(); });
}

void PlanPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Recompute();
}

void PlanPage::SetComparison(std::shared_ptr<const JobComparison> comparison,
                             double min_growth) {
  comparison_ = std::move(comparison);
  min_growth_ = min_growth;
  Recompute();
}

void PlanPage::Recompute() {
  if (!job_.DataLoaded || job_.DefectCount <= 0) {
    plan_.reset();
    plan_comparison_.reset();
    table_->setRowCount(0);
    message_->setText(QString::fromUtf8("Brak danych: otwórz plik i oblicz."));
    return;
  }
  PlanSettings settings;
  try {
    settings.rule = ParseInteractionRule(rule_->currentText().toStdString());
    settings.growth_mm_per_year =
        ParseGrowthRate(growth_->text().trimmed().toStdString());
    const QString date = date_->text().trimmed();
    if (!date.isEmpty()) settings.date = CalendarDate::Parse(date.toStdString());
    if (comparison_) {
      settings.rate_of = GrowthRates(*comparison_, min_growth_,
                                     settings.growth_mm_per_year);
    }
    plan_ = PlanJob(job_, AssessJobMethods(job_, std::nullopt), settings);
    plan_comparison_ = comparison_;
    plan_min_growth_ = min_growth_;
  } catch (const Error& e) {
    // The field's value is refused; the plan shown stays the last good one.
    message_->setText(QString::fromUtf8(e.what()));
    return;
  }
  message_->setText(QString::fromUtf8("Klastrów: ") +
                    QString::number(plan_->clusters.size()));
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
        QString::number(position, 'f', 3),
        QString::number(depth, 'f', 2),
        QString::number(length, 'f', 1),
        Fixed(GoverningErf(*set), 3),
        set->governing ? QString::fromLatin1(MethodKey(*set->governing).data())
        : life->life.years == 0.0 ? QString::fromUtf8("żadna")
                                  : QString(),
        QString::number(life->rate_mm_per_year, 'f', 3),
        LifeText(life->life),
        Fixed(life->life.next_inspection_years, 2),
        life->repair_date
            ? QString::fromStdString(life->repair_date->ToString())
            : QString(),
        RateSource(rated, life->rate_mm_per_year)};
    const bool at_once = life->life.years == 0.0;
    for (int column = 0; column < cells.size(); ++column) {
      auto* cell = new QTableWidgetItem(cells[column]);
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
  if (!plan_) {
    message_->setText(QString::fromUtf8("Brak planu do zapisania."));
    return false;
  }
  try {
    WritePlanWorkbook(job_, *plan_, {plan_comparison_.get(), plan_min_growth_});
  } catch (const Error& e) {
    message_->setText(QString::fromUtf8(e.what()));
    return false;
  }
  message_->setText(QString::fromUtf8("Zapisano ") +
                    QString::fromStdString(WorkbookPath(job_.DataFileName)));
  return true;
}

}  // namespace tubalis
