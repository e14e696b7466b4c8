#include "ui/plan_page.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "common/error.h"
#include "common/vendor_text.h"
#include "methods/defect_input.h"
#include "planning/dig_sheets.h"
#include "planning/job_workbook.h"

namespace tubalis {
namespace {

QString Fixed(const std::optional<double>& value, int digits) {
  return value ? QString::number(*value, 'f', digits) : QString();
}

constexpr int kColumns = 17;
// The columns of the field, after the plan's own.
constexpr int kFirstFieldColumn = 12;
// A marker's description cut for a cell; the whole text is its tooltip.
constexpr std::size_t kDescriptionCellBytes = 60;
constexpr std::size_t kDescriptionTipBytes = 500;

// Light yellow: the basis chosen does not apply to this line.
const QColor kBasisNotApplied(255, 240, 170);

QString Utf8Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QString RegionsText(const Job& job, const std::vector<int>& regions) {
  QString text;
  for (const int r : regions) {
    if (!text.isEmpty()) text += QStringLiteral(", ");
    text += Utf8Text(RegionKindName(job.Regions[static_cast<std::size_t>(r)].Kind));
  }
  return text;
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
  sheets_ = new QPushButton(QString::fromUtf8("Karty wykopów (PDF)"), this);
  sheets_->setObjectName(QStringLiteral("PlanWriteDigSheets"));
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("PlanMessage"));
  message_->setTextFormat(Qt::PlainText);
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("PlanTable"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setHorizontalHeaderLabels(
      {QString::fromUtf8("Nr (klaster)"), QStringLiteral("Rura"),
       QString::fromUtf8("Położenie [m]"), QString::fromUtf8("Głębokość [mm]"),
       QString::fromUtf8("Długość [mm]"), QStringLiteral("ERF"),
       QString::fromUtf8("Metoda"), QString::fromUtf8("Tempo [mm/rok]"),
       QString::fromUtf8("Trwałość [lata]"), QString::fromUtf8("Inspekcja [lata]"),
       QStringLiteral("Data naprawy"), QString::fromUtf8("Źródło tempa"),
       QString::fromUtf8("Od spoiny w górę [m]"),
       QString::fromUtf8("Znacznik w górę"),
       QString::fromUtf8("Od znacznika [m]"), QString::fromUtf8("Obszary"),
       QString::fromUtf8("Podstawa oceny")});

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
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(4, 4, 4, 4);
  page->addLayout(fields);
  page->addWidget(message_);
  page->addWidget(table_);

  connect(rule_, &QComboBox::currentIndexChanged, this, [this] { Recompute(); });
  connect(growth_, &QLineEdit::textChanged, this, [this] { Recompute(); });
  connect(date_, &QLineEdit::textChanged, this, [this] { Recompute(); });
  connect(write_, &QPushButton::clicked, this, [this] { WriteWorkbookFile(); });
  connect(sheets_, &QPushButton::clicked, this, [this] { WriteDigSheetsFile(); });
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

void PlanPage::SetBasis(AssessmentBasis basis) {
  basis_ = basis;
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
  settings.basis = basis_;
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

void PlanPage::FillRow(int row, const QStringList& cells, const QString& tip,
                       bool marked, bool at_once) {
  for (int column = 0; column < cells.size(); ++column) {
    auto* item = new QTableWidgetItem(cells[column]);
    if (at_once) item->setBackground(QBrush(kRepairAtOnce));
    if (column == kFirstFieldColumn + 1) item->setToolTip(tip);
    // The distances are numbers: right-aligned.
    if (column == kFirstFieldColumn || column == kFirstFieldColumn + 2) {
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (marked && column == kColumns - 1) {
      item->setBackground(QBrush(kBasisNotApplied));
    }
    table_->setItem(row, column, item);
  }
}

void PlanPage::Fill() {
  const JobPlan& plan = *plan_;
  const int repaired = static_cast<int>(plan.repaired.size());
  table_->setRowCount(static_cast<int>(plan.repair_order.size()) +
                      (repaired > 0 ? repaired + 1 : 0));
  table_->clearSpans();
  // Where a crew finds a line, what lies over it, and whether the basis
  // governs it.
  const auto field = [this](QStringList& cells, int slot,
                            const std::vector<int>& regions, bool applied,
                            QString& tip) {
    const DefectLocation& at =
        plan_->defects[static_cast<std::size_t>(slot - 1)].location;
    cells << Fixed(at.to_upstream_weld_m, 3);
    if (at.marker_upstream) {
      const std::string& description =
          job_.Markers[static_cast<std::size_t>(at.marker_upstream->marker)]
              .Description;
      cells << QString::fromStdString(
                   PlainVendorText(description, kDescriptionCellBytes))
            << QString::number(at.marker_upstream->distance_m, 'f', 3);
      tip = QString::fromStdString(
          PlainVendorText(description, kDescriptionTipBytes));
    } else {
      cells << QString() << QString();
    }
    cells << RegionsText(job_, regions)
          << (applied ? QString::fromUtf8("tak")
                      : QString::fromUtf8("nie ma zastosowania"));
  };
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
    const PlanEntry entry = EntryOf(job_, plan, item);
    std::vector<int> regions;
    for (const int slot : entry.defect_slots) {
      for (const int r : plan.defects[static_cast<std::size_t>(slot - 1)].regions) {
        if (std::find(regions.begin(), regions.end(), r) == regions.end())
          regions.push_back(r);
      }
    }
    QStringList all = cells;
    QString tip;
    field(all, entry.lead_slot, regions, entry.basis_applied, tip);
    FillRow(row, all, tip, !entry.basis_applied, life->life.years == 0.0);
    ++row;
  }
  if (repaired == 0) return;
  // The defects under a structural repair: apart from the plan.
  auto* title = new QTableWidgetItem(QString::fromUtf8("pod naprawą"));
  title->setFont([&] {
    QFont font = table_->font();
    font.setBold(true);
    return font;
  }());
  table_->setItem(row, 0, title);
  table_->setSpan(row, 0, 1, kColumns);
  ++row;
  for (const int slot : plan.repaired) {
    const TDefect& d = job_.Defects[slot];
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const MethodSet& set = plan.sets[i];
    const PlanLife& life = plan.defects[i].life;
    QStringList cells = {
        QString::number(d.Nr),
        QString::fromStdString(Cp1250ToUtf8(d.Joint)),
        QString::number(d.Position, 'f', 3),
        QString::number(d.Depth, 'f', 2),
        QString::number(d.Length, 'f', 1),
        Fixed(GoverningErf(set), 3),
        set.governing ? QString::fromLatin1(MethodKey(*set.governing).data())
                      : QString(),
        QString::number(life.rate_mm_per_year, 'f', 3),
        LifeText(life.life),
        Fixed(life.life.next_inspection_years, 2),
        life.repair_date ? QString::fromStdString(life.repair_date->ToString())
                         : QString(),
        RateSource({slot}, life.rate_mm_per_year)};
    QString tip;
    field(cells, slot, plan.defects[i].regions, plan.defects[i].basis_applied,
          tip);
    FillRow(row, cells, tip, !plan.defects[i].basis_applied, false);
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

bool PlanPage::WriteDigSheetsFile() {
  if (!plan_) {
    message_->setText(QString::fromUtf8("Brak planu do zapisania."));
    return false;
  }
  DigSheetOptions options;
  options.decimal = decimal_;
  std::size_t written = 0;
  try {
    written = WriteDigSheets(job_, *plan_, options).size();
  } catch (const Error& e) {
    message_->setText(QString::fromUtf8(e.what()));
    return false;
  }
  message_->setText(QString::fromUtf8("Zapisano ") +
                    QString::fromStdString(DigSheetsPath(job_.DataFileName)) +
                    QString::fromUtf8(" (wykopów: ") + QString::number(written) +
                    QStringLiteral(")"));
  return true;
}

}  // namespace tubalis
